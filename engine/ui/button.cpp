/*
 * Turns pointer events into onClick calls and a tint on a graphic. Pointer, enable and
 * interactable changes update the stored flags first and then call ApplyState, which derives the
 * look from them. Pointer clicks and the named "Press" handler share Press, so both obey the same
 * checks.
 */
#include "engine/ui/button.h"

#include "engine/ui/fields.h"

namespace engine {

Graphic* Button::TargetGraphic() const {
    if (Graphic* g = target_.Get()) return g;
    return GetComponent<Graphic>();
}

void Button::SetInteractable(bool on) {
    interactable_ = on;
    // Otherwise a button turned off while held would look pressed when turned on again.
    if (!on) pressed_ = false;
    ApplyState();
}

void Button::ApplyState() {
    Graphic* g = TargetGraphic();
    if (!g) return;
    const bool live = IsActiveAndEnabled();
    // The first match wins: an inactive button is white even if not interactable, and
    // disabledColor outranks pressedColor.
    g->SetStateTint(!live            ? Color::White()
                    : !interactable_ ? disabledColor
                    : pressed_       ? pressedColor
                                     : normalColor);
    if (auto* image = dynamic_cast<Image*>(g)) image->SetPressed(live && pressed_);
}

void Button::Press() {
    if (!interactable_ || !IsActiveAndEnabled()) return;
    onClick.Invoke();
}

void Button::OnPointerDown(PointerEventData&) {
    if (!interactable_) return;
    pressed_ = true;
    ApplyState();
}

// Not guarded by interactable_, so a release clears the press in any state.
void Button::OnPointerUp(PointerEventData&) {
    pressed_ = false;
    ApplyState();
}

void Button::OnPointerClick(PointerEventData&) {
    Press();
}

bool Button::OnHandlerCall(HandlerCall& call) {
    return call.Match("SetInteractable", [this](bool on) { SetInteractable(on); }) ||
           call.Match("Press", [this] { Press(); });
}

void Button::OnEnable() {
    ApplyState();
}

void Button::OnDisable() {
    // Cleared before ApplyState, so that OnEnable doesn't later show a press that was cut short.
    pressed_ = false;
    ApplyState();
}

void Button::Load(const Json& fields, TemplateContext& context) {
    FieldReader f(fields, context, this);
    f.Read("interactable", interactable_);
    f.ReadRef("targetGraphic", target_);
    f.Read("normalColor", normalColor);
    f.Read("pressedColor", pressedColor);
    f.Read("disabledColor", disabledColor);
    f.ReadEvent("onClick", onClick);
}

void Button::Save(Json& fields) const {
    fields["interactable"] = interactable_;
}

}  // namespace engine

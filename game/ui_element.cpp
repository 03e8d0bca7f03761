/*
 * Shows and hides a screen by switching its canvas and ray-caster together. Load takes both from
 * the layout; what it leaves unset is looked up once on the screen's own object, and a component
 * added after a failed lookup has to be assigned to the field directly.
 */
#include "game/ui_element.h"

#include "engine/log.h"
#include "engine/ui/fields.h"

namespace pinwood {

using namespace engine;

void UIElement::ResolveCanvas() {
    if (canvas || _canvasSearched) return;
    // Set before the lookup, so a missing canvas is logged once and not at each show or hide.
    _canvasSearched = true;
    canvas = GetComponent<Canvas>();
    if (!canvas)
        Debug::LogError("UIElement '" + gameObject()->Name() +
                        "' has no canvas on its object or in its layout");
}

void UIElement::ResolveRaycaster() {
    if (raycaster || _raycasterSearched) return;
    _raycasterSearched = true;
    raycaster = GetComponent<GraphicRaycaster>();
}

void UIElement::Activate() {
    SetEnabled(true);
    ActivateCanvas();
}

void UIElement::Deactivate() {
    SetEnabled(false);
    DeactivateCanvas();
}

void UIElement::ActivateCanvas() {
    ResolveCanvas();
    if (canvas) canvas->SetEnabled(true);
    ResolveRaycaster();
    if (raycaster) raycaster->SetEnabled(true);
}

void UIElement::DeactivateCanvas() {
    ResolveCanvas();
    if (canvas) canvas->SetEnabled(false);
    ResolveRaycaster();
    if (raycaster) raycaster->SetEnabled(false);
}

void UIElement::SetInputEnabled(bool enabled) {
    ResolveRaycaster();
    if (!raycaster) {
        Debug::LogError("UIElement '" + gameObject()->Name() +
                        "': SetInputEnabled needs a GraphicRaycaster beside the canvas");
        return;
    }
    raycaster->SetEnabled(enabled);
}

bool UIElement::IsCanvasActive() const {
    // A screen whose input alone is switched off still counts as active here.
    return canvas && canvas->Enabled();
}

void UIElement::Load(const Json& fields, TemplateContext& context) {
    FieldReader f(fields, context, this);
    f.ReadRef("canvas", canvas);
    f.ReadRef("raycaster", raycaster);
}

bool UIElement::OnHandlerCall(HandlerCall& call) {
    // The call is virtual, so a layout reaches the derived screen's own Activate.
    return call.Match("Activate", [this] { Activate(); }) ||
           call.Match("Deactivate", [this] { Deactivate(); }) ||
           call.Match("SetInputEnabled", [this](bool on) { SetInputEnabled(on); });
}

}  // namespace pinwood

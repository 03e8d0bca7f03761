#pragma once
// Button: a click handler on an object with a graphic. It tints its target graphic by state
// (normal, pressed, disabled) and, when the target is an Image with a pressed sprite, shows
// that sprite while held. A non-interactable button still stops touches (they do not fall
// through to the board) but does not click. A tappable text is a Text with a Button beside it.

#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/handlers.h"

namespace engine {

class Button final : public Behaviour,
                     public IPointerDownHandler,
                     public IPointerUpHandler,
                     public IPointerClickHandler,
                     public IHandlerTarget {
  public:
    UIEvent<> onClick;

    bool Interactable() const { return interactable_; }
    void SetInteractable(bool on);
    /// The graphic that shows the state; the first graphic on this object when not set.
    Graphic* TargetGraphic() const;
    void SetTargetGraphic(Graphic* g) { target_ = g; }
    bool IsPressed() const { return pressed_; }

    Color normalColor = Color::White();
    Color pressedColor = Color(0.78f, 0.78f, 0.78f, 1);
    Color disabledColor = Color(0.78f, 0.78f, 0.78f, 0.5f);

    /// Click it from code, as a tap would (nothing happens when not interactable or disabled).
    void Press();

    void OnPointerDown(PointerEventData& data) override;
    void OnPointerUp(PointerEventData& data) override;
    void OnPointerClick(PointerEventData& data) override;
    bool OnHandlerCall(HandlerCall& call) override;

    void OnEnable() override;
    void OnDisable() override;
    void Load(const Json& fields, TemplateContext& context) override;
    void Save(Json& fields) const override;

  private:
    void ApplyState();

    Ref<Graphic> target_;
    bool interactable_ = true;
    bool pressed_ = false;
};

}  // namespace engine

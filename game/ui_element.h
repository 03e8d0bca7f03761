#pragma once
// The base of every game screen: show and hide (the canvas), take or ignore touches (the
// canvas's ray-caster). Derived screens override Activate/Deactivate, do their preparation, and
// then call ActivateCanvas/DeactivateCanvas themselves.

#include "engine/ui/canvas.h"
#include "engine/ui/handlers.h"

namespace pinwood {

class UIElement : public engine::Behaviour, public engine::IHandlerTarget {
  public:
    /// The screen's canvas; from the layout, else taken from this object when first needed.
    engine::Ref<engine::Canvas> canvas;
    /// The canvas's ray-caster; from the layout, else taken from this object when first needed
    /// (it may be absent).
    engine::Ref<engine::GraphicRaycaster> raycaster;

    /// Enables this behaviour, then ActivateCanvas().
    virtual void Activate();
    /// Disables this behaviour, then DeactivateCanvas().
    virtual void Deactivate();

    /// Shows the canvas and lets it take touches (when it has a ray-caster).
    void ActivateCanvas();
    /// Hides the canvas and its ray-caster.
    void DeactivateCanvas();
    /// Visible either way; false ignores touches. Needs a ray-caster.
    void SetInputEnabled(bool enabled);
    /// True when the canvas is known and enabled; it does not look the canvas up.
    bool IsCanvasActive() const;

    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    /// Layouts may call Activate, Deactivate and SetInputEnabled(bool).
    bool OnHandlerCall(engine::HandlerCall& call) override;

  private:
    void ResolveCanvas();
    void ResolveRaycaster();

    // Searched for once, found or not, so showing and hiding a screen never searches again.
    bool _canvasSearched = false;
    bool _raycasterSearched = false;
};

}  // namespace pinwood

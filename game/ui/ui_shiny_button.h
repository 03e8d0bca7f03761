#pragma once
// The pulsing offer button of the reward screens: a shine stripe sweeps across it every 2.4 s
// and the button breathes between scale 1 and 0.94. It has a canvas of its own, which shows or
// hides it as a whole.

#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/handlers.h"

namespace pinwood {

class UIShinyButton : public engine::Behaviour, public engine::IHandlerTarget {
  public:
    static constexpr float kShineFrom = -520;
    static constexpr float kShineTo = 520;
    static constexpr float kPulseLow = 0.94f;

    /// The button's picture (it pulses).
    engine::Ref<engine::Image> ButtonImage;
    /// The stripe that sweeps across (its anchored x runs from -520 to 520).
    engine::Ref<engine::Image> ShineImage;

    /// Starts the shine sweep and the pulse, both looping forever.
    void Animate();
    /// Stops both where they are, then puts the shine at -520 and the button at scale 0.94.
    void KillAnim();
    /// KillAnim, then shows the button (still; call Animate for the pulse).
    void Activate();
    /// Hides the button, then KillAnim.
    void Deactivate();

    bool IsAnimating() const { return _shineSeq.IsActive() || _scaleSeq.IsActive(); }

    void Awake() override;
    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    /// Layouts may call Activate, Deactivate, Animate and KillAnim.
    bool OnHandlerCall(engine::HandlerCall& call) override;

  private:
    engine::Sequence _shineSeq;
    engine::Sequence _scaleSeq;
    engine::Ref<engine::Canvas> _canvas;
};

}  // namespace pinwood

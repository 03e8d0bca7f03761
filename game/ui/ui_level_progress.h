#pragma once
// A small progress bar over a number of states: state 0 shows StartFill, the last state
// (TotalStates - 2) fills the bar, the states between are spread evenly over what lies between
// StartFill and 1 - StartFill. With TotalStates 5 and StartFill 0.17, states 0..3 fill to 0.17,
// 0.39, 0.61 and 1. Layouts may use it; the game's screens do not call it.

#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/handlers.h"
#include "engine/ui/text.h"

namespace pinwood {

class UILevelProgress : public engine::Behaviour, public engine::IHandlerTarget {
  public:
    static constexpr float kFillSeconds = 0.4f;

    /// The filled image that shows the progress.
    engine::Ref<engine::Image> FillImage;
    engine::Ref<engine::Text> FirstLevelText;
    engine::Ref<engine::Text> SecondLevelText;
    /// The fill at state 0.
    float StartFill = 0.17f;
    /// The number of states (set in the layout); the bar is full at TotalStates - 2.
    int32_t TotalStates = 0;

    /// The fill amount a state tweens to.
    float FillFor(int state) const;
    /// Stops the running fill and tweens FillImage to FillFor(state) over 0.4 s.
    void SetState(int state);
    void SetLevelTexts(const std::string& first, const std::string& second);

    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    /// Layouts may call SetState(int).
    bool OnHandlerCall(engine::HandlerCall& call) override;

  private:
    engine::Tween _filltween;
};

}  // namespace pinwood

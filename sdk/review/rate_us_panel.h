#pragma once
// RateUsPanelMiddle: the SDK's own rate-us panel, a yes/no question over a dimmed screen. It lives
// on the resident rate-us template ("Prefabs/RateUS", see vesk_review.h), hidden until VeskReview
// opens it. Its texts come from the configuration ("rate_us_title_text", "rate_us_text"); its
// buttons call VeskReview's handlers. Animations run on real time:
//
//   open:  background fades in to 0.4 (0.2 s), then the title and both buttons grow in (0.2 s)
//   yes:   the buttons shrink away (0.15 s), the review text fades in (0.2 s) as it rises 100
//          units into place (0.3 s, after 0.2 s), and 0.625 s later the panel closes
//
// The R and T keys of a hardware keyboard open and close it (a development aid). Main thread only.

#include <functional>

#include "engine/tween/tween.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "sdk/core/auto_scene_singleton.h"

namespace vesk {

class RateUsPanelMiddle : public AutoSceneSingleton<RateUsPanelMiddle> {
  public:
    static constexpr float kBackgroundAlpha = 0.4f;
    static constexpr float kFadeSeconds = 0.2f;
    static constexpr float kGrowSeconds = 0.2f;
    static constexpr float kShrinkSeconds = 0.15f;
    static constexpr float kReviewTextDrop = 100.0f;
    static constexpr float kReviewTextRiseDelay = 0.2f;
    static constexpr float kReviewTextRiseSeconds = 0.3f;
    static constexpr float kCloseAfterSeconds = 0.625f;

    /// Shows the panel with the configured texts and plays its opening; `onComplete` (if any)
    /// runs when the title and the buttons are fully in.
    void Open(std::function<void()> onComplete);
    /// The "yes" answer: the buttons go, the review text comes in, then Close(onComplete).
    void OnYes(std::function<void()> onComplete);
    /// Hides the panel at once (a running animation stops), then runs `onComplete` (if any).
    void Close(std::function<void()> onComplete);
    bool IsOpen() const;

    void Awake() override;
    void Update() override;
    void Load(const engine::Json& fields, engine::TemplateContext& context) override;

  private:
    void Stop();

    engine::Ref<engine::Image> _bg;
    engine::Ref<engine::Text> _titleText;
    engine::Ref<engine::Text> _reviewText;
    engine::Ref<engine::Button> _yesButton;
    engine::Ref<engine::Button> _noButton;
    engine::Sequence _sequence;
};

}  // namespace vesk

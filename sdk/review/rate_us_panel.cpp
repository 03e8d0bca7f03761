/*
 * Shows, animates and hides a yes/no panel through one tween sequence at a time. Open, OnYes and
 * Close each begin with Stop, so a new step replaces the one still playing. Open sets the start
 * values and brings in the question, OnYes swaps the buttons for the review text and ends in
 * Close, and Close deactivates the object, which is what IsOpen reads. Widgets missing from the
 * template are skipped, while the timing and the callbacks stay the same.
 */
#include "sdk/review/rate_us_panel.h"

#include "engine/input.h"
#include "engine/ui/fields.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_tweens.h"
#include "sdk/core/game_config.h"

namespace vesk {

namespace {

engine::Transform* TransformOf(const engine::Component* c) {
    return c ? c->transform() : nullptr;
}

void SetScale(const engine::Component* c, float scale) {
    if (engine::Transform* t = TransformOf(c)) t->SetLocalScale({scale, scale, scale});
}

/// Scales `c` to `end` over `seconds`, starting `at` seconds into the sequence; nothing without `c`.
void InsertScale(const engine::Sequence& seq, float at, const engine::Component* c, float end,
                 float seconds) {
    if (engine::Transform* t = TransformOf(c)) seq.Insert(at, engine::ScaleTo(t, end, seconds));
}

}  // namespace

void RateUsPanelMiddle::Awake() {
    AutoSceneSingleton::Awake();
}

void RateUsPanelMiddle::Load(const engine::Json& fields, engine::TemplateContext& context) {
    engine::FieldReader f(fields, context, this);
    f.ReadRef("_bg", _bg);
    f.ReadRef("_titleText", _titleText);
    f.ReadRef("_reviewText", _reviewText);
    f.ReadRef("_yesButton", _yesButton);
    f.ReadRef("_noButton", _noButton);
}

bool RateUsPanelMiddle::IsOpen() const {
    return gameObject()->ActiveSelf();
}

void RateUsPanelMiddle::Stop() {
    // The handle is emptied as well, so the member no longer refers to the killed sequence.
    _sequence.Kill();
    _sequence = {};
}

void RateUsPanelMiddle::Open(std::function<void()> onComplete) {
    Stop();
    gameObject()->SetActive(true);
    const VeskGameConfig& config = VeskGameConfig::Instance();
    if (engine::Text* t = _titleText.Get())
        t->SetText(config.GetStringValueWithOverride(GlobalConfigKeys::RateUsTitleText,
                                                     RemoteConfigGlobalConfigKeys::RateUsTitleText));
    if (engine::Text* t = _reviewText.Get())
        t->SetText(config.GetStringValueWithOverride(GlobalConfigKeys::RateUsText,
                                                     RemoteConfigGlobalConfigKeys::RateUsText));
    // Everything starts from nothing on each opening, since an earlier "yes" leaves the buttons at
    // 0 and the review text at 1.
    SetScale(_titleText.Get(), 0);
    SetScale(_reviewText.Get(), 0);
    SetScale(_yesButton.Get(), 0);
    SetScale(_noButton.Get(), 0);

    // The background first; then the title and the buttons grow in together (the review text
    // waits for a "yes").
    _sequence = engine::CreateSequence().SetUpdate(true).SetLink(gameObject());
    if (engine::Image* bg = _bg.Get()) {
        bg->SetAlpha(0);
        _sequence.Insert(0, engine::FadeTo(bg, kBackgroundAlpha, kFadeSeconds));
    }
    InsertScale(_sequence, kFadeSeconds, _titleText.Get(), 1, kGrowSeconds);
    InsertScale(_sequence, kFadeSeconds, _yesButton.Get(), 1, kGrowSeconds);
    InsertScale(_sequence, kFadeSeconds, _noButton.Get(), 1, kGrowSeconds);
    // Fires at 0.2 + 0.2 = 0.4 s, when the growing started at 0.2 s is over.
    _sequence.InsertCallback(kFadeSeconds + kGrowSeconds, [onComplete = std::move(onComplete)] {
        if (onComplete) onComplete();
    });
}

void RateUsPanelMiddle::OnYes(std::function<void()> onComplete) {
    Stop();
    engine::RectTransform* review =
        _reviewText ? _reviewText->GetComponent<engine::RectTransform>() : nullptr;
    // Read before the drop, because it is where the rise must end: from y 50 the text is put at
    // -50 and moves back to 50.
    const engine::Vec2 home = review ? review->AnchoredPosition() : engine::Vec2{};
    if (review) review->SetAnchoredPosition({home.x, home.y - kReviewTextDrop});
    // Still at scale 0: the text shows once the buttons are gone, and fades in from nothing.
    if (engine::Text* t = _reviewText.Get()) t->SetAlpha(0);

    // Times count from the click: the text comes in at 0.15 s, rises from 0.35 to 0.65 s, and the
    // panel closes at 1.275 s. The fade also takes 0.2 s, so it ends just as the rise begins.
    constexpr float kTextIn = kShrinkSeconds;
    constexpr float kRiseAt = kTextIn + kReviewTextRiseDelay;
    constexpr float kCloseAt = kRiseAt + kReviewTextRiseSeconds + kCloseAfterSeconds;
    _sequence = engine::CreateSequence().SetUpdate(true).SetLink(gameObject());
    InsertScale(_sequence, 0, _yesButton.Get(), 0, kShrinkSeconds);
    InsertScale(_sequence, 0, _noButton.Get(), 0, kShrinkSeconds);
    // The scale jumps to 1 unseen, as the alpha is still 0 here; only the fade that starts at the
    // same moment makes the text appear.
    _sequence.InsertCallback(kTextIn, [this] { SetScale(_reviewText.Get(), 1); });
    if (engine::Text* t = _reviewText.Get()) _sequence.Insert(kTextIn, engine::FadeTo(t, 1, kFadeSeconds));
    if (review) _sequence.Insert(kRiseAt, engine::AnchorPosTo(review, home, kReviewTextRiseSeconds));
    _sequence.InsertCallback(
        kCloseAt, [this, onComplete = std::move(onComplete)]() mutable { Close(std::move(onComplete)); });
}

void RateUsPanelMiddle::Close(std::function<void()> onComplete) {
    // `onComplete` is this method's own copy, so it does not depend on the sequence dropped here,
    // which may be the one that held it.
    Stop();
    gameObject()->SetActive(false);
    // Runs last, so the callback finds IsOpen false and can open the panel again without being
    // undone.
    if (onComplete) onComplete();
}

void RateUsPanelMiddle::Update() {
    // R is tested first: with both keys pressed in one frame, the panel opens.
    if (engine::Input::GetKeyDown(engine::Key::R))
        Open(nullptr);
    else if (engine::Input::GetKeyDown(engine::Key::T))
        Close(nullptr);
}

}  // namespace vesk

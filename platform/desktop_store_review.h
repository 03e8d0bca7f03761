#pragma once
// The desktop's store review flow: there is no store here, so the review window is our own, drawn
// with the UI toolkit over everything else: a card with the game's name, five stars to tap, and
// "Submit" and "Not now". A request always succeeds (on the next frame); a launch shows the window
// and answers when it closes, by either button. Without a desktop (headless runs) the window is
// still drawn, so screenshots show it, and closes by itself after kHeadlessCloseSeconds of real
// time, so an unattended run never waits on it. Every request and launch is counted and logged.
// Include this only where one is constructed; callers use platform/store_review.h.

#include <memory>

#include "platform/store_review.h"

namespace platform {

class DesktopStoreReview final : public StoreReview {
  public:
    /// How long the window stays up when nobody can tap it.
    static constexpr float kHeadlessCloseSeconds = 4.0f;

    DesktopStoreReview();
    ~DesktopStoreReview() override;

    void RequestReviewFlow(RequestAnswer answer) override;
    void LaunchReviewFlow(const ReviewInfo& info, LaunchAnswer answer) override;

    int Requests() const { return requests_; }
    int Launches() const { return launches_; }
    /// The stars the player picked in the last window (0: none).
    int LastStars() const { return lastStars_; }
    bool WindowShowing() const;
    /// Closes the window as its "Submit" (true) or "Not now" button would.
    void CloseWindow(bool submitted);

  private:
    struct Window;
    void BuildWindow();
    void PickStars(int stars);

    int requests_ = 0;
    int launches_ = 0;
    int issued_ = 0;
    int lastStars_ = 0;
    std::unique_ptr<Window> window_;
    LaunchAnswer pending_;
};

}  // namespace platform

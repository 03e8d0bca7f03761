#pragma once
// The store's in-app review flow: first request a flow (the store answers with the information a
// launch needs), then launch it with that information; the store shows its own rating window and
// answers when the window is gone. Whether the player rated is never told. On a desktop the
// window is DesktopStoreReview's own (platform/desktop_store_review.h); tests install a
// RecordingStoreReview (fakes.h).
//
//   platform::StoreReviewService().RequestReviewFlow([](auto info, auto error) { ... });
//   platform::StoreReviewService().LaunchReviewFlow(*info, [](auto error) { ... });
//
// Threads: call it from the main thread; each answer comes once, on the main thread, never inside
// the call that asked for it.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

/// Why the store refused a request or a launch.
enum class ReviewErrorCode : int {
    NoError = 0,
    ErrorRequestingFlow = 1,
    ErrorLaunchingFlow = 2,
    PlayStoreNotFound = 3,
    InvalidRequest = 4,
};

/// The code's name ("ErrorRequestingFlow", ...); "Unknown" for a value outside the enumeration.
const char* ReviewErrorName(ReviewErrorCode code);

/// What a successful request hands back; a launch uses it up.
struct ReviewInfo {
    std::string id;
};

class StoreReview {
  public:
    using RequestAnswer = std::function<void(std::optional<ReviewInfo> info, ReviewErrorCode error)>;
    using LaunchAnswer = std::function<void(ReviewErrorCode error)>;

    virtual ~StoreReview() = default;
    /// Ask for a review flow: `answer` gets the information (error NoError) or none and the error.
    virtual void RequestReviewFlow(RequestAnswer answer) = 0;
    /// Show the store's rating window; `answer` comes when it has closed (or could not open).
    virtual void LaunchReviewFlow(const ReviewInfo& info, LaunchAnswer answer) = 0;
};

/// The installed review service (a DesktopStoreReview unless replaced).
StoreReview& StoreReviewService();
/// Replace the installed implementation; null goes back to the desktop one.
void InstallStoreReview(std::unique_ptr<StoreReview> review);

}  // namespace platform

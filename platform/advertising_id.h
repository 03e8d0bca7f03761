#pragma once
// Advertising identifier: the platform's resettable id for advertising, asked for once at SDK start.
// The answer is asynchronous (identifier, whether ad tracking is enabled, and the service's
// message); a platform that has no such service at all says so at the call, and no answer follows.
// The desktop implementation is DesktopAdvertisingId (platform/desktop_advertising_id.h).
//
// Threads: call it from the main thread; the answer runs on the main thread, never inside the call.

#include <functional>
#include <memory>
#include <string>

namespace platform {

class AdvertisingId {
  public:
    /// `id` may be empty (the service knows none); `trackingEnabled` false is limit-ad-tracking.
    using Answer =
        std::function<void(const std::string& id, bool trackingEnabled, const std::string& message)>;

    virtual ~AdvertisingId() = default;
    /// Ask for the identifier. False: this platform cannot provide one at all, and `answer` is
    /// never called; true: `answer` runs once, on a later frame.
    virtual bool RequestAdvertisingIdentifierAsync(Answer answer) = 0;
};

/// The installed advertising-identifier service (a DesktopAdvertisingId unless replaced).
AdvertisingId& AdvertisingIdService();
/// Replace the installed implementation; null goes back to the desktop one.
void InstallAdvertisingId(std::unique_ptr<AdvertisingId> service);

}  // namespace platform

#pragma once
// Background requests: fire and forget. Hand over (url, data) and go on; nobody hears how it went.
// The desktop implementation is DesktopBackgroundRequests (platform/desktop_background_requests.h).

#include <memory>
#include <string>

namespace platform {

class BackgroundRequests {
  public:
    virtual ~BackgroundRequests() = default;
    /// Queue a POST of `data` to `url`; returns at once.
    virtual void Start(const std::string& url, const std::string& data) = 0;
};

/// The installed background requests (a DesktopBackgroundRequests unless replaced).
BackgroundRequests& Background();
/// Replace the installed implementation; null goes back to the desktop one.
void InstallBackground(std::unique_ptr<BackgroundRequests> background);

}  // namespace platform

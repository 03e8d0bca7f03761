#pragma once
// Social-network SDK: initialised once at SDK start (with a completion), then told of every app
// activation; the SDK asks it not to limit how app events are used. The desktop implementation is
// DesktopSocialSdk (platform/desktop_social_sdk.h).
//
// Threads: call it from the main thread; the completion runs on the main thread, never inside the
// call that started it.

#include <functional>
#include <memory>

namespace platform {

class SocialSdk {
  public:
    virtual ~SocialSdk() = default;
    /// Start initialising; `onComplete` runs once when it has finished, successfully or not
    /// (IsInitialized() says which).
    virtual void Init(std::function<void()> onComplete) = 0;
    virtual bool IsInitialized() const = 0;
    /// The app came to the foreground (an app-activation event). Ignored before initialisation.
    virtual void ActivateApp() = 0;
    /// Whether the network may use app events only in limited ways.
    virtual void SetLimitEventUsage(bool limit) = 0;
};

/// The installed social-network SDK (a DesktopSocialSdk unless replaced).
SocialSdk& SocialSdkService();
/// Replace the installed implementation; null goes back to the desktop one.
void InstallSocialSdk(std::unique_ptr<SocialSdk> sdk);

}  // namespace platform

#pragma once
// Native stepback: the ad mediation service's own component that steps the ad waterfall back and
// forth as the publisher's stepback configuration says. The SDK hands it one configuration (as
// JSON text) before ads start; it then reports line-item fills, failures, expiries and ad loads
// through the ad mediation service's stepback notifications (platform/ad_mediation.h). The
// desktop implementation is DesktopNativeStepback (platform/desktop_native_stepback.h).
//
// Threads: call it from the main thread.

#include <memory>
#include <string>

namespace platform {

class NativeStepback {
  public:
    virtual ~NativeStepback() = default;
    /// Take the configuration; `enableLogging` makes the component log its steps.
    virtual void Init(const std::string& configJson, bool enableLogging) = 0;
};

/// The installed native stepback component (a DesktopNativeStepback unless replaced).
NativeStepback& NativeStepbackService();
/// Replace the installed implementation; null goes back to the desktop one.
void InstallNativeStepback(std::unique_ptr<NativeStepback> component);

}  // namespace platform

#pragma once
// The desktop's haptics: a desktop has no motor, so it only records what it was asked to do
// (tests read the record). Include this only where one is constructed; callers use
// platform/haptics.h.

#include <mutex>
#include <vector>

#include "platform/haptics.h"

namespace platform {

/// One vibration a desktop (or test) was asked for.
struct Vibration {
    int milliseconds = 0;  ///< 0 for the device default
    int amplitude = 0;     ///< 0 for a plain vibration
};

class DesktopHaptics final : public Haptics {
  public:
    void Vibrate(int milliseconds, int amplitude) override;
    void VibrateDefault() override;
    /// Every vibration asked for since the last ClearRequests, oldest first.
    std::vector<Vibration> Requests() const;
    void ClearRequests();

  private:
    mutable std::mutex mutex_;
    std::vector<Vibration> requests_;
};

}  // namespace platform

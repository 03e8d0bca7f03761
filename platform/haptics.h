#pragma once
// Haptics: one-shot vibrations. The game asks for them on a snap, a win and in two screens; the
// desktop has no motor, so its implementation only records what was asked (tests read it).

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform {

class Haptics {
  public:
    virtual ~Haptics() = default;
    /// One vibration of `milliseconds` at `amplitude` (1..255); devices without amplitude
    /// control vibrate plainly for the same time.
    virtual void Vibrate(int milliseconds, int amplitude) = 0;
    /// The device's ordinary vibration, of its default length.
    virtual void VibrateDefault() = 0;
};

/// What a desktop (or test) was asked to do.
struct HapticRequest {
    int milliseconds = 0;  ///< 0 for the device default
    int amplitude = 0;     ///< 0 for a plain vibration
};

class DesktopHaptics final : public Haptics {
  public:
    void Vibrate(int milliseconds, int amplitude) override;
    void VibrateDefault() override;
    std::vector<HapticRequest> Requests() const;
    void ClearRequests();

  private:
    mutable std::mutex mutex_;
    std::vector<HapticRequest> requests_;
};

/// The installed haptics (a DesktopHaptics unless replaced).
Haptics& HapticsService();
void InstallHaptics(std::unique_ptr<Haptics> haptics);

}  // namespace platform

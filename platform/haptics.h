#pragma once
// Haptics: one-shot vibrations. The game asks for them on a snap, a win and in two screens. The
// desktop implementation is DesktopHaptics (platform/desktop_haptics.h).

#include <memory>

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

/// The installed haptics (a DesktopHaptics unless replaced).
Haptics& HapticsService();
/// Replace the installed implementation; null goes back to the desktop one.
void InstallHaptics(std::unique_ptr<Haptics> haptics);

}  // namespace platform

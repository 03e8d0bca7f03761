#pragma once
// Device facts: who the application is, what it runs on, and a device id that stays the same
// from one run to the next. The desktop implementation is DesktopDeviceInfo
// (platform/desktop_device_info.h).

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

/// What kind of device the facts describe; only phones and tablets can be tablets.
enum class DeviceKind { Desktop, Android, IOS };

struct ScreenInfo {
    int width = 0;   ///< pixels
    int height = 0;  ///< pixels
    float dpi = 0;   ///< dots per inch; 0 when unknown
};

class DeviceInfo {
  public:
    virtual ~DeviceInfo() = default;
    virtual DeviceKind Kind() const = 0;
    /// The application's package identifier ("com.pinwood.game").
    virtual std::string BundleId() const = 0;
    virtual std::string AppVersion() const = 0;
    virtual std::string EngineVersion() const = 0;
    /// The operating system as one line of text, its version as the last word.
    virtual std::string OperatingSystem() const = 0;
    virtual std::string Model() const = 0;
    /// Stable across runs on this device (and data directory).
    virtual std::string DeviceId() = 0;
    /// Country code of the user's locale ("US"); empty when the locale names none.
    virtual std::string LocaleCountry() const = 0;
    /// Mobile carrier name; "unknown" where there is none.
    virtual std::string Carrier() const = 0;
    virtual ScreenInfo Screen() const = 0;
    /// The build's number (the version code of a phone build).
    virtual int64_t BuildNumber() const = 0;
};

/// The installed device facts (a DesktopDeviceInfo unless replaced).
DeviceInfo& Device();
/// Replace the installed implementation; null goes back to the desktop one.
void InstallDevice(std::unique_ptr<DeviceInfo> device);

}  // namespace platform

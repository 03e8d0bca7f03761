#pragma once
// Device facts: who the application is, what it runs on, and a device id that stays the same
// from one run to the next.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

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

/// The desktop: facts from the engine's application info, uname, the locale environment and a
/// device id file in the data directory.
class DesktopDeviceInfo final : public DeviceInfo {
  public:
    /// An empty data directory means the engine's (read on first DeviceId()).
    explicit DesktopDeviceInfo(std::string dataDirectory = {});

    DeviceKind Kind() const override { return DeviceKind::Desktop; }
    std::string BundleId() const override;
    std::string AppVersion() const override;
    std::string EngineVersion() const override;
    std::string OperatingSystem() const override;
    std::string Model() const override;
    std::string DeviceId() override;
    std::string LocaleCountry() const override;
    std::string Carrier() const override { return "unknown"; }
    ScreenInfo Screen() const override;
    int64_t BuildNumber() const override;

    /// The window's size and density, as the app learns them.
    void SetScreen(ScreenInfo screen);

    /// Country of a POSIX locale name: "de_AT.UTF-8@euro" -> "AT"; "C", "POSIX", "en" -> "".
    static std::string CountryFromLocale(std::string_view locale);
    /// File holding the device id inside a data directory.
    static constexpr const char* kDeviceIdFile = "device_id";

  private:
    std::string dataDirectory_;
    mutable std::mutex mutex_;
    std::string deviceId_;
    ScreenInfo screen_{1280, 720, 96.0f};
};

DeviceInfo& Device();
void InstallDevice(std::unique_ptr<DeviceInfo> device);

}  // namespace platform

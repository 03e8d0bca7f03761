#pragma once
// The desktop's device facts: the engine's application info, uname, the locale environment and a
// device id file in the data directory. Include this only where one is constructed; callers use
// platform/device_info.h.

#include <mutex>
#include <string>
#include <string_view>

#include "platform/device_info.h"

namespace platform {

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

}  // namespace platform

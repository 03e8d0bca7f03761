#pragma once
// Which of the publisher's other games are installed on this device, by package identifier. The
// cross-promotion skips those. A desktop has no such query: DesktopInstalledApps
// (platform/desktop_installed_apps.h) answers from a list the SDK's settings give, so the skip
// can be exercised; tests install a FakeInstalledApps (fakes.h).
//
// Main thread only.

#include <memory>
#include <string>

namespace platform {

class InstalledApps {
  public:
    virtual ~InstalledApps() = default;
    /// Whether the app with this package identifier ("com.example.game") is installed.
    virtual bool IsInstalled(const std::string& packageId) const = 0;
};

/// The installed query (a DesktopInstalledApps with an empty list unless replaced).
InstalledApps& InstalledAppsService();
/// Replace the installed implementation; null goes back to the desktop one.
void InstallInstalledApps(std::unique_ptr<InstalledApps> apps);

}  // namespace platform

#pragma once
// The desktop's installed-apps answer: the package identifiers of a comma-separated list (spaces
// around the names are ignored), as the SDK's "InstalledApps" setting gives it.

#include <set>
#include <string>

#include "platform/installed_apps.h"

namespace platform {

class DesktopInstalledApps final : public InstalledApps {
  public:
    DesktopInstalledApps() = default;
    explicit DesktopInstalledApps(const std::string& commaSeparated);
    bool IsInstalled(const std::string& packageId) const override;

  private:
    std::set<std::string> listed_;
};

}  // namespace platform

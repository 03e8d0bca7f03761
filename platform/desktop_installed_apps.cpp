/*
 * Splits a comma-separated list into a set of trimmed names once, at construction, and answers
 * each query by an exact, case-sensitive lookup in that set. The slot's own instance is built with
 * an empty list, so it reports nothing as installed.
 */
#include "platform/desktop_installed_apps.h"

#include "platform/service_slot.h"

namespace platform {

namespace {
ServiceSlot<InstalledApps>& Slot() {
    static ServiceSlot<InstalledApps> slot([] { return std::make_unique<DesktopInstalledApps>(); });
    return slot;
}

std::string Trimmed(const std::string& s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}
}  // namespace

DesktopInstalledApps::DesktopInstalledApps(const std::string& commaSeparated) {
    size_t start = 0;
    // With "a, b" (size 4) the passes start at 0 and 2; the last sets start to 5, which ends the
    // loop. Empty pieces, as in "a,,b", are skipped.
    while (start <= commaSeparated.size()) {
        size_t end = commaSeparated.find(',', start);
        if (end == std::string::npos) end = commaSeparated.size();
        std::string name = Trimmed(commaSeparated.substr(start, end - start));
        if (!name.empty()) listed_.insert(std::move(name));
        start = end + 1;
    }
}

bool DesktopInstalledApps::IsInstalled(const std::string& packageId) const {
    return !packageId.empty() && listed_.count(packageId) > 0;
}

InstalledApps& InstalledAppsService() {
    return Slot().Get();
}

void InstallInstalledApps(std::unique_ptr<InstalledApps> apps) {
    Slot().Install(std::move(apps));
}

}  // namespace platform

#pragma once
// Opening web and store addresses in the system's browser or store app. Every address goes
// through one check first (only the schemes the caller allows, no spaces or control characters),
// then to the installed opener: on a desktop DesktopUrlOpener (platform/desktop_url_opener.h),
// which hands it to xdg-open without a shell; tests install a RecordingUrlOpener (fakes.h).
//
//   platform::OpenUrl(address, platform::UrlSchemes::Web);          // http and https only
//   platform::OpenUrl(storePage, platform::UrlSchemes::WebAndStore);  // also market://
//
// Main thread only.

#include <memory>
#include <string>

namespace platform {

class UrlOpener {
  public:
    virtual ~UrlOpener() = default;
    /// Hand an address that passed the check to the system (nothing comes back).
    virtual void Open(const std::string& url) = 0;
};

/// Which schemes an address may have.
enum class UrlSchemes {
    Web,          ///< http:// and https://
    WebAndStore,  ///< those and market://
};

/// Whether OpenUrl would pass this address on: one of the schemes with something after it, and
/// no spaces or control characters anywhere.
bool IsOpenableUrl(const std::string& url, UrlSchemes schemes);
/// Checks the address and opens it; false (logged) for an empty or refused one.
bool OpenUrl(const std::string& url, UrlSchemes schemes);

/// The installed opener (a DesktopUrlOpener unless replaced).
UrlOpener& UrlOpenerService();
/// Replace the installed opener; null goes back to the desktop one.
void InstallUrlOpener(std::unique_ptr<UrlOpener> opener);

}  // namespace platform

#pragma once
// How the screens open a web page or a store page: the address goes through one check (only
// http, https and store addresses are opened) and then to the installed opener, which hands it
// to the desktop's opener (xdg-open, no shell) unless a test installs its own.
//
//   UrlOpener::Open(StoreDetailsUrl());
//
// Main thread only.

#include <functional>
#include <string>

namespace pinwood {

class UrlOpener {
  public:
    UrlOpener() = delete;

    /// Checks the address and opens it; false (logged) for an empty or refused one.
    static bool Open(const std::string& url);
    /// Whether Open would pass this address on: http://, https:// or market://, with no spaces or
    /// control characters.
    static bool IsAllowed(const std::string& url);
    /// Replace the opener (tests record the address instead); empty puts the desktop's back.
    static void Install(std::function<void(const std::string& url)> open);
    static void Reset() { Install(nullptr); }

  private:
    static std::function<void(const std::string&)>& Current();
};

/// The store's page of this application: the settings' StoreBaseUrl, then the app-details path
/// "/store/apps/details" with "id" = the application's identifier.
std::string StoreDetailsUrl();
/// The game's privacy-policy page (the settings' PrivacyBaseUrl).
std::string PrivacyPolicyUrl();

}  // namespace pinwood

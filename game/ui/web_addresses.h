#pragma once
// The web and store addresses the game's screens open, built from the SDK settings. The screens
// open them through the platform's opener (platform/url_opener.h), which checks each address:
//
//   platform::OpenUrl(StoreDetailsUrl(), platform::UrlSchemes::WebAndStore);

#include <string>

namespace pinwood {

/// The store's page of this application: the settings' StoreBaseUrl, then the app-details path
/// "/store/apps/details" with "id" = the application's identifier.
std::string StoreDetailsUrl();
/// The game's privacy-policy page (the settings' PrivacyBaseUrl).
std::string PrivacyPolicyUrl();

}  // namespace pinwood

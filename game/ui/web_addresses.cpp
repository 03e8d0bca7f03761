/*
 * Joins the SDK settings with fixed paths at each call, so a changed setting shows in the next
 * address. The store's base address may end in slashes or not, with the same result; the privacy
 * address is passed on as it stands.
 */
#include "game/ui/web_addresses.h"

#include "engine/application.h"
#include "sdk/core/settings.h"

namespace pinwood {

namespace {

std::string TrimTrailingSlashes(std::string s) {
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s;
}

// Query values keep RFC 3986's unreserved characters and escape the rest.
std::string EscapeQueryValue(const std::string& value) {
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so a byte above 0x7F gives a table index of 8 to 15 below, not a negative one. A
    // space (0x20) becomes %20.
    for (unsigned char c : value) {
        const bool unreserved = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::string StoreDetailsUrl() {
    return TrimTrailingSlashes(vesk::Settings::Instance().StoreBaseUrl) +
           "/store/apps/details?id=" + EscapeQueryValue(engine::Application::Identifier());
}

std::string PrivacyPolicyUrl() {
    return vesk::Settings::Instance().PrivacyBaseUrl;
}

}  // namespace pinwood

#pragma once
// Full URLs of the publisher's endpoints: the service base URL setting plus the endpoint's path.

#include <string>

#include "sdk/wire/endpoints.h"

namespace vesk {

struct HttpPaths {
    /// The URL of a request type, or the empty string when it has none (no service, or the
    /// service's base URL setting is empty). The two flags do not change the result.
    static std::string GetURL(RequestType type, bool debugMode = false, bool developmentMode = false);
    /// The base URL setting of a service; empty for Service::None.
    static std::string ServiceBaseUrl(Service service);

    static std::string GDPRGetConsent() { return GetURL(RequestType::GDPRGetConsent); }
    static std::string GDPRSetConsent() { return GetURL(RequestType::GDPRSetConsent); }
    static std::string GameConfig() { return GetURL(RequestType::GetGameConfig); }
    static std::string Analytics() { return GetURL(RequestType::Analytics); }
    static std::string GeoLocation() { return GetURL(RequestType::IdentityGeoLocation); }
    static std::string CrossPromo() { return GetURL(RequestType::CrossPromo); }
    static std::string Stepback() { return GetURL(RequestType::Stepback); }
    static std::string LtvRange() { return GetURL(RequestType::LtvRange); }
    static std::string D0Range() { return GetURL(RequestType::D0Range); }
    static std::string InitGA() { return GetURL(RequestType::Ga); }
};

}  // namespace vesk

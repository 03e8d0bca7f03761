#pragma once
// The publisher's endpoints: which service base URL each request type goes to, the path appended
// to it, the worker that sends it and its time-out. Standard headers only, so the emulator serves
// exactly the paths the SDK calls without linking the SDK.
//
//   const vesk::Endpoint* e = vesk::FindEndpoint(vesk::RequestType::Stepback);
//   // e->service == Service::Config, e->path == "/s/v3": URL = settings.ConfigServiceUrl + "/s/v3"

#include <array>
#include <cstdint>
#include <string_view>

namespace vesk {

/// The publisher's endpoints. Values travel as integers.
enum class RequestType : int32_t {
    GDPRGetConsent = 0,
    GDPRSetConsent = 1,
    GetGameConfig = 2,
    Analytics = 3,
    IdentityGeoLocation = 4,
    CrossPromo = 5,
    Stepback = 6,
    LtvRange = 7,
    D0Range = 8,
    ConversionValueConsume = 9,
    Ga = 10,
};

/// The service whose base URL setting an endpoint hangs off.
enum class Service : int32_t { None, Consent, Config, Analytics, Identity, CrossPromo, Prediction, GA };

/// How the body goes out: raw text/plain, or a multipart form with one binary field "data".
enum class Worker : int32_t { Raw, Form };

struct Endpoint {
    RequestType type;
    std::string_view name;  ///< the request type's name, as log lines print it
    Service service;        ///< None: the type has no URL and fails before sending
    std::string_view path;  ///< appended to the service's base URL; empty: the base URL itself
    Worker worker;
    int timeoutSeconds;
};

inline constexpr std::array<Endpoint, 11> kEndpoints{{
    {RequestType::GDPRGetConsent, "GDPRGetConsent", Service::Consent, "/c", Worker::Raw, 5},
    {RequestType::GDPRSetConsent, "GDPRSetConsent", Service::Consent, "/s", Worker::Raw, 60},
    {RequestType::GetGameConfig, "GetGameConfig", Service::Config, "/v1", Worker::Form, 5},
    {RequestType::Analytics, "Analytics", Service::Analytics, "/v3", Worker::Form, 60},
    {RequestType::IdentityGeoLocation, "IdentityGeoLocation", Service::Identity, "", Worker::Raw, 5},
    {RequestType::CrossPromo, "CrossPromo", Service::CrossPromo, "", Worker::Raw, 60},
    {RequestType::Stepback, "Stepback", Service::Config, "/s/v3", Worker::Form, 5},
    {RequestType::LtvRange, "LtvRange", Service::Prediction, "/v1/p", Worker::Form, 60},
    {RequestType::D0Range, "D0Range", Service::Prediction, "/v1/d", Worker::Form, 60},
    {RequestType::ConversionValueConsume, "ConversionValueConsume", Service::None, "", Worker::Form, 60},
    {RequestType::Ga, "Ga", Service::GA, "/v1", Worker::Form, 5},
}};

/// Time-out of a request type outside the table.
inline constexpr int kDefaultTimeoutSeconds = 60;

/// The table row of a type; null for a value outside it.
constexpr const Endpoint* FindEndpoint(RequestType type) {
    for (const Endpoint& e : kEndpoints)
        if (e.type == type) return &e;
    return nullptr;
}

/// Name of the settings field holding a service's base URL ("ConfigServiceUrl"); empty for None.
constexpr std::string_view ServiceSettingName(Service service) {
    switch (service) {
        case Service::Consent:
            return "ConsentServiceUrl";
        case Service::Config:
            return "ConfigServiceUrl";
        case Service::Analytics:
            return "AnalyticsServiceUrl";
        case Service::Identity:
            return "IdentityServiceUrl";
        case Service::CrossPromo:
            return "CrossPromoServiceUrl";
        case Service::Prediction:
            return "PredictionServiceUrl";
        case Service::GA:
            return "GAServiceUrl";
        case Service::None:
            break;
    }
    return {};
}

/// Time-out in seconds for a request type (the table's, or the default for unknown values).
constexpr int TimeoutSeconds(RequestType type) {
    const Endpoint* e = FindEndpoint(type);
    return e ? e->timeoutSeconds : kDefaultTimeoutSeconds;
}

/// Worker for a request type; values outside the table go raw.
constexpr Worker WorkerFor(RequestType type) {
    const Endpoint* e = FindEndpoint(type);
    return e ? e->worker : Worker::Raw;
}

}  // namespace vesk

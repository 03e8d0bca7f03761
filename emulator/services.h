#pragma once
// The services the emulator stands in for, the settings that name their base URLs, and the routes
// under each base URL. The SDK's endpoint table (sdk/wire/endpoints.h, standard headers only) is the
// source of the SDK's paths; the remote-config service and the cross-promotion files are added here.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vesk::emulator {

enum class ServiceId { Consent, Config, Analytics, Identity, CrossPromo, Prediction, GA, RemoteConfig };

struct ServiceInfo {
    ServiceId id;
    std::string_view name;         ///< key of faults and of the admin API ("analytics")
    std::string_view settingName;  ///< settings field holding its base URL ("AnalyticsServiceUrl")
};

inline constexpr std::array<ServiceInfo, 8> kServices{{
    {ServiceId::Consent, "consent", "ConsentServiceUrl"},
    {ServiceId::Config, "config", "ConfigServiceUrl"},
    {ServiceId::Analytics, "analytics", "AnalyticsServiceUrl"},
    {ServiceId::Identity, "identity", "IdentityServiceUrl"},
    {ServiceId::CrossPromo, "crosspromo", "CrossPromoServiceUrl"},
    {ServiceId::Prediction, "prediction", "PredictionServiceUrl"},
    {ServiceId::GA, "ga", "GAServiceUrl"},
    {ServiceId::RemoteConfig, "remote_config", "RemoteConfigServiceUrl"},
}};

/// Fault key that applies to every service without a fault of its own.
inline constexpr std::string_view kAllServices = "all";

const ServiceInfo& Info(ServiceId id);
std::optional<ServiceId> ServiceByName(std::string_view name);

/// What a route does once its request has passed the fault check.
enum class RouteKind {
    Endpoint,  ///< an SDK endpoint: encrypted request record in, encrypted answer out
    Video,     ///< a cross-promotion video file, plain bytes
    Track,     ///< a cross-promotion tracking link, plain text
};

struct Route {
    ServiceId service;
    RouteKind kind;
    std::string endpoint;  ///< answer key: the request type's name ("Stepback"), or "RemoteConfig"
    std::string path;      ///< full path on the emulator: the service prefix plus the endpoint path
};

/// Answer key of the remote-config fetch ({prefix}/fetch, GET or POST).
inline constexpr std::string_view kRemoteConfigEndpoint = "RemoteConfig";

/// Names of every endpoint that has an answer, in table order.
const std::vector<std::string>& EndpointNames();
/// The service an endpoint belongs to; none for an unknown name.
std::optional<ServiceId> EndpointService(std::string_view endpoint);
/// True for endpoints the SDK sends as a multipart form (field "data").
bool IsFormEndpoint(std::string_view endpoint);

/// Every exact-path route, given each service's path prefix ("" for a service that is not served).
std::vector<Route> BuildRoutes(const std::array<std::string, kServices.size()>& prefixes);

}  // namespace vesk::emulator

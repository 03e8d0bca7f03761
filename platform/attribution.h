#pragma once
// Attribution: the install-attribution service. The SDK configures it with an app token and an
// environment, registers its callbacks and starts it; then it sends events (a token, callback
// parameters, optional revenue) and the ad revenue of each impression (the mediation platform's
// raw JSON with a source id), and reads the attribution record the service last delivered. The
// desktop implementation is DesktopAttribution (platform/desktop_attribution.h), which records
// every call and delivers an attribution record from a resource.
//
// Threads: call it from the main thread; every callback runs on the main thread, never inside the
// call that caused it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

enum class AttributionEnvironment { Sandbox, Production };
/// How much the service itself logs: Debug shows every call, Error only failures.
enum class AttributionLogLevel { Debug, Info, Warning, Error };

/// Where a user came from, as the service attributes the install. Every field is text and may be
/// empty (an organic install has a network and nothing else).
struct AttributionRecord {
    std::string adId;
    std::string network;
    std::string adGroup;
    std::string campaign;
    std::string creative;
    std::string clickLabel;
    std::string trackerName;
    std::string trackerToken;

    bool operator==(const AttributionRecord&) const = default;
};

/// What the service says about a tracked session or event.
struct AttributionResponse {
    std::string message;
    std::string eventToken;  ///< empty for sessions
    bool operator==(const AttributionResponse&) const = default;
};

/// The service's own resident template, by resource name; its instance carries the same name,
/// the object the service addresses its callbacks to.
inline constexpr const char* kAttributionTemplate = "Attribution";

/// The source id of ad revenue that comes from the ad mediation service's impression records.
inline constexpr const char* kAdRevenueSourceMediation = "mediation";

struct AttributionConfig {
    /// The record, or null when the service had no payload. Valid during the call only.
    using AttributionChanged = std::function<void(const AttributionRecord* record)>;
    /// The response, or null when the service had no payload. Valid during the call only.
    using ResponseCallback = std::function<void(const AttributionResponse* response)>;

    std::string appToken;  ///< required: a configuration without one does not start
    AttributionEnvironment environment = AttributionEnvironment::Sandbox;
    AttributionLogLevel logLevel = AttributionLogLevel::Info;
    bool openDeferredDeepLinks = true;
    bool eventBuffering = false;    ///< hold events and send them in batches
    bool sendInBackground = false;  ///< go on sending while the application is in the background

    AttributionChanged attributionChanged;
    ResponseCallback eventTracked, eventFailed, sessionTracked, sessionFailed;
};

/// One event: a token the service knows, callback parameters handed back to the developer's
/// servers, and optionally the revenue it stands for.
struct AttributionEvent {
    std::string token;
    /// In the order added; a key added twice keeps its first place and its last value.
    std::vector<std::pair<std::string, std::string>> callbackParameters;
    std::optional<double> revenue;
    std::string currency;  ///< ISO 4217, with revenue

    explicit AttributionEvent(std::string eventToken) : token(std::move(eventToken)) {}
    void AddCallbackParameter(std::string key, std::string value) {
        callbackParameters.emplace_back(std::move(key), std::move(value));
    }
    void SetRevenue(double amount, std::string currencyCode) {
        revenue = amount;
        currency = std::move(currencyCode);
    }
};

class Attribution {
  public:
    virtual ~Attribution() = default;
    /// Take the configuration and its callbacks; a later call replaces them.
    virtual void Configure(AttributionConfig config) = 0;
    /// Start with the configuration given: the session is tracked and, some time later, the
    /// attribution is delivered through attributionChanged. Once per run; later calls are ignored.
    virtual void Start() = 0;
    virtual void TrackEvent(const AttributionEvent& event) = 0;
    /// Ad revenue of one impression: `rawJson` is the mediation platform's record, kept as text.
    virtual void TrackAdRevenue(const std::string& source, const std::string& rawJson) = 0;
    /// The attribution last delivered; none before the first delivery.
    virtual std::optional<AttributionRecord> CurrentAttribution() const = 0;
};

/// The installed attribution service (a DesktopAttribution unless replaced).
Attribution& AttributionService();
/// Replace the installed implementation; null goes back to the desktop one.
void InstallAttribution(std::unique_ptr<Attribution> service);

}  // namespace platform

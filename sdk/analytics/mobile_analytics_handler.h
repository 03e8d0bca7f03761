#pragma once
// MobileAnalyticsHandler: the analytics facade's adapter to the device's mobile analytics service
// (platform/mobile_analytics.h). Each operation is one event with typed parameters in a fixed
// order; nothing comes back and a failing call is not retried. With push notifications enabled
// in the SDK settings, Init also listens to the push service: a registration token is reported,
// on the main thread, as the generic event "fcm_token_received" through the reporter the owner
// gives (the facade's LogGenericEvent). Owned by the facade; main thread only.

#include <cstdint>
#include <functional>
#include <string>

#include "sdk/analytics/events/event_parameter.h"
#include "sdk/analytics/events/event_records.h"

namespace vesk {
struct StepbackAdLoad;
struct StepbackFillEvent;
}  // namespace vesk

namespace vesk::analytics {

class MobileAnalyticsHandler {
  public:
    /// Sends a generic event to both sides (the facade's LogGenericEvent).
    using GenericEventReporter = std::function<void(const std::string& key)>;

    explicit MobileAnalyticsHandler(GenericEventReporter reportGenericEvent = {});
    ~MobileAnalyticsHandler();
    MobileAnalyticsHandler(const MobileAnalyticsHandler&) = delete;
    MobileAnalyticsHandler& operator=(const MobileAnalyticsHandler&) = delete;

    /// Listens to the push service when the settings' UsePushNotifications is set.
    void Init();

    void LogLevelEvent(int32_t progress, int32_t level, LevelStatus status, double duration,
                       const ExtraParams& extraParams);
    void LogLevelEvent(int32_t progress, const std::string& level, LevelStatus status, double duration,
                       const ExtraParams& extraParams);
    void LogMarketEvent(const std::string& type, int32_t id, double cost);
    void LogMarketEvent(const std::string& type, const std::string& id, double cost);
    void LogInAppPurchase(const std::string& productName, const std::string& currency, double price,
                          bool validated);
    void LogGenericEvent(const std::string& key);
    void LogGenericEventWithParams(const std::string& key, const ExtraParams& extraParams);
    void LogAdImpression(AdUnitType type, const std::string& networkName, const std::string& placementId,
                         double revenue, const std::string& rewardedPlace);
    void LogAdRequest(AdUnitType type);
    void LogMissedOpportunity(AdUnitType type);
    /// `sampled`: the user is in the stepback sample.
    void LogAdStatistics(AdUnitType type, const StepbackAdLoad& adLoad, bool sampled);
    void LogLineItemEvent(const StepbackFillEvent& fill, bool success);
    void LogCrossPromoImpression(const std::string& gameId, const std::string& gameName,
                                 const std::string& creative);
    void LogCrossPromoClick(const std::string& gameId, const std::string& gameName,
                            const std::string& creative);
    void LogRateUsChoice(int32_t session, int32_t level, bool choice);

  private:
    GenericEventReporter _reportGenericEvent;
    int _tokenHandle = 0;
    int _messageHandle = 0;
};

}  // namespace vesk::analytics

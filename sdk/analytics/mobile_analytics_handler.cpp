/*
 * Translates the SDK's analytics calls into named events with flat key and value lists for the
 * platform's mobile analytics service. The logging methods build their parameters, partly through
 * shared helpers, and hand them to one local function that calls the service. The handler keeps no
 * event state, only a reporter callback and two push subscriptions. Init makes those subscriptions
 * when the settings ask for pushes, and the destructor removes them.
 */
#include "sdk/analytics/mobile_analytics_handler.h"

#include <optional>
#include <variant>

#include "engine/runtime.h"
#include "platform/mobile_analytics.h"
#include "platform/push_messaging.h"
#include "sdk/core/device_utils.h"
#include "sdk/core/settings.h"
#include "sdk/wire/stepback_records.h"

namespace vesk::analytics {

namespace {

using platform::AnalyticsParameter;
using platform::AnalyticsParameters;

std::string AdTypeName(AdUnitType type) {
    return StringUtils::GetAdType(static_cast<int32_t>(type));
}

/// Integers as 64-bit integers, floats as doubles, anything else as its text; nulls are skipped.
void AppendExtras(AnalyticsParameters& out, const ExtraParams& extras) {
    // Extras are appended in their own order behind what the list already holds. Nothing is
    // replaced, so an extra with the key of a fixed parameter becomes a second entry.
    for (const auto& [key, value] : extras) {
        if (const auto* i = std::get_if<int32_t>(&value)) {
            // Widened explicitly so that 32-bit and 64-bit extras reach the service as the same
            // type.
            out.emplace_back(key, int64_t{*i});
        } else if (const auto* l = std::get_if<int64_t>(&value)) {
            out.emplace_back(key, *l);
        } else if (const auto* f = std::get_if<float>(&value)) {
            out.emplace_back(key, WidenFloat(*f));
        } else if (const auto* d = std::get_if<double>(&value)) {
            // What is left is neither an integer nor a float or double. A value for which
            // ExtraText gives no text adds no entry, not an empty string.
            out.emplace_back(key, *d);
        } else if (std::optional<std::string> text = ExtraText(value)) {
            out.emplace_back(key, std::move(*text));
        }
    }
}

// The default empty list serves events that consist of a name alone.
void Log(const std::string& name, const AnalyticsParameters& parameters = {}) {
    platform::MobileAnalyticsService().LogEvent(name, parameters);
}

template <class Level>
void LogLevel(int32_t progress, const Level& level, LevelStatus status, double duration,
              const ExtraParams& extras) {
    AnalyticsParameters p;
    p.emplace_back("progress", int64_t{progress});
    // Level is int64_t or std::string, so the parameter keeps the caller's kind: level 7 is sent
    // as a number, level "7" as text.
    p.emplace_back("level", level);
    p.emplace_back("status", int64_t{static_cast<int32_t>(status)});
    p.emplace_back("duration", duration);
    AppendExtras(p, extras);
    Log("level_event", p);
}

// Works for any record with these field names, which keeps the stepback keys the same in "ad_load"
// and "line_item_request". A field renamed in one record has to be renamed in the other too.
template <class Record>
void AppendStepbackFields(AnalyticsParameters& p, const Record& r) {
    p.emplace_back("stepback", int64_t{r.Stepback});
    p.emplace_back("previous_fill_index", int64_t{r.PreviousFillIndex});
    p.emplace_back("fill_index", int64_t{r.FillIndex});
    p.emplace_back("is_lat", Flag(r.IsLat));
    p.emplace_back("network", r.Network);
    p.emplace_back("line_item_name", r.LineItemName);
    p.emplace_back("current_floor", r.CurrentFloor);
    p.emplace_back("previous_floor", r.PreviousFloor);
}

}  // namespace

MobileAnalyticsHandler::MobileAnalyticsHandler(GenericEventReporter reportGenericEvent)
    : _reportGenericEvent(std::move(reportGenericEvent)) {}

MobileAnalyticsHandler::~MobileAnalyticsHandler() {
    // A handle that is not set means no subscription, so a handler that never subscribed does not
    // touch the push service here.
    if (_tokenHandle) platform::PushMessagingService().Remove(_tokenHandle);
    if (_messageHandle) platform::PushMessagingService().Remove(_messageHandle);
}

void MobileAnalyticsHandler::Init() {
    const Settings* settings = Settings::NullableInstance();
    // The token handle doubles as the mark that Init has run, so a second call does not subscribe
    // twice. A call that returned for lack of settings leaves it unset, and a later call can still
    // subscribe.
    if (!settings || !settings->UsePushNotifications || _tokenHandle) return;
    platform::PushMessaging& push = platform::PushMessagingService();
    // A device may deliver on its own thread; the facade hears the token on the main thread.
    _tokenHandle = push.AddTokenReceived([report = _reportGenericEvent](const std::string&) {
        // The task carries a copy of the reporter instead of this, so one still queued when the
        // handler is destroyed has what it needs. The token text itself is not passed on; only the
        // fact that one arrived is reported.
        engine::MainThread::Post([report] {
            if (report) report("fcm_token_received");
        });
    });
    _messageHandle = push.AddMessageReceived([](const platform::PushMessage&) {});
}

void MobileAnalyticsHandler::LogLevelEvent(int32_t progress, int32_t level, LevelStatus status,
                                           double duration, const ExtraParams& extraParams) {
    // The number is widened before the template is chosen, so both overloads share one body and
    // the event name "level_event".
    LogLevel(progress, int64_t{level}, status, duration, extraParams);
}

void MobileAnalyticsHandler::LogLevelEvent(int32_t progress, const std::string& level, LevelStatus status,
                                           double duration, const ExtraParams& extraParams) {
    LogLevel(progress, level, status, duration, extraParams);
}

void MobileAnalyticsHandler::LogMarketEvent(const std::string& type, int32_t id, double cost) {
    // Both overloads send "market" with the same keys; only the type of "id" differs, a number
    // here and text in the other.
    Log("market", {{"type", type}, {"id", int64_t{id}}, {"cost", cost}});
}

void MobileAnalyticsHandler::LogMarketEvent(const std::string& type, const std::string& id, double cost) {
    Log("market", {{"type", type}, {"id", id}, {"cost", cost}});
}

void MobileAnalyticsHandler::LogInAppPurchase(const std::string& productName, const std::string& currency,
                                              double price, bool validated) {
    // Purchases that did not validate are logged as well, with "valid" at 0 instead of 1.
    Log("iap", {{"product", productName},
                {"currency", currency},
                {"price", price},
                {"valid", int64_t{validated ? 1 : 0}}});
}

void MobileAnalyticsHandler::LogGenericEvent(const std::string& key) {
    // The key becomes the event name as it stands, with no prefix and no check.
    Log(key);
}

void MobileAnalyticsHandler::LogGenericEventWithParams(const std::string& key,
                                                       const ExtraParams& extraParams) {
    AnalyticsParameters p;
    // The extras are the whole list here, so if they are empty or all null the event equals one
    // from LogGenericEvent.
    AppendExtras(p, extraParams);
    Log(key, p);
}

void MobileAnalyticsHandler::LogAdImpression(AdUnitType type, const std::string& networkName,
                                             const std::string& placementId, double revenue,
                                             const std::string& rewardedPlace) {
    AnalyticsParameters p{{"network", networkName}, {"revenue", revenue}, {"placement_id", placementId}};
    // The place is added only for a rewarded ad that names one; otherwise the key is absent, not
    // empty.
    if (type == AdUnitType::Rewarded && !rewardedPlace.empty())
        p.emplace_back("rewarded_place", rewardedPlace);
    // Here the ad type is part of the event name, so each type has its own impression event.
    // Requests and missed opportunities keep one name and carry the type as a parameter.
    Log(AdTypeName(type) + "_impression", p);
}

void MobileAnalyticsHandler::LogAdRequest(AdUnitType type) {
    Log("ad_request", {{"type", AdTypeName(type)}});
}

void MobileAnalyticsHandler::LogMissedOpportunity(AdUnitType type) {
    Log("missed_opportunity", {{"type", AdTypeName(type)}});
}

void MobileAnalyticsHandler::LogAdStatistics(AdUnitType type, const StepbackAdLoad& adLoad, bool sampled) {
    // The record's Duration is sent as "load_time" here, but a line item's Duration goes out as
    // "duration".
    AnalyticsParameters p{{"type", AdTypeName(type)}, {"load_time", int64_t{adLoad.Duration}}};
    AppendStepbackFields(p, adLoad);
    p.emplace_back("sampled", Flag(sampled));
    Log("ad_load", p);
}

void MobileAnalyticsHandler::LogLineItemEvent(const StepbackFillEvent& fill, bool success) {
    // The type text comes from the record itself, not through AdTypeName, and its key is
    // "ad_type", not "type".
    AnalyticsParameters p{{"ad_type", fill.AdType}};
    AppendStepbackFields(p, fill);
    p.emplace_back("duration", int64_t{fill.Duration});
    // Filled and failed requests share one event name, so this flag is what tells them apart.
    p.emplace_back("status", Flag(success));
    Log("line_item_request", p);
}

void MobileAnalyticsHandler::LogCrossPromoImpression(const std::string& gameId, const std::string& gameName,
                                                     const std::string& creative) {
    Log("cross_promo_impression", {{"game_id", gameId}, {"game_name", gameName}, {"creative", creative}});
}

void MobileAnalyticsHandler::LogCrossPromoClick(const std::string& gameId, const std::string& gameName,
                                                const std::string& creative) {
    // The keys match those of "cross_promo_impression", so clicks can be set against impressions
    // by game and creative.
    Log("cross_promo_click", {{"game_id", gameId}, {"game_name", gameName}, {"creative", creative}});
}

void MobileAnalyticsHandler::LogRateUsChoice(int32_t session, int32_t level, bool choice) {
    // The choice goes out as 1 or 0, in the same integer form as "valid" in "iap".
    Log("rate_us_choice", {{"showed_session", int64_t{session}},
                           {"showed_level", int64_t{level}},
                           {"choice", int64_t{choice ? 1 : 0}}});
}

}  // namespace vesk::analytics

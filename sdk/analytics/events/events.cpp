/*
 * Builds the parameter list of each analytics event: a constructor turns its arguments into key
 * and value pairs and appends them one after another to the EventBase part. Most events depend on
 * their arguments alone, but level, impression and ad-load events also read
 * AnalyticsState::Current(), which may be null, and the ad-load and rate-us events read the shared
 * VeskGameConfig. Such outside values are captured at construction, so an event should be built at
 * the moment it describes. Small helpers keep extras, ad type names and prediction answers uniform
 * between classes. The table at the end pairs each class tag with the function that recreates an
 * event of that class when it is read back.
 */
#include "sdk/analytics/events/events.h"

#include <exception>

#include "sdk/analytics/events/analytics_state.h"
#include "sdk/core/device_utils.h"
#include "sdk/core/game_config.h"
#include "sdk/core/log.h"
#include "sdk/core/text.h"

namespace vesk::analytics::events {

// [SECTION] helpers
// [SECTION] session, app and level events
// [SECTION] ad events
// [SECTION] consent, rate-us, cross-promotion
// [SECTION] the catalogue's classes

std::string AdTypeName(int32_t adUnitType) {
    // The same text serves as the "type" or "ad_type" parameter and as the first half of an
    // impression's event name, so a change here alters both.
    return StringUtils::GetAdType(adUnitType);
}

namespace {

// Falls back to 0 at two points: when there is no facade, and when the facade has no user record
// yet. Level events can therefore be built before analytics is up.
int32_t PlayCount() {
    const AnalyticsState* state = AnalyticsState::Current();
    const UserData* user = state ? state->User() : nullptr;
    return user ? user->PlayCount : 0;
}

// Adds the caller's own parameters in the iteration order of the container. The key is copied
// because the map is const, while the converted text is a local and can be moved.
void AppendExtras(EventBase& e, const ExtraParams& extraParams) {
    // A value for which ExtraText gives no text is dropped together with its key, so neither a
    // null nor an empty entry is appended. Values that do convert are handed on as strings, even
    // where the caller gave a number.
    for (const auto& [key, value] : extraParams)
        if (std::optional<std::string> text = ExtraText(value)) e.AppendData({key, std::move(*text)});
}

// Both names of one setting go into the lookup, the SDK's own key first and the remote
// configuration's key second. Both are plain C strings, so swapping them would compile unnoticed.
int32_t ConfigWithOverride(const char* veskKey, const char* remoteKey) {
    return VeskGameConfig::Instance().GetIntValueWithOverride(veskKey, remoteKey);
}

}  // namespace

SessionStartEvent::SessionStartEvent(int64_t sessionId, int32_t sessionNumber) {
    AppendData({"session_id", sessionId});
    AppendData({"session_number", sessionNumber});
}

FirstOpenEvent::FirstOpenEvent(int64_t timestamp) {
    AppendData({"first_open_time", timestamp});
}

AppUpdateEvent::AppUpdateEvent(std::string previousVersion, std::string currentVersion) {
    AppendData({"from", std::move(previousVersion)});
    AppendData({"to", std::move(currentVersion)});
}

UserEngagement::UserEngagement(double engagementTimeMs, std::string origin) {
    AppendData({"engagement_time_msec", engagementTimeMs});
    AppendData({"origin", std::move(origin)});
}

// The level goes in before the shared remainder, so both overloads yield the same key order. Here
// "level" is a number; the other overload sends text under the same key, so LevelEvent(12, ...)
// and LevelEvent("12", ...) differ in the kind of value.
LevelEvent::LevelEvent(int32_t level, LevelStatus status, float duration, const ExtraParams& extraParams) {
    AppendData({"level", level});
    AppendRest(status, duration, extraParams);
}

LevelEvent::LevelEvent(std::string level, LevelStatus status, float duration,
                       const ExtraParams& extraParams) {
    AppendData({"level", std::move(level)});
    AppendRest(status, duration, extraParams);
}

void LevelEvent::AppendRest(LevelStatus status, float duration, const ExtraParams& extraParams) {
    // Read once and used twice, so "progress" and "play_count" cannot disagree within one event.
    const int32_t playCount = PlayCount();
    AppendData({"progress", playCount});
    AppendData({"duration", duration});
    // A scoped enumeration does not convert to an integer by itself, hence the cast:
    // LevelStatus::Start is sent as 2. Renumbering the enumeration would change what is sent.
    AppendData({"status", static_cast<int32_t>(status)});
    AppendData({"play_count", playCount});
    // Extras must come last. As a key already present is skipped, an extra named "duration" then
    // leaves the measured duration in place; appended earlier, it would displace it.
    AppendExtras(*this, extraParams);
}

MarketEvent::MarketEvent(std::string type, int32_t id, double cost) {
    AppendData({"type", std::move(type)});
    AppendData({"id", id});
    AppendData({"cost", cost});
}

// Same keys and order as the overload above, with the id as text instead of a number.
MarketEvent::MarketEvent(std::string type, std::string id, double cost) {
    AppendData({"type", std::move(type)});
    AppendData({"id", std::move(id)});
    AppendData({"cost", cost});
}

InAppPurchaseEvent::InAppPurchaseEvent(std::string product, std::string currency, double price,
                                       bool validated) {
    AppendData({"product", std::move(product)});
    AppendData({"currency", std::move(currency)});
    AppendData({"price", price});
    // A purchase that failed validation still gives a complete event; this flag is what tells the
    // two apart.
    AppendData({"valid", Flag(validated)});
}

GenericEvent::GenericEvent(std::string name) : _name(std::move(name)) {}

// The name becomes the event type and is not itself a parameter; the parameter list holds just the
// extras that convert to text.
GenericEventWithParams::GenericEventWithParams(std::string name, const ExtraParams& extraParams)
    : _name(std::move(name)) {
    AppendExtras(*this, extraParams);
}

// The event type is composed here and stored, since it depends on the ad unit type: 2 gives
// "rewarded_impression", while an unknown value such as 7 gives "_impression" because its ad type
// name is empty.
ImpressionEvent::ImpressionEvent(int32_t adUnitType, const OptString& network, const OptString& placement,
                                 double revenue, double clearingPrice, double lastCpm,
                                 const std::string& encryptedCpm, bool appendEngagement)
    : _name(AdTypeName(adUnitType) + "_impression") {
    // The comparison also leaves out a NaN, which is not greater than 0. Receivers must treat an
    // absent key as "no price known", not as a price of zero.
    if (clearingPrice > 0) AppendData({"clearing_price", clearingPrice});
    if (lastCpm > 0) AppendData({"last_cpm", lastCpm});
    if (!encryptedCpm.empty()) AppendData({"encrypted_cpm", encryptedCpm});
    AppendData({"network", network.value_or(std::string())});
    AppendData({"placement_id", placement.value_or(std::string())});
    // Unlike the two prices above, revenue is sent even when it is 0 or negative.
    AppendData({"revenue", revenue});
    AppendData({"mediation_mode", MediationMode});
    if (appendEngagement) {
        // Without a facade there is no foreground stretch to measure.
        const AnalyticsState* state = AnalyticsState::Current();
        // Measured from the event's own Time, not from a second clock reading: a Time of 61000 and
        // a last report at 60000 give 1000. The typed zero keeps both branches 64-bit integers.
        // Nothing here moves the last-report time forward.
        AppendData({"engagement_time_msec", state ? Time - state->LastEngagementSentTime() : int64_t{0}});
    }
}

AdRequestEvent::AdRequestEvent(int32_t adUnitType) {
    AppendData({"type", AdTypeName(adUnitType)});
}

MissedOpportunityEvent::MissedOpportunityEvent(int32_t adUnitType) {
    AppendData({"type", AdTypeName(adUnitType)});
}

// Appends in three stages: the load's own facts for every ad unit type, then the stepback tuning
// if a configuration is cached, then the session counters. The last two need one of the three
// known types.
AdLoadEvent::AdLoadEvent(int32_t adUnitType, const StepbackAdLoad& adLoad) {
    // Fetched once and used for both the sampling flag and the counters; each use has to allow for
    // null.
    const AnalyticsState* state = AnalyticsState::Current();
    AppendData({"type", AdTypeName(adUnitType)});
    AppendData({"load_time", adLoad.Duration});
    AppendData({"stepback", adLoad.Stepback});
    AppendData({"previous_fill_index", adLoad.PreviousFillIndex});
    AppendData({"fill_index", adLoad.FillIndex});
    AppendData({"is_lat", Flag(adLoad.IsLat)});
    AppendData({"network", adLoad.Network});
    AppendData({"line_item_name", adLoad.LineItemName});
    AppendData({"current_floor", adLoad.CurrentFloor});
    AppendData({"previous_floor", adLoad.PreviousFloor});
    AppendData({"sampled", Flag(state && state->StepbackSamplingUser())});

    // The enumeration has a fixed underlying type, so casting an unknown integer is well defined
    // and the value can be tested afterwards. Such a load keeps the parameters above and stops
    // here; without the return, the selection below would give it the rewarded tuning.
    const auto type = static_cast<AdUnitType>(adUnitType);
    if (type != AdUnitType::Banner && type != AdUnitType::Interstitial && type != AdUnitType::Rewarded)
        return;

    // With no cached configuration the four tuning keys are absent altogether, instead of carrying
    // defaults. The optional is bound by reference, so it is not copied for each load.
    if (const std::optional<StepbackConfig>& config = VeskGameConfig::Instance().CachedStepbackConfig) {
        // The texts are references into the cached configuration, so a Tuning must not outlive
        // this block or be stored.
        struct Tuning {
            const std::string &firstSkip, &scanGeneral, &scanNetwork;
            int32_t afterScan;
        };
        // Picks one ad type's settings so that the appends below are written once. The
        // initialisers are positional: skip, general scan, network scan, steps after scan.
        // Swapping two of the texts would compile and send them under the wrong keys.
        const Tuning t =
            type == AdUnitType::Banner
                ? Tuning{config->BannerFirstSkip, config->BannerFirstScanGeneral,
                         config->BannerFirstScanNetwork, config->BannerStepbackAfterScan}
            : type == AdUnitType::Interstitial
                ? Tuning{config->InterstitialFirstSkip, config->InterstitialFirstScanGeneral,
                         config->InterstitialFirstScanNetwork, config->InterstitialStepbackAfterScan}
                : Tuning{config->RewardedFirstSkip, config->RewardedFirstScanGeneral,
                         config->RewardedFirstScanNetwork, config->RewardedStepbackAfterScan};
        AppendData({"first_skip", t.firstSkip});
        AppendData({"first_scan_general", t.scanGeneral});
        AppendData({"first_scan_network", t.scanNetwork});
        AppendData({"stepback_after_scan", t.afterScan});
    }

    // Without a facade the session has seen nothing yet.
    auto count = [state](int32_t (AnalyticsState::*counter)() const) {
        // Calls whichever counter was passed as a member pointer, giving 0 when there is no
        // facade.
        return state ? (state->*counter)() : 0;
    };
    // No default case is needed, as other values have already returned. Banners carry no
    // "missed_count", so its absence there does not mean zero missed banners.
    switch (type) {
        case AdUnitType::Banner:
            AppendData({"impression_count", count(&AnalyticsState::SessionBannerCount)});
            break;
        case AdUnitType::Interstitial:
            AppendData({"impression_count", count(&AnalyticsState::SessionInterCount)});
            AppendData({"missed_count", count(&AnalyticsState::SessionMissedInterCount)});
            break;
        case AdUnitType::Rewarded:
            AppendData({"impression_count", count(&AnalyticsState::SessionRewardedCount)});
            AppendData({"missed_count", count(&AnalyticsState::SessionMissedRewardedCount)});
            break;
    }
}

// Success and failure share this one class and event type, told apart by "status". The ad type
// goes under "ad_type" here, whereas the other ad events use "type".
StepbackFill::StepbackFill(int32_t adUnitType, const StepbackFillEvent& fill, bool success) {
    AppendData({"ad_type", AdTypeName(adUnitType)});
    AppendData({"is_lat", Flag(fill.IsLat)});
    AppendData({"network", fill.Network});
    AppendData({"line_item_name", fill.LineItemName});
    AppendData({"duration", fill.Duration});
    AppendData({"status", Flag(success)});
    AppendData({"fill_index", fill.FillIndex});
    AppendData({"previous_fill_index", fill.PreviousFillIndex});
    AppendData({"current_floor", fill.CurrentFloor});
    AppendData({"previous_floor", fill.PreviousFloor});
}

AdExpiredEvent::AdExpiredEvent(const AdExpired& record) {
    // The notification's upper-case text goes through the integer type to the analytics name:
    // "REWARDED_VIDEO" becomes 2, then "rewarded". A missing or unknown text becomes 0 and is thus
    // reported as "banner".
    AppendData({"type", AdTypeName(AdTypeFromText(record.AdType.value_or(std::string())))});
    AppendData({"line_item_name", record.Line.value_or(std::string())});
    AppendData({"network", record.Network.value_or(std::string())});
    AppendData({"stepback", record.Stepback});
    AppendData({"is_lat", Flag(record.IsLat)});
}

std::unique_ptr<AdExpiredEvent> AdExpiredEvent::FromJsonText(std::string_view text) {
    AdExpired record;
    try {
        // Parsing throws on malformed JSON and the conversion throws on a value of the wrong kind;
        // both must stay inside the try block so that a bad notification does not throw into the
        // caller.
        record = Json::parse(text).get<AdExpired>();
    } catch (const std::exception& e) {
        Log::Instance().Warn(std::string("Ad-expired notification is not readable: ") + e.what(),
                             "AdExpiredEvent");
        // The caller has to test for null before using or sending the result.
        return nullptr;
    }
    return std::make_unique<AdExpiredEvent>(record);
}

CrossPromoImpressionEvent::CrossPromoImpressionEvent(std::string gameId, std::string gameName,
                                                     std::string creative) {
    AppendData({"game_id", std::move(gameId)});
    AppendData({"game_name", std::move(gameName)});
    AppendData({"creative", std::move(creative)});
}

// Uses the same three keys as the impression event, so clicks and impressions can be matched by
// game and creative. Keep the two lists in step.
CrossPromoClickEvent::CrossPromoClickEvent(std::string gameId, std::string gameName, std::string creative) {
    AppendData({"game_id", std::move(gameId)});
    AppendData({"game_name", std::move(gameName)});
    AppendData({"creative", std::move(creative)});
}

GDPRGaveConsentEvent::GDPRGaveConsentEvent(bool consent) {
    AppendData({"consent", Flag(consent)});
}

// Takes no arguments: the three settings are looked up as the event is built, so it records the
// configuration in force at that moment.
RateUsImpressionEvent::RateUsImpressionEvent() {
    AppendData({"config_show_level", ConfigWithOverride(GlobalConfigKeys::RateUsShowLevel,
                                                        RemoteConfigGlobalConfigKeys::RateUsShowLevel)});
    AppendData({"config_show_session", ConfigWithOverride(GlobalConfigKeys::RateUsShowSession,
                                                          RemoteConfigGlobalConfigKeys::RateUsShowSession)});
    AppendData({"config_show_type",
                ConfigWithOverride(GlobalConfigKeys::RateUsType, RemoteConfigGlobalConfigKeys::RateUsType)});
}

// The settings come from the caller and are not looked up again, so they can be those the prompt
// was shown with. Beware of the order: the arguments put session before level, while the
// parameters below put the configured level before the configured session. All are int32_t, so a
// swapped pair would compile.
RateUsChoiceEvent::RateUsChoiceEvent(int32_t showedSession, int32_t showedLevel, bool choice,
                                     int32_t configShowSession, int32_t configShowLevel,
                                     int32_t configShowType) {
    AppendData({"showed_session", showedSession});
    AppendData({"showed_level", showedLevel});
    AppendData({"choice", Flag(choice)});
    AppendData({"config_show_level", configShowLevel});
    AppendData({"config_show_session", configShowSession});
    AppendData({"config_show_type", configShowType});
}

namespace {

// Turns a missing text into an empty one, so the key is still present and the parameter list keeps
// its shape.
std::string TextOf(const OptString& text) {
    return text.value_or(std::string());
}

// What a prediction and a day-0 answer both carry.
void AppendAnswer(EventBase& e, const LTVPredictionResponse& a, int32_t triggerConfig) {
    e.AppendData({"ltv_range", a.Range});
    e.AppendData({"ltv_prediction", a.Prediction});
    e.AppendData({"model", TextOf(a.Model)});
    e.AppendData({"model_version", TextOf(a.ModelVersion)});
    e.AppendData({"model_response_time", TextOf(a.ModelResponseTime)});
    e.AppendData({"prediction_timestamp", TextOf(a.PredictionTimestamp)});
    e.AppendData({"conversion_value", a.ConversionValue});
    e.AppendData({"conversion_type", a.ConversionType});
    e.AppendData({"conversion_value_binary_format", TextOf(a.ConversionValueBinaryFormat)});
    e.AppendData({"processed_timestamp", TextOf(a.ProcessedTimestamp)});
    e.AppendData({"trigger_config", triggerConfig});
    e.AppendData({"range_format", TextOf(a.RangeFormat)});
}

}  // namespace

// Shares its whole parameter list with the day-0 event below; the two differ in event type and
// class tag. A key added to AppendAnswer reaches both.
PredictionEvent::PredictionEvent(const LTVPredictionResponse& answer, int32_t triggerConfig) {
    AppendAnswer(*this, answer, triggerConfig);
}

D0RangeEvent::D0RangeEvent(const LTVPredictionResponse& answer, int32_t triggerConfig) {
    AppendAnswer(*this, answer, triggerConfig);
}

// Repeats the keys of AppendAnswer in the same relative order, with the previous values and the
// consumption details set between them. It does not call that helper, so a key added there must be
// added here separately.
ConversionValueConsumeEvent::ConversionValueConsumeEvent(const ConversionValueAcknowledgeItem& item,
                                                         const std::optional<LTVPredictionResponse>& previous,
                                                         int32_t triggerConfig) {
    AppendData({"ltv_range", item.Range});
    AppendData({"ltv_prediction", item.Prediction});
    // With a previous range of 3 this sends 3; with no previous answer it sends -1, which keeps a
    // first consumption distinct from one that follows a value of 0. The prediction's fallback is
    // written -1.0 to match a floating-point value.
    AppendData({"previous_ltv_range", previous ? previous->Range : -1});
    AppendData({"previous_ltv_prediction", previous ? previous->Prediction : -1.0});
    AppendData({"model", TextOf(item.Model)});
    AppendData({"model_version", TextOf(item.ModelVersion)});
    AppendData({"model_response_time", TextOf(item.ModelResponseTime)});
    AppendData({"prediction_timestamp", TextOf(item.PredictionTimestamp)});
    AppendData({"conversion_value", item.ConversionValue});
    AppendData({"previous_conversion_value", previous ? previous->ConversionValue : -1});
    AppendData({"conversion_type", item.ConversionType});
    AppendData({"conversion_value_binary_format", TextOf(item.ConversionValueBinaryFormat)});
    AppendData({"prediction_type", item.PredictionType});
    AppendData({"processed_timestamp", TextOf(item.ProcessedTimestamp)});
    AppendData({"consume_result", item.ConsumeResult});
    AppendData({"consume_timestamp", TextOf(item.ConsumeTimestamp)});
    AppendData({"trigger_config", triggerConfig});
    AppendData({"range_format", TextOf(item.RangeFormat)});
}

// Returns a view, not a copy. The array is static, so the span stays valid after the call, and the
// table is built on the first one.
std::span<const EventClass> CatalogueClasses() {
// The tag is the class name turned into text, exactly as TypeTag() produces it, so the two cannot
// drift apart. Renaming a class changes its tag, and events buffered under the old name would no
// longer match an entry. A new event class needs a line in this table to be found by its tag.
#define VESK_CATALOGUE_ENTRY(Name) EventClass{#Name, &RestoreAs<Name>},
    static const EventClass classes[] = {
        VESK_CATALOGUE_ENTRY(SessionStartEvent)            //
        VESK_CATALOGUE_ENTRY(FirstOpenEvent)               //
        VESK_CATALOGUE_ENTRY(AppUpdateEvent)               //
        VESK_CATALOGUE_ENTRY(UserEngagement)               //
        VESK_CATALOGUE_ENTRY(LevelEvent)                   //
        VESK_CATALOGUE_ENTRY(MarketEvent)                  //
        VESK_CATALOGUE_ENTRY(InAppPurchaseEvent)           //
        VESK_CATALOGUE_ENTRY(GenericEvent)                 //
        VESK_CATALOGUE_ENTRY(GenericEventWithParams)       //
        VESK_CATALOGUE_ENTRY(ImpressionEvent)              //
        VESK_CATALOGUE_ENTRY(AdRequestEvent)               //
        VESK_CATALOGUE_ENTRY(MissedOpportunityEvent)       //
        VESK_CATALOGUE_ENTRY(AdLoadEvent)                  //
        VESK_CATALOGUE_ENTRY(StepbackFill)                 //
        VESK_CATALOGUE_ENTRY(AdExpiredEvent)               //
        VESK_CATALOGUE_ENTRY(CrossPromoImpressionEvent)    //
        VESK_CATALOGUE_ENTRY(CrossPromoClickEvent)         //
        VESK_CATALOGUE_ENTRY(GDPRGaveConsentEvent)         //
        VESK_CATALOGUE_ENTRY(RateUsImpressionEvent)        //
        VESK_CATALOGUE_ENTRY(RateUsChoiceEvent)            //
        VESK_CATALOGUE_ENTRY(PredictionEvent)              //
        VESK_CATALOGUE_ENTRY(D0RangeEvent)                 //
        VESK_CATALOGUE_ENTRY(ConversionValueConsumeEvent)  //
    };
#undef VESK_CATALOGUE_ENTRY
    return classes;
}

}  // namespace vesk::analytics::events

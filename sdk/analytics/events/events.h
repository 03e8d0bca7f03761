#pragma once
// The catalogue: one class per analytics fact the SDK reports. Each constructor builds the common
// part (EventBase) and then appends its own parameters in a fixed order; the class's type tag in
// the offline buffers is its class name. A sender builds an event and hands it to the transport:
//
//   auto e = std::make_unique<events::LevelEvent>(12, LevelStatus::Success, 31.5f, ExtraParams{{"moves",
//   40}}); server.Send(std::move(e));
//
// Ad unit types are taken as integers (0 banner, 1 interstitial, 2 rewarded) because a sender may
// pass a value from outside that range: its ad type name is then the empty text.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sdk/analytics/events/event_base.h"
#include "sdk/analytics/events/event_parameter.h"
#include "sdk/analytics/events/event_records.h"
#include "sdk/wire/ltv_records.h"
#include "sdk/wire/stepback_records.h"

namespace vesk::analytics::events {

/// Declares what every catalogue class has: its type name, its class tag, and the constructor
/// the reading-back path uses. Write it after the public members: it leaves the access private.
#define VESK_EVENT_CLASS(Name, typeName)                 \
  public:                                                \
    std::string EventType() const override {             \
        return typeName;                                 \
    }                                                    \
    std::string_view TypeTag() const override {          \
        return #Name;                                    \
    }                                                    \
                                                         \
  private:                                               \
    explicit Name(Restoring) : EventBase(Restoring{}) {} \
    friend std::unique_ptr<EventBase> analytics::RestoreAs<Name>(Restoring);

/// The same for the classes whose type name is given at construction: it is stored with them.
#define VESK_NAMED_EVENT_CLASS(Name)                                                 \
  public:                                                                            \
    std::string EventType() const override {                                         \
        return _name;                                                                \
    }                                                                                \
    std::string_view TypeTag() const override {                                      \
        return #Name;                                                                \
    }                                                                                \
                                                                                     \
  private:                                                                           \
    explicit Name(Restoring r) : EventBase(Restoring{}), _name(std::move(r.Type)) {} \
    friend std::unique_ptr<EventBase> analytics::RestoreAs<Name>(Restoring);         \
    std::string _name;

/// The ad type name of an ad unit type: "banner", "interstitial", "rewarded"; "" for others.
std::string AdTypeName(int32_t adUnitType);

class SessionStartEvent : public EventBase {
  public:
    SessionStartEvent(int64_t sessionId, int32_t sessionNumber);
    VESK_EVENT_CLASS(SessionStartEvent, "session_start")
};

class FirstOpenEvent : public EventBase {
  public:
    /// `timestamp`: Unix ms of the first open.
    explicit FirstOpenEvent(int64_t timestamp);
    VESK_EVENT_CLASS(FirstOpenEvent, "first_open")
};

class AppUpdateEvent : public EventBase {
  public:
    AppUpdateEvent(std::string previousVersion, std::string currentVersion);
    VESK_EVENT_CLASS(AppUpdateEvent, "app_update")
};

class UserEngagement : public EventBase {
  public:
    /// `engagementTimeMs`: time in the foreground; `origin`: what ended it ("bg").
    UserEngagement(double engagementTimeMs, std::string origin);
    VESK_EVENT_CLASS(UserEngagement, "engagement")
};

/// A level's start or end. "progress" and "play_count" both carry the user record's play count
/// (0 without one); the extras follow the fixed parameters, a key already present is skipped.
class LevelEvent : public EventBase {
  public:
    LevelEvent(int32_t level, LevelStatus status, float duration, const ExtraParams& extraParams = {});
    LevelEvent(std::string level, LevelStatus status, float duration, const ExtraParams& extraParams = {});
    VESK_EVENT_CLASS(LevelEvent, "level_event")

  private:
    void AppendRest(LevelStatus status, float duration, const ExtraParams& extraParams);
};

class MarketEvent : public EventBase {
  public:
    MarketEvent(std::string type, int32_t id, double cost);
    MarketEvent(std::string type, std::string id, double cost);
    VESK_EVENT_CLASS(MarketEvent, "market_purchase")
};

class InAppPurchaseEvent : public EventBase {
  public:
    InAppPurchaseEvent(std::string product, std::string currency, double price, bool validated);
    VESK_EVENT_CLASS(InAppPurchaseEvent, "iap")
};

/// A custom event of the game: a name and nothing else.
class GenericEvent : public EventBase {
  public:
    explicit GenericEvent(std::string name);
    VESK_NAMED_EVENT_CLASS(GenericEvent)
};

/// A custom event of the game with its own parameters.
class GenericEventWithParams : public EventBase {
  public:
    GenericEventWithParams(std::string name, const ExtraParams& extraParams);
    VESK_NAMED_EVENT_CLASS(GenericEventWithParams)
};

/// One shown ad, typed "<ad type>_impression". Prices at or below 0 and an empty encrypted CPM
/// are left out; a missing network or placement is sent as the empty text. With
/// `appendEngagement` the time since the facade's last engagement report is added.
class ImpressionEvent : public EventBase {
  public:
    /// The ad mediation service in use, sent as "mediation_mode".
    static constexpr const char* MediationMode = "pinwood_mediation_simulator";

    ImpressionEvent(int32_t adUnitType, const OptString& network, const OptString& placement, double revenue,
                    double clearingPrice, double lastCpm, const std::string& encryptedCpm,
                    bool appendEngagement);
    VESK_NAMED_EVENT_CLASS(ImpressionEvent)
};

class AdRequestEvent : public EventBase {
  public:
    explicit AdRequestEvent(int32_t adUnitType);
    VESK_EVENT_CLASS(AdRequestEvent, "ad_request")
};

class MissedOpportunityEvent : public EventBase {
  public:
    explicit MissedOpportunityEvent(int32_t adUnitType);
    VESK_EVENT_CLASS(MissedOpportunityEvent, "missed_opportunity")
};

/// A finished ad load as the native stepback component reports it, with the stepback tuning of
/// the cached configuration and the session's ad counters for its ad type.
class AdLoadEvent : public EventBase {
  public:
    AdLoadEvent(int32_t adUnitType, const StepbackAdLoad& adLoad);
    VESK_EVENT_CLASS(AdLoadEvent, "ad_load")
};

/// One line item's fill or failure (sampled users only; the facade decides).
class StepbackFill : public EventBase {
  public:
    StepbackFill(int32_t adUnitType, const StepbackFillEvent& fill, bool success);
    VESK_EVENT_CLASS(StepbackFill, "line_item_request")
};

class AdExpiredEvent : public EventBase {
  public:
    explicit AdExpiredEvent(const AdExpired& record);
    /// The event of an ad-expired notification's JSON text; null when the text is not an
    /// ad-expired record (nothing is reported then).
    static std::unique_ptr<AdExpiredEvent> FromJsonText(std::string_view text);
    VESK_EVENT_CLASS(AdExpiredEvent, "ad_expired")
};

class CrossPromoImpressionEvent : public EventBase {
  public:
    CrossPromoImpressionEvent(std::string gameId, std::string gameName, std::string creative);
    VESK_EVENT_CLASS(CrossPromoImpressionEvent, "cross_promo_impression")
};

class CrossPromoClickEvent : public EventBase {
  public:
    CrossPromoClickEvent(std::string gameId, std::string gameName, std::string creative);
    VESK_EVENT_CLASS(CrossPromoClickEvent, "cross_promo_click")
};

class GDPRGaveConsentEvent : public EventBase {
  public:
    explicit GDPRGaveConsentEvent(bool consent);
    VESK_EVENT_CLASS(GDPRGaveConsentEvent, "gdpr_gave_consent")
};

/// The rate-us prompt was shown; carries the prompt's configured show level, session and type.
class RateUsImpressionEvent : public EventBase {
  public:
    RateUsImpressionEvent();
    VESK_EVENT_CLASS(RateUsImpressionEvent, "rate_us_impression")
};

class RateUsChoiceEvent : public EventBase {
  public:
    RateUsChoiceEvent(int32_t showedSession, int32_t showedLevel, bool choice, int32_t configShowSession,
                      int32_t configShowLevel, int32_t configShowType);
    VESK_EVENT_CLASS(RateUsChoiceEvent, "rate_us_choice")
};

/// A prediction answer, with the conversion trigger configured when it came.
class PredictionEvent : public EventBase {
  public:
    PredictionEvent(const LTVPredictionResponse& answer, int32_t triggerConfig);
    VESK_EVENT_CLASS(PredictionEvent, "prediction_event")
};

/// A day-0 range answer; the same parameters as a prediction's.
class D0RangeEvent : public EventBase {
  public:
    D0RangeEvent(const LTVPredictionResponse& answer, int32_t triggerConfig);
    VESK_EVENT_CLASS(D0RangeEvent, "d0_range_event")
};

/// A conversion value consumed or refused, beside the one consumed before it (none: -1s).
class ConversionValueConsumeEvent : public EventBase {
  public:
    ConversionValueConsumeEvent(const ConversionValueAcknowledgeItem& item,
                                const std::optional<LTVPredictionResponse>& previous, int32_t triggerConfig);
    VESK_EVENT_CLASS(ConversionValueConsumeEvent, "conversion_value_event")
};

/// A catalogue class as the reading-back registry knows it.
struct EventClass {
    std::string_view Tag;
    EventFactory Factory;
};
/// Every class above with its tag.
std::span<const EventClass> CatalogueClasses();

}  // namespace vesk::analytics::events

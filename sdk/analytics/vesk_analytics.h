#pragma once
// Analytics: the facade the game and the rest of the SDK report through (VeskAnalytics), the
// session-id generator (snowflake.h), the adapter to the mobile analytics service
// (mobile_analytics_handler.h) and the event transports (analytics_server.h). It builds on the
// events (sdk/analytics/events) and the SDK core; the ads sit above it and reach down through the
// hooks below.
//
// VeskAnalytics is a resident scene singleton: the first Instance() makes it, it survives scene
// loads and registers itself as the events' AnalyticsState. Until Init() it sends to the no-op
// transport (events are lost, the mobile analytics service still hears them); Init() picks the
// real transport and counts the session:
//
//   auto* analytics = VeskAnalytics::Instance();
//   analytics->Init();
//   analytics->LogLevelEvent(12, LevelStatus::Start);
//   analytics->LogLevelEvent(12, LevelStatus::Success, {{"piece_count", int32_t{9}}});
//   analytics->LogGenericEventWithParams("chest_rewarded", {{"try_count", int32_t{1}}});
//
// Every event operation sends to the transport first, then to the mobile analytics service.
// Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "sdk/analytics/analytics_server.h"
#include "sdk/analytics/events/analytics_state.h"
#include "sdk/analytics/events/event_parameter.h"
#include "sdk/analytics/events/event_records.h"
#include "sdk/core/auto_scene_singleton.h"

namespace vesk {
struct StepbackAdLoad;     // sdk/wire/stepback_records.h
struct StepbackFillEvent;  // sdk/wire/stepback_records.h
}  // namespace vesk

namespace vesk::analytics {

namespace events {
class AdExpiredEvent;
}
class MobileAnalyticsHandler;

/// "server_implementation_protocol": which transport Init picks.
enum class HttpServerImplementationProtocol : int32_t { HTTP = 0, gRPC = 1 };

class VeskAnalytics final : public AutoSceneSingleton<VeskAnalytics>, public AnalyticsState {
  public:
    /// Makes the transport Init installs for a protocol value; null keeps the current one.
    using TransportFactory = std::function<std::unique_ptr<IAnalyticsServer>(int32_t protocol)>;

    /// What Init uses unless SetTransportFactory says otherwise: HTTP for 0, gRPC for 1.
    static TransportFactory DefaultTransportFactory();

    VeskAnalytics();
    ~VeskAnalytics() override;

    // ---- lifecycle ------------------------------------------------------------------------
    // Waking registers the instance, keeps it across scene loads, makes the mobile analytics
    // adapter, draws the session id, subscribes to GameConfigFetched and loads (or creates) the
    // user record. A second copy stays unregistered and does none of that.

    void Awake() override;
    void OnDestroy() override;
    /// The engine's pause and resume; ignored before Init.
    void OnApplicationPause(bool paused) override;

    /// Once per process: the transport, the app update, first open or the session count, the
    /// session start, the stepback sample. Later calls return at once.
    void Init();
    bool DidInit() const { return _didInit; }

    /// Native lifecycle relays: resign goes to the background (only after Init), entering the
    /// foreground comes back.
    void OnApplicationResign();
    void ApplicationWillEnterForeground();
    /// Background (true): an engagement event, the transport pauses. Foreground (false): the
    /// background stretch is remembered for the running level, the transport resumes. Nothing
    /// before Init; a repeat of the current state is ignored.
    void HandleApplicationOnBackground(bool pause);

    /// Reads "Vesk.AnalyticsUserData", or creates and stores a fresh record when there is none.
    /// A stored record that does not read is kept aside under
    /// "Vesk.AnalyticsUserData.unreadable" and replaced by a fresh one.
    void LoadUserData();
    /// Writes the user record (when there is one) to "Vesk.AnalyticsUserData", flushed.
    void SaveUserData();

    /// Stores the advertising id in the user record (when there is one).
    void SetAdvertisingIdentifier(const std::string& id);
    int64_t GetSessionId() const { return _sessionId; }
    /// now - the start of the current foreground stretch, ms.
    int64_t CalculateEngagementTime(int64_t now) const { return now - _lastEngagementSentTime; }
    /// One more level finished, stored.
    void IncreasePlayCount();

    // ---- state other parts read ------------------------------------------------------------

    /// The persisted user record; null only when it could neither be read nor made.
    const analytics::UserData* UserData() const { return _userData ? &*_userData : nullptr; }
    /// No user record was stored when the facade woke.
    bool IsFirstSession() const { return _isFirstSession; }
    /// This user reports line-item events (the sampling roll on each configuration fetch).
    bool SamplingUser() const { return _samplingUser; }
    /// Set by the SDK start when it rolls the user into the stepback sample.
    void SetStepbackSamplingUser(bool value) { _stepbackSamplingUser = value; }
    int32_t SessionCompletedLevelCount() const { return _sessionCompletedLevelCount; }
    int32_t SessionCurrentFailedLevelCount() const { return _sessionCurrentFailedLevelCount; }

    /// The attribution last delivered by the attribution service; copied into every event.
    std::optional<analytics::UserAttribution> UserAttribution;
    /// The active transport. Other SDK parts send their own events through it.
    std::unique_ptr<IAnalyticsServer> AnalyticsServer;

    // ---- hooks set by the layers above (unset: "not loaded", "nothing to do") ----------------

    /// An interstitial is loaded and ready to show.
    std::function<bool()> IsInterstitialLoaded;
    /// A rewarded video is loaded and ready to show.
    std::function<bool()> IsRewardedLoaded;
    /// Runs after every level event. The lifetime-value prediction sets it and starts its
    /// conversion routine when its trigger is the level event; until then nothing runs.
    std::function<void()> LTVLevelEventTrigger;

    /// Where Init's transport comes from: protocol 0 gives the HTTP transport, 1 the gRPC one, and
    /// any other value keeps the current one. Tests install their own; null restores the default.
    static void SetTransportFactory(TransportFactory factory);

    // ---- ad bookkeeping (the ads report here; nothing before Init) ------------------------

    /// One impression shown: session and lifetime counters, stored.
    void OnImpression(AdUnitType type);
    /// An impression was asked for: counted as missed when no ad of the type is loaded.
    void OnImpressionRequested(AdUnitType type);
    /// An ad of the type loaded: its missed counter restarts.
    void OnAdLoad(AdUnitType type);

    // ---- events ------------------------------------------------------------------------

    /// Start, Fail or Success of a level, with its timing and the session and lifetime counters.
    /// The duration of a result is the time since the level's start less the last background
    /// stretch since then, in seconds; a result with no start before it reports 0.
    void LogLevelEvent(int32_t level, LevelStatus status, const ExtraParams& extraParams = {});
    void LogLevelEvent(const std::string& level, LevelStatus status, const ExtraParams& extraParams = {});
    /// The game's form: progress and time are accepted and not used (the event carries its own).
    void LogLevelEvent(int32_t progress, int32_t level, LevelStatus status, double time,
                       const ExtraParams& extraParams = {});
    void LogLevelEvent(int32_t progress, const std::string& level, LevelStatus status, double time,
                       const ExtraParams& extraParams = {});

    void LogMarketEvent(const std::string& type, int32_t id, double cost);
    void LogMarketEvent(const std::string& type, const std::string& id, double cost);
    /// "market_click": one event to each side.
    void LogMarketClick();
    void LogInAppPurchase(const std::string& productName, const std::string& currency, double price,
                          bool validated);
    void LogMissedOpportunity(AdUnitType type);
    void LogGenericEvent(const std::string& key);
    void LogGenericEventWithParams(const std::string& key, const ExtraParams& extraParams);
    /// The engagement time rides along for banners only; a rewarded impression with a place
    /// carries "rewarded_place".
    void LogImpression(AdUnitType type, const std::string& networkName, const std::string& placementId,
                       double revenue, double clearingPrice, double lastCPM, const std::string& encryptedCPM,
                       const std::string& rewardedPlace);
    void LogAdRequest(AdUnitType type);
    /// An ad load of the stepback component; after Init it also restarts the type's missed counter.
    void LogAdStatistics(const StepbackAdLoad& adLoad);
    /// A line-item request of the stepback component; sent only for a sampling user.
    void LogLineItemEvent(const StepbackFillEvent& fill, bool success);
    /// Sent to the transport only. Null is ignored.
    void LogAdExpiredEvent(std::unique_ptr<events::AdExpiredEvent> event);
    void LogCrossPromoImpression(const std::string& gameId, const std::string& gameName,
                                 const std::string& creative);
    void LogCrossPromoClick(const std::string& gameId, const std::string& gameName,
                            const std::string& creative);
    /// With the configured show level, session and type (remote overrides applied).
    void LogRateUsChoice(int32_t session, int32_t level, bool choice);

    /// The sampling roll; runs on every configuration fetch. Once selected, always selected.
    void GameConfigFetched();

    // ---- AnalyticsState ------------------------------------------------------------------
    const analytics::UserData* User() const override { return UserData(); }
    int64_t SessionId() const override { return _sessionId; }
    const std::optional<analytics::UserAttribution>& Attribution() const override { return UserAttribution; }
    int64_t LastEngagementSentTime() const override { return _lastEngagementSentTime; }
    bool StepbackSamplingUser() const override { return _stepbackSamplingUser; }
    int32_t SessionBannerCount() const override { return _sessionBannerCount; }
    int32_t SessionInterCount() const override { return _sessionInterCount; }
    int32_t SessionRewardedCount() const override { return _sessionRewardedCount; }
    int32_t SessionMissedInterCount() const override { return _sessionMissedInterCount; }
    int32_t SessionMissedRewardedCount() const override { return _sessionMissedRewardedCount; }

    /// Where an unreadable stored user record is kept.
    static constexpr const char* kUnreadableUserDataKey = "Vesk.AnalyticsUserData.unreadable";

  private:
    bool IsRegistered() const { return NullableInstance() == this; }
    void CreateUserData();
    void Send(std::unique_ptr<EventBase> event);
    /// The level timing and counters; the duration in seconds.
    float TrackLevel(LevelStatus status);
    void AfterLevelEvent();

    std::optional<analytics::UserData> _userData;
    int64_t _lastEngagementSentTime = 0;
    int64_t _lastBackgroundTimeLostLevelEvent = 0;
    int64_t _lastLevelStartTime = 0;
    int64_t _sessionId = 0;
    int64_t _lastAppWentIntoBackgroundTime = 0;
    bool _inBackground = false;
    bool _samplingUser = false;
    bool _stepbackSamplingUser = false;
    bool _isFirstSession = false;
    int32_t _sessionBannerCount = 0;
    int32_t _sessionInterCount = 0;
    int32_t _sessionRewardedCount = 0;
    int32_t _sessionMissedInterCount = 0;
    int32_t _sessionMissedRewardedCount = 0;
    int32_t _sessionCompletedLevelCount = 0;
    int32_t _sessionCurrentFailedLevelCount = 0;
    std::unique_ptr<MobileAnalyticsHandler> _mobileAnalytics;
    int _configFetchedToken = 0;
    bool _transportNoticeLogged = false;
    bool _didInit = false;
};

}  // namespace vesk::analytics

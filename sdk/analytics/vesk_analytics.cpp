/*
 * Fans each reported action out to two sinks: an event object handed to the current transport, and
 * a matching call on the mobile analytics adapter. Awake prepares the session id and the stored
 * user record, and Init then installs the transport and reports the session, so Awake has to come
 * first. Level and ad calls also update session counters held in memory and lifetime counters in
 * the user record, which is written back after each change. Background moves drive both the
 * engagement time and the correction applied to level durations. A separate roll on each
 * configuration fetch decides whether line-item events are reported.
 */
#include "sdk/analytics/vesk_analytics.h"

#include <random>
#include <utility>

#include "engine/object.h"
#include "sdk/analytics/analytics_server_grpc.h"
#include "sdk/analytics/analytics_server_http.h"
#include "sdk/analytics/events/events.h"
#include "sdk/analytics/mobile_analytics_handler.h"
#include "sdk/analytics/snowflake.h"
#include "sdk/core/constants.h"
#include "sdk/core/device_utils.h"
#include "sdk/core/engine_storage.h"
#include "sdk/core/game_config.h"
#include "sdk/core/log.h"
#include "sdk/core/text.h"
#include "sdk/wire/stepback_records.h"

namespace vesk::analytics {

namespace {

using K = GlobalConfigKeys;

// A null result is a valid answer: Init tests for it and leaves the transport it already has in
// place.
std::unique_ptr<IAnalyticsServer> DefaultTransport(int32_t protocol) {
    if (protocol == static_cast<int32_t>(HttpServerImplementationProtocol::HTTP))
        return std::make_unique<AnalyticsServerHttpImpl>();
    if (protocol == static_cast<int32_t>(HttpServerImplementationProtocol::gRPC))
        return std::make_unique<AnalyticsServergRPCImpl>();
    return nullptr;
}

// The function-local static is built on first use, so the factory can be replaced at any point of
// start-up. Init reads it when it runs; a later change does not touch a transport already
// installed.
VeskAnalytics::TransportFactory& Factory() {
    static VeskAnalytics::TransportFactory factory = DefaultTransport;
    return factory;
}

int32_t Code(AdUnitType type) {
    return static_cast<int32_t>(type);
}

}  // namespace

VeskAnalytics::TransportFactory VeskAnalytics::DefaultTransportFactory() {
    return DefaultTransport;
}

// An empty std::function would throw when Init calls it, so the default takes its place here.
void VeskAnalytics::SetTransportFactory(TransportFactory factory) {
    Factory() = factory ? std::move(factory) : TransportFactory(DefaultTransport);
}

// The no-op transport is in place from construction, so Send has something to call before Init.
// The engagement clock also starts here, which makes construction the start of the first
// foreground stretch. The callback looks the facade up by NullableInstance() and does not capture
// this, because it may run after this object is gone.
VeskAnalytics::VeskAnalytics()
    : AnalyticsServer(std::make_unique<AnalyticsServerDefaultImpl>()),
      _lastEngagementSentTime(UnixMillis()),
      _mobileAnalytics(std::make_unique<MobileAnalyticsHandler>([](const std::string& key) {
          // Run later from the main-thread queue: the facade of that moment, if any.
          if (VeskAnalytics* facade = NullableInstance()) facade->LogGenericEvent(key);
      })) {}

// Defined here because the header only forward-declares MobileAnalyticsHandler, and destroying the
// unique_ptr needs the complete type.
VeskAnalytics::~VeskAnalytics() = default;

// ---- lifecycle -----------------------------------------------------------------------------

void VeskAnalytics::Awake() {
    // Has to run before the IsRegistered() check below, which compares NullableInstance() with
    // this.
    AutoSceneSingleton::Awake();
    // A second copy stays alive but must not count sessions or subscribe a second time.
    if (!IsRegistered()) return;
    engine::DontDestroyOnLoad(gameObject());
    AnalyticsState::SetCurrent(this);
    _mobileAnalytics->Init();
    _sessionId = Snowflake::Instance().Generate();
    _configFetchedToken = VeskGameConfig::Instance().GameConfigFetched.Add([this] { GameConfigFetched(); });
    // Must be read before LoadUserData(), which stores a new record under this same key when there
    // is none. Swapped round, the first launch would look like a later one and Init would send no
    // first-open event.
    _isFirstSession = !EngineStorage::Instance().HasKey(Constants::AnalyticsData);
    LoadUserData();
}

// Undoes what Awake set up. A second copy left Awake early, so its token is still 0 and it has
// nothing to remove. The subscription has to go because its lambda holds this, and the current
// state is cleared only if it is this object, so that a copy going away does not unhook the
// registered one.
void VeskAnalytics::OnDestroy() {
    if (_configFetchedToken) VeskGameConfig::Instance().GameConfigFetched.Remove(_configFetchedToken);
    _configFetchedToken = 0;
    if (AnalyticsState::Current() == this) AnalyticsState::SetCurrent(nullptr);
}

void VeskAnalytics::OnApplicationPause(bool paused) {
    if (_didInit) HandleApplicationOnBackground(paused);
}

void VeskAnalytics::OnApplicationResign() {
    if (_didInit) HandleApplicationOnBackground(true);
}

// Needs no check of its own, since HandleApplicationOnBackground returns before Init and when the
// app is already in the foreground.
void VeskAnalytics::ApplicationWillEnterForeground() {
    HandleApplicationOnBackground(false);
}

// A two-state switch on _inBackground. Example: the foreground stretch starts at 10000 ms and the
// app pauses at 70000, so the event reports 60000 ms of engagement. On return at 100000, 30000 ms
// is kept as background time and the next engagement stretch counts from 100000.
void VeskAnalytics::HandleApplicationOnBackground(bool pause) {
    // The engine and the native relays may both report one move: count it once.
    if (!_didInit || pause == _inBackground) return;
    _inBackground = pause;
    const int64_t now = UnixMillis();
    if (pause) {
        _lastAppWentIntoBackgroundTime = now;
        // Handed over before HandlePause(true), so the transport receives this last event while it
        // is still running.
        Send(std::make_unique<events::UserEngagement>(static_cast<double>(CalculateEngagementTime(now)),
                                                      "bg"));
        AnalyticsServer->HandlePause(true);
        return;
    }
    const int64_t elapsed = now - _lastAppWentIntoBackgroundTime;
    _lastBackgroundTimeLostLevelEvent = elapsed;
    // Restarting the engagement clock keeps the time spent in the background out of the next
    // engagement value.
    _lastEngagementSentTime = now;
    Log::Instance().Debug(Format("Time spent in background: {0} seconds", elapsed / 1000),
                          "HandleApplicationOnBackground");
    AnalyticsServer->HandlePause(false);
}

// ---- the user record ---------------------------------------------------------------------

void VeskAnalytics::LoadUserData() {
    // Two layers of failure. The inner try covers a record that is present but does not parse or
    // convert; the outer one covers the storage itself and may leave _userData empty, in which
    // case Init tries once more to create a record.
    try {
        EngineStorage& storage = EngineStorage::Instance();
        if (!storage.HasKey(Constants::AnalyticsData)) {
            CreateUserData();
            return;
        }
        const std::string stored = storage.GetString(Constants::AnalyticsData);
        try {
            _userData = Json::parse(stored).get<analytics::UserData>();
        } catch (const std::exception& e) {
            // Keep what was there for a look later, and go on with a fresh record rather than
            // none: sessions, levels and impressions need one.
            storage.SetString(kUnreadableUserDataKey, stored);
            Log::Instance().Error(
                Format("The stored user record does not read ({0}); it is kept under {1} and "
                       "a fresh record is made",
                       e.what(), kUnreadableUserDataKey),
                "LoadUserData");
            CreateUserData();
        }
    } catch (const std::exception& e) {
        Log::Instance().Exception(e, "LoadUserData");
    }
}

// The session count starts at 1 because this launch is already the first session; Init raises it
// only on launches that found a stored record.
void VeskAnalytics::CreateUserData() {
    analytics::UserData record;
    record.UserId = NewGuid();
    record.Location = GeoLocation{};
    record.AmountSession = 1;
    record.FirstTouchTimestamp = UnixMillis();
    record.PlayCount = 0;
    // The record is in memory before it is saved, so a write that fails with a standard exception
    // still leaves this session a record to count in.
    _userData = std::move(record);
    SaveUserData();
}

// Serialises the whole record on each call. Standard exceptions are logged and go no further, so
// the counting code that calls this carries on when storage fails.
void VeskAnalytics::SaveUserData() {
    if (!_userData) return;
    try {
        EngineStorage::Instance().SetString(Constants::AnalyticsData, Json(*_userData).dump());
    } catch (const std::exception& e) {
        Log::Instance().Exception(e, "SaveUserData");
    }
}

void VeskAnalytics::SetAdvertisingIdentifier(const std::string& id) {
    if (!_userData) return;
    _userData->AdvertisingIdentifier = id;
    SaveUserData();
}

// Reached from TrackLevel for Fail and Success but not for Start, so the count is of finished
// attempts and not of wins.
void VeskAnalytics::IncreasePlayCount() {
    if (!_userData) return;
    ++_userData->PlayCount;
    SaveUserData();
}

// ---- Init ------------------------------------------------------------------------------------

void VeskAnalytics::Init() {
    // _didInit is set only on the last line, so a call that stops for want of a user record can be
    // made again.
    if (_didInit) return;
    VeskGameConfig& config = VeskGameConfig::Instance();
    EngineStorage& storage = EngineStorage::Instance();

    const int32_t protocol = config.GetIntValue(K::HttpServerImplementationProtocol);
    // The transport is chosen before anything below sends, so the app update, first open and
    // session start events go to it and not to the no-op one. Moving the new transport in destroys
    // the old one.
    if (std::unique_ptr<IAnalyticsServer> transport = Factory()(protocol)) {
        AnalyticsServer = std::move(transport);
    } else if (!_transportNoticeLogged) {
        _transportNoticeLogged = true;
        Log::Instance().Warn(
            Format("No event transport for server_implementation_protocol {0}; keeping the current transport",
                   protocol),
            "Init");
    }
    // Also runs on a transport that was kept, not just on a newly made one.
    AnalyticsServer->Init();

    const std::string currentVersion = DeviceDataUtil::AppVersion();
    // With no stored version there is nothing to compare, so the current one is just recorded. If
    // "1.4" is stored and the app is now "1.5", one update event carries both and "1.5" is stored,
    // so the next launch is silent.
    if (storage.HasKey(Constants::AppVersion)) {
        const std::string storedVersion = storage.GetString(Constants::AppVersion);
        if (storedVersion != currentVersion) {
            Send(std::make_unique<events::AppUpdateEvent>(storedVersion, currentVersion));
            storage.SetString(Constants::AppVersion, currentVersion);
        }
    } else {
        storage.SetString(Constants::AppVersion, currentVersion);
    }

    // Without a record (the store failed us) the session still counts, from a fresh one.
    if (!_userData) CreateUserData();
    if (!_userData) return;

    Log::Instance().Info(Format("Initializing Analytics. IsFirstSession: {0} Sessions: {1}", _isFirstSession,
                                _userData->AmountSession),
                         "Init");

    // The count is raised and saved before the session start event reads it. The first launch
    // sends 1 from the fresh record; the second loads 1, stores 2 and sends 2.
    if (_isFirstSession) {
        Send(std::make_unique<events::FirstOpenEvent>(_userData->FirstTouchTimestamp));
    } else {
        ++_userData->AmountSession;
        SaveUserData();
    }
    Send(std::make_unique<events::SessionStartEvent>(_sessionId, _userData->AmountSession));

    // The stored key carries the stepback sample over from earlier launches, up to a configured
    // number of sessions. With a limit of 10, session 9 is still in the sample, while session 10
    // deletes the key and later launches skip this block. The count compared here already includes
    // the current session.
    if (storage.HasKey(Constants::WasStepbackSamplingUser)) {
        if (_userData->AmountSession < config.GetIntValue(K::StepbackSamplingResetInSessions))
            _stepbackSamplingUser = true;
        else
            storage.Delete(Constants::WasStepbackSamplingUser);  // flushed by the storage
    }

    Log::Instance().Info("User ID: " + _userData->UserId.value_or(std::string()), "Init");
    // Opens the gate for the ad bookkeeping and for the background handling, both of which return
    // early until now.
    _didInit = true;
}

// ---- ad bookkeeping --------------------------------------------------------------------------

void VeskAnalytics::OnImpression(AdUnitType type) {
    // Each known type raises a session counter that lives only in memory and a lifetime counter in
    // the record. An unknown type leaves through the default branch, so nothing is counted or
    // saved for it.
    if (!_didInit || !_userData) return;
    switch (type) {
        case AdUnitType::Banner:
            ++_sessionBannerCount;
            ++_userData->AmountBannerImpressions;
            break;
        case AdUnitType::Interstitial:
            ++_sessionInterCount;
            ++_userData->AmountInterstitialImpressions;
            break;
        case AdUnitType::Rewarded:
            ++_sessionRewardedCount;
            ++_userData->AmountRewardedImpressions;
            break;
        default:
            return;
    }
    SaveUserData();
}

void VeskAnalytics::OnImpressionRequested(AdUnitType type) {
    if (!_didInit) return;
    // The hook is tested before it is called, because calling an empty std::function throws; an
    // unset hook therefore counts as a miss. Three interstitial requests with nothing loaded give
    // 3, and the next interstitial load puts the counter back to 0. Banners have no missed
    // counter.
    if (type == AdUnitType::Interstitial && !(IsInterstitialLoaded && IsInterstitialLoaded()))
        ++_sessionMissedInterCount;
    else if (type == AdUnitType::Rewarded && !(IsRewardedLoaded && IsRewardedLoaded()))
        ++_sessionMissedRewardedCount;
}

void VeskAnalytics::OnAdLoad(AdUnitType type) {
    if (!_didInit) return;
    if (type == AdUnitType::Interstitial)
        _sessionMissedInterCount = 0;
    else if (type == AdUnitType::Rewarded)
        _sessionMissedRewardedCount = 0;
}

// ---- events ----------------------------------------------------------------------------------

void VeskAnalytics::Send(std::unique_ptr<EventBase> event) {
    // Takes ownership of the event. AnalyticsServer must not be null here: it is a public member
    // and is used without a check.
    AnalyticsServer->Send(std::move(event));
}

// Updates the counters as well as measuring time, so it has to run exactly once per level event.
// Example: a start at 5000 ms, 8000 ms in the background and a result at 33000 give 33000 - 5000 -
// 8000 = 20000 ms, returned as 20 seconds.
float VeskAnalytics::TrackLevel(LevelStatus status) {
    const int64_t now = UnixMillis();
    switch (status) {
        case LevelStatus::Start:
            // Drops any background time from before this level, which would otherwise be taken off
            // its duration.
            _lastBackgroundTimeLostLevelEvent = 0;
            _lastLevelStartTime = now;
            return 0.0f;
        case LevelStatus::Fail:
        case LevelStatus::Success: {
            IncreasePlayCount();
            // A result without a start has no duration to speak of.
            float duration = 0.0f;
            if (_lastLevelStartTime > 0) {
                const int64_t played = now - _lastLevelStartTime - _lastBackgroundTimeLostLevelEvent;
                // The wall clock can be set back during a level, which would make the difference
                // negative; such a duration is reported as 0.
                duration = played > 0 ? static_cast<float>(played) / 1000.0f : 0.0f;
            }
            if (status == LevelStatus::Fail) {
                ++_sessionCurrentFailedLevelCount;
            } else {
                ++_sessionCompletedLevelCount;
                if (_userData) ++_userData->SuccessfulLevels;
                // IncreasePlayCount has already saved once, but the success counter changed after
                // that, so the record is written again.
                SaveUserData();
                // Counts failures since the last success: fail, fail, success takes it through 1,
                // 2 and 0.
                _sessionCurrentFailedLevelCount = 0;
            }
            return duration;
        }
    }
    return 0.0f;
}

// Called last by both level event forms, so the hook runs after the transport and the mobile
// adapter have been given the event.
void VeskAnalytics::AfterLevelEvent() {
    if (LTVLevelEventTrigger) LTVLevelEventTrigger();
}

// TrackLevel comes first because it yields the duration and raises the play count passed on below.
// If 7 levels were finished before, the result of the next one is reported with 8; a Start leaves
// the count as it was. Without a user record the count goes out as 0.
void VeskAnalytics::LogLevelEvent(int32_t level, LevelStatus status, const ExtraParams& extraParams) {
    const float duration = TrackLevel(status);
    Send(std::make_unique<events::LevelEvent>(level, status, duration, extraParams));
    _mobileAnalytics->LogLevelEvent(_userData ? _userData->PlayCount : 0, level, status, WidenFloat(duration),
                                    extraParams);
    AfterLevelEvent();
}

void VeskAnalytics::LogLevelEvent(const std::string& level, LevelStatus status,
                                  const ExtraParams& extraParams) {
    const float duration = TrackLevel(status);
    Send(std::make_unique<events::LevelEvent>(level, status, duration, extraParams));
    _mobileAnalytics->LogLevelEvent(_userData ? _userData->PlayCount : 0, level, status, WidenFloat(duration),
                                    extraParams);
    AfterLevelEvent();
}

// The shorter argument list selects the three-parameter overload, so this forwards once and does
// not call itself.
void VeskAnalytics::LogLevelEvent(int32_t /*progress*/, int32_t level, LevelStatus status, double /*time*/,
                                  const ExtraParams& extraParams) {
    LogLevelEvent(level, status, extraParams);
}

void VeskAnalytics::LogLevelEvent(int32_t /*progress*/, const std::string& level, LevelStatus status,
                                  double /*time*/, const ExtraParams& extraParams) {
    LogLevelEvent(level, status, extraParams);
}

void VeskAnalytics::LogMarketEvent(const std::string& type, int32_t id, double cost) {
    Send(std::make_unique<events::MarketEvent>(type, id, cost));
    _mobileAnalytics->LogMarketEvent(type, id, cost);
}

void VeskAnalytics::LogMarketEvent(const std::string& type, const std::string& id, double cost) {
    Send(std::make_unique<events::MarketEvent>(type, id, cost));
    _mobileAnalytics->LogMarketEvent(type, id, cost);
}

void VeskAnalytics::LogMarketClick() {
    Send(std::make_unique<events::GenericEvent>("market_click"));
    _mobileAnalytics->LogGenericEvent("market_click");
}

void VeskAnalytics::LogInAppPurchase(const std::string& productName, const std::string& currency,
                                     double price, bool validated) {
    Send(std::make_unique<events::InAppPurchaseEvent>(productName, currency, price, validated));
    _mobileAnalytics->LogInAppPurchase(productName, currency, price, validated);
}

void VeskAnalytics::LogMissedOpportunity(AdUnitType type) {
    Send(std::make_unique<events::MissedOpportunityEvent>(Code(type)));
    _mobileAnalytics->LogMissedOpportunity(type);
}

// Also the target of the callback given to the mobile adapter in the constructor, so a key
// arriving that way reaches both sinks like any other.
void VeskAnalytics::LogGenericEvent(const std::string& key) {
    Send(std::make_unique<events::GenericEvent>(key));
    _mobileAnalytics->LogGenericEvent(key);
}

void VeskAnalytics::LogGenericEventWithParams(const std::string& key, const ExtraParams& extraParams) {
    Send(std::make_unique<events::GenericEventWithParams>(key, extraParams));
    _mobileAnalytics->LogGenericEventWithParams(key, extraParams);
}

// The two sinks get different detail: the clearing price, last CPM and encrypted CPM go only into
// the transport event, while the mobile adapter receives the revenue and the place.
void VeskAnalytics::LogImpression(AdUnitType type, const std::string& networkName,
                                  const std::string& placementId, double revenue, double clearingPrice,
                                  double lastCPM, const std::string& encryptedCPM,
                                  const std::string& rewardedPlace) {
    auto event = std::make_unique<events::ImpressionEvent>(Code(type), networkName, placementId, revenue,
                                                           clearingPrice, lastCPM, encryptedCPM,
                                                           type == AdUnitType::Banner);
    // The place has to be added before Send, which moves the event away. An empty place adds no
    // parameter.
    if (type == AdUnitType::Rewarded && !rewardedPlace.empty())
        event->AppendData(EventParameter("rewarded_place", rewardedPlace));
    Send(std::move(event));
    _mobileAnalytics->LogAdImpression(type, networkName, placementId, revenue, rewardedPlace);
}

void VeskAnalytics::LogAdRequest(AdUnitType type) {
    Send(std::make_unique<events::AdRequestEvent>(Code(type)));
    _mobileAnalytics->LogAdRequest(type);
}

// The ad type is derived from the text in the load record. The missed counter is reset last, so it
// still holds the earlier misses while the event is built and sent.
void VeskAnalytics::LogAdStatistics(const StepbackAdLoad& adLoad) {
    const AdUnitType type = static_cast<AdUnitType>(AdTypeFromText(adLoad.AdType));
    Send(std::make_unique<events::AdLoadEvent>(Code(type), adLoad));
    _mobileAnalytics->LogAdStatistics(type, adLoad, _stepbackSamplingUser);
    if (_didInit) OnAdLoad(type);
}

// Gated by _samplingUser, the result of the roll in GameConfigFetched. The stepback sample is a
// separate flag and has no effect here.
void VeskAnalytics::LogLineItemEvent(const StepbackFillEvent& fill, bool success) {
    if (!_samplingUser) return;
    Send(std::make_unique<events::StepbackFill>(AdTypeFromText(fill.AdType), fill, success));
    _mobileAnalytics->LogLineItemEvent(fill, success);
}

void VeskAnalytics::LogAdExpiredEvent(std::unique_ptr<events::AdExpiredEvent> event) {
    if (event) Send(std::move(event));
}

void VeskAnalytics::LogCrossPromoImpression(const std::string& gameId, const std::string& gameName,
                                            const std::string& creative) {
    Send(std::make_unique<events::CrossPromoImpressionEvent>(gameId, gameName, creative));
    _mobileAnalytics->LogCrossPromoImpression(gameId, gameName, creative);
}

void VeskAnalytics::LogCrossPromoClick(const std::string& gameId, const std::string& gameName,
                                       const std::string& creative) {
    Send(std::make_unique<events::CrossPromoClickEvent>(gameId, gameName, creative));
    _mobileAnalytics->LogCrossPromoClick(gameId, gameName, creative);
}

void VeskAnalytics::LogRateUsChoice(int32_t session, int32_t level, bool choice) {
    using R = RemoteConfigGlobalConfigKeys;
    const VeskGameConfig& config = VeskGameConfig::Instance();
    const int32_t showLevel = config.GetIntValueWithOverride(K::RateUsShowLevel, R::RateUsShowLevel);
    const int32_t showSession = config.GetIntValueWithOverride(K::RateUsShowSession, R::RateUsShowSession);
    const int32_t showType = config.GetIntValueWithOverride(K::RateUsType, R::RateUsType);
    // The event takes the player's session before the level, and the configured values in that
    // same order, although the level is read first above. These are neighbouring integers, so a
    // swap would still compile. The mobile adapter gets only the player's values and the choice.
    Send(std::make_unique<events::RateUsChoiceEvent>(session, level, choice, showSession, showLevel,
                                                     showType));
    _mobileAnalytics->LogRateUsChoice(session, level, choice);
}

// ---- sampling --------------------------------------------------------------------------------

void VeskAnalytics::GameConfigFetched() {
    // The roll is uniform over 0 to 99 and compared with "less than", so a percentage of 5 selects
    // rolls 0 to 4, 0 selects nobody and 100 selects everybody. A losing roll leaves the flag
    // alone. Each fetch rolls afresh, so at 5 percent two fetches select about 9.75 percent of
    // users. The flag is not stored, so each process starts unselected.
    const int32_t percentage = VeskGameConfig::Instance().GetIntValue(K::LineItemSamplingPercentage);
    std::mt19937 generator{std::random_device{}()};
    const int roll = std::uniform_int_distribution<int>(0, 99)(generator);
    Log::Instance().Debug(Format("Sampling Percentage {0} You rolled: {1}", percentage, roll),
                          "GameConfigFetched");
    if (roll < percentage) {
        _samplingUser = true;
        Log::Instance().Debug("CONGRATS! You have been selected as a sampling user", "GameConfigFetched");
    }
}

}  // namespace vesk::analytics

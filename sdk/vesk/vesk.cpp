/*
 * Runs the SDK's start-up chain on one resident root object and relays app and ad events to
 * analytics. Once the device is online the chain goes on in callbacks: advertising id, game
 * configuration, the GA request, analytics and attribution, consent, the choice of a stepback
 * configuration, and last the ads. A failed GA or stepback request doesn't end the chain.
 * Callbacks hold an engine::Ref to the root and check it, since the root may be destroyed before
 * an answer comes. The root also holds the store's review information, fetched ahead and used up
 * by a launch.
 */
#include "sdk/vesk/vesk.h"

#include <memory>
#include <optional>
#include <random>
#include <stdexcept>

#include "engine/player_prefs.h"
#include "platform/ad_mediation.h"
#include "platform/advertising_id.h"
#include "platform/attribution.h"
#include "platform/native_stepback.h"
#include "platform/remote_config.h"
#include "platform/store_review.h"
#include "sdk/analytics/events/events.h"
#include "sdk/analytics/ltv_prediction.h"
#include "sdk/analytics/vesk_analytics.h"
#include "sdk/consent/gdpr.h"
#include "sdk/core/constants.h"
#include "sdk/core/device_utils.h"
#include "sdk/core/engine_storage.h"
#include "sdk/core/game_config.h"
#include "sdk/core/log.h"
#include "sdk/core/request_runner.h"
#include "sdk/core/settings.h"
#include "sdk/core/text.h"
#include "sdk/core/version.h"
#include "sdk/crosspromo/vesk_cross_promo.h"
#include "sdk/review/vesk_review.h"
#include "sdk/vesk/social_initializer.h"

namespace vesk {

namespace {

using analytics::VeskAnalytics;
using K = GlobalConfigKeys;

// The consent flow: it asks the consent service and, when it must, the player.
void StartConsentFlow(const std::string& adId, std::function<void(const SessionConsentResult&)> onComplete) {
    GDPR::Instance().Start(adId, std::move(onComplete));
}

ConsentStep& Consent() {
    static ConsentStep step = StartConsentFlow;
    return step;
}

// Gives 0 to 99, both included, so that comparing roll < percentage picks exactly that share: 0
// picks nobody and 100 picks everyone.
int RandomRoll() {
    static std::mt19937 random{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, 99)(random);
}

std::function<int()>& Roll() {
    static std::function<int()> roll = RandomRoll;
    return roll;
}

/// The remote "sb" as an integer; none when it is empty or not an integer.
std::optional<int32_t> RemoteStepbackConfigId() {
    return VeskGameConfig::ParseInt(
        platform::RemoteConfigService().GetValue(RemoteConfigGlobalConfigKeys::StepbackConfigId));
}

/// What the store answered to a review-flow request.
struct ReviewFlowAnswer {
    // Tells a request still waiting from one answered with an error, since info can be empty in
    // both cases.
    bool done = false;
    std::optional<platform::ReviewInfo> info;
    platform::ReviewErrorCode error = platform::ReviewErrorCode::NoError;
};

// A routine that only logs, for when the root is gone: the starter has to return a routine in
// either case.
engine::Routine NoReviewInfo() {
    Log::Instance().Warn("StartReview - No Review Info", "StartReview");
    co_return;
}

/// A step of the chain that throws is logged; the chain goes on with the next one.
template <class F>
void Guarded(std::string_view tag, F&& step) {
    try {
        step();
    } catch (const std::exception& e) {
        Log::Instance().Exception(e, tag);
    }
}

/// Runs `then` for the first of a request's outcomes only: a success handler that throws is
/// followed by the error callback, and the chain must not go on twice.
struct Once {
    // The flag sits behind a shared pointer because the success and error callbacks each capture a
    // copy of Once; a plain bool would give each its own flag and let both through.
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
    bool First() const {
        if (*done) return false;
        *done = true;
        return true;
    }
};

}  // namespace

// ---- creation and start ----

void Vesk::SetConsentStep(ConsentStep step) {
    Consent() = step ? std::move(step) : ConsentStep(StartConsentFlow);
}

void Vesk::SetStepbackRoll(std::function<int()> roll) {
    Roll() = roll ? std::move(roll) : std::function<int()>(RandomRoll);
}

// The order matters: the configuration's listener and the revenue hooks are in place before
// StartChain, which may ask for the advertising id at once and so lead to a fetch. A listener
// added later could miss the event that carries the chain on.
void Vesk::Awake() {
    AutoSceneSingleton::Awake();
    if (NullableInstance() != this) return;  // a second root stays inert
    engine::DontDestroyOnLoad(gameObject());
    gameObject()->SetName(kObjectName);

    Log::Instance().SetLogLevel(Log::StartupLevel());
    ads::VeskAds::Instance().PreInitializeMediation();
    HookLifetimeValue();
    // The reachability probe and the remote-config service at the configured addresses.
    ConnectPlatformServices();
    VeskGameConfig& config = VeskGameConfig::Instance();
    config.Init();
    config.CrossPromotionStarter = StartCrossPromotion;
    _configFetchedToken = config.GameConfigFetched.Add([self = engine::Ref<Vesk>(this)] {
        if (Vesk* v = self.Get()) v->GameConfigFetched();
    });
    if (!Settings::Instance().DisableAutoInit) StartChain();
    // The rate-us prompt takes an interstitial's place; its store review runs here.
    ads::VeskAds::Instance().SetRateUsPrompt(VeskReview::Prompt());
    // The routine is run by the VeskReview object but works on this root's review information, so
    // the root is looked up when the review is asked for, not now.
    VeskReview::SetStoreReviewStarter([self = engine::Ref<Vesk>(this)] {
        Vesk* v = self.Get();
        return v ? v->StartReview() : NoReviewInfo();
    });
    // Fetched ahead of need: StartReview doesn't request information before a launch and only logs
    // when none is held.
    StartRoutine(GetReviewInfoAndroid());
}

void Vesk::HookLifetimeValue() {
    // Analytics sits below the ads: impressions come down through the ads facade's hooks, and the
    // conversion routine runs on this object, which survives scene loads.
    analytics::LTVPrediction& ltv = analytics::LTVPrediction::Instance();
    ltv.SetRoutineHost([self = engine::Ref<Vesk>(this)]() -> engine::Behaviour* { return self.Get(); });
    ads::VeskAds::Instance().SetImpressionRevenueHooks(
        {[](double revenue) { analytics::LTVPrediction::Instance().OnImpression(revenue); },
         [] { analytics::LTVPrediction::Instance().OnInterstitialImpression(); }});
}

void Vesk::OnDestroy() {
    // A duplicate root must not remove the starter that the resident one installed. The steps
    // below do nothing for a duplicate, whose Awake returned before it subscribed to anything.
    if (NullableInstance() == this) VeskReview::SetStoreReviewStarter(nullptr);
    if (_configFetchedToken) VeskGameConfig::Instance().GameConfigFetched.Remove(_configFetchedToken);
    _configFetchedToken = 0;
    StopListeningToStepback();
}

void Vesk::ListenToStepback() {
    platform::AdMediation& mediation = platform::AdMediationService();
    if (_stepbackSource == &mediation) return;
    StopListeningToStepback();
    _stepbackSource = &mediation;
    const engine::Ref<Vesk> self(this);
    // Turns a member function into a handler that looks the root up first, so an event arriving
    // after its destruction is dropped.
    const auto to = [self](void (Vesk::*entry)(const std::string&)) {
        return [self, entry](const std::string& json) {
            if (Vesk* v = self.Get()) (v->*entry)(json);
        };
    };
    // StopListeningToStepback removes these tokens by index, so their order here and there must
    // match.
    _stepbackTokens = {mediation.lineItemFilled.Add(to(&Vesk::OnLineItemFilled)),
                       mediation.lineItemFailed.Add(to(&Vesk::OnLineItemFailed)),
                       mediation.lineItemExpired.Add(to(&Vesk::OnLineItemExpired)),
                       mediation.stepbackAdLoad.Add(to(&Vesk::OnAdLoad))};
}

void Vesk::StopListeningToStepback() {
    if (!_stepbackSource) return;
    // The service may have been replaced since; only the one listened to is told.
    if (_stepbackSource == &platform::AdMediationService()) {
        _stepbackSource->lineItemFilled.Remove(_stepbackTokens[0]);
        _stepbackSource->lineItemFailed.Remove(_stepbackTokens[1]);
        _stepbackSource->lineItemExpired.Remove(_stepbackTokens[2]);
        _stepbackSource->stepbackAdLoad.Remove(_stepbackTokens[3]);
    }
    _stepbackSource = nullptr;
    _stepbackTokens.clear();
}

// Init is the manual start for games that set DisableAutoInit; without that setting Awake starts
// the chain and the call is refused. _initCalled is set even then, so it records the call and not
// a start.
void Vesk::Init() {
    _initCalled = true;
    if (!Settings::Instance().DisableAutoInit) {
        Log::Instance().Error("Vesk.Init cant be called if DisableAutoInit is false.", "Init");
        return;
    }
    if (_chainStarted) {
        Log::Instance().Warn("Vesk.Init was called before; the start-up chain runs once", "Init");
        return;
    }
    StartChain();
}

void Vesk::StartChain() {
    // Set before any work, so that a second Init is refused even while the chain still waits for a
    // connection.
    _chainStarted = true;
    if (InternetConnectionUtils::IsConnected())
        RequestAdvertisingIdentifier();
    else
        StartRoutine(CheckInternetConnection());
}

engine::Routine Vesk::CheckInternetConnection() {
    constexpr const char* kTag = "CheckInternetConnection";
    Log::Instance().Info("Checking internet connection...", kTag);
    // Checks first and waits after, so a connection that is already back costs no delay; otherwise
    // the check repeats once a second with no limit on tries.
    for (;;) {
        if (InternetConnectionUtils::IsConnected()) {
            Log::Instance().Info("Connected to the internet!", kTag);
            RequestAdvertisingIdentifier();
            co_return;
        }
        Log::Instance().Warn("Not connected...", kTag);
        co_await engine::WaitRealSeconds(1.0f);
    }
}

// ---- advertising id ----

void Vesk::RequestAdvertisingIdentifier() {
    Log::Instance().Debug("Requesting Advertising ID...", "RequestAdvertisingIdentifier");
    const bool asked = platform::AdvertisingIdService().RequestAdvertisingIdentifierAsync(
        [self = engine::Ref<Vesk>(this)](const std::string& id, bool trackingEnabled,
                                         const std::string& message) {
            if (Vesk* v = self.Get()) v->OnAdvertisingIdentifierAnswer(id, trackingEnabled, message);
        });
    // The request was not taken up, so a fresh GUID keeps the chain moving. An answer with an
    // empty id is treated differently: it becomes kZeroGuid.
    if (!asked) OnGetAdvertisingIdentifier(NewGuid());
}

void Vesk::OnAdvertisingIdentifierAnswer(const std::string& id, bool trackingEnabled,
                                         const std::string& /*message*/) {
    Log::Instance().Info(Format("Advertising ID Callback {0} LAT: {1}", id, !trackingEnabled),
                         "RequestAdvertisingIdentifier");
    OnGetAdvertisingIdentifier(id.empty() ? std::string(kZeroGuid) : id);
}

void Vesk::OnGetAdvertisingIdentifier(const std::string& id) {
    // Kept on the root as well, because the user record may not exist yet: the chain initialises
    // analytics later, in OnGAReturned. AdvertisingId falls back to this copy.
    _advertisingId = id;
    if (VeskAnalytics* analytics = VeskAnalytics::NullableInstance(); analytics && analytics->UserData()) {
        analytics->SetAdvertisingIdentifier(id);
        analytics->SaveUserData();
    }
    // The chain resumes through the GameConfigFetched event subscribed to in Awake, which goes on
    // to InitGA.
    VeskGameConfig::Instance().Fetch(id);
}

std::string Vesk::AdvertisingId() const {
    if (const VeskAnalytics* analytics = VeskAnalytics::NullableInstance())
        if (const analytics::UserData* user = analytics->UserData(); user && user->AdvertisingIdentifier)
            return *user->AdvertisingIdentifier;
    return _advertisingId;
}

// ---- configuration, GA, analytics ----

void Vesk::GameConfigFetched() {
    InitGA(AdvertisingId());
}

void Vesk::InitGA(const std::string& advertisingId) {
    GARequest request;
    request.AdvertisingId = advertisingId;
    request.BundleId = DeviceDataUtil::BundleId();
    request.Fot = ToText(UnixMillis());
    request.Idfv = DeviceDataUtil::DeviceId();
    request.Os = "android";
    // The answer's timestamp is not used: either outcome goes on.
    const Once once;
    const engine::Ref<Vesk> self(this);
    RequestRunner::Post<GAResponse>(
        RequestType::Ga, request, false,
        [self, once](const GAResponse&) {
            if (Vesk* v = self.Get(); v && once.First()) v->OnGAReturned();
        },
        [self, once](const RequestError&) {
            if (Vesk* v = self.Get(); v && once.First()) v->OnGAReturned();
        });
}

void Vesk::OnGAReturned() {
    // Analytics comes before consent, since OnGDPRFlowComplete reads the user record and whether
    // this is the first session. The two steps are guarded separately, so an exception in the
    // first doesn't keep the second from running.
    Guarded("OnGAReturned", [] {
        if (VeskAnalytics* analytics = VeskAnalytics::Instance()) analytics->Init();
    });
    Guarded("InitInternal", [this] { InitInternal(); });
    const Once once;
    // The consent step may be replaced; Once keeps a step that calls back twice from starting the
    // ads twice.
    Consent()(AdvertisingId(), [self = engine::Ref<Vesk>(this), once](const SessionConsentResult& result) {
        if (Vesk* v = self.Get(); v && once.First()) v->OnGDPRFlowComplete(result);
    });
}

void Vesk::InitInternal() {
    analytics::LTVPrediction::Instance().Init();
    Log::Instance().Info(std::string("Initializing Vesk SDK v") + Version::Number, "InitInternal");
    Guarded("InitAttribution", [this] { InitAttribution(); });
    if (SocialInitializer* social = SocialInitializer::Instance()) social->Init();
}

// ---- attribution ----

void Vesk::InitAttribution() {
    constexpr const char* kTag = "InitAttribution";
    const Settings& s = Settings::Instance();
    if (s.AttributionAppToken.empty()) return;

    platform::AttributionConfig config;
    config.appToken = s.AttributionAppToken;
    config.environment = s.AttributionEnvironment == AttributionEnvironment::Production
                             ? platform::AttributionEnvironment::Production
                             : platform::AttributionEnvironment::Sandbox;
    // Captures nothing and looks analytics up when called, because the service may report long
    // after this method returns. A null record is logged but leaves the stored attribution as it
    // was.
    config.attributionChanged = [](const platform::AttributionRecord* record) {
        Log::Instance().Debug(std::string("Attribution Changed - ") +
                                  (record ? "network: " + record->network + " tracker: " + record->trackerName
                                          : "NULL RESPONSE"),
                              "AttributionChangedCallback");
        if (!record) return;
        if (VeskAnalytics* analytics = VeskAnalytics::NullableInstance())
            analytics->UserAttribution = ads::UserAttributionFrom(*record);
    };
    // Builds the four loggers below. Each closure owns its prefix but keeps the tag as a bare
    // pointer, so the tag must be a string literal or otherwise outlive the closure.
    auto responseLogger = [](std::string prefix, const char* tag) {
        return [prefix = std::move(prefix), tag](const platform::AttributionResponse* response) {
            Log::Instance().Debug(prefix + (response ? response->message : "NULL RESPONSE"), tag);
        };
    };
    config.eventTracked = responseLogger("Event Successfully Tracked - ", "EventSuccessCallback");
    config.eventFailed = responseLogger("Event Track Failed - ", "EventFailureCallback");
    config.sessionTracked = responseLogger("Session Successfully Tracked - ", "SessionSuccessCallback");
    config.sessionFailed = responseLogger("Session Track Failed - ", "SessionFailureCallback");
    config.openDeferredDeepLinks = true;
    config.eventBuffering = false;
    config.sendInBackground = false;
    config.logLevel = Log::Instance().GetLogLevel() == LogLevel::Debug ? platform::AttributionLogLevel::Debug
                                                                       : platform::AttributionLogLevel::Error;
    platform::Attribution& service = platform::AttributionService();
    service.Configure(std::move(config));
    service.Start();
    Log::Instance().Info("Attribution initialized", kTag);
}

// ---- consent outcome and stepback ----

void Vesk::OnGDPRFlowComplete(const SessionConsentResult& result) {
    constexpr const char* kTag = "OnGDPRFlowComplete";
    Log& log = Log::Instance();
    log.Info(
        Format("GDPR Completed. Needs Consent: {0} Ads Consent: {1}", result.NeedsConsent, result.AdsConsent),
        kTag);
    VeskGameConfig& config = VeskGameConfig::Instance();
    EngineStorage& storage = EngineStorage::Instance();
    VeskAnalytics* analytics = VeskAnalytics::NullableInstance();

    // Three sources compete for the id. A remote "sb" other than -1 wins outright; next comes the
    // sampling id for a user sampled earlier or picked below; else the game configuration's own
    // id. With a remote 7, configId is 7 and both sampling blocks are skipped.
    int32_t configId = GetStepbackConfigId();
    const bool remoteOverride = HasStepbackRemoteConfigOverride();
    if (storage.HasKey(Constants::WasStepbackSamplingUser) && !remoteOverride) {
        configId = config.GetIntValue(K::StepbackSamplingConfigId);
        const analytics::UserData* user = analytics ? analytics->UserData() : nullptr;
        log.Debug(
            Format("Setting stepback config (because user was stepback sampling user before and session num "
                   "is {0})) ID from VeskGameConfig to ",
                   user ? user->AmountSession : 0) +
                ToText(configId),
            kTag);
    }
    // The roll belongs to the first session, and the stored key keeps a picked user from being
    // rolled for again. With a percentage of 25, a roll of 24 picks the user and a roll of 25
    // doesn't.
    if (analytics && analytics->IsFirstSession() && !storage.HasKey(Constants::WasStepbackSamplingUser) &&
        !remoteOverride) {
        const int32_t percentage = config.GetIntValue(K::StepbackSamplingPercentage);
        const int roll = Roll()();
        log.Debug(Format("Stepback Sampling Percentage {0} You rolled: {1}", percentage, roll), kTag);
        if (roll < percentage) {
            analytics->SetStepbackSamplingUser(true);
            storage.SetInt(Constants::WasStepbackSamplingUser, 1);
            log.Debug("CONGRATS! You have been selected as a Stepback sampling user", kTag);
            configId = config.GetIntValue(K::StepbackSamplingConfigId);
            log.Debug("Setting stepback config ID from VeskGameConfig to " + ToText(configId), kTag);
        }
    }

    // A negative id means no stepback. A remote -2, for instance, counts as an override because it
    // is not -1, so it gets past the sampling blocks and ends here for sampled users too.
    if (configId < 0) {
        log.Debug("Skipping stepback path", kTag);
        InitAds(ads::MediationMode::Mediated);
        return;
    }
    const Once once;
    const engine::Ref<Vesk> self(this);
    // Both outcomes lead to InitAds, so Once matters here: if the success handler throws after
    // starting the ads and the error callback follows, they must not be initialised a second time.
    config.GetStepbackConfig(
        AdvertisingId(), configId,
        [self, once](const StepbackConfig& c) {
            if (Vesk* v = self.Get(); v && once.First()) v->OnGetStepbackComplete(c);
        },
        [self, once](const RequestError& e) {
            if (Vesk* v = self.Get(); v && once.First()) v->OnGetStepbackError(e);
        });
}

void Vesk::OnGetStepbackComplete(const StepbackConfig& config) {
    constexpr const char* kTag = "OnGetStepbackComplete";
    Log::Instance().Debug("Using stepback", kTag);
    Guarded(kTag, [&] { Log::Instance().Debug(Json(config).dump(), kTag); });
    if (config.ErrorCode != 0) {
        Log::Instance().Debug(Format("SS Error Code: {0}", config.ErrorCode), kTag);
    } else {
        // Subscribed before the native side starts, so that events it raises during Init are not
        // missed.
        ListenToStepback();
        Guarded(kTag, [&] {
            platform::NativeStepbackService().Init(Json(config).dump(),
                                                   VeskGameConfig::Instance().GetBoolValue(K::ForceLogLevel));
        });
    }
    InitAds(ads::MediationMode::Mediated);
}

void Vesk::OnGetStepbackError(const RequestError& /*error*/) {
    Log::Instance().Warn("Error fetching stepback", "OnGetStepbackError");
    InitAds(ads::MediationMode::Mediated);
}

int32_t Vesk::GetStepbackConfigId() {
    try {
        const std::optional<int32_t> id = RemoteStepbackConfigId();
        // Thrown to land in the catch below, so that an unreadable value and a throwing service
        // share one log line. A value of -1 leaves the block without one and falls through to the
        // game configuration.
        if (!id) throw std::invalid_argument("sb is not an integer");
        if (*id != -1) return *id;
    } catch (const std::exception&) {
        Log::Instance().Debug("No Remote Config sb value found.", "GetStepbackConfigId");
    }
    return VeskGameConfig::Instance().GetIntValue(K::StepbackConfigId);
}

bool Vesk::HasStepbackRemoteConfigOverride() {
    try {
        // Must read "sb" by the same rule as GetStepbackConfigId: if the two disagreed, sampling
        // could overwrite a remote id, or be skipped when there is none.
        const std::optional<int32_t> id = RemoteStepbackConfigId();
        return id && *id != -1;
    } catch (const std::exception&) {
        return false;
    }
}

// ---- the store's review flow ----

engine::Routine Vesk::GetReviewInfoAndroid() {
    // Taken before the wait, because the root may be destroyed during it and must not be reached
    // through this afterwards.
    const engine::Ref<Vesk> self(this);
    // Shared with the callback, which may come after this routine has been dropped and its frame
    // freed.
    auto answer = std::make_shared<ReviewFlowAnswer>();
    platform::StoreReviewService().RequestReviewFlow(
        [answer](std::optional<platform::ReviewInfo> info, platform::ReviewErrorCode error) {
            answer->done = true;
            answer->info = std::move(info);
            answer->error = error;
        });
    // The predicate holds a plain pointer: the frame keeps the answer alive while it waits.
    co_await engine::WaitUntil([a = answer.get()] { return a->done; });
    Vesk* v = self.Get();
    if (!v) co_return;
    // Success without information counts as a failure too; _reviewInfo then keeps its earlier
    // value.
    if (answer->error != platform::ReviewErrorCode::NoError || !answer->info) {
        Log::Instance().Error(platform::ReviewErrorName(answer->error), "GetReviewInfoAndroid");
        co_return;
    }
    v->_reviewInfo = std::make_shared<platform::ReviewInfo>(std::move(*answer->info));
}

engine::Routine Vesk::StartReview() {
    constexpr const char* kTag = "StartReview";
    if (!_reviewInfo) {
        Log::Instance().Warn("StartReview - No Review Info", kTag);
        co_return;
    }
    // When started through the VeskReview object this routine can outlast the root, hence the
    // second lookup after the wait.
    const engine::Ref<Vesk> self(this);
    auto done = std::make_shared<std::optional<platform::ReviewErrorCode>>();
    platform::StoreReviewService().LaunchReviewFlow(
        *_reviewInfo, [done](platform::ReviewErrorCode error) { *done = error; });
    co_await engine::WaitUntil([d = done.get()] { return d->has_value(); });
    Vesk* v = self.Get();
    if (!v) co_return;
    // The information serves one launch: it is dropped before the error check, and only a launch
    // without error asks for new information.
    v->_reviewInfo.reset();
    if (**done != platform::ReviewErrorCode::NoError) {
        Log::Instance().Info(std::string("StartReview - ") + platform::ReviewErrorName(**done), kTag);
        co_return;
    }
    // A fresh flow for the next time.
    v->StartRoutine(v->GetReviewInfoAndroid());
}

// ---- ads ----

void Vesk::InitAds(ads::MediationMode mediationMode) {
    if (IsVIPUser()) {
        Log::Instance().Warn("Not initializing Ads because user is set VIP", "InitAds");
        return;
    }
    ads::VeskAds::Instance().Init(mediationMode);
}

std::string Vesk::GetAdUnitId(ads::MediationMode mode, ads::AdUnitType unit) {
    return ads::GetAdUnitId(mode, unit);
}

bool Vesk::IsVIPUser() {
    return EngineStorage::Instance().GetInt(Constants::VIPUserKey, 0) == 1;
}

void Vesk::SetVIPUser() {
    if (IsVIPUser()) {
        Log::Instance().Warn("User is already VIP!", "SetVIPUser");
        return;
    }
    // Not flushed at once: the store writes it with its next save.
    engine::PlayerPrefs::SetInt(Constants::VIPUserKey, 1);
    // Takes away the interstitial and banner of the running session; once the flag is read back as
    // set, InitAds stops before the ads begin.
    ads::VeskAds& ads = ads::VeskAds::Instance();
    ads.DestroyIntersitital();
    ads.DestroyBanner();
}

// ---- native entry points ----

void Vesk::TriggerOnPause() {
    Log::Instance().Debug("--> applicationWillResignActive", "TriggerOnPause");
    analytics::LTVPrediction::Instance().TriggerOnPause();
    // A pause can come before the chain has initialised analytics, so DidInit is checked first.
    if (VeskAnalytics* analytics = VeskAnalytics::NullableInstance(); analytics && analytics->DidInit())
        analytics->OnApplicationResign();
}

void Vesk::ApplicationWillTerminate() {
    Log::Instance().Debug("--> applicationWillTerminate", "ApplicationWillTerminate");
}

void Vesk::ApplicationWillEnterForeground() {
    Log::Instance().Debug("--> applicationWillEnterForeground", "ApplicationWillEnterForeground");
    if (VeskAnalytics* analytics = VeskAnalytics::NullableInstance())
        analytics->ApplicationWillEnterForeground();
}

void Vesk::OnApplicationPause(bool paused) {
    // A duplicate root must not pass the same pause or resume on a second time.
    if (NullableInstance() != this) return;
    if (paused)
        TriggerOnPause();
    else
        ApplicationWillEnterForeground();
}

void Vesk::OnApplicationQuit() {
    if (NullableInstance() == this) ApplicationWillTerminate();
    AutoSceneSingleton::OnApplicationQuit();
}

void Vesk::OnLineItem(const std::string& json, bool success) {
    VeskAnalytics* analytics = VeskAnalytics::NullableInstance();
    if (!analytics || !analytics->SamplingUser()) return;
    try {
        // Text that isn't valid JSON throws; it is caught here so that the exception doesn't reach
        // the mediation service that raised the event.
        analytics->LogLineItemEvent(Json::parse(json).get<StepbackFillEvent>(), success);
    } catch (const std::exception& e) {
        Log::Instance().Exception(e, success ? "OnLineItemFilled" : "OnLineItemFailed");
    }
}

void Vesk::OnLineItemFilled(const std::string& json) {
    OnLineItem(json, true);
}

void Vesk::OnLineItemFailed(const std::string& json) {
    OnLineItem(json, false);
}

void Vesk::OnLineItemExpired(const std::string& data) {
    VeskAnalytics* analytics = VeskAnalytics::NullableInstance();
    if (!analytics) return;
    analytics->LogAdExpiredEvent(analytics::events::AdExpiredEvent::FromJsonText(data));
}

void Vesk::OnAdLoad(const std::string& json) {
    VeskAnalytics* analytics = VeskAnalytics::NullableInstance();
    if (!analytics) return;
    try {
        // Unlike line items, these statistics are logged without asking whether the user is a
        // sampling user.
        analytics->LogAdStatistics(Json::parse(json).get<StepbackAdLoad>());
    } catch (const std::exception& e) {
        Log::Instance().Exception(e, "OnAdLoad");
    }
}

}  // namespace vesk

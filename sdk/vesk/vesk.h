#pragma once
// The SDK's root: AutoInitialize (auto_initialize.h) builds the resident objects before the first
// scene; the object named "Vesk" carries the Vesk behaviour, which runs the start-up chain:
//
//   log level -> ads pre-initialised -> configuration defaults -> wait for the internet (a check a
//   second, no limit) -> advertising id -> configuration fetch -> GA call -> analytics, lifetime
//   value, attribution, social SDK -> consent flow -> stepback choice -> ads (unless VIP)
//
// Every network step goes on when the one before it failed; only the internet wait blocks. With
// the setting DisableAutoInit on (the shipped settings), the chain starts at Init(), which the
// game calls from its loading scene:
//
//   vesk::Vesk::Instance()->Init();
//   if (vesk::Vesk::IsVIPUser()) ...;
//
// It also owns the VIP flag, the ad unit ids per mediation mode, the attribution callbacks, and
// the entry points native code calls by name on the object "Vesk". This folder is the top of the
// SDK: it may use every other SDK target, the platform and the engine. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/routine.h"
#include "sdk/ads/vesk_ads.h"
#include "sdk/core/auto_scene_singleton.h"
#include "sdk/core/session_consent.h"
#include "sdk/wire/request_records.h"
#include "sdk/wire/stepback_records.h"

namespace platform {
class AdMediation;
struct ReviewInfo;  // platform/store_review.h
}  // namespace platform

namespace vesk {

/// The consent flow as the start-up chain calls it: run it for the advertising id, then call
/// `onComplete` once with its outcome.
using ConsentStep =
    std::function<void(const std::string& adId, std::function<void(const SessionConsentResult&)> onComplete)>;

class Vesk : public AutoSceneSingleton<Vesk> {
  public:
    /// The name native code addresses the root by.
    static constexpr const char* kObjectName = "Vesk";

    // ---- creation and start ----
    /// Registers, survives scene loads, takes the name "Vesk", sets the log threshold,
    /// pre-initialises ads, sets up the configuration and, unless DisableAutoInit, starts the chain.
    void Awake() override;
    void OnDestroy() override;
    /// For DisableAutoInit games: starts the chain. Refused (an error line) when automatic start
    /// is on; a second call is ignored (a warning), so the chain never runs twice.
    void Init();
    bool InitCalled() const { return _initCalled; }

    // ---- the chain, in order ----
    /// One check a second, on real time, until the internet is reachable.
    engine::Routine CheckInternetConnection();
    /// Asks the platform; with no service at all goes on at once with a random GUID.
    void RequestAdvertisingIdentifier();
    /// The platform's answer: logged; an empty id becomes the all-zero GUID.
    void OnAdvertisingIdentifierAnswer(const std::string& id, bool trackingEnabled,
                                       const std::string& message);
    /// Keeps the id in the analytics user record, then fetches the configuration.
    void OnGetAdvertisingIdentifier(const std::string& id);
    /// The configuration fetch ended (either way): the GA call.
    void GameConfigFetched();
    void InitGA(const std::string& advertisingId);
    /// GA answered or failed: analytics, InitInternal, then the consent flow.
    void OnGAReturned();
    /// Lifetime-value prediction, the version line, attribution, the social SDK.
    void InitInternal();
    /// Nothing without an AttributionAppToken.
    void InitAttribution();
    /// The stepback choice (sampling roll included), then the stepback request or ads at once.
    void OnGDPRFlowComplete(const SessionConsentResult& result);
    void OnGetStepbackComplete(const StepbackConfig& config);
    void OnGetStepbackError(const RequestError& error);
    /// Ads in that mode, unless the user is VIP.
    void InitAds(ads::MediationMode mediationMode);

    // ---- reads ----
    /// The remote "sb" when it parses to something other than -1, else "stepback_config_id".
    static int32_t GetStepbackConfigId();
    /// The remote "sb" parses to an integer other than -1.
    static bool HasStepbackRemoteConfigOverride();
    static ads::MediationMode GetMediationMode() { return ads::MediationMode::Mediated; }
    /// The settings' unit id; throws std::invalid_argument "Invalid Ad Unit" for another type.
    static std::string GetAdUnitId(ads::MediationMode mode, ads::AdUnitType unit);
    /// The advertising id of the analytics user record (the last one received when there is none).
    std::string AdvertisingId() const;

    // ---- the store's review flow ----
    /// Asks the store for a review flow and keeps the information it hands back (started at
    /// creation, and again after each review that went through). An error is only logged.
    engine::Routine GetReviewInfoAndroid();
    /// Launches the store's review with the held information, which it uses up; without any it
    /// only warns. Started by the rate-us prompt, on the prompt's object.
    engine::Routine StartReview();
    bool HasReviewInfo() const { return _reviewInfo != nullptr; }

    // ---- VIP and rate-us ----
    static bool IsVIPUser();
    /// Stores the flag and destroys the interstitial and banner units; a second call only warns.
    void SetVIPUser();
    /// Does nothing: the prompt is driven from the ads facade's interstitial.
    void ShowRateUs(bool /*force*/) {}

    // ---- native entry points (and the engine's pause, resume and quit) ----
    void TriggerOnPause();
    void ApplicationWillTerminate();
    void ApplicationWillEnterForeground();
    void OnLineItemFilled(const std::string& json);
    void OnLineItemFailed(const std::string& json);
    void OnLineItemExpired(const std::string& data);
    void OnAdLoad(const std::string& json);
    /// Pause: TriggerOnPause; resume: ApplicationWillEnterForeground.
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    // ---- replaceable steps (tests) ----
    /// Null restores the default, the consent flow (GDPR::Start).
    static void SetConsentStep(ConsentStep step);
    /// The stepback sampling roll, a uniform integer 0..99; null restores the random one.
    static void SetStepbackRoll(std::function<int()> roll);

    static constexpr const char* kZeroGuid = "00000000-0000-0000-0000-000000000000";

  private:
    void StartChain();
    /// Impressions from the ads facade to the lifetime-value prediction; its routines run here.
    void HookLifetimeValue();
    void OnLineItem(const std::string& json, bool success);
    /// The mediation service's stepback notifications to the native entry points, once.
    void ListenToStepback();
    void StopListeningToStepback();

    bool _initCalled = false;
    bool _chainStarted = false;
    int _configFetchedToken = 0;
    platform::AdMediation* _stepbackSource = nullptr;  // whose stepback notifications are heard
    std::vector<uint64_t> _stepbackTokens;
    std::string _advertisingId;
    // The store's review manager is the platform's StoreReviewService(); what it handed out last.
    std::shared_ptr<platform::ReviewInfo> _reviewInfo;
};

}  // namespace vesk

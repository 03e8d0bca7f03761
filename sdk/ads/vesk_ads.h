#pragma once
// VeskAds: the one entry point through which the game shows ads. It prepares and starts the ad
// mediation service with the configured networks and consent, creates the banner, interstitial
// and rewarded units, gates interstitials through the display conditions and the rate-us prompt,
// holds rewarded requests at least 5,000 ms apart, and turns every impression the service reports
// into an attribution revenue event and an analytics impression.
//
//   auto& ads = vesk::ads::VeskAds::Instance();
//   ads.PreInitializeMediation();                 // at SDK start, before consent is known
//   ads.Init(MediationMode::Mediated);            // after consent: the units follow
//   ads.ShowInterstitial([] { NextLevel(); });    // called only when a shown ad closes
//   ads.ShowRewardedVideo([](bool rewarded) { if (rewarded) Grant(); }, "chest");
//   ads.ShowBanner([](float height) { ... });     // parked until the service is ready
//
// Main thread only; the service's notifications arrive on it. Instance() lives for the process;
// tests make their own VeskAds (install the mediation fake first, and drop the facade before
// replacing it).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/event.h"
#include "platform/ad_mediation.h"
#include "platform/attribution.h"
#include "sdk/ads/ad_conditions.h"
#include "sdk/ads/mediated_ads.h"
#include "sdk/analytics/events/event_records.h"

namespace vesk::ads {

using analytics::AdUnitType;

enum class MediationMode : int32_t { Mediated = 0, Admob = 1 };

/// The ad unit id of the settings for a mode and unit type; throws std::invalid_argument
/// ("Invalid Ad Unit") for a type outside Banner, Interstitial and Rewarded.
std::string GetAdUnitId(MediationMode mode, AdUnitType unit);

/// The analytics facade's form of an attribution record: empty fields are absent.
analytics::UserAttribution UserAttributionFrom(const platform::AttributionRecord& record);

/// The rate-us prompt, which takes an interstitial's place at the levels it wants.
struct RateUsPrompt {
    std::function<bool()> ShouldShowThisLevel;
    std::function<void()> Show;
};

/// What the lifetime-value prediction hears of impressions.
struct ImpressionRevenueHooks {
    /// Every impression's revenue in USD (0 when the network does not disclose it).
    std::function<void(double revenue)> OnImpression;
    /// Each interstitial impression, for the conversion-value trigger.
    std::function<void()> OnInterstitialImpression;
};

class VeskAds {
  public:
    static VeskAds& Instance();
    VeskAds();
    ~VeskAds();
    VeskAds(const VeskAds&) = delete;
    VeskAds& operator=(const VeskAds&) = delete;

    // ---- start-up ----
    void PreInitializeMediation();
    void Init(MediationMode mediationMode);
    void InitializeMediation();
    /// Tells the service what the consent flow decided (Mediated mode).
    static void SetConsent();
    void RequestAds();
    /// Raised once the ad units exist.
    engine::Event<> AdsRequested;

    // ---- ad units ----
    void UpdateInterstitialUnit(const std::string& adUnit);
    void UpdateRewardedAdUnit(const std::string& adUnit);
    void UpdateBannerAdUnit(const std::string& adUnit);
    void SetAdUnit(AdUnitType unitType, const std::string& adUnit);
    void DestroyIntersitital();
    void DestroyRewarded();
    void DestroyBanner();

    // ---- showing ----
    /// `onComplete` runs only when a shown interstitial is closed.
    void ShowInterstitial(std::function<void()> onComplete, bool ignoreConditions = false);
    /// `onComplete(true)` only for a video watched to its reward; every refusal gets false.
    void ShowRewardedVideo(std::function<void(bool)> onComplete, const std::string& rewardedPlace = "");
    void ShowBanner(std::function<void(float)> onBannerDisplayed);
    void HideBanner();
    bool IsBannerShowing() const { return _bannerShown; }
    bool IsInterstitialAvailable() const;
    bool IsInterstitialShowing() const;
    bool IsRewardedShowing() const;
    bool IsRewardedLoaded(bool logMissedOpportunity = false);
    AdConditions* GetAdConditions() { return _adConditions.get(); }
    void InitializeAdMob() {}

    bool InitComplete() const { return _initComplete; }
    MediationMode Mode() const { return _mediationMode; }
    InterstitialAd* Interstitial() const { return _interstitialAd.get(); }
    RewardedAd* Rewarded() const { return _rewardedAd.get(); }
    BannerAd* Banner() const { return _bannerAd.get(); }
    const std::string& LastRewardedPlace() const { return _lastRewardedPlace; }

    /// Installed by the rate-us component; none: interstitials are never replaced.
    void SetRateUsPrompt(RateUsPrompt prompt) { _rateUs = std::move(prompt); }
    /// Installed by the lifetime-value prediction; none: impressions reach analytics only.
    void SetImpressionRevenueHooks(ImpressionRevenueHooks hooks) { _revenueHooks = std::move(hooks); }

    /// Every impression the service reports comes here.
    void OnImpressionTracked(const std::string& adUnitId, const platform::ImpressionData& impression);

    /// The networks the mediation service may use, from the settings, in a fixed order.
    static std::vector<platform::MediatedNetwork> GetMediatedNetworks();

  private:
    /// The first set of banner, interstitial, rewarded; empty when none is.
    std::string InitializationUnit() const;
    void OnMediationInitialized();
    void HookAnalytics();
    void UnhookAnalytics();

    std::unique_ptr<InterstitialAd> _interstitialAd;
    std::unique_ptr<RewardedAd> _rewardedAd;
    std::unique_ptr<BannerAd> _bannerAd;
    std::unique_ptr<AdConditions> _adConditions;
    std::string _interstitialAdUnit, _bannerAdUnit, _rewardedAdUnit;
    bool _bannerShouldShow = false;
    std::function<void(float)> _bannerCallback;
    bool _bannerShown = false;
    std::string _lastRewardedPlace;
    int64_t _lastRewardedCalledFromClient = 0;
    bool _initComplete = false;
    MediationMode _mediationMode = MediationMode::Mediated;

    RateUsPrompt _rateUs;
    ImpressionRevenueHooks _revenueHooks;
    MediationSubscriptions _subscriptions;
    platform::AdNotification<>::Id _initializedSubscription = 0;
    bool _hookedAnalytics = false;
};

}  // namespace vesk::ads

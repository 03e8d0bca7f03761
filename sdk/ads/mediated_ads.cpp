/*
 * Connects three ad formats to the mediation service. Calls go down from a unit to the service
 * with its unit id, and results come back as service-wide notifications that each handler filters
 * by that id before calling the base class's state methods. Every unit owns its subscriptions,
 * whose handlers capture this, so they must be gone before the unit is. The request start time is
 * kept only to log how long a load took.
 */
#include "sdk/ads/mediated_ads.h"

#include <string>
#include <utility>

#include "platform/attribution.h"
#include "sdk/analytics/vesk_analytics.h"
#include "sdk/core/log.h"
#include "sdk/core/settings.h"
#include "sdk/core/text.h"

namespace vesk::ads {

namespace {

platform::AdMediation& Service() {
    return platform::AdMediationService();
}

// Notifications reach the handlers of all subscribed units, so without this test one unit would
// react to another's events.
bool Mine(const std::string& unit, const std::string& mine) {
    return unit == mine;
}

/// The attribution click event (when a token is set), then the analytics event.
void ReportInterstitialClick() {
    const std::string& token = Settings::Instance().AttributionInterstitialClickEvent;
    // An empty token means no attribution event is configured; the analytics event is sent
    // regardless, provided the facade exists.
    if (!token.empty()) platform::AttributionService().TrackEvent(platform::AttributionEvent(token));
    if (analytics::VeskAnalytics* analytics = analytics::VeskAnalytics::NullableInstance())
        analytics->LogGenericEvent("inter_click");
}

}  // namespace

double SecondsSince(int64_t startMillis) {
    // Dividing by 1000.0 keeps the fraction: a start 1500 ms ago gives 1.5. The clock is wall
    // time, so a clock change during a load shifts the result.
    return static_cast<double>(UnixMillis() - startMillis) / 1000.0;
}

// ---- interstitial ----

MediatedInterstitialAd::MediatedInterstitialAd(std::string adUnit, bool autoFetch)
    : InterstitialAd(std::move(adUnit), autoFetch) {
    Log::Instance().Debug("Creating interstitial ad for " + _adUnit, "DebugLog");
    Service().LoadInterstitialAdapters(_adUnit);
    // Subscribing comes before the first load is started, so its result finds a handler. Virtual
    // calls made from this body already reach this class's overrides, which they would not from
    // the base constructor.
    RegisterEvents();
    if (_autoFetch) StartBackoff();
}

MediatedInterstitialAd::~MediatedInterstitialAd() {
    // Cleared here directly, because once this destructor has finished a virtual UnregisterEvents
    // call from the base class no longer reaches this override.
    _subscriptions.Clear();
}

void MediatedInterstitialAd::Request() {
    InterstitialAd::Request();
    Service().RequestInterstitial(_adUnit, "");
    _adRequestStartTime = UnixMillis();
}

void MediatedInterstitialAd::Show() {
    InterstitialAd::Show();
    Service().ShowInterstitial(_adUnit);
}

bool MediatedInterstitialAd::IsLoaded() const {
    // Both must agree: the local flag follows the notifications this unit has handled, while the
    // service knows whether the ad can still be shown now.
    return _isLoaded && Service().IsInterstitialReady(_adUnit);
}

void MediatedInterstitialAd::RegisterEvents() {
    // A second call while subscribed does nothing; otherwise each notification would be handled
    // twice. After UnregisterEvents the list is empty and the unit can subscribe again.
    if (!_subscriptions.Empty()) return;
    platform::AdMediation& s = Service();
    _subscriptions.Add(s.interstitialLoaded, [this](const std::string& unit) {
        if (!Mine(unit, _adUnit)) return;
        Log::Instance().Debug(
            "Interstitial loaded in " + analytics::FormatDouble(SecondsSince(_adRequestStartTime)),
            "DebugLog");
        LoadSucceeded();
    });
    _subscriptions.Add(s.interstitialFailed, [this](const std::string& unit, const std::string&) {
        if (Mine(unit, _adUnit)) LoadFailed();
    });
    _subscriptions.Add(s.interstitialDismissed, [this](const std::string& unit) {
        if (Mine(unit, _adUnit)) Closed();
    });
    _subscriptions.Add(s.interstitialExpired, [this](const std::string& unit) {
        if (Mine(unit, _adUnit)) Expired();
    });
    _subscriptions.Add(s.interstitialClicked, [this](const std::string& unit) {
        if (!Mine(unit, _adUnit)) return;
        // The unit's own click handling runs first, then the click is reported to attribution and
        // analytics.
        Clicked();
        ReportInterstitialClick();
    });
    _subscriptions.Add(s.interstitialShown, [this](const std::string& unit) {
        if (Mine(unit, _adUnit)) LogStep("OnAdShownCallback");
    });
}

void MediatedInterstitialAd::UnregisterEvents() {
    InterstitialAd::UnregisterEvents();
    _subscriptions.Clear();
}

// ---- rewarded ----

MediatedRewardedAd::MediatedRewardedAd(std::string adUnit, bool autoFetch)
    : RewardedAd(std::move(adUnit), autoFetch) {
    Log::Instance().Debug("Creating rewarded ad for " + _adUnit, "TarnRewardedAd");
    Service().LoadRewardedAdapters(_adUnit);
    RegisterEvents();
    // Runs last, once the adapters are requested and the handlers are in place, so that a load
    // started here can report back.
    AutoRequest();
}

MediatedRewardedAd::~MediatedRewardedAd() {
    _subscriptions.Clear();
}

void MediatedRewardedAd::Request() {
    // The check precedes the base call, so a skipped request changes neither the unit's state nor
    // the start time of the load under way.
    if (IsFetching || IsLoaded()) return;
    RewardedAd::Request();
    _adRequestStartTime = UnixMillis();
    Service().RequestRewardedVideo(_adUnit, "", platform::AdMediation::kNoLocation,
                                   platform::AdMediation::kNoLocation);
}

void MediatedRewardedAd::Show() {
    RewardedAd::Show();
    Service().ShowRewardedVideo(_adUnit);
}

bool MediatedRewardedAd::IsLoaded() const {
    return Service().HasRewardedVideo(_adUnit);
}

void MediatedRewardedAd::RegisterEvents() {
    if (!_subscriptions.Empty()) return;
    platform::AdMediation& s = Service();
    _subscriptions.Add(s.rewardedLoaded, [this](const std::string& unit) {
        if (!Mine(unit, _adUnit)) return;
        Log::Instance().Debug(
            "Rewarded Ad loaded in " + analytics::FormatDouble(SecondsSince(_adRequestStartTime)),
            "TarnRewardedAd");
        LoadSucceeded();
    });
    // Load and playback failures arrive as separate notifications and go to separate base methods;
    // both pass the service's error text on.
    _subscriptions.Add(s.rewardedFailed, [this](const std::string& unit, const std::string& error) {
        if (Mine(unit, _adUnit)) LoadFailed(error);
    });
    _subscriptions.Add(s.rewardedFailedToPlay, [this](const std::string& unit, const std::string& error) {
        if (Mine(unit, _adUnit)) FailedToPlay(error);
    });
    _subscriptions.Add(s.rewardedExpired, [this](const std::string& unit) {
        if (Mine(unit, _adUnit)) Expired();
    });
    _subscriptions.Add(s.rewardReceived, [this](const std::string& unit) {
        // The reward and the closing are two notifications: this one only records the grant, and
        // Closed is called from its own handler.
        if (Mine(unit, _adUnit)) RewardGranted();
    });
    _subscriptions.Add(s.rewardedClosed, [this](const std::string& unit) {
        if (Mine(unit, _adUnit)) Closed();
    });
    _subscriptions.Add(s.rewardedShown, [this](const std::string& unit) {
        // The shown, clicked and left-application notifications are only logged; they do not drive
        // the unit's load or reward state.
        if (Mine(unit, _adUnit)) LogStep("OnAdShownCallback");
    });
    _subscriptions.Add(s.rewardedClicked, [this](const std::string& unit) {
        if (Mine(unit, _adUnit)) LogStep("OnAdClickedCallback");
    });
    _subscriptions.Add(s.rewardedLeftApplication, [this](const std::string& unit) {
        if (Mine(unit, _adUnit)) LogStep("OnAdLeavingApplicationCallback");
    });
}

void MediatedRewardedAd::UnregisterEvents() {
    RewardedAd::UnregisterEvents();
    _subscriptions.Clear();
}

// ---- banner ----

MediatedBannerAd::MediatedBannerAd(std::string adUnit) : BannerAd(std::move(adUnit), false) {
    // The base class is given autoFetch false, so the constructor only loads adapters and
    // subscribes. The first banner request is sent by Show.
    Log::Instance().Debug("Creating banner for " + _adUnit, "DebugLog");
    Service().LoadBannerAdapters(_adUnit);
    RegisterEvents();
}

MediatedBannerAd::~MediatedBannerAd() {
    _subscriptions.Clear();
}

void MediatedBannerAd::Show() {
    // Set before the request goes out, because Hide and Destroy call the service only while this
    // flag is set.
    _isShowing = true;
    LogStep("Show");
    _adRequestStartTime = UnixMillis();
    Service().RequestBanner(_adUnit, platform::BannerPosition::BottomCenter,
                            platform::AdMediation::kBannerMaxWidth, platform::AdMediation::kBannerMaxHeight);
}

void MediatedBannerAd::Hide() {
    // The flag is tested before the base class's Hide runs and can change it.
    if (_isShowing) Service().HideBanner(_adUnit);
    BannerAd::Hide();
}

void MediatedBannerAd::Destroy() {
    if (_isShowing) Service().DestroyBanner(_adUnit);
    BannerAd::Destroy();
}

void MediatedBannerAd::RegisterEvents() {
    if (!_subscriptions.Empty()) return;
    platform::AdMediation& s = Service();
    _subscriptions.Add(s.bannerLoaded, [this](const std::string& unit, float height) {
        if (!Mine(unit, _adUnit)) return;
        Log::Instance().Info(
            "Banner Ad loaded in " + analytics::FormatDouble(SecondsSince(_adRequestStartTime)), "DebugLog");
        // Restarts the timing so that a further load without a new Show is measured from this one.
        // A Show at 10000 ms with loads at 12500 and 42500 logs 2.5 and then 30 seconds.
        _adRequestStartTime = UnixMillis();
        Loaded(height);
    });
    _subscriptions.Add(s.bannerFailed, [this](const std::string& unit, const std::string& error) {
        if (Mine(unit, _adUnit)) LoadFailed(error);
    });
    _subscriptions.Add(s.bannerClicked, [this](const std::string& unit) {
        if (Mine(unit, _adUnit)) Clicked();
    });
}

void MediatedBannerAd::UnregisterEvents() {
    BannerAd::UnregisterEvents();
    _subscriptions.Clear();
}

}  // namespace vesk::ads

/*
 * Runs the ads from start-up to revenue reporting behind one process-wide object.
 * PreInitializeMediation reads the unit ids, Init subscribes and starts the mediation service, and
 * the service's initialized notification leads to consent being applied and the ad units being
 * created. A banner asked for before that point is remembered and shown afterwards. The show
 * methods check their conditions, report to analytics and hand over to the unit, while tracked
 * impressions come back separately and are passed to attribution, analytics and the revenue hooks.
 */
#include "sdk/ads/vesk_ads.h"

#include <stdexcept>
#include <utility>

#include "platform/attribution.h"
#include "sdk/analytics/vesk_analytics.h"
#include "sdk/core/log.h"
#include "sdk/core/session_consent.h"
#include "sdk/core/settings.h"
#include "sdk/core/text.h"
#include "sdk/core/version.h"

namespace vesk::ads {

namespace {

constexpr const char* kTag = "VeskAds";
constexpr int64_t kRewardedCoolDownMillis = 4999;  // a call this close to the last is refused

platform::AdMediation& Service() {
    return platform::AdMediationService();
}

const char* TypeName(AdUnitType type) {
    switch (type) {
        case AdUnitType::Banner:
            return "Banner";
        case AdUnitType::Interstitial:
            return "Interstitial";
        case AdUnitType::Rewarded:
            return "Rewarded";
    }
    // Reached only by a value outside the enumeration.
    return "Unknown";
}

// Turns an empty string into no value, so that consumers can tell a missing field from a present
// one.
std::optional<std::string> NonEmpty(const std::string& s) {
    return s.empty() ? std::optional<std::string>() : std::optional<std::string>(s);
}

}  // namespace

analytics::UserAttribution UserAttributionFrom(const platform::AttributionRecord& r) {
    analytics::UserAttribution a;
    a.AdId = NonEmpty(r.adId);
    a.Network = NonEmpty(r.network);
    a.AdGroup = NonEmpty(r.adGroup);
    a.Campaign = NonEmpty(r.campaign);
    a.Creative = NonEmpty(r.creative);
    a.ClickLabel = NonEmpty(r.clickLabel);
    a.TrackerName = NonEmpty(r.trackerName);
    a.TrackerToken = NonEmpty(r.trackerToken);
    return a;
}

std::string GetAdUnitId(MediationMode mode, AdUnitType unit) {
    const Settings& s = Settings::Instance();
    const bool mediated = mode == MediationMode::Mediated;
    switch (unit) {
        case AdUnitType::Banner:
            return mediated ? s.AndroidBannerAdUnitId : s.AndroidAdMobBannerAdUnitId;
        case AdUnitType::Interstitial:
            return mediated ? s.AndroidInterstitialAdUnitId : s.AndroidAdMobInterstitialAdUnitId;
        case AdUnitType::Rewarded:
            return mediated ? s.AndroidRewardedVideoAdUnitId : s.AndroidAdMobRewardedVideoAdUnitId;
    }
    // The switch returns for each named unit type, so only a value cast from outside the
    // enumeration gets here.
    throw std::invalid_argument("Invalid Ad Unit");
}

VeskAds& VeskAds::Instance() {
    // Leaked on purpose, like the SDK's other process-wide objects.
    static VeskAds* const instance = new VeskAds();
    return *instance;
}

VeskAds::VeskAds() : _adConditions(std::make_unique<AdConditions>()) {}

VeskAds::~VeskAds() {
    if (_initializedSubscription) Service().initialized.Remove(_initializedSubscription);
    _subscriptions.Clear();
    // The analytics callbacks read the interstitial and rewarded units through this, so they are
    // removed before those units are released.
    UnhookAnalytics();
    _interstitialAd.reset();
    _rewardedAd.reset();
    _bannerAd.reset();
}

// ---- start-up ----

std::vector<platform::MediatedNetwork> VeskAds::GetMediatedNetworks() {
    const Settings& s = Settings::Instance();
    std::vector<platform::MediatedNetwork> networks;
    auto add = [&](const char* name, const std::string& value, const char* key, bool always = false) {
        // A network without its id is left out unless it is marked always. An empty ApplovinSDKKey
        // therefore yields no AppLovin entry, while AudienceNetwork is listed with no
        // configuration at all and Smaato is listed even when its publisherId is empty.
        if (!always && value.empty()) return;
        platform::MediatedNetwork n;
        n.name = name;
        if (key) n.networkConfiguration[key] = value;
        networks.push_back(std::move(n));
    };
    add("AppLovin", s.ApplovinSDKKey, "sdk_key");
    add("AudienceNetwork", "", nullptr, true);
    add("IronSource", s.IronAndroidKey, "applicationKey");
    add("VideoNetwork", s.VideoNetworkAndroidGameId, "gameId");
    add("Vungle", s.VungleAndroidAppId, "appId");
    add("FyberAdapterConfiguration", s.FyberAndroidAppId, "appID");
    add("PangleAdapterConfiguration", s.TikTokAndroidAppId, "app_id");
    add("SmaatoAdapterConfiguration", s.SmaatoPublisherId, "publisherId", true);
    return networks;
}

// Picks the one unit id the service is initialised with: the first that is set, in the order
// banner, interstitial, rewarded. With no banner id and an interstitial id of "a" the result is
// "a"; an empty result means there is nothing to initialise.
std::string VeskAds::InitializationUnit() const {
    for (const std::string* unit : {&_bannerAdUnit, &_interstitialAdUnit, &_rewardedAdUnit})
        if (!unit->empty()) return *unit;
    return {};
}

void VeskAds::PreInitializeMediation() {
    // The ids are stored before the empty check, because Init, InitializeMediation and RequestAds
    // use these members and do not read the settings for them again.
    _bannerAdUnit = GetAdUnitId(MediationMode::Mediated, AdUnitType::Banner);
    _interstitialAdUnit = GetAdUnitId(MediationMode::Mediated, AdUnitType::Interstitial);
    _rewardedAdUnit = GetAdUnitId(MediationMode::Mediated, AdUnitType::Rewarded);
    const std::string unit = InitializationUnit();
    if (unit.empty()) {
        Log::Instance().Warn("Skipping mediation pre-initialization: no ad units are set", kTag);
        return;
    }
    platform::AdMediationConfig config;
    config.adUnitId = unit;
    config.networks = GetMediatedNetworks();
    config.allowLegitimateInterest = true;
    config.logLevel = platform::AdMediationLogLevel::None;
    Service().PreInitialize(config);
}

void VeskAds::Init(MediationMode mediationMode) {
    if (!_adConditions) _adConditions = std::make_unique<AdConditions>();
    _mediationMode = mediationMode;
    Log::Instance().Info(Format("Initializing ads. Mode: {0} Interstitial: {1} Rewarded: {2} Banner: {3}",
                                mediationMode == MediationMode::Mediated ? "Mediated" : "Admob",
                                _interstitialAdUnit, _rewardedAdUnit, _bannerAdUnit),
                         kTag);
    // Hooked before mediation starts. The callbacks cope with units that do not exist yet by
    // reporting not loaded.
    HookAnalytics();
    if (mediationMode == MediationMode::Mediated) InitializeMediation();
}

void VeskAds::InitializeMediation() {
    platform::AdMediation& service = Service();
    // Both subscriptions are made before Initialize is called, so a prompt answer is not missed.
    // The guards keep a repeated Init from subscribing twice; an id of 0 stands for not
    // subscribed.
    if (!_initializedSubscription)
        _initializedSubscription = service.initialized.Add([this] { OnMediationInitialized(); });
    if (_subscriptions.Empty())
        _subscriptions.Add(service.impressionTracked,
                           [this](const std::string& unit, const platform::ImpressionData& impression) {
                               OnImpressionTracked(unit, impression);
                           });
    const std::string unit = InitializationUnit();
    if (unit.empty()) {
        Log::Instance().Warn("Skipping mediation initialization: no ad units are set", kTag);
        return;
    }
    platform::AdMediationConfig config;
    config.adUnitId = unit;
    config.logLevel = Log::Instance().GetLogLevel() == LogLevel::Debug ? platform::AdMediationLogLevel::Debug
                                                                       : platform::AdMediationLogLevel::None;
    // AdMob is built here and not in GetMediatedNetworks because its entry also carries a
    // mediation setting that depends on the session's consent. It goes first in the list, and
    // without an app id it is left out.
    if (const std::string& appId = Settings::Instance().AdMobAndroidAppId; !appId.empty()) {
        platform::MediatedNetwork admob;
        admob.name = "AdMob";
        admob.networkConfiguration["appid"] = appId;
        if (SessionConsent::AdsRestricted()) admob.mediationSettings["npa"] = "1";
        config.networks.push_back(std::move(admob));
    }
    for (auto& n : GetMediatedNetworks()) config.networks.push_back(std::move(n));
    config.allowLegitimateInterest = true;
    service.Initialize(config);
}

void VeskAds::OnMediationInitialized() {
    Log::Instance().Info("Ads initialized", kTag);
    // The notification is wanted once per initialisation. Resetting the id to 0 also tells the
    // destructor that nothing is left to remove and lets a later Init subscribe again.
    if (_initializedSubscription) {
        Service().initialized.Remove(_initializedSubscription);
        _initializedSubscription = 0;
    }
    // Consent is passed on before RequestAds creates the units, so their first loads go out with
    // the user's choice already applied. Nothing is sent when the session does not need consent.
    if (const auto& consent = SessionConsent::Current(); consent && consent->NeedsConsent) SetConsent();
    // Must be set before RequestAds, which may call ShowBanner; with the flag still false that
    // call would only queue the banner again.
    _initComplete = true;
    // An attribution may have been delivered before the analytics facade existed, so the current
    // one is copied again here.
    if (const auto record = platform::AttributionService().CurrentAttribution())
        if (analytics::VeskAnalytics* analytics = analytics::VeskAnalytics::NullableInstance())
            analytics->UserAttribution = UserAttributionFrom(*record);
    RequestAds();
}

void VeskAds::SetConsent() {
    const auto& consent = SessionConsent::Current();
    // Reads the mode from the shared instance, since the consent calls go to the service only in
    // Mediated mode. The outcome is logged in either mode.
    const bool mediated = Instance()._mediationMode == MediationMode::Mediated;
    // Missing consent data counts as a refusal and takes the revoke branch.
    if (consent && consent->AdsConsent) {
        Log::Instance().Info("Granted ads consent", kTag);
        if (mediated) Service().GrantConsent();
    } else {
        Log::Instance().Info("Revoked ads consent", kTag);
        if (mediated) Service().RevokeConsent();
    }
}

void VeskAds::RequestAds() {
    UpdateBannerAdUnit(_bannerAdUnit);
    UpdateInterstitialUnit(_interstitialAdUnit);
    UpdateRewardedAdUnit(_rewardedAdUnit);
    if (_bannerShouldShow) {
        Log::Instance().Info("Showing banner before initialization ...", kTag);
        // The callback is moved out and the pending state cleared before showing, so the request
        // is used up once. The explicit nullptr is needed because a moved-from std::function has
        // an unspecified state.
        std::function<void(float)> callback = std::move(_bannerCallback);
        _bannerShouldShow = false;
        _bannerCallback = nullptr;
        ShowBanner(std::move(callback));
    }
    // Signalled last, when the units have been created and a waiting banner has been shown. A
    // subscriber that calls ShowBanner after such a banner finds it already showing and changes
    // nothing.
    AdsRequested();
}

void VeskAds::HookAnalytics() {
    analytics::VeskAnalytics* analytics = analytics::VeskAnalytics::NullableInstance();
    // Without a facade nothing is hooked and the flag stays unset, so UnhookAnalytics has nothing
    // to undo.
    if (!analytics) return;
    analytics->IsInterstitialLoaded = [this] { return IsInterstitialAvailable(); };
    analytics->IsRewardedLoaded = [this] { return _rewardedAd && _rewardedAd->IsLoaded(); };
    _hookedAnalytics = true;
}

void VeskAds::UnhookAnalytics() {
    // Callbacks are cleared only if this object set them, and the facade is looked up again
    // because it may have gone in the meantime.
    if (!_hookedAnalytics) return;
    if (analytics::VeskAnalytics* analytics = analytics::VeskAnalytics::NullableInstance()) {
        analytics->IsInterstitialLoaded = nullptr;
        analytics->IsRewardedLoaded = nullptr;
    }
    _hookedAnalytics = false;
}

// ---- ad units ----

void VeskAds::UpdateInterstitialUnit(const std::string& adUnit) {
    // The old unit goes first, even when the new id is empty, so passing an empty id switches the
    // format off. The rewarded and banner versions work the same way.
    DestroyIntersitital();
    if (adUnit.empty()) {
        Log::Instance().Info("Interstitial Ad Unit is empty!", kTag);
        return;
    }
    if (_mediationMode == MediationMode::Mediated)
        _interstitialAd = std::make_unique<MediatedInterstitialAd>(adUnit, true);
}

void VeskAds::UpdateRewardedAdUnit(const std::string& adUnit) {
    DestroyRewarded();
    if (adUnit.empty()) {
        Log::Instance().Info("Rewarded Ad Unit is empty!", kTag);
        return;
    }
    if (_mediationMode == MediationMode::Mediated)
        _rewardedAd = std::make_unique<MediatedRewardedAd>(adUnit, true);
}

void VeskAds::UpdateBannerAdUnit(const std::string& adUnit) {
    DestroyBanner();
    if (adUnit.empty()) {
        Log::Instance().Info("Banner Ad Unit is empty!", kTag);
        return;
    }
    if (_mediationMode == MediationMode::Mediated) _bannerAd = std::make_unique<MediatedBannerAd>(adUnit);
}

void VeskAds::SetAdUnit(AdUnitType unitType, const std::string& adUnit) {
    switch (unitType) {
        case AdUnitType::Banner:
            UpdateBannerAdUnit(adUnit);
            break;
        case AdUnitType::Interstitial:
            UpdateInterstitialUnit(adUnit);
            break;
        case AdUnitType::Rewarded:
            UpdateRewardedAdUnit(adUnit);
            break;
    }
}

void VeskAds::DestroyIntersitital() {
    if (!_interstitialAd) return;
    // Destroy is called while the object is still complete, so it can reach the derived class's
    // UnregisterEvents; only then is the memory released. The other two destroy methods keep this
    // order.
    _interstitialAd->Destroy();
    _interstitialAd.reset();
}

void VeskAds::DestroyRewarded() {
    if (!_rewardedAd) return;
    _rewardedAd->Destroy();
    _rewardedAd.reset();
}

void VeskAds::DestroyBanner() {
    if (!_bannerAd) return;
    _bannerAd->Destroy();
    _bannerAd.reset();
}

// ---- showing ----

void VeskAds::ShowInterstitial(std::function<void()> onComplete, bool ignoreConditions) {
    Log::Instance().Debug("Trying to show interstitial...", kTag);
    if (!_interstitialAd) {
        Log::Instance().Info("No registered Insterstitial Unit!", kTag);
        return;
    }
    // The rating prompt takes the place of the interstitial for this call. It is checked before
    // the ad conditions and before analytics, so such a call counts neither as a request nor as a
    // missed opportunity.
    if (_rateUs.ShouldShowThisLevel && _rateUs.ShouldShowThisLevel()) {
        if (_rateUs.Show) _rateUs.Show();
        return;
    }
    // ignoreConditions skips only the AdConditions check; the rating prompt above still takes
    // precedence.
    if (!ignoreConditions && _adConditions && !_adConditions->AreConditionsMet()) {
        Log::Instance().Info("Interstitial conditions are not ready yet!", kTag);
        return;
    }
    analytics::VeskAnalytics* analytics = analytics::VeskAnalytics::NullableInstance();
    // From here the call counts as a request, which ends either in a shown ad or in a logged
    // missed opportunity.
    if (analytics) analytics->OnImpressionRequested(AdUnitType::Interstitial);
    if (_interstitialAd->IsLoaded()) {
        Log::Instance().Info("Showing interstitial...", kTag);
        // Added before Show so that completion finds it. The conditions are updated before the
        // caller's callback, which therefore sees the new state. On the paths that show no ad,
        // onComplete is not called.
        _interstitialAd->OnComplete.Add([this, onComplete = std::move(onComplete)] {
            if (_adConditions) _adConditions->InterstitialDisplayed();
            if (onComplete) onComplete();
        });
        _interstitialAd->Show();
        return;
    }
    if (analytics) analytics->LogMissedOpportunity(AdUnitType::Interstitial);
    Log::Instance().Warn("Interstitial is not ready to be displayed", kTag);
}

void VeskAds::ShowRewardedVideo(std::function<void(bool)> onComplete, const std::string& rewardedPlace) {
    // Every refusal below goes through this, so the caller gets false when no video is shown. It
    // refers to onComplete itself and must not be used after the move into the completion handler;
    // that path returns without calling it.
    auto finish = [&onComplete](bool result) {
        if (onComplete) onComplete(result);
    };
    if (!_rewardedAd) {
        Log::Instance().Warn("No rewarded video ad registered!", kTag);
        finish(false);
        return;
    }
    const int64_t now = UnixMillis();
    const int64_t since = now - _lastRewardedCalledFromClient;
    if (since <= kRewardedCoolDownMillis) {
        // The division drops the fraction: 1200 ms after the last accepted call the message says 4
        // seconds, after 4999 ms it says 1, and at 5000 ms the call goes through.
        Log::Instance().Warn(Format("Please cool down! {0} seconds Remaining", 5 - since / 1000), kTag);
        finish(false);
        return;
    }
    // Only a call that passes the cool-down restarts it, so repeated refused calls do not extend
    // the wait. A call that then finds no video loaded does restart it.
    _lastRewardedCalledFromClient = now;
    analytics::VeskAnalytics* analytics = analytics::VeskAnalytics::NullableInstance();
    if (analytics) analytics->OnImpressionRequested(AdUnitType::Rewarded);
    if (_rewardedAd->IsLoaded()) {
        Log::Instance().Info("Displaying rewarded video...", kTag);
        _rewardedAd->OnComplete.Add([this, onComplete = std::move(onComplete)](bool result) {
            Log::Instance().Debug(Format("Received reward: {0}", result), kTag);
            if (_adConditions) _adConditions->RewardedVideoDisplayed(result);
            if (onComplete) onComplete(result);
        });
        // Stored before Show because the impression arrives through a separate notification, where
        // OnImpressionTracked adds this place to the analytics record of a rewarded video.
        _lastRewardedPlace = rewardedPlace;
        _rewardedAd->Show();
        return;
    }
    if (analytics) analytics->LogMissedOpportunity(AdUnitType::Rewarded);
    Log::Instance().Info("Rewarded Video is not loaded yet!", kTag);
    finish(false);
}

void VeskAds::ShowBanner(std::function<void(float)> onBannerDisplayed) {
    if (!_initComplete) {
        // Before initialisation there is no unit to show, so the wish is kept for RequestAds. A
        // second early call replaces the callback of the first.
        _bannerShouldShow = true;
        _bannerCallback = std::move(onBannerDisplayed);
        return;
    }
    if (!_bannerAd) {
        Log::Instance().Info("No registered banner unit!", kTag);
        return;
    }
    if (_bannerShown) {
        Log::Instance().Info("Banner is already showing!", kTag);
        return;
    }
    _bannerShown = true;
    // Handlers left from an earlier show are dropped, so only the latest caller hears about this
    // banner.
    _bannerAd->OnAdShown.Clear();
    if (onBannerDisplayed) _bannerAd->OnAdShown.Add(std::move(onBannerDisplayed));
    _bannerAd->Show();
}

void VeskAds::HideBanner() {
    if (!_initComplete) {
        // Cancels a banner still waiting for initialisation, along with its callback.
        _bannerShouldShow = false;
        _bannerCallback = nullptr;
        return;
    }
    if (!_bannerAd) {
        Log::Instance().Info("No registered banner unit!", kTag);
        return;
    }
    if (!_bannerShown) {
        Log::Instance().Info("Banner is not showing!", kTag);
        return;
    }
    _bannerShown = false;
    Log::Instance().Info("Hiding banner...", kTag);
    _bannerAd->Hide();
}

bool VeskAds::IsInterstitialAvailable() const {
    return _interstitialAd && _interstitialAd->IsLoaded();
}

bool VeskAds::IsInterstitialShowing() const {
    return _interstitialAd && _interstitialAd->IsShowing();
}

bool VeskAds::IsRewardedShowing() const {
    return _rewardedAd && _rewardedAd->IsShowing();
}

bool VeskAds::IsRewardedLoaded(bool logMissedOpportunity) {
    if (_rewardedAd && _rewardedAd->IsLoaded()) return true;
    if (logMissedOpportunity) {
        // A caller about to offer a video can have the failed check counted as a missed
        // opportunity; with the argument false the check has no side effects.
        if (analytics::VeskAnalytics* analytics = analytics::VeskAnalytics::NullableInstance())
            analytics->LogMissedOpportunity(AdUnitType::Rewarded);
        Log::Instance().Info("Rewarded Video is not loaded yet!", kTag);
    }
    return false;
}

// ---- impressions ----

void VeskAds::OnImpressionTracked(const std::string& adUnitId, const platform::ImpressionData& impression) {
    if (impression.jsonRepresentation.empty()) {
        Log::Instance().Error("Impression JSON Representation is null or empty!", kTag);
        return;
    }
    // Revenue is forwarded before the format is worked out, so an impression of unknown type still
    // reaches attribution here.
    platform::AttributionService().TrackAdRevenue(platform::kAdRevenueSourceMediation,
                                                  impression.jsonRepresentation);
    const Settings& settings = Settings::Instance();
    analytics::VeskAnalytics* analytics = analytics::VeskAnalytics::NullableInstance();
    std::optional<AdUnitType> type;
    const std::string& format = impression.adFormat;
    // The reported format decides first, with two spellings accepted for rewarded video. Only an
    // unrecognised format falls back to comparing the unit id with the settings: a format of
    // "Other" on the configured banner id still counts as Banner.
    if (format == "Fullscreen")
        type = AdUnitType::Interstitial;
    else if (format == "Rewarded video" || format == "Rewarded Video")
        type = AdUnitType::Rewarded;
    else if (format == "Banner")
        type = AdUnitType::Banner;
    else if (adUnitId == settings.AndroidBannerAdUnitId)
        type = AdUnitType::Banner;
    else if (adUnitId == settings.AndroidInterstitialAdUnitId)
        type = AdUnitType::Interstitial;
    else if (adUnitId == settings.AndroidRewardedVideoAdUnitId)
        type = AdUnitType::Rewarded;
    if (!type) {
        if (analytics) analytics->LogGenericEvent("unknown_impression");
        Log::Instance().Info("Unknown impression: " + impression.jsonRepresentation, kTag);
        return;
    }
    // An impression without a revenue figure counts as 0, and that value also goes to the revenue
    // hook.
    const double revenue = impression.publisherRevenue.value_or(0.0);
    const std::string& token = *type == AdUnitType::Interstitial
                                   ? settings.AttributionInterstitialImpressionEvent
                               : *type == AdUnitType::Rewarded ? settings.AttributionRewardedImpressionEvent
                                                               : settings.AttributionBannerImpressionEvent;
    if (!token.empty()) {
        platform::AttributionEvent event(token);
        // The attribution parameters carry the text "NULL" for a missing name or placement, while
        // LogImpression below receives the original, possibly empty strings.
        const std::string network = impression.networkName.empty() ? "NULL" : impression.networkName;
        const std::string placement =
            impression.networkPlacementId.empty() ? "NULL" : impression.networkPlacementId;
        event.AddCallbackParameter("network", network);
        event.AddCallbackParameter("placement_id", placement);
        event.AddCallbackParameter("version", Version::Number);
        event.SetRevenue(revenue, "USD");
        // The value -1 marks prices that were not supplied. They are replaced, and sent as extra
        // parameters, only for an undisclosed network that comes with an encrypted price.
        double lastCpm = -1, clearingPrice = -1;
        std::string encryptedCpm;
        if (impression.networkName == "undisclosed" && !impression.encryptedCpm.empty()) {
            encryptedCpm = impression.encryptedCpm;
            lastCpm = impression.lastCpm;
            clearingPrice = impression.clearingPrice;
            event.AddCallbackParameter("e", encryptedCpm);
            event.AddCallbackParameter("l", analytics::FormatDouble(lastCpm));
            event.AddCallbackParameter("c", analytics::FormatDouble(clearingPrice));
        }
        platform::AttributionService().TrackEvent(event);
        if (analytics)
            analytics->LogImpression(*type, impression.networkName, impression.networkPlacementId, revenue,
                                     clearingPrice, lastCpm, encryptedCpm,
                                     *type == AdUnitType::Rewarded ? _lastRewardedPlace : std::string());
    }
    // The hooks are optional and run after the attribution event. OnImpression gets the revenue of
    // every recognised type, the second hook fires for interstitials only.
    if (_revenueHooks.OnImpression) _revenueHooks.OnImpression(revenue);
    if (analytics) analytics->OnImpression(*type);
    if (*type == AdUnitType::Interstitial && _revenueHooks.OnInterstitialImpression)
        _revenueHooks.OnInterstitialImpression();
    Log::Instance().Debug(Format("Tracked {0} impression event.", TypeName(*type)), kTag);
}

}  // namespace vesk::ads

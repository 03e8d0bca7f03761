#pragma once
// Ad mediation: the service that loads, shows and accounts for ads through a set of ad networks.
// The SDK's ad units and ads facade call it per ad unit id; every notification carries the ad unit
// id it is about, so a unit listens to all of them and ignores the others'. Notifications are
// raised on the main thread. The desktop implementation is a simulator, DesktopAdMediation
// (platform/desktop_ad_mediation.h); RecordingAdMediation (platform/fakes.h) is the test double.
//
//   auto& ads = platform::AdMediationService();
//   ads.interstitialLoaded.Add([](const std::string& unit) { ... });
//   ads.LoadInterstitialAdapters("inter-unit");
//   ads.RequestInterstitial("inter-unit", "");
//   if (ads.IsInterstitialReady("inter-unit")) ads.ShowInterstitial("inter-unit");

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

/// A list of handlers. Raise calls a snapshot, so a handler may add or remove handlers (its own
/// too) while it runs: those added run from the next Raise, those removed no longer run.
template <class... Args>
class AdNotification {
  public:
    using Handler = std::function<void(Args...)>;
    /// Names an added handler; 0 is none.
    using Id = uint64_t;

    Id Add(Handler handler) {
        if (!handler) return 0;
        handlers_.push_back({++lastId_, std::make_shared<Handler>(std::move(handler))});
        return lastId_;
    }
    void Remove(Id id) {
        std::erase_if(handlers_, [id](const Entry& e) { return e.id == id; });
    }
    void Clear() { handlers_.clear(); }
    size_t Count() const { return handlers_.size(); }

    void Raise(Args... args) const {
        const std::vector<Entry> snapshot = handlers_;
        for (const Entry& e : snapshot)
            if (IsAdded(e.id)) (*e.handler)(args...);
    }

  private:
    struct Entry {
        Id id;
        std::shared_ptr<Handler> handler;
    };
    bool IsAdded(Id id) const {
        return std::any_of(handlers_.begin(), handlers_.end(), [id](const Entry& e) { return e.id == id; });
    }
    std::vector<Entry> handlers_;
    Id lastId_ = 0;
};

/// How much the service itself logs.
enum class AdMediationLogLevel : int32_t { None = 0, Error = 1, Info = 2, Debug = 3 };

/// One ad network the service may take ads from.
struct MediatedNetwork {
    /// The network's name or its adapter configuration class name.
    std::string name;
    /// What the network's adapter needs to start ("sdk_key", "appId", ...).
    std::map<std::string, std::string> networkConfiguration;
    /// Per-request settings passed to the network ("npa" = "1" for non-personalised ads, ...).
    std::map<std::string, std::string> mediationSettings;
};

/// What pre-initialisation and initialisation are given.
struct AdMediationConfig {
    /// Any one ad unit of the app; the service identifies the app by it.
    std::string adUnitId;
    std::vector<MediatedNetwork> networks;
    bool allowLegitimateInterest = false;
    AdMediationLogLevel logLevel = AdMediationLogLevel::None;
};

/// One shown ad, as the service accounts for it.
struct ImpressionData {
    /// "Fullscreen", "Rewarded Video" or "Banner".
    std::string adFormat;
    /// What the publisher earns, in USD; absent when the network does not disclose it.
    std::optional<double> publisherRevenue;
    std::string networkName;
    std::string networkPlacementId;
    /// The whole record as the service reports it (a JSON object's text).
    std::string jsonRepresentation;
    /// For an undisclosed network: the auction's clearing price, the last CPM and the encrypted
    /// CPM; 0, 0 and empty otherwise.
    double clearingPrice = 0;
    double lastCpm = 0;
    std::string encryptedCpm;
};

/// Where a banner sits (the SDK only ever asks for the bottom centre).
enum class BannerPosition : int32_t { BottomCenter = 0 };

class AdMediation {
  public:
    virtual ~AdMediation() = default;

    /// No location for a rewarded request.
    static constexpr double kNoLocation = 99999;
    /// The largest banner the SDK asks for, in density-independent pixels.
    static constexpr int kBannerMaxWidth = 320;
    static constexpr int kBannerMaxHeight = 50;

    // ---- start-up ----
    /// Prepare the networks before consent is known; nothing loads yet.
    virtual void PreInitialize(const AdMediationConfig& config) = 0;
    /// Start the service; `initialized` follows once it is ready (possibly after a while).
    virtual void Initialize(const AdMediationConfig& config) = 0;
    virtual bool IsInitialized() const = 0;
    /// The user's ads consent, as the consent flow decided it.
    virtual void GrantConsent() = 0;
    virtual void RevokeConsent() = 0;

    // ---- interstitials ----
    virtual void LoadInterstitialAdapters(const std::string& adUnitId) = 0;
    virtual void RequestInterstitial(const std::string& adUnitId, const std::string& keywords) = 0;
    virtual bool IsInterstitialReady(const std::string& adUnitId) const = 0;
    /// Shows the loaded interstitial; without one, `interstitialFailed` tells why.
    virtual void ShowInterstitial(const std::string& adUnitId) = 0;

    // ---- rewarded videos ----
    virtual void LoadRewardedAdapters(const std::string& adUnitId) = 0;
    /// Latitude and longitude kNoLocation: no location.
    virtual void RequestRewardedVideo(const std::string& adUnitId, const std::string& keywords,
                                      double latitude = kNoLocation, double longitude = kNoLocation) = 0;
    virtual bool HasRewardedVideo(const std::string& adUnitId) const = 0;
    /// Shows the loaded video; without one, `rewardedFailedToPlay` tells why.
    virtual void ShowRewardedVideo(const std::string& adUnitId) = 0;

    // ---- banners ----
    virtual void LoadBannerAdapters(const std::string& adUnitId) = 0;
    /// Load and show a banner of at most maxWidth x maxHeight density-independent pixels.
    virtual void RequestBanner(const std::string& adUnitId, BannerPosition position,
                               int maxWidth = kBannerMaxWidth, int maxHeight = kBannerMaxHeight) = 0;
    virtual void HideBanner(const std::string& adUnitId) = 0;
    virtual void DestroyBanner(const std::string& adUnitId) = 0;

    // ---- notifications (main thread; each names its ad unit) ----
    using Unit = const std::string&;
    using Error = const std::string&;

    AdNotification<Unit> interstitialLoaded;
    AdNotification<Unit, Error> interstitialFailed;
    AdNotification<Unit> interstitialShown;
    AdNotification<Unit> interstitialClicked;
    AdNotification<Unit> interstitialDismissed;
    AdNotification<Unit> interstitialExpired;

    AdNotification<Unit> rewardedLoaded;
    AdNotification<Unit, Error> rewardedFailed;
    AdNotification<Unit, Error> rewardedFailedToPlay;
    AdNotification<Unit> rewardedShown;
    AdNotification<Unit> rewardedClicked;
    AdNotification<Unit> rewardReceived;
    AdNotification<Unit> rewardedClosed;
    AdNotification<Unit> rewardedExpired;
    AdNotification<Unit> rewardedLeftApplication;

    /// The banner's height in screen pixels.
    AdNotification<Unit, float> bannerLoaded;
    AdNotification<Unit, Error> bannerFailed;
    AdNotification<Unit> bannerClicked;

    AdNotification<> initialized;
    AdNotification<Unit, const ImpressionData&> impressionTracked;
    // The waterfall tuning (stepback) component's notifications, once it has a configuration:
    // JSON texts of a line item's fill or failure ("ad_type", "stepback", "fill_index", ...,
    // "duration"), of an expired line item ("line", "network", "stepback", "is_lat", "ad_type"),
    // and of an ad load's statistics (the fill's keys with "total_duration").
    AdNotification<const std::string&> lineItemFilled;
    AdNotification<const std::string&> lineItemFailed;
    AdNotification<const std::string&> lineItemExpired;
    AdNotification<const std::string&> stepbackAdLoad;
};

/// The installed ad mediation (a DesktopAdMediation unless replaced).
AdMediation& AdMediationService();
/// Replace the installed implementation; null goes back to the desktop one.
void InstallAdMediation(std::unique_ptr<AdMediation> mediation);

}  // namespace platform

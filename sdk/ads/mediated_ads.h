#pragma once
// The ad units over the ad mediation service (platform/ad_mediation.h): each loads its format's
// adapters for its unit, subscribes to the service's notifications and maps those for its own
// unit id onto the unit's state machine (ad_units.h). Construction subscribes; UnregisterEvents
// (from Destroy or the destructor) unsubscribes.
//
//   MediatedRewardedAd rewarded("rv-unit", true);  // loads at once
//   if (rewarded.IsLoaded()) rewarded.Show();      // the service's readiness decides
//
// Main thread only.

#include <cstdint>
#include <vector>

#include "platform/ad_mediation.h"
#include "sdk/ads/ad_units.h"

namespace vesk::ads {

/// The notification subscriptions of one unit, removed together.
class MediationSubscriptions {
  public:
    ~MediationSubscriptions() { Clear(); }
    template <class... Args, class F>
    void Add(platform::AdNotification<Args...>& notification, F&& handler) {
        const auto id = notification.Add(std::forward<F>(handler));
        _removers.push_back([&notification, id] { notification.Remove(id); });
    }
    void Clear() {
        for (auto& remove : _removers) remove();
        _removers.clear();
    }
    bool Empty() const { return _removers.empty(); }

  private:
    std::vector<std::function<void()>> _removers;
};

class MediatedInterstitialAd final : public InterstitialAd {
  public:
    MediatedInterstitialAd(std::string adUnit, bool autoFetch);
    ~MediatedInterstitialAd() override;

    void Request() override;
    void Show() override;
    bool IsLoaded() const override;
    void RegisterEvents() override;
    void UnregisterEvents() override;

  private:
    int64_t _adRequestStartTime = 0;  // Unix milliseconds of the last load request
    MediationSubscriptions _subscriptions;
};

class MediatedRewardedAd final : public RewardedAd {
  public:
    MediatedRewardedAd(std::string adUnit, bool autoFetch);
    ~MediatedRewardedAd() override;

    /// Sends nothing while a load is on its way or a video is ready.
    void Request() override;
    void Show() override;
    /// Whether the service has a video for the unit (the local flag is not consulted).
    bool IsLoaded() const override;
    void RegisterEvents() override;
    void UnregisterEvents() override;

  private:
    int64_t _adRequestStartTime = 0;
    MediationSubscriptions _subscriptions;
};

/// Never loads by itself: Show asks the service for a banner at the bottom centre.
class MediatedBannerAd final : public BannerAd {
  public:
    explicit MediatedBannerAd(std::string adUnit);
    ~MediatedBannerAd() override;

    void Show() override;
    void Hide() override;
    void Destroy() override;
    void RegisterEvents() override;
    void UnregisterEvents() override;

  private:
    int64_t _adRequestStartTime = 0;
    MediationSubscriptions _subscriptions;
};

/// Seconds since `startMillis` on the SDK's wall clock, as the "loaded in" lines write them.
double SecondsSince(int64_t startMillis);

}  // namespace vesk::ads

#pragma once
// The ad units: one placement each at the ad mediation service, addressed by its ad unit id. A
// unit keeps whether an ad is loaded, reloads itself after every show, retries failed loads after
// ln(failures + 1) seconds, and turns the service's notifications for its own unit into a few
// plain events for the ads facade. These classes hold the state machines; the Mediated* classes
// (mediated_ads.h) talk to the service.
//
//   auto ad = std::make_unique<MediatedInterstitialAd>("inter-unit", true);  // loads at once
//   ad->OnComplete.Add([] { ... });   // called once, when the shown ad is closed
//   if (ad->IsLoaded()) ad->Show();
//
// Events are engine::Event lists; OnComplete (and the banner's OnAdShown) forget their handlers
// each time they are raised, so a handler added for one show runs for that show only.
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "engine/event.h"
#include "engine/routine.h"

namespace vesk::ads {

class AdBase {
  public:
    AdBase(std::string adUnit, bool autoFetch);
    virtual ~AdBase();
    AdBase(const AdBase&) = delete;
    AdBase& operator=(const AdBase&) = delete;

    engine::Event<> OnAdLoaded;
    engine::Event<> OnAdFailed;

    virtual void Request() {}

    const std::string& AdUnit() const { return _adUnit; }
    /// Failed loads since the last success.
    int32_t RetryCount() const { return _retryCount; }

  protected:
    /// ln(retryCount + 1) seconds from now (at once when that is 0), Request() on the SDK's
    /// routine host. A routine already waiting is left to run too.
    void StartBackoff();
    /// Stops a waiting reload and forgets the failures.
    void ResetBackoff();
    /// "<prefix><unit> - <step>" at debug level.
    void LogStep(const char* step) const;
    /// What LogStep starts its lines with, and the tag it logs them under.
    virtual const char* LogPrefix() const = 0;
    virtual const char* LogTag() const { return "DebugLog"; }

    bool _autoFetch;
    std::string _adUnit;
    bool _isLoaded = false;
    int32_t _retryCount = 0;
    engine::RoutineHandle _runner;

  private:
    /// A waiting routine checks it before it touches the unit: earlier back-offs that were
    /// never stopped may outlive it.
    std::shared_ptr<AdBase*> _alive = std::make_shared<AdBase*>(this);
    static engine::Routine Backoff(std::weak_ptr<AdBase*> unit, std::string id, float delay);
};

class InterstitialAd : public AdBase {
  public:
    InterstitialAd(std::string adUnit, bool autoFetch);

    engine::Event<> OnAdClicked;
    engine::Event<> OnComplete;
    engine::Event<> OnShowing;

    void Request() override;
    virtual void AutoRequest();
    virtual void Show();
    virtual bool IsLoaded() const { return _isLoaded; }
    virtual bool IsShowing() const { return false; }
    virtual void RegisterEvents() {}
    virtual void UnregisterEvents();

    /// The shown ad was closed: not loaded, OnComplete once, and the next load.
    void Complete();
    void Destroy();

  protected:
    const char* LogPrefix() const override { return "InterstitialAd - AdUnit: "; }
    // What the mediation layer maps its notifications to.
    void LoadSucceeded();
    void LoadFailed();
    void Clicked();
    void Closed() { Complete(); }
    void Expired() { AutoRequest(); }
};

class RewardedAd : public AdBase {
  public:
    RewardedAd(std::string adUnit, bool autoFetch);

    /// true only when the video was watched to its reward.
    engine::Event<bool> OnComplete;
    bool IsFetching = false;

    void Request() override;
    virtual void AutoRequest();
    virtual void Show();
    virtual bool IsShowing() const { return false; }
    virtual bool IsLoaded() const { return _isLoaded; }
    virtual void RegisterEvents() {}
    virtual void UnregisterEvents();

    /// The video ended: not loaded, OnComplete(rewarded) once, and the next load. The first of
    /// the reward and the close decides what the listeners hear.
    void Complete(bool rewarded);
    void Destroy();

  protected:
    const char* LogPrefix() const override { return "TarnRewardedAd - AdUnit: "; }
    const char* LogTag() const override { return "TarnRewardedAd"; }
    void LoadSucceeded();
    void LoadFailed(const std::string& error);
    void FailedToPlay(const std::string& error);
    void Expired() { AutoRequest(); }
    void Closed() { Complete(false); }
    void RewardGranted() { Complete(true); }
};

class BannerAd : public AdBase {
  public:
    BannerAd(std::string adUnit, bool autoFetch);

    /// The banner's height in screen pixels, once per Show.
    engine::Event<float> OnAdShown;
    engine::Event<> OnAdClicked;
    /// Raised by any banner: the strip behind banners follows them.
    static engine::Event<>& OnBannerShowing();
    static engine::Event<>& OnBannerHiding();

    virtual void Show();
    virtual void Hide();
    virtual void Destroy();
    virtual void RegisterEvents() {}
    virtual void UnregisterEvents();

    bool IsShowing() const { return _isShowing; }

  protected:
    const char* LogPrefix() const override { return "TarnBannerAd - AdUnit: "; }
    void Loaded(float height);
    void LoadFailed(const std::string& error);
    void Clicked();

    bool _isShowing = false;
};

}  // namespace vesk::ads

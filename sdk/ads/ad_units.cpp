/*
 * Keeps the load and show state of interstitial, rewarded and banner units and turns notifications
 * from derived classes into events. For interstitials and rewarded ads, a failed load raises the
 * retry count and AutoRequest starts a delayed Request through a coroutine, while a success clears
 * the count. Closing an ad goes through Complete, which tells the listeners once and asks for the
 * next load. Banners do not use this retry path here; they report their visibility through two
 * events shared by all banners.
 */
#include "sdk/ads/ad_units.h"

#include <cmath>
#include <utility>

#include "sdk/core/log.h"
#include "sdk/core/routine_runner.h"
#include "sdk/core/text.h"

namespace vesk::ads {

namespace {
constexpr const char* kBackoffTag = "Backoff";
}

// ---- AdBase: the retry backoff ----

AdBase::AdBase(std::string adUnit, bool autoFetch) : _autoFetch(autoFetch), _adUnit(std::move(adUnit)) {}

// Dropping _alive makes the weak pointer of any back-off still waiting expire, including older
// ones whose handle was overwritten. The host may already be gone at teardown, hence the null
// check.
AdBase::~AdBase() {
    _alive.reset();
    if (_runner)
        if (RoutineRunner* runner = RoutineRunner::NullableInstance()) runner->End(_runner);
}

// The delay grows slowly: no failure gives ln 1 = 0, one gives about 0.69 s, two about 1.1 s and
// ten about 2.4 s. The count is only read here, so callers raise or reset it first.
void AdBase::StartBackoff() {
    const float delay = std::log(static_cast<float>(_retryCount + 1));
    if (delay <= 0) {
        Log::Instance().Debug("Requesting ad " + _adUnit, kBackoffTag);
        // Runs inside the caller's own call, so callers must have settled their state before
        // starting a back-off.
        Request();
        return;
    }
    RoutineRunner* runner = RoutineRunner::Instance();
    if (!runner) {
        // Only when the application is not running: nothing could wait for the delay.
        Log::Instance().Warn("No routine host to back off on: " + _adUnit, kBackoffTag);
        return;
    }
    // Holds just the newest handle; ResetBackoff cannot stop a routine started earlier.
    _runner = runner->Begin(Backoff(_alive, _adUnit, delay));
}

// Static with parameters by value, because the coroutine outlives the call that started it:
// references or a captured this could dangle after the wait.
engine::Routine AdBase::Backoff(std::weak_ptr<AdBase*> unit, std::string id, float delay) {
    Log::Instance().Debug(Format("Backing off for {0}s: {1}", delay, id), kBackoffTag);
    // Real seconds: a paused game (time scale 0) goes on loading ads.
    co_await engine::WaitRealSeconds(delay);
    // Must be locked after the wait, as the unit can be destroyed during it. The lock keeps the
    // pointer's holder alive, not the unit.
    const std::shared_ptr<AdBase*> self = unit.lock();
    if (!self) co_return;
    Log::Instance().Debug(Format("Requesting ad {0} after {1}s", id, delay), kBackoffTag);
    (*self)->Request();
}

void AdBase::ResetBackoff() {
    if (_runner) {
        if (RoutineRunner* runner = RoutineRunner::NullableInstance()) runner->End(_runner);
        _runner = {};
    }
    _retryCount = 0;
}

// LogPrefix is pure virtual in the base, so this must not be called from AdBase's constructor or
// destructor.
void AdBase::LogStep(const char* step) const {
    Log::Instance().Debug(std::string(LogPrefix()) + _adUnit + " - " + step, LogTag());
}

// ---- InterstitialAd ----

InterstitialAd::InterstitialAd(std::string adUnit, bool autoFetch) : AdBase(std::move(adUnit), autoFetch) {}

void InterstitialAd::Request() {
    LogStep("Request");
    _isLoaded = false;
}

// With automatic fetching off nothing is scheduled after a failure or a close, and the owner has
// to call Request.
void InterstitialAd::AutoRequest() {
    if (_autoFetch) StartBackoff();
}

void InterstitialAd::Show() {
    LogStep("Show");
    OnShowing();
}

// The ad is marked as used before the listeners run. Resetting the back-off before AutoRequest
// makes the delay 0, so the next Request happens within this call.
void InterstitialAd::Complete() {
    LogStep("Complete");
    _isLoaded = false;
    OnComplete();
    // Also drops a handler that a listener added while the event was being raised.
    OnComplete.Clear();
    ResetBackoff();
    AutoRequest();
}

void InterstitialAd::Destroy() {
    LogStep("Destroy");
    ResetBackoff();
    UnregisterEvents();
}

void InterstitialAd::UnregisterEvents() {
    OnAdLoaded.Clear();
    OnAdFailed.Clear();
    OnComplete.Clear();
    OnShowing.Clear();
    OnAdClicked.Clear();
}

// The state is set before the event, so a listener that asks IsLoaded gets true.
void InterstitialAd::LoadSucceeded() {
    LogStep("OnAdLoadedCallback");
    ResetBackoff();
    _isLoaded = true;
    OnAdLoaded();
}

void InterstitialAd::LoadFailed() {
    LogStep("OnAdFailedCallback");
    // Counted before AutoRequest: with the count still 0, the first failure would retry at once
    // instead of after about 0.69 s.
    ++_retryCount;
    AutoRequest();
    OnAdFailed();
}

void InterstitialAd::Clicked() {
    LogStep("OnAdClickedCallback");
    OnAdClicked();
}

// ---- RewardedAd ----

RewardedAd::RewardedAd(std::string adUnit, bool autoFetch) : AdBase(std::move(adUnit), autoFetch) {}

void RewardedAd::Request() {
    LogStep("Request");
    _isLoaded = false;
    IsFetching = true;
}

void RewardedAd::AutoRequest() {
    if (_autoFetch) StartBackoff();
}

// Unlike an interstitial, the unit stops counting as loaded when the show starts, not when it
// ends.
void RewardedAd::Show() {
    LogStep("Show");
    _isLoaded = false;
}

void RewardedAd::Complete(bool rewarded) {
    LogStep(rewarded ? "Complete, rewarded" : "Complete, not rewarded");
    _isLoaded = false;
    OnComplete(rewarded);
    // After a granted reward, the close that follows calls Complete(false); with the list empty,
    // this show's listeners don't hear a second, contrary result.
    OnComplete.Clear();
    AutoRequest();
}

void RewardedAd::Destroy() {
    LogStep("Destroy");
    ResetBackoff();
    UnregisterEvents();
}

void RewardedAd::UnregisterEvents() {
    OnComplete.Clear();
    OnAdLoaded.Clear();
    OnAdFailed.Clear();
}

void RewardedAd::LoadSucceeded() {
    LogStep("OnAdLoadedCallback");
    _isLoaded = true;
    ResetBackoff();
    IsFetching = false;
    OnAdLoaded();
}

void RewardedAd::LoadFailed(const std::string& error) {
    LogStep(("OnAdFailedCallback, error: " + error).c_str());
    IsFetching = false;
    ++_retryCount;
    AutoRequest();
    OnAdFailed();
}

// A playback failure ends the show as unrewarded. It is not a failed load, so the retry count
// stays as it is.
void RewardedAd::FailedToPlay(const std::string& error) {
    LogStep(("OnAdFailedToPlayCallback, error: " + error).c_str());
    Complete(false);
}

// ---- BannerAd ----

BannerAd::BannerAd(std::string adUnit, bool autoFetch) : AdBase(std::move(adUnit), autoFetch) {}

// A function-local static gives all banners one event, built on first use and so independent of
// static initialisation order.
engine::Event<>& BannerAd::OnBannerShowing() {
    static engine::Event<> event;
    return event;
}

engine::Event<>& BannerAd::OnBannerHiding() {
    static engine::Event<> event;
    return event;
}

// Raises no event yet: the showing event waits for Loaded.
void BannerAd::Show() {
    LogStep("Show");
    _isShowing = true;
}

void BannerAd::Hide() {
    LogStep("Hide");
    _isShowing = false;
    OnBannerHiding()();
}

// Raises the hiding event even if the banner was already hidden, so listeners must accept repeats.
// UnregisterEvents clears the unit's own events, not the shared ones.
void BannerAd::Destroy() {
    LogStep("Destroy");
    _isShowing = false;
    UnregisterEvents();
    OnBannerHiding()();
}

void BannerAd::UnregisterEvents() {
    OnAdFailed.Clear();
    OnAdShown.Clear();
    OnAdClicked.Clear();
}

void BannerAd::Loaded(float height) {
    LogStep(("OnAdLoadedCallback, height: " + ToText(height)).c_str());
    OnAdShown(height);
    OnAdShown.Clear();
    // A banner that finishes loading while hidden stays silent; a visible one raises this on each
    // load.
    if (_isShowing) OnBannerShowing()();
}

// Leaves _isShowing unchanged, so a later successful load raises the showing event again without
// another Show.
void BannerAd::LoadFailed(const std::string& error) {
    LogStep(("OnAdFailedCallback, error: " + error).c_str());
    OnAdFailed();
    OnBannerHiding()();
}

void BannerAd::Clicked() {
    LogStep("OnAdClickedCallback");
    OnAdClicked();
}

}  // namespace vesk::ads

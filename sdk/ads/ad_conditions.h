#pragma once
// AdConditions: whether an interstitial may be shown now. Three rules, in this order:
//   1. a grace period after a rewarded video that paid out ("rewarded_grace_seconds"),
//   2. a minimum interval since the last interstitial, taken from a schedule picked by
//      "ad_interval_config_id" (1 days since install, 2 sessions, 3 interstitials over the
//      user's lifetime, 4 interstitials this session; anything else, or a schedule that does not
//      read, gives "interstitial_interval_seconds"),
//   3. an optional block once the session has lost "ad_prevent_interstitial_on_lost_levels"
//      levels (-1 turns it off).
// Every value is read through VeskGameConfig with its remote-config override on each check, so a
// new configuration applies at once. The counters come from the analytics facade; without a facade
// or a user record they count as 0.
//
// The ads facade owns one and asks it before each interstitial that is not forced:
//
//   AdConditions conditions;
//   if (conditions.AreConditionsMet()) ShowInterstitial(...);
//   ...  // the interstitial closes
//   conditions.InterstitialDisplayed();
//   ...  // a rewarded video ends
//   conditions.RewardedVideoDisplayed(rewardGranted);
//
// Both time stamps are seconds of the engine's unscaled clock (real time since start-up) and start
// at 0, so the first interstitial of a run also waits out the grace period and the interval. They
// live in memory only: a restart clears them. Main thread only.

#include <cstdint>

namespace vesk::ads {

class AdConditions {
  public:
    /// The three rules above, with one debug line for the check and one for its outcome.
    bool AreConditionsMet() const;
    /// An interstitial was closed: the interval starts now.
    void InterstitialDisplayed();
    /// A rewarded video ended; only one that granted its reward starts the grace period.
    void RewardedVideoDisplayed(bool completed);
    /// The interval now in force, whole seconds: the schedule's entry for the configured kind,
    /// or "interstitial_interval_seconds" when there is none.
    int32_t GetCurrentAdInterval() const;

  private:
    /// When the last interstitial finished; the sums with the settings are made in float too.
    float _lastInterstitialShownTime = 0.0f;
    /// When the last rewarded video that granted its reward finished.
    float _lastRewardedShownTime = 0.0f;
};

}  // namespace vesk::ads

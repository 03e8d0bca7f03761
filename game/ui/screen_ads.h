#pragma once
// How the screens reach the SDK's ads facade: through this small table, which points at
// vesk::ads::VeskAds::Instance() unless a test installs its own (a video that completes, one
// that is closed early, none loaded).
//
//   ScreenAds::Current().ShowRewardedVideo([this](bool ok) { if (ok) Grant(); }, "chest");
//
// Main thread only.

#include <functional>
#include <string>

namespace pinwood {

struct ScreenAds {
    /// `onComplete(true)` only for a video watched to its reward; false for every refusal.
    std::function<void(std::function<void(bool)> onComplete, const std::string& rewardedPlace)>
        ShowRewardedVideo;
    std::function<bool(bool logMissedOpportunity)> IsRewardedLoaded;
    std::function<void(std::function<void()> onComplete, bool ignoreConditions)> ShowInterstitial;

    /// The installed table (the ads facade's, until a test installs another).
    static ScreenAds& Current();
    /// Replace it; a table with an empty entry falls back to the facade for that entry.
    static void Install(ScreenAds ads);
    /// Back to the ads facade.
    static void Reset();
    /// The table that calls the ads facade.
    static ScreenAds Facade();
};

}  // namespace pinwood

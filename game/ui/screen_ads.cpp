/*
 * Holds the one table of ad calls that the screens go through, and swaps it on request. It starts
 * out as the ads facade's table, built at the first use.
 */
#include "game/ui/screen_ads.h"

#include <utility>

#include "sdk/ads/vesk_ads.h"

namespace pinwood {

namespace {
ScreenAds& Installed() {
    static ScreenAds ads = ScreenAds::Facade();
    return ads;
}
}  // namespace

ScreenAds ScreenAds::Facade() {
    ScreenAds a;
    // The facade's instance is looked up at each call, not when the table is built.
    a.ShowRewardedVideo = [](std::function<void(bool)> onComplete, const std::string& place) {
        vesk::ads::VeskAds::Instance().ShowRewardedVideo(std::move(onComplete), place);
    };
    a.IsRewardedLoaded = [](bool log) { return vesk::ads::VeskAds::Instance().IsRewardedLoaded(log); };
    a.ShowInterstitial = [](std::function<void()> onComplete, bool ignoreConditions) {
        vesk::ads::VeskAds::Instance().ShowInterstitial(std::move(onComplete), ignoreConditions);
    };
    return a;
}

ScreenAds& ScreenAds::Current() {
    return Installed();
}

void ScreenAds::Install(ScreenAds ads) {
    const ScreenAds facade = Facade();
    // Filling the gaps lets callers use all three entries without testing them for empty.
    if (!ads.ShowRewardedVideo) ads.ShowRewardedVideo = facade.ShowRewardedVideo;
    if (!ads.IsRewardedLoaded) ads.IsRewardedLoaded = facade.IsRewardedLoaded;
    if (!ads.ShowInterstitial) ads.ShowInterstitial = facade.ShowInterstitial;
    // Assigned in place, so a reference obtained earlier from Current sees the new table.
    Installed() = std::move(ads);
}

void ScreenAds::Reset() {
    Installed() = Facade();
}

}  // namespace pinwood

/*
 * Brings up attribution, the banner strip and the ads facade in one fixed sequence, at most once
 * for a given runtime. The banner itself appears later, when the facade signals that its ad units
 * have been created.
 */
#include "sdk/ads/interim_startup.h"

#include "engine/runtime.h"
#include "engine/ui/ui.h"
#include "platform/attribution.h"
#include "sdk/ads/banner_background.h"
#include "sdk/ads/vesk_ads.h"
#include "sdk/analytics/vesk_analytics.h"
#include "sdk/core/log.h"
#include "sdk/core/settings.h"

namespace vesk::ads {

namespace {

constexpr const char* kTag = "StartAdsBeforeStartupChain";

void StartAttribution() {
    const Settings& s = Settings::Instance();
    platform::AttributionConfig config;
    config.appToken = s.AttributionAppToken;
    config.environment = s.AttributionEnvironment == AttributionEnvironment::Production
                             ? platform::AttributionEnvironment::Production
                             : platform::AttributionEnvironment::Sandbox;
    // Runs whenever the service delivers an attribution, so the facade is looked up at that
    // moment; with no record or no facade the update is dropped.
    config.attributionChanged = [](const platform::AttributionRecord* record) {
        if (!record) return;
        analytics::VeskAnalytics* facade = analytics::VeskAnalytics::NullableInstance();
        if (!facade) return;
        facade->UserAttribution = UserAttributionFrom(*record);
    };
    platform::Attribution& service = platform::AttributionService();
    service.Configure(std::move(config));
    service.Start();
}

}  // namespace

void StartAdsBeforeStartupChain() {
    engine::Runtime* rt = engine::Runtime::Current();
    if (!rt || !rt->IsPlaying()) {
        // Returning before startedIn is set leaves a later call free to start the ads.
        Log::Instance().Error("the engine runtime is not running: ads not started", kTag);
        return;
    }
    // Once per runtime.
    static const engine::Runtime* startedIn = nullptr;
    if (startedIn == rt) return;
    startedIn = rt;

    StartAttribution();
    // The component must be registered before the layout that uses it is loaded.
    RegisterAdComponents();
    if (!BannerBackground::NullableInstance() && !engine::UI::LoadLayout("Prefabs/BannerBackground"))
        Log::Instance().Error("the banner's background strip (Prefabs/BannerBackground) is missing", kTag);

    VeskAds& ads = VeskAds::Instance();
    // The loading scene's part until there is one: the banner as soon as the units exist.
    ads.AdsRequested.Add([&ads] { ads.ShowBanner([](float) {}); });
    // This stores the ad unit ids that Init works with, so it has to come first. The AdsRequested
    // handler is already in place by then and cannot miss the signal.
    ads.PreInitializeMediation();
    ads.Init(MediationMode::Mediated);
}

}  // namespace vesk::ads

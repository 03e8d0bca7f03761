#pragma once
// The ads' start for as long as the SDK has no start-up chain of its own: one call, made by the
// app right after vesk::analytics::StartAnalyticsBeforeStartupChain(), that the start-up chain
// will replace. Main thread only, with the engine runtime running.

namespace vesk::ads {

/// In order: the attribution service configured from the settings (app token, environment; the
/// attribution it delivers becomes the analytics facade's) and started; the strip behind the
/// banner (the resident template "Prefabs/BannerBackground"); the ads facade pre-initialised and
/// initialised in Mediated mode, with the banner asked for once the ad units exist. A second call
/// in the same runtime changes nothing.
void StartAdsBeforeStartupChain();

}  // namespace vesk::ads

#pragma once
// Platform services: what the game and the SDK expect of the device they run on. platform/ owns
// one interface per service (this header includes them all), the desktop implementation of each
// (platform/desktop_*.h) and test doubles (fakes.h). It may call the engine only, and, inside the
// desktop implementations, system libraries (libcurl, sockets, threads); never the SDK or the game.
//
//   platform::Device().DeviceId();                   // device facts
//   platform::Network().IsReachable();               // internet reachability
//   platform::RemoteConfigService().GetValue("sb");  // remote configuration
//   platform::Background().Start(url, data);         // fire-and-forget requests
//   platform::HapticsService().VibrateDefault();     // vibrations
//   platform::MobileAnalyticsService().LogEvent("ad_request", {{"type", "banner"}});
//   platform::PushMessagingService().AddTokenReceived(onToken);  // push tokens and messages
//   platform::AdMediationService().ShowInterstitial("inter-unit");  // ads, per ad unit
//   platform::AttributionService().TrackEvent(event);  // install attribution, events, ad revenue
//   platform::OpenUrl(address, platform::UrlSchemes::Web);  // the system browser or store app
//   platform::AdvertisingIdService().RequestAdvertisingIdentifierAsync(onAnswer);  // advertising id
//   platform::SocialSdkService().Init(onComplete);      // social-network SDK, app activation
//   platform::StoreReviewService().RequestReviewFlow(onAnswer);  // the store's in-app review
//
// Each accessor returns the installed implementation, making the desktop one on first use;
// Install*() replaces it (tests, and the app when it wires command-line switches). A caller of a
// service includes only its interface; only code that constructs a desktop implementation
// includes platform/desktop_*.h.

#include "platform/ad_mediation.h"
#include "platform/advertising_id.h"
#include "platform/attribution.h"
#include "platform/background_requests.h"
#include "platform/device_info.h"
#include "platform/haptics.h"
#include "platform/mobile_analytics.h"
#include "platform/native_stepback.h"
#include "platform/push_messaging.h"
#include "platform/reachability.h"
#include "platform/remote_config.h"
#include "platform/social_sdk.h"
#include "platform/store_review.h"
#include "platform/url_opener.h"

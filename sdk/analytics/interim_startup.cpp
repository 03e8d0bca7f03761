#include "sdk/analytics/interim_startup.h"

#include "platform/push_messaging.h"
#include "sdk/analytics/vesk_analytics.h"
#include "sdk/core/device_utils.h"
#include "sdk/core/game_config.h"
#include "sdk/core/log.h"
#include "sdk/core/request_runner.h"
#include "sdk/core/routine_runner.h"

namespace vesk::analytics {

void StartAnalyticsBeforeStartupChain() {
    // Once per runtime: the facade that ran Init is one of its resident objects.
    if (const VeskAnalytics* facade = VeskAnalytics::NullableInstance(); facade && facade->DidInit()) return;
    if (!RequestRunner::Instance() || !RoutineRunner::Instance()) {
        Log::Instance().Error("the engine runtime is not running: analytics not started",
                              "StartAnalyticsBeforeStartupChain");
        return;
    }
    VeskGameConfig::Instance().Init();
    ConnectPlatformServices();
    // Made now, whether or not the settings ask for pushes: a platform without a source of push
    // tokens says so once, at start, not at some later first use.
    platform::PushMessagingService();
    if (VeskAnalytics* facade = VeskAnalytics::Instance()) facade->Init();
}

}  // namespace vesk::analytics

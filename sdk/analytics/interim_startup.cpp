#include "sdk/analytics/interim_startup.h"

#include "engine/runtime.h"
#include "sdk/analytics/vesk_analytics.h"
#include "sdk/core/device_utils.h"
#include "sdk/core/game_config.h"
#include "sdk/core/log.h"
#include "sdk/core/request_runner.h"
#include "sdk/core/routine_runner.h"

namespace vesk::analytics {

void StartAnalyticsBeforeStartupChain() {
    // Once per runtime: its resident objects live as long as it does.
    static const engine::Runtime* started = nullptr;
    if (started && started == engine::Runtime::Current()) return;
    if (!RequestRunner::Instance() || !RoutineRunner::Instance()) {
        Log::Instance().Error("the engine runtime is not running: analytics not started",
                              "StartAnalyticsBeforeStartupChain");
        return;
    }
    started = engine::Runtime::Current();
    VeskGameConfig::Instance().Init();
    ConnectPlatformServices();
    if (VeskAnalytics* facade = VeskAnalytics::Instance()) facade->Init();
}

}  // namespace vesk::analytics

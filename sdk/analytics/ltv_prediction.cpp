#include "sdk/analytics/ltv_prediction.h"

#include "sdk/core/log.h"

namespace vesk::analytics {

void LTVPrediction::Init() {
    Log::Instance().Debug(kNotBuiltYet, "Init");
}

void LTVPrediction::TriggerOnPause() {
    Log::Instance().Debug(kNotBuiltYet, "TriggerOnPause");
}

}  // namespace vesk::analytics

#include "sdk/analytics/events/analytics_state.h"

namespace vesk::analytics {

namespace {
AnalyticsState* gCurrent = nullptr;
}

AnalyticsState* AnalyticsState::Current() {
    return gCurrent;
}

void AnalyticsState::SetCurrent(AnalyticsState* state) {
    gCurrent = state;
}

}  // namespace vesk::analytics

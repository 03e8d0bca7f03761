#pragma once
// AnalyticsState: what an event reads from the analytics facade while it is built (the user
// record, the session, the attribution, the session's ad counters). The facade (VeskAnalytics,
// sdk/analytics) sits above the events and registers itself here when it wakes; with none
// registered, events are built as without a user record. Main thread only.

#include <cstdint>
#include <optional>

#include "sdk/analytics/events/event_records.h"

namespace vesk::analytics {

class AnalyticsState {
  public:
    virtual ~AnalyticsState() = default;

    /// The user record; null while there is none.
    virtual const analytics::UserData* User() const = 0;
    virtual int64_t SessionId() const = 0;
    /// The attribution last delivered by the attribution service; none before the first.
    virtual const std::optional<analytics::UserAttribution>& Attribution() const = 0;
    /// Start of the current foreground stretch, Unix ms.
    virtual int64_t LastEngagementSentTime() const = 0;
    virtual bool StepbackSamplingUser() const = 0;

    virtual int32_t SessionBannerCount() const = 0;
    virtual int32_t SessionInterCount() const = 0;
    virtual int32_t SessionRewardedCount() const = 0;
    virtual int32_t SessionMissedInterCount() const = 0;
    virtual int32_t SessionMissedRewardedCount() const = 0;

    /// The registered facade, or null.
    static AnalyticsState* Current();
    /// Register (the facade, on waking) or clear (null; the facade, on going).
    static void SetCurrent(AnalyticsState* state);
};

}  // namespace vesk::analytics

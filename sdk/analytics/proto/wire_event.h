#pragma once
// The tracker's wire Event built from an EventBase: the schema's fields from the event's records,
// every missing text as the empty string, Location.Country and Device.IPAddress always empty.

#include "analytics/analytics.pb.h"
#include "sdk/analytics/events/event_base.h"

namespace vesk::analytics {

analyticspb::Event ToWireEvent(const EventBase& item);

}  // namespace vesk::analytics

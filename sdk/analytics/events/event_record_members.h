#pragma once
// Inside the events target only: the text members of the embedded records as (key, member)
// tables in their JSON order, shared by the records' nlohmann JSON and the offline buffers'
// direct text form so that each key is written once.

#include <span>
#include <string_view>

#include "sdk/analytics/events/event_records.h"

namespace vesk::analytics::detail {

template <class T>
struct TextMember {
    std::string_view key;  ///< a literal: also null-terminated
    OptString T::*member;
};

std::span<const TextMember<DeviceData>> DeviceMembers();
std::span<const TextMember<AppInfo>> AppMembers();
std::span<const TextMember<GeoLocation>> GeoMembers();
std::span<const TextMember<UserAttribution>> AttributionMembers();

}  // namespace vesk::analytics::detail

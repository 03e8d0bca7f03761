#include "sdk/analytics/events/event_base.h"

#include <ctime>
#include <map>
#include <stdexcept>

#include "sdk/analytics/events/analytics_state.h"
#include "sdk/analytics/events/events.h"
#include "sdk/core/device_utils.h"
#include "sdk/core/game_config.h"
#include "sdk/core/text.h"

namespace vesk::analytics {

// [SECTION] construction: the common part
// [SECTION] parameters
// [SECTION] JSON
// [SECTION] the class-tag registry and reading back

namespace {
constexpr std::string_view kAllZeroAdvertisingId = "00000000-0000-0000-0000-000000000000";
}

double UtcOffsetSeconds(int64_t unixMillis) {
    // localtime_r need not look at TZ again by itself; tzset makes a changed TZ count.
    tzset();
    time_t seconds = static_cast<time_t>(unixMillis / 1000 - (unixMillis % 1000 < 0 ? 1 : 0));
    tm local{};
    if (!localtime_r(&seconds, &local)) return 0;
    return static_cast<double>(local.tm_gmtoff);
}

EventBase::EventBase()
    : Id(NewGuid()),
      Time(UnixMillis()),
      Device(DeviceData::Current()),
      App(AppInfo::Current()),
      Platform(DeviceDataUtil::Platform()) {
    const AnalyticsState* state = AnalyticsState::Current();
    if (!state) return;
    if (const std::optional<UserAttribution>& attribution = state->Attribution()) Attribution = *attribution;
    const UserData* user = state->User();
    if (!user) return;
    Location = user->Location;
    FirstEventTimestamp = user->FirstTouchTimestamp;
    UserId = user->UserId;

    const OptString& advertisingId = user->AdvertisingIdentifier;
    const VeskGameConfig& config = VeskGameConfig::Instance();
    UserProperties.reserve(9);
    auto add = [this](EventParameter p) {
        UserProperties.emplace_back(std::move(p.Key), std::move(p.Value));
    };
    add({"session_id", state->SessionId()});
    add({"session_number", user->AmountSession});
    // A missing advertising id travels as the empty text: the parameter lists hold texts only.
    add({"advertising_id", advertisingId.value_or(std::string())});
    add({"is_lat", Flag(advertisingId && *advertisingId == kAllZeroAdvertisingId)});
    add({"timezone_offset", UtcOffsetSeconds(Time)});
    add({"free_diskspace", DeviceUtils::GetFreeDiskspace()});
    add({"total_diskspace", DeviceUtils::GetTotalDiskspace()});
    add({"push_notifications_status", Flag(DeviceUtils::HasUserAllowedPushNotifications())});
    add({"ad_interval_config_id",
         config.GetIntValueWithOverride(GlobalConfigKeys::AdIntervalConfigId,
                                        RemoteConfigGlobalConfigKeys::AdIntervalConfigId)});
}

namespace {
const std::string* Find(const ParameterList& list, std::string_view key) {
    for (const auto& [k, v] : list)
        if (k == key) return &v;
    return nullptr;
}
}  // namespace

void EventBase::AppendData(EventParameter p) {
    if (Find(EventData, p.Key)) return;
    EventData.emplace_back(std::move(p.Key), std::move(p.Value));
}

const std::string* EventBase::Data(std::string_view key) const {
    return Find(EventData, key);
}

const std::string* EventBase::Property(std::string_view key) const {
    return Find(UserProperties, key);
}

namespace {
Json ListJson(const ParameterList& list) {
    Json j = Json::object();
    for (const auto& [k, v] : list) j[k] = v;
    return j;
}
}  // namespace

void EventBase::WriteMembers(Json& j) const {
    j["event_id"] = Id;
    j["event_timestamp"] = Time;
    j["event_type"] = EventType();
    j["user_id"] = json::Str(UserId);
    j["first_event_timestamp"] = FirstEventTimestamp;
    j["device"] = Device;
    j["location"] = Location;
    j["app_info"] = App;
    j["platform"] = Platform;
    j["attribution"] = Attribution;
    j["event_data"] = ListJson(EventData);
    j["user_properties"] = ListJson(UserProperties);
}

Json EventBase::ToJson() const {
    Json j = Json::object();
    WriteMembers(j);
    return j;
}

Json EventBase::WithTypeTag() const {
    Json j = Json::object();
    if (const std::string_view tag = TypeTag(); !tag.empty()) j["$type"] = tag;
    WriteMembers(j);
    return j;
}

namespace {

[[noreturn]] void Malformed(const std::string& what) {
    throw std::invalid_argument("stored event: " + what);
}

const Json* Member(const Json& j, const char* key) {
    auto it = j.find(key);
    return it == j.end() || it->is_null() ? nullptr : &*it;
}

std::string RequiredText(const Json& j, const char* key) {
    const Json* v = Member(j, key);
    if (!v || !v->is_string()) Malformed(std::string("\"") + key + "\" is not a text");
    return v->get<std::string>();
}

int64_t Int64(const Json& j, const char* key, bool required) {
    const Json* v = Member(j, key);
    if (!v) {
        if (required) Malformed(std::string("\"") + key + "\" is missing");
        return 0;
    }
    if (!v->is_number_integer() || (v->is_number_unsigned() && v->get<uint64_t>() > uint64_t(INT64_MAX)))
        Malformed(std::string("\"") + key + "\" is not a 64-bit integer");
    return v->get<int64_t>();
}

void ReadList(const Json& j, const char* key, ParameterList& list) {
    list.clear();
    const Json* v = Member(j, key);
    if (!v) return;
    if (!v->is_object()) Malformed(std::string("\"") + key + "\" is not an object");
    list.reserve(v->size());
    for (const auto& [k, value] : v->items()) {
        if (value.is_null())
            list.emplace_back(k, std::string());
        else if (value.is_string())
            list.emplace_back(k, value.get<std::string>());
        else
            Malformed(std::string("\"") + key + "\" holds a value that is not a text: \"" + k + "\"");
    }
}

template <class T>
void ReadRecord(const Json& j, const char* key, T& record) {
    if (const Json* v = Member(j, key)) from_json(*v, record);
}

std::map<std::string, EventFactory, std::less<>>& Registry() {
    static std::map<std::string, EventFactory, std::less<>> registry = [] {
        std::map<std::string, EventFactory, std::less<>> r;
        r.emplace("EventBase", &RestoreAs<EventBase>);
        for (const events::EventClass& c : events::CatalogueClasses()) r.emplace(c.Tag, c.Factory);
        return r;
    }();
    return registry;
}

}  // namespace

void RegisterEventClass(std::string tag, EventFactory factory) {
    if (factory) Registry()[std::move(tag)] = factory;
}

EventFactory FindEventClass(std::string_view tag) {
    const auto& registry = Registry();
    auto it = registry.find(tag);
    return it == registry.end() ? nullptr : it->second;
}

void ReadEventMembers(const Json& j, EventBase& e) {
    if (!j.is_object()) Malformed("not a JSON object");
    e.Id = RequiredText(j, "event_id");
    e.Time = Int64(j, "event_timestamp", true);
    e.UserId = json::ReadStr(j, "user_id");
    e.FirstEventTimestamp = Int64(j, "first_event_timestamp", false);
    ReadRecord(j, "device", e.Device);
    ReadRecord(j, "location", e.Location);
    ReadRecord(j, "app_info", e.App);
    e.Platform = json::ReadStr(j, "platform").value_or(std::string());
    ReadRecord(j, "attribution", e.Attribution);
    ReadList(j, "event_data", e.EventData);
    ReadList(j, "user_properties", e.UserProperties);
}

std::unique_ptr<EventBase> EventFromJson(const Json& j) {
    if (!j.is_object()) Malformed("not a JSON object");
    std::string_view tag = "EventBase";
    if (const Json* t = Member(j, "$type")) {
        if (!t->is_string()) Malformed("\"$type\" is not a text");
        tag = t->get_ref<const std::string&>();
    }
    const EventFactory factory = FindEventClass(tag);
    if (!factory) Malformed("unknown event class \"" + std::string(tag) + "\"");
    std::unique_ptr<EventBase> e = factory(EventBase::Restoring{RequiredText(j, "event_type")});
    try {
        ReadEventMembers(j, *e);
    } catch (const Json::exception& error) {
        // A record member of the wrong kind: one kind of failure for the caller.
        Malformed(error.what());
    }
    return e;
}

}  // namespace vesk::analytics

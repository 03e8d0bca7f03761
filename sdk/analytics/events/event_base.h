#pragma once
// EventBase: the record every analytics event shares. Built on the main thread, it takes a fresh
// id, the creation time and the common records at once, and the common parameters (session,
// advertising id, disk, push status, ad interval configuration) from the registered analytics
// facade (AnalyticsState). A concrete event appends its own parameters in its constructor (the
// catalogue, events.h, declares its classes with VESK_EVENT_CLASS, which adds the type name, the
// class tag and the constructor reading back uses):
//
//   SessionStartEvent::SessionStartEvent(int64_t sessionId, int32_t sessionNumber) {
//       AppendData({"session_id", sessionId});
//       AppendData({"session_number", sessionNumber});
//   }
//
// An event handed to a transport (IAnalyticsServer::Send) belongs to it from then on.
//
// JSON: ToJson() writes the record with the analytics service's member names; the offline
// buffers write it with a "$type" tag naming the concrete class (WithTypeTag), and
// EventFromJson() reads such an object back as that class with every member it had. A whole
// buffer goes to and from its text with EventsToJsonText / EventsFromJsonText, which write and
// read the text directly (no JSON values) and agree with the functions above.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sdk/analytics/events/event_parameter.h"
#include "sdk/analytics/events/event_records.h"
#include "sdk/wire/record_json.h"

namespace vesk::analytics {

/// Parameters in the order they were added; a key appears once (the first value wins).
using ParameterList = std::vector<std::pair<std::string, std::string>>;

class EventBase {
  public:
    /// A new event: fresh id and time, the common records and parameters.
    EventBase();
    virtual ~EventBase() = default;
    EventBase(const EventBase&) = default;
    EventBase& operator=(const EventBase&) = default;
    EventBase(EventBase&&) noexcept = default;
    EventBase& operator=(EventBase&&) noexcept = default;

    /// "event_type": the event's type name.
    virtual std::string EventType() const { return "event_base"; }
    /// The concrete class's tag in offline buffers ("LevelEvent"); empty for EventBase itself.
    virtual std::string_view TypeTag() const { return {}; }

    /// Adds p.Key -> p.Value to EventData, unless the key is already there.
    void AppendData(EventParameter p);

    std::string Id;                   ///< "event_id": lower-case hyphenated UUID
    int64_t Time = 0;                 ///< "event_timestamp": Unix ms
    OptString UserId;                 ///< "user_id"
    int64_t FirstEventTimestamp = 0;  ///< "first_event_timestamp"
    DeviceData Device;                ///< "device"
    GeoLocation Location;             ///< "location"
    AppInfo App;                      ///< "app_info"
    std::string Platform;             ///< "platform"
    UserAttribution Attribution;      ///< "attribution"
    ParameterList EventData;          ///< "event_data"
    ParameterList UserProperties;     ///< "user_properties"

    /// The value of an event-data key, or null.
    const std::string* Data(std::string_view key) const;
    const std::string* Property(std::string_view key) const;

    /// The record with the service's member names, in their order (no type tag).
    Json ToJson() const;
    /// ToJson() with "$type" first when the class is not EventBase itself.
    Json WithTypeTag() const;
    /// The same records as JSON text, appended to `out` without building a JSON value (the
    /// offline buffers write thousands at once). Equal to ToJson().dump() / WithTypeTag().dump(),
    /// except that bytes which are not UTF-8 become U+FFFD instead of failing.
    void AppendJsonText(std::string& out, bool withTypeTag) const;

    /// What a stored event is rebuilt from: its "event_type" (for the events whose type name is
    /// given at construction). Only the reading-back path makes one.
    struct Restoring {
        std::string Type;
    };

  protected:
    /// For reading back (EventFromJson): no id, time or common part is made; the reader fills
    /// the members afterwards.
    explicit EventBase(Restoring) {}
    template <class E>
    friend std::unique_ptr<EventBase> RestoreAs(Restoring r);

  private:
    void WriteMembers(Json& j) const;
};

/// Builds a class from its stored form; the registry of type tags holds one per class.
template <class E>
std::unique_ptr<EventBase> RestoreAs(EventBase::Restoring r) {
    return std::unique_ptr<EventBase>(new E(std::move(r)));
}
using EventFactory = std::unique_ptr<EventBase> (*)(EventBase::Restoring);
/// Adds (or replaces) the class read back for `tag`. The catalogue's classes are registered
/// before the first read; a layer with classes of its own registers them when it starts.
void RegisterEventClass(std::string tag, EventFactory factory);
/// The class registered for `tag` ("EventBase" included); null when there is none.
EventFactory FindEventClass(std::string_view tag);

/// Reads a stored event's members into `e`, whose class the tag chose; throws
/// std::invalid_argument on a malformed record.
void ReadEventMembers(const Json& j, EventBase& e);

/// The device's UTC offset at the given Unix ms, in seconds (negative west of UTC); follows TZ.
double UtcOffsetSeconds(int64_t unixMillis);

/// An event read back from its tagged JSON, as its own class (EventBase for an untagged
/// object). Throws std::invalid_argument for an unknown tag or a malformed record.
std::unique_ptr<EventBase> EventFromJson(const Json& j);

/// The offline buffers' form: a JSON array of tagged events (null entries are left out).
std::string EventsToJsonText(const std::vector<std::unique_ptr<EventBase>>& events);
/// Reads such an array, element by element as EventFromJson would, without building a JSON
/// value; throws std::invalid_argument on malformed text or any malformed element.
std::vector<std::unique_ptr<EventBase>> EventsFromJsonText(std::string_view text);

}  // namespace vesk::analytics

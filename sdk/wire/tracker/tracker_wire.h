#pragma once
// The tracker's wire events (analyticspb, generated from analytics/analytics.proto) and their JSON
// form: an object whose members carry the schema's field names, nested messages as objects, the two
// maps as objects of strings, Timestamp and FirstEventTimestamp as numbers. The SDK's offline store
// keeps a JSON array of them; the emulator stores each event it receives as one.
//
//   analyticspb::Event e;
//   e.set_id("...");
//   const nlohmann::ordered_json j = vesk::tracker::EventToJson(e);
//   analyticspb::Event back;
//   std::string error;
//   vesk::tracker::EventFromJson(j, back, &error);   // false with the reason on a bad member

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analytics/analytics.grpc.pb.h"
#include "analytics/analytics.pb.h"

namespace vesk::tracker {

using Json = nlohmann::ordered_json;

/// The event's JSON object, every field written (empty texts and zeros too), in schema order;
/// the map entries in key order.
Json EventToJson(const analyticspb::Event& event);
/// Reads an object written by EventToJson. Members it does not know are ignored, missing ones
/// stay empty; a member of the wrong kind (a number for a text, a negative FirstEventTimestamp,
/// ...) fails with the reason in `error`, leaving `out` cleared.
bool EventFromJson(const Json& json, analyticspb::Event& out, std::string* error);

/// A JSON array of events, as the text the offline store keeps.
std::string EventsToJsonText(const std::vector<analyticspb::Event>& events);
/// Reads such a text; false with the reason (and `out` empty) when the text is not an array of
/// readable events: a damaged store is refused as a whole, never half read.
bool EventsFromJsonText(const std::string& text, std::vector<analyticspb::Event>& out, std::string* error);

/// The event data map as one line of text, "{key: value, ...}" in key order (log lines).
std::string MapText(const google::protobuf::Map<std::string, std::string>& map);

}  // namespace vesk::tracker

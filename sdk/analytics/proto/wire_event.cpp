/*
 * Flattens an in-memory event into one protobuf message in a single pass that leaves the source
 * untouched. The attribution, device and app records each fill their own submessage, then the
 * scalar fields and the two key-value collections are copied over. Optional texts pass through one
 * helper, so an unset value and an empty one look the same on the wire.
 */
#include "sdk/analytics/proto/wire_event.h"

namespace vesk::analytics {

namespace {

// Returns a reference, so no string is copied here; the static empty string outlives the call and
// is a valid target when the optional is unset.
const std::string& Text(const OptString& s) {
    static const std::string kEmpty;
    return s ? *s : kEmpty;
}

}  // namespace

analyticspb::Event ToWireEvent(const EventBase& item) {
    analyticspb::Event ev;
    analyticspb::Attribution& a = *ev.mutable_attribution();
    const UserAttribution& ua = item.Attribution;
    a.set_adgroup(Text(ua.AdGroup));
    a.set_campaign(Text(ua.Campaign));
    a.set_creative(Text(ua.Creative));
    a.set_network(Text(ua.Network));
    a.set_clicklabel(Text(ua.ClickLabel));
    a.set_trackername(Text(ua.TrackerName));
    a.set_trackertoken(Text(ua.TrackerToken));
    a.set_adid(Text(ua.AdId));

    analyticspb::Device& d = *ev.mutable_device();
    const DeviceData& dd = item.Device;
    d.set_carrier(Text(dd.Carrier));
    d.set_language(Text(dd.DeviceLanguage));
    d.set_locale(Text(dd.Locale));
    d.set_model(Text(dd.DeviceModel));
    // The tablet and Wi-Fi states are optional texts, not booleans, so an unknown state goes out
    // as empty text and not as "false".
    d.set_istablet(Text(dd.IsTablet));
    d.set_operatingsystem(Text(dd.OperatingSystem));
    d.set_wifistate(Text(dd.IsWifi));
    d.set_deviceid(Text(dd.DeviceId));
    d.set_operatingsystemversion(Text(dd.OperatingSystemVersion));

    analyticspb::AppInfo& app = *ev.mutable_appinfo();
    app.set_appversion(Text(item.App.AppVersion));
    app.set_id(Text(item.App.Id));
    app.set_sdkversion(Text(item.App.SdkVersion));
    app.set_engineversion(Text(item.App.EngineVersion));
    app.set_gameid(Text(item.App.TarnGameId));

    // Calling mutable_location() still marks the submessage as present.
    ev.mutable_location()->set_country("");  // the event's location is not sent
    ev.set_platform(item.Platform);
    ev.set_timestamp(item.Time);
    ev.set_type(item.EventType());
    ev.set_id(item.Id);
    ev.set_firsteventtimestamp(static_cast<uint64_t>(item.FirstEventTimestamp));
    ev.set_userid(Text(item.UserId));
    for (const auto& [key, value] : item.EventData) ev.mutable_eventdata()->insert({key, value});
    for (const auto& [key, value] : item.UserProperties) ev.mutable_userproperties()->insert({key, value});
    return ev;
}

}  // namespace vesk::analytics

// The wire Event built from an EventBase: every field from its source, and missing texts as empty
// strings rather than errors.
#include <gtest/gtest.h>

#include "engine/runtime.h"
#include "platform/device_info.h"
#include "platform/fakes.h"
#include "sdk/analytics/proto/wire_event.h"
#include "tests/support/test_dir.h"
#include "tests/support/test_name.h"

namespace {

using vesk::analytics::EventBase;

// Fills an EventBase by hand, converts it once and checks the result field by field. Most values
// are distinct, so a field copied from the wrong source is noticed.
TEST(WireEventTest, FieldsComeFromTheirSourcesAndMissingTextsAreEmpty) {
    engine::ApplicationInfo app;
    app.dataDirectory = pinwood_test::FreshDir("analytics_grpc", pinwood_test::CurrentTestName()).string();
    engine::Runtime rt(std::make_unique<engine::ManualClock>(), app);
    platform::InstallDevice(std::make_unique<platform::FakeDeviceInfo>());
    EventBase e;
    e.Id = "0000002a-0000-4000-8000-000000000001";
    e.Time = 1700000000123;
    e.FirstEventTimestamp = 1600000000000;
    e.UserId = "user-1";
    e.Platform = "Linux";
    e.Device.DeviceModel = "desk";
    e.Device.DeviceLanguage = "English";
    e.Device.IsWifi = "1";
    e.Device.IsTablet = "0";
    // Carrier and locale are emptied explicitly, so the checks below see how an absent text is
    // converted: as "", with no error.
    e.Device.Carrier.reset();
    e.Device.Locale.reset();
    e.App.TarnGameId = "pinwood";
    // Starts from a default attribution and sets only AdId, which leaves the network without a
    // value for the empty-text check.
    e.Attribution = {};
    e.Attribution.AdId = "ad-1";
    e.Location.Country = "DE";  // never sent
    e.EventData = {{"level", "3"}, {"empty", ""}};
    e.UserProperties = {{"coins", "10"}};

    const analyticspb::Event w = vesk::analytics::ToWireEvent(e);
    EXPECT_EQ(w.id(), e.Id);
    // The test never sets a type; "event_base" comes with the plain EventBase.
    EXPECT_EQ(w.type(), "event_base");
    EXPECT_EQ(w.timestamp(), 1700000000123);
    EXPECT_EQ(w.firsteventtimestamp(), 1600000000000u);
    EXPECT_EQ(w.userid(), "user-1");
    EXPECT_EQ(w.platform(), "Linux");
    EXPECT_EQ(w.device().model(), "desk");
    EXPECT_EQ(w.device().language(), "English");
    EXPECT_EQ(w.device().wifistate(), "1");
    EXPECT_EQ(w.device().istablet(), "0");
    EXPECT_EQ(w.device().carrier(), "");
    EXPECT_EQ(w.device().locale(), "");
    EXPECT_EQ(w.device().ipaddress(), "");
    EXPECT_EQ(w.appinfo().gameid(), "pinwood");
    EXPECT_EQ(w.attribution().adid(), "ad-1");
    EXPECT_EQ(w.attribution().network(), "");
    // The location message is present although its country stays empty: "DE" is set above
    // precisely to show that it is not copied.
    EXPECT_TRUE(w.has_location());
    EXPECT_EQ(w.location().country(), "");
    EXPECT_EQ(w.eventdata().at("level"), "3");
    // An empty value keeps its entry in the map; at() would fail on a missing key, so this tells
    // "empty" from "dropped".
    EXPECT_EQ(w.eventdata().at("empty"), "");
    EXPECT_EQ(w.userproperties().at("coins"), "10");
    platform::InstallDevice(nullptr);
}

}  // namespace

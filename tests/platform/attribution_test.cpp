// The desktop's attribution service records every call as one JSON line, answers sessions and
// events on a later frame, and delivers the attribution of its settings resource some real
// seconds after Start; a bad resource or an unwritable file never takes the caller down.

#include "platform/desktop_attribution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "platform/attribution.h"
#include "platform/fakes.h"
#include "tests/support/test_dir.h"
#include "tests/support/test_name.h"

namespace platform {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// The directory is keyed by the running test's name, so the tests keep apart. The fixture calls
// this from a member initializer, which works because gtest sets the current test before it builds
// the fixture object.
fs::path Dir() {
    return pinwood_test::FreshDir("attribution", pinwood_test::CurrentTestName());
}

// Json::parse throws on a line that is not complete JSON, so a record broken over two lines fails
// the test here. A file that can't be opened gives an empty vector, which the callers' size checks
// catch.
std::vector<Json> ReadLines(const fs::path& file) {
    std::vector<Json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
    return lines;
}

// The temporary stream is closed at the end of the statement, so the text is in the file before
// the next read. Opening it truncates, so a second call on the same path replaces the first text.
void WriteFile(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

// Every field has a different value, so two fields swapped on the way show up in a comparison. The
// "complete" case of the settings test spells out the same values as JSON and must change along
// with these.
const AttributionRecord kCampaign{.adId = "ad-1",
                                  .network = "Test Network",
                                  .adGroup = "group",
                                  .campaign = "spring",
                                  .creative = "video-a",
                                  .clickLabel = "label",
                                  .trackerName = "Test Network::spring",
                                  .trackerToken = "tok123"};

// What a caller hears through its callbacks, in order.
struct Heard {
    // An answer is kept as kind, colon and event token: "event_tracked:ii0001", or
    // "session_tracked:" where the token is empty. Attribution changes are kept without a colon.
    std::vector<std::string> calls;
    // Holds only the records that came with a change; a change reported with a null record adds to
    // calls but not here.
    std::vector<AttributionRecord> attributions;

    // The callbacks capture this, so a Heard must stay in place and outlive the service that holds
    // its config. That is why the tests declare it before the service.
    AttributionConfig Config(std::string appToken = "pinwoodattribution") {
        AttributionConfig c;
        c.appToken = std::move(appToken);
        c.attributionChanged = [this](const AttributionRecord* r) {
            calls.push_back("attribution_changed");
            if (r) attributions.push_back(*r);
        };
        // Builds one callback per kind. The inner lambda keeps only the pointer kind, which is
        // fine for the string literals passed below but would dangle for a temporary string's
        // text. A null response is noted as "NULL", to tell it from an empty token.
        auto response = [this](const char* kind) {
            return [this, kind](const AttributionResponse* r) {
                calls.push_back(std::string(kind) + ":" + (r ? r->eventToken : "NULL"));
            };
        };
        c.eventTracked = response("event_tracked");
        c.eventFailed = response("event_failed");
        c.sessionTracked = response("session_tracked");
        c.sessionFailed = response("session_failed");
        return c;
    }
};

struct AttributionFixture : ::testing::Test {
    // With a manual clock, time moves only when a test steps frames, so the delays below are exact
    // and cost no waiting. Being a member, the runtime outlives any service made in a test body.
    engine::Runtime rt{std::make_unique<engine::ManualClock>()};
    fs::path file = Dir() / DesktopAttribution::kFileName;
    Heard heard;
};

// The layer's first example: configure, start, send an impression's event and ad revenue.
TEST_F(AttributionFixture, EveryCallIsOneJsonLineReadBackAsSent) {
    int64_t now = 1735000000000;
    // The clock goes up by one at each reading, so the times in the file also show that the
    // service reads it exactly once per line.
    DesktopAttribution service(file.string(), {}, [&] { return now++; });
    AttributionConfig config = heard.Config();
    config.environment = AttributionEnvironment::Production;
    config.logLevel = AttributionLogLevel::Debug;
    service.Configure(std::move(config));
    service.Start();

    AttributionEvent impression("ii0001");
    // The quotes here and the non-ASCII text below check the escaping and the encoding; "NULL" is
    // ordinary text and must not turn into a JSON null.
    impression.AddCallbackParameter("network", "Simulated \"Net\"");
    impression.AddCallbackParameter("placement_id", "NULL");
    impression.AddCallbackParameter("network", "松木");  // a repeated key: first place, last value
    impression.SetRevenue(0.0125, "USD");
    service.TrackEvent(impression);
    service.TrackEvent(AttributionEvent("ic0001"));
    // The line break and quotes inside must be escaped in the record, or this one call would
    // spread over two lines of the file.
    const std::string raw = "{\"revenue\": 0.0125,\n \"network\": \"Simulated\"}";
    service.TrackAdRevenue(kAdRevenueSourceMediation, raw);
    service.TrackAdRevenue(kAdRevenueSourceMediation, "not json {");  // kept as the text it is
    AttributionEvent broken("ri0001");
    broken.SetRevenue(std::nan(""), "USD");  // JSON has no NaN: the line still parses
    service.TrackEvent(broken);

    const std::vector<Json> lines = ReadLines(file);
    // One line for Configure, one for Start, three events and two ad revenues. It is an ASSERT
    // because the checks below index up to lines[6].
    ASSERT_EQ(lines.size(), 7u);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i]["time"], 1735000000000 + int64_t(i));

    EXPECT_EQ(lines[0]["call"], "configure");
    EXPECT_EQ(lines[0]["app_token"], "pinwoodattribution");
    EXPECT_EQ(lines[0]["environment"], "production");
    EXPECT_EQ(lines[0]["log_level"], "debug");
    EXPECT_EQ(lines[0]["open_deferred_deep_links"], true);
    EXPECT_EQ(lines[0]["event_buffering"], false);
    EXPECT_EQ(lines[0]["send_in_background"], false);
    // The record lists the names of the callbacks that were set, not the callbacks themselves;
    // Config sets all five.
    EXPECT_EQ(lines[0]["callbacks"], Json::parse(R"(["attribution_changed","event_tracked","event_failed",
                                                     "session_tracked","session_failed"])"));
    EXPECT_EQ(lines[1]["call"], "start");

    EXPECT_EQ(lines[2]["call"], "event");
    EXPECT_EQ(lines[2]["token"], "ii0001");
    // Comparing the dumped text also checks the key order, which a plain Json object would lose by
    // sorting; hence ordered_json.
    EXPECT_EQ(lines[2]["callback_parameters"].dump(), R"({"network":"松木","placement_id":"NULL"})");
    EXPECT_DOUBLE_EQ(lines[2]["revenue"].get<double>(), 0.0125);
    EXPECT_EQ(lines[2]["currency"], "USD");
    EXPECT_EQ(lines[3]["token"], "ic0001");
    // Without parameters the key is still written, with an empty object, while a revenue that was
    // never set leaves out both of its keys.
    EXPECT_TRUE(lines[3]["callback_parameters"].is_object() && lines[3]["callback_parameters"].empty());
    EXPECT_FALSE(lines[3].contains("revenue"));
    EXPECT_FALSE(lines[3].contains("currency"));

    EXPECT_EQ(lines[4]["call"], "ad_revenue");
    EXPECT_EQ(lines[4]["source"], "mediation");
    // The ad revenue is stored as a JSON string, not as a nested object, so spacing and line break
    // come back unchanged, and text that isn't JSON can be kept the same way.
    EXPECT_EQ(lines[4]["json"], raw);
    EXPECT_EQ(lines[5]["json"], "not json {");
    // The JSON library writes a NaN as null, so the key stays but holds no number.
    EXPECT_TRUE(lines[6]["revenue"].is_null());
}

TEST_F(AttributionFixture, TheAttributionArrivesOnTheMainThreadAfterTheDelayInRealTime) {
    AttributionSimulatorSettings settings;
    settings.deliveryDelaySeconds = 2.0;
    settings.attribution = kCampaign;
    DesktopAttribution service(file.string(), settings);
    service.Configure(heard.Config());

    // These are 2 seconds at 60 frames a second, as long as the delay. Were the delay counted from
    // Configure, the attribution would already be there at the 1.85 s check below.
    rt.StepFrames(120);  // configured, not started: nothing comes
    EXPECT_TRUE(heard.calls.empty());

    service.Start();
    service.TrackEvent(AttributionEvent("ii0001"));
    // An event with an empty token is accepted without a throw and answered through eventFailed.
    service.TrackEvent(AttributionEvent(""));
    // Never inside the call that caused it.
    EXPECT_TRUE(heard.calls.empty());
    EXPECT_FALSE(service.CurrentAttribution());

    rt.StepFrame();
    // The session's answer comes first, then the events in the order they were sent, all in the
    // same frame.
    EXPECT_EQ(heard.calls,
              (std::vector<std::string>{"session_tracked:", "event_tracked:ii0001", "event_failed:"}));

    // With scaled time the delay would stand still after the one frame above and the attribution
    // would never arrive.
    engine::Time::SetTimeScale(0);  // paused game: real time goes on
    // With the frame stepped above this makes 111 frames, 111 / 60 = 1.85 s, still short of the 2
    // s delay.
    rt.StepFrames(110);             // ~1.85 s after Start
    EXPECT_EQ(heard.calls.size(), 3u);
    EXPECT_FALSE(service.CurrentAttribution());

    // Now 126 frames, 126 / 60 = 2.1 s, so the delay has passed within these steps.
    rt.StepFrames(15);  // ~2.1 s
    ASSERT_EQ(heard.attributions.size(), 1u);
    EXPECT_EQ(heard.attributions[0], kCampaign);
    EXPECT_EQ(service.CurrentAttribution(), kCampaign);

    service.Start();  // once per run
    // Five seconds, more than twice the delay, so a second delivery set off by the repeated Start
    // would have shown.
    rt.StepFrames(300);
    EXPECT_EQ(heard.attributions.size(), 1u);
}

TEST_F(AttributionFixture, WithoutAnAppTokenOrAConfigurationNothingIsDelivered) {
    struct Case {
        const char* what;
        bool configure;
        const char* appToken;
    };
    const std::vector<Case> cases = {{"never configured", false, ""}, {"empty app token", true, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::LogCapture log;
        Heard local;
        AttributionSimulatorSettings settings;
        // With no delay, ten frames are ample, so silence means a refusal and not a delivery still
        // to come.
        settings.deliveryDelaySeconds = 0;
        DesktopAttribution service(file.string(), settings);
        if (c.configure) service.Configure(local.Config(c.appToken));
        service.Start();
        rt.StepFrames(10);
        // An empty token does not even bring session_failed; the error log is the only sign. In
        // the unconfigured case no callback was ever handed over, so there CurrentAttribution is
        // the check that counts.
        EXPECT_TRUE(local.calls.empty());
        EXPECT_FALSE(service.CurrentAttribution());
        EXPECT_TRUE(log.Contains(engine::LogChannel::Error, "app token"));
    }
}

TEST_F(AttributionFixture, AServiceDestroyedBeforeItsDeliveryCallsNobody) {
    {
        // The service is destroyed before any frame runs, so the session's and the event's answers
        // are still waiting as well as the attribution. Heard belongs to the fixture and lives on,
        // so a late call would be recorded.
        DesktopAttribution service(file.string());
        service.Configure(heard.Config());
        service.Start();
        service.TrackEvent(AttributionEvent("ii0001"));
    }
    rt.StepFrames(180);
    EXPECT_TRUE(heard.calls.empty());
}

TEST(AttributionSimulatorSettings, WhatIsMissingOrMalformedKeepsTheBuiltInAndIsLogged) {
    // The expected defaults are taken from a default-constructed object, so changing the built-in
    // values doesn't break the table.
    const AttributionSimulatorSettings builtIn;
    // An attribution object in the text is read into an empty record, not laid over the built-in
    // one: fields it lacks or gets wrong end up empty.
    AttributionRecord onlyNetwork;
    onlyNetwork.network = "Net";
    struct Case {
        const char* what;
        std::string text;
        double delay;
        AttributionRecord record;
        // The exact number of error messages. A bad part costs only itself: a text "attribution"
        // logs one error, yet the delay of 3 beside it is used.
        size_t errors;
    };
    const std::vector<Case> cases = {
        {"complete",
         R"({"delivery_delay_seconds": 0.5, "attribution": {"ad_id": "ad-1", "network": "Test Network",
             "ad_group": "group", "campaign": "spring", "creative": "video-a", "click_label": "label",
             "tracker_name": "Test Network::spring", "tracker_token": "tok123"}})",
         0.5, kCampaign, 0},
        {"empty object", "{}", builtIn.deliveryDelaySeconds, builtIn.attribution, 0},
        {"not JSON", "{\"delivery_delay_seconds\": ", builtIn.deliveryDelaySeconds, builtIn.attribution, 1},
        {"an array", "[1, 2]", builtIn.deliveryDelaySeconds, builtIn.attribution, 1},
        {"negative delay", R"({"delivery_delay_seconds": -1})", builtIn.deliveryDelaySeconds,
         builtIn.attribution, 1},
        {"delay as text", R"({"delivery_delay_seconds": "2"})", builtIn.deliveryDelaySeconds,
         builtIn.attribution, 1},
        {"attribution not an object", R"({"delivery_delay_seconds": 3, "attribution": "organic"})", 3.0,
         builtIn.attribution, 1},
        {"a field not a text, an unknown field",
         R"({"attribution": {"network": "Net", "campaign": 7, "source": "x", "creative": null}})",
         builtIn.deliveryDelaySeconds, onlyNetwork, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::LogCapture log;
        // The second argument only names the source in messages; the text is passed in directly
        // and no such file exists.
        const AttributionSimulatorSettings s = AttributionSimulatorSettings::FromJsonText(c.text, "Sim.json");
        EXPECT_DOUBLE_EQ(s.deliveryDelaySeconds, c.delay);
        EXPECT_EQ(s.attribution, c.record);
        EXPECT_EQ(log.Count(engine::LogChannel::Error), c.errors);
        if (c.errors) {
            EXPECT_TRUE(log.Contains(engine::LogChannel::Error, "attribution: Sim.json: "));
        }
    }
}

TEST(AttributionSimulatorSettings, TheResourceIsFoundInTheResourceRootsOrTheBuiltInIsUsed) {
    const fs::path dir = Dir();
    engine::Runtime rt(std::make_unique<engine::ManualClock>());
    // Dropping the existing roots leaves the test's directory as the only place to look, so the
    // shipped resource can't be found instead. The blocks below then go through a missing, a
    // broken and a good file in turn.
    engine::Resources::Get().ClearRoots();
    engine::Resources::Get().AddRoot(dir.string());
    {
        engine::LogCapture log;
        const AttributionSimulatorSettings s = AttributionSimulatorSettings::LoadResource();
        EXPECT_EQ(s.attribution, AttributionSimulatorSettings().attribution);
        // A missing resource is only a warning, while one that is there but unreadable is an error
        // naming its full path.
        EXPECT_TRUE(log.Contains(engine::LogChannel::Warning, "no AttributionSimulator resource"));
    }
    {
        WriteFile(dir / "AttributionSimulator.json", "{oops");
        engine::LogCapture log;
        const AttributionSimulatorSettings s = AttributionSimulatorSettings::LoadResource();
        EXPECT_EQ(s.attribution, AttributionSimulatorSettings().attribution);
        EXPECT_TRUE(log.Contains(engine::LogChannel::Error, (dir / "AttributionSimulator.json").string()));
    }
    {
        WriteFile(dir / "AttributionSimulator.json", R"({"attribution": {"network": "Resource Net"}})");
        // The same file was broken a moment ago, so this also shows that LoadResource reads it
        // again instead of keeping an earlier result.
        EXPECT_EQ(AttributionSimulatorSettings::LoadResource().attribution.network, "Resource Net");
    }
}

TEST(AttributionShippedResource, TheShippedSimulatorSettingsReadWithoutProblems) {
    engine::Runtime rt(std::make_unique<engine::ManualClock>());
    engine::LogCapture log;
    const AttributionSimulatorSettings s = AttributionSimulatorSettings::LoadResource();
    // Warnings count too, because a resource that isn't found gives only a warning and quietly
    // falls back to the built-in settings.
    EXPECT_EQ(log.Count(engine::LogChannel::Error) + log.Count(engine::LogChannel::Warning), 0u);
    EXPECT_FALSE(s.attribution.network.empty());
}

TEST(DesktopAttribution, AFileThatCannotBeWrittenIsReportedOnceAndEventsFail) {
    const fs::path dir = Dir();
    struct Case {
        const char* what;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"missing folder", (dir / "no_such_folder" / DesktopAttribution::kFileName).string()},
        {"a folder, not a file", dir.string()},
        {"no data directory", ""},
    };
    engine::Runtime rt(std::make_unique<engine::ManualClock>());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::LogCapture log;
        Heard heard;
        AttributionSimulatorSettings settings;
        // No delay, so the two frames below are enough for the answers and the attribution.
        settings.deliveryDelaySeconds = 0;
        settings.attribution = kCampaign;
        DesktopAttribution service(c.path, settings);
        EXPECT_NO_THROW({
            service.Configure(heard.Config());
            service.Start();
            for (int i = 0; i < 3; ++i) service.TrackEvent(AttributionEvent("ii0001"));
            service.TrackAdRevenue(kAdRevenueSourceMediation, "{}");
        });
        rt.StepFrames(2);
        // Six calls try to write (Configure, Start, three events, one ad revenue), but only the
        // first failure is logged.
        EXPECT_EQ(log.Count(engine::LogChannel::Error), 1u);
        EXPECT_TRUE(log.Contains(engine::LogChannel::Error, "attribution: cannot write"));
        EXPECT_EQ(heard.calls,
                  (std::vector<std::string>{"session_failed:", "event_failed:ii0001", "event_failed:ii0001",
                                            "event_failed:ii0001", "attribution_changed"}));
        // The attribution does not depend on the record being written.
        EXPECT_EQ(service.CurrentAttribution(), kCampaign);
    }
}

TEST(DesktopAttribution, TheInstalledServiceWritesIntoTheDataDirectory) {
    engine::ApplicationInfo app;
    // Must be set before the runtime is built, since the runtime is given app in its constructor.
    app.dataDirectory = Dir().string();
    engine::Runtime rt(std::make_unique<engine::ManualClock>(), app);
    InstallAttribution(nullptr);  // the desktop one, made for this data directory

    AttributionService().TrackAdRevenue(kAdRevenueSourceMediation, "{}");

    // The file name is spelled out instead of taken from kFileName, so renaming the file makes
    // this test fail.
    const std::vector<Json> lines = ReadLines(fs::path(app.dataDirectory) / "attribution.jsonl");
    // The call is recorded although neither Configure nor Start came first, and installing the
    // service writes no line of its own.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["call"], "ad_revenue");
    InstallAttribution(nullptr);
}

TEST(RecordingAttribution, KeepsCallsAndDeliversWhenTold) {
    auto fake = std::make_unique<RecordingAttribution>();
    // Taken before the move below. Moving a unique_ptr doesn't move the object, so the reference
    // holds until another service is installed.
    RecordingAttribution& recording = *fake;
    InstallAttribution(std::move(fake));
    Heard heard;
    AttributionService().Configure(heard.Config());
    AttributionService().Start();
    AttributionService().TrackEvent(AttributionEvent("bi0001"));
    AttributionService().TrackAdRevenue(kAdRevenueSourceMediation, "{}");
    // With no attribution the callback still fires, with a null record: hence two entries in calls
    // below but one in attributions.
    recording.DeliverAttribution(std::nullopt);
    recording.DeliverAttribution(kCampaign);

    EXPECT_EQ(recording.startCount, 1);
    ASSERT_EQ(recording.events.size(), 1u);
    EXPECT_EQ(recording.events[0].token, "bi0001");
    EXPECT_EQ(recording.adRevenue.size(), 1u);
    // No session or event answers appear, as the fake only keeps those calls. No runtime is
    // stepped here, so the deliveries happen inside DeliverAttribution itself.
    EXPECT_EQ(heard.calls, (std::vector<std::string>{"attribution_changed", "attribution_changed"}));
    EXPECT_EQ(heard.attributions, std::vector<AttributionRecord>{kCampaign});
    EXPECT_EQ(AttributionService().CurrentAttribution(), kCampaign);
    // The installed service is global and its callbacks point into heard, so it has to be replaced
    // before heard goes out of scope.
    InstallAttribution(nullptr);
}

}  // namespace
}  // namespace platform

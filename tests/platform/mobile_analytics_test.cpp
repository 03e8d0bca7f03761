// The desktop's mobile analytics writes each event as one JSON line with typed parameters, so a
// developer can follow them with `tail -f`; a file it cannot write is reported once and never
// takes the caller down.

#include "platform/desktop_mobile_analytics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/runtime.h"
#include "platform/mobile_analytics.h"
#include "tests/support/test_dir.h"
#include "tests/support/test_name.h"

namespace platform {
namespace {

using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Each test points a DesktopMobileAnalytics at a path inside its own folder, logs events, then
// reads the file back with ReadLines and compares the parsed JSON. Dir() names the folder after
// the running test, and each test calls it once and keeps the result. The last test goes through
// the installed service instead, so the path there comes from the runtime's data directory.
fs::path Dir() {
    return pinwood_test::FreshDir("mobile_analytics", pinwood_test::CurrentTestName());
}

// A line that is not complete JSON makes parse throw, which fails the test. A file that does not
// exist gives an empty vector, so callers assert the size before they index.
std::vector<Json> ReadLines(const fs::path& file) {
    std::vector<Json> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) lines.push_back(Json::parse(line));
    return lines;
}

TEST(DesktopMobileAnalytics, EachEventIsOneJsonLineWithTypedParameters) {
    const fs::path file = Dir() / DesktopMobileAnalytics::kFileName;
    int64_t now = 1735000000000;
    // The clock lambda holds now by reference, so adding 1500 between the two events must show in
    // the second one's time: 1735000000000 becomes 1735000001500.
    DesktopMobileAnalytics service(file.string(), [&] { return now; });

    struct Case {
        AnalyticsParameter parameter;
        const char* type;
        Json value;
    };
    const std::vector<Case> cases = {
        {{"level", "12"}, "text", "12"},  // a number in a text stays a text
        {{"progress", int64_t{3}}, "int", 3},
        {{"big", int64_t{9007199254740993}}, "int", 9007199254740993},  // beyond a double's integers
        {{"negative", int32_t{-7}}, "int", -7},
        {{"duration", 60.0}, "double", 60.0},  // integral, still a double
        {{"revenue", 0.125}, "double", 0.125},
        {{"quote", "say \"hi\"\nbye"}, "text", "say \"hi\"\nbye"},
        {{"name", "松木"}, "text", "松木"},
        {{"empty", ""}, "text", ""},
    };
    AnalyticsParameters parameters;
    for (const Case& c : cases) parameters.push_back(c.parameter);
    service.LogEvent("level_event", parameters);
    now += 1500;
    service.LogEvent("market_click", {});

    // Flushed per line: another reader sees both while the service still holds the file open.
    const std::vector<Json> lines = ReadLines(file);
    // Stops the test here if a line is missing, since the checks below index both.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["time"], 1735000000000);
    EXPECT_EQ(lines[0]["event"], "level_event");
    const Json& written = lines[0]["parameters"];
    ASSERT_EQ(written.size(), cases.size());
    // Parameters are matched by position, so they must be written in the order they were passed.
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].parameter.name);
        EXPECT_EQ(written[i]["name"], cases[i].parameter.name);
        EXPECT_EQ(written[i]["type"], cases[i].type);
        EXPECT_EQ(written[i]["value"], cases[i].value);
        // Json compares numbers by value across integer and float, so 60 would equal 60.0 in the
        // check above. This line catches a double written without its fraction.
        EXPECT_EQ(written[i]["value"].is_number_float(), std::string(cases[i].type) == "double");
    }
    EXPECT_EQ(lines[1]["time"], 1735000001500);
    EXPECT_EQ(lines[1]["event"], "market_click");
    // An event without parameters still carries the key, with an empty array.
    EXPECT_TRUE(lines[1]["parameters"].is_array() && lines[1]["parameters"].empty());
}

TEST(DesktopMobileAnalytics, ANewRunAppendsToTheSameFile) {
    const fs::path file = Dir() / DesktopMobileAnalytics::kFileName;
    // The temporary service is destroyed at the end of the statement, so the second one opens a
    // file that already holds a line. Truncating on open would leave one line instead of two.
    DesktopMobileAnalytics(file.string()).LogEvent("first_run", {});
    DesktopMobileAnalytics(file.string()).LogEvent("second_run", {{"n", int64_t{2}}});

    const std::vector<Json> lines = ReadLines(file);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "first_run");
    EXPECT_EQ(lines[1]["event"], "second_run");
}

TEST(DesktopMobileAnalytics, AFileThatCannotBeWrittenIsReportedOnceAndNeverThrows) {
    const fs::path dir = Dir();
    struct Case {
        const char* what;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"missing folder", (dir / "no_such_folder" / DesktopMobileAnalytics::kFileName).string()},
        {"a folder, not a file", dir.string()},
        {"no data directory", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The capture starts before the service is made, so a report from the constructor counts
        // as well as one from LogEvent. Three events must still give one error.
        engine::LogCapture log;
        DesktopMobileAnalytics service(c.path);
        for (int i = 0; i < 3; ++i) EXPECT_NO_THROW(service.LogEvent("ad_request", {{"type", "banner"}}));
        EXPECT_EQ(log.Count(engine::LogChannel::Error), 1u);
        EXPECT_TRUE(log.Contains(engine::LogChannel::Error, "mobile analytics: cannot write events"));
    }
}

TEST(DesktopMobileAnalytics, TheInstalledServiceWritesIntoTheDataDirectory) {
    engine::ApplicationInfo app;
    app.dataDirectory = Dir().string();
    engine::Runtime rt(std::make_unique<engine::ManualClock>(), app);
    InstallMobileAnalytics(nullptr);  // the desktop one, made for this data directory

    MobileAnalyticsService().LogEvent("first_open", {{"first_open_time", int64_t{1}}});

    // The file name is spelled out rather than taken from kFileName, so a changed name fails here.
    const std::vector<Json> lines = ReadLines(fs::path(app.dataDirectory) / "mobile_analytics.jsonl");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["event"], "first_open");
    // Drops the service made for this test's folder, so later tests do not write into it.
    InstallMobileAnalytics(nullptr);
}

}  // namespace
}  // namespace platform

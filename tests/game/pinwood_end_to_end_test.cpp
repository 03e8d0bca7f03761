// The game's executable end to end with the publisher's services: the autoplay bot plays two
// levels headless against the real emulator (its own process, on a free loopback port), and the
// emulator then holds the session's analytics as the game reported them. Without any service the
// same run still ends at once, and what it reported waits in the player's store for the next run.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/player_prefs.h"
#include "engine/runtime.h"
#include "game/game_config.h"
#include "game/player_data.h"
#include "tests/support/child_process.h"
#include "tests/support/emulator_process.h"
#include "tests/support/payload_key.h"
#include "tests/support/test_dir.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;
using pinwood_test::ChildProcess;
using pinwood_test::EmulatorProcess;

using pinwood_test::PinwoodBinary;
using pinwood_test::WriteGameSettings;

/// A loopback port nothing listens on (taken from the system, then let go).
int ClosedPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    close(s);
    return port;
}

struct GameRun {
    pinwood_test::ExitStatus status;
    std::string output;
    /// Touches and seconds played per level id, from the bot's "level N: pieces P, touches T,
    /// S s" lines.
    std::map<std::string, int> touches;
    std::map<std::string, double> seconds;
    std::vector<std::string> played;  ///< level ids in the order played
};

// Under the sanitizers a frame of the game costs tens of times more: the long runs play a few
// levels there and check what those show; the default build plays them in full.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

GameRun PlayLevels(int levels, const fs::path& dataDir, std::vector<std::string> extra) {
    std::vector<std::string> args{PinwoodBinary().string(), "--headless", "--autoplay",
                                  std::to_string(levels),   "--data-dir", dataDir.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    ChildProcess game(args, /*mergeStderr=*/true);
    GameRun run;
    run.output = game.ReadToEnd();
    run.status = game.Wait();
    const std::regex line(R"(level (\d+): pieces \d+, touches (\d+), ([0-9.]+) s)");
    for (std::sregex_iterator m(run.output.begin(), run.output.end(), line), end; m != end; ++m) {
        run.touches[(*m)[1]] = std::stoi((*m)[2]);
        run.seconds[(*m)[1]] = std::stod((*m)[3]);
        run.played.push_back((*m)[1]);
    }
    return run;
}

GameRun PlayTwoLevels(const fs::path& dataDir, std::vector<std::string> extra) {
    return PlayLevels(2, dataDir, std::move(extra));
}

std::string Param(const Json& event, const char* group, const char* key) {
    const Json& g = event.value(group, Json::object());
    return g.contains(key) && g[key].is_string() ? g[key].get<std::string>() : "<none>";
}

/// The number a parameter's text holds; -1 when it holds none.
double Number(const std::string& text) {
    try {
        return std::stod(text);
    } catch (const std::exception&) {
        return -1;
    }
}

TEST(PinwoodEndToEnd, TwoLevelsPlayedAgainstTheEmulatorArriveAsOneSessionWithTheGamesParameters) {
    ASSERT_FALSE(PinwoodBinary().empty()) << "bin/pinwood not found above the test binary";
    const std::string key = pinwood_test::RandomPayloadKey();
    pinwood_test::EmulatorLaunch launch;
    launch.name = "pinwood-e2e";
    launch.settings = pinwood_test::EmulatorSettingsJson(key);
    EmulatorProcess emulator(launch);
    ASSERT_TRUE(emulator.Ok()) << emulator.Why();
    const fs::path dir = pinwood_test::FreshDir("pinwood_e2e", "online");
    const fs::path settings = WriteGameSettings(dir, key, emulator.BaseUrl());

    const GameRun run = PlayTwoLevels(dir / "data", {"--settings", settings.string()});
    ASSERT_TRUE(run.status.ExitedWith(0)) << run.output;
    ASSERT_EQ(run.played.size(), 2u) << run.output;

    const Json rows = emulator.Events();
    ASSERT_TRUE(rows.is_array()) << rows.dump();
    std::map<std::string, std::vector<Json>> byType;
    for (const Json& row : rows) {
        EXPECT_EQ(row.value("received", 0), 1) << "delivered once: " << row.dump();
        byType[row.value("event_type", "")].push_back(row["event"]);
    }
    ASSERT_EQ(byType["session_start"].size(), 1u) << rows.dump(1);
    ASSERT_EQ(byType["first_open"].size(), 1u) << rows.dump(1);
    const std::string session = Param(byType["session_start"][0], "event_data", "session_id");
    EXPECT_NE(session, "<none>");
    for (const Json& row : rows)
        EXPECT_EQ(Param(row["event"], "user_properties", "session_id"), session)
            << "every event carries the session: " << row["event_type"];

    // Each level: its start (status 2), then its win (status 1) timed from it, both with the
    // game's parameters.
    // Each event is a request of its own, several on their way at once: the emulator's order of
    // arrival is not the game's, so they are put back in the order they were made.
    std::vector<Json> levels = byType["level_event"];
    ASSERT_EQ(levels.size(), 4u) << rows.dump(1);
    std::stable_sort(levels.begin(), levels.end(), [](const Json& a, const Json& b) {
        return a.value("event_timestamp", int64_t{0}) < b.value("event_timestamp", int64_t{0});
    });
    std::vector<std::string> order;
    for (const Json& e : levels)
        order.push_back(Param(e, "event_data", "level") + " " + Param(e, "event_data", "status"));
    const std::vector<std::string>& p = run.played;
    EXPECT_EQ(order, (std::vector<std::string>{p[0] + " 2", p[0] + " 1", p[1] + " 2", p[1] + " 1"}));
    for (const Json& e : levels) {
        const std::string id = Param(e, "event_data", "level");
        const bool won = Param(e, "event_data", "status") == "1";
        SCOPED_TRACE("level " + id + (won ? " won" : " started"));
        ASSERT_TRUE(run.touches.count(id)) << "a level the bot did not play";
        EXPECT_EQ(Param(e, "event_data", "piece_count"), "3");
        EXPECT_EQ(Param(e, "event_data", "move_count"), won ? std::to_string(run.touches.at(id) - 1) : "0")
            << "every touch after the first is a move";
        EXPECT_EQ(Param(e, "event_data", "selected_material"), "0");
        // A win reports the level's play time on the game's clock, as the bot saw it.
        const double duration = Number(Param(e, "event_data", "duration"));
        if (won)
            EXPECT_NEAR(duration, run.seconds.at(id), 0.2) << Param(e, "event_data", "duration");
        else
            EXPECT_EQ(duration, 0.0);
    }
}

// Twenty-five levels (a minute and a half of game time, win animations included): the simulated
// mediation fills a banner at once and interstitials between levels as the display conditions
// allow (none in the first 30 s, then none within 30 s of the last one closing); the emulator
// holds one impression event for each ad the game printed, with its network and revenue.
TEST(PinwoodEndToEnd, AdsShownBetweenLevelsArriveAsImpressionEventsWithTheirRevenue) {
    ASSERT_FALSE(PinwoodBinary().empty()) << "bin/pinwood not found above the test binary";
    const std::string key = pinwood_test::RandomPayloadKey();
    pinwood_test::EmulatorLaunch launch;
    launch.name = "pinwood-e2e-ads";
    launch.settings = pinwood_test::EmulatorSettingsJson(key);
    EmulatorProcess emulator(launch);
    ASSERT_TRUE(emulator.Ok()) << emulator.Why();
    const fs::path dir = pinwood_test::FreshDir("pinwood_e2e", "ads");
    const Json ads = {{"AndroidBannerAdUnitId", "e2e-banner"},
                      {"AndroidInterstitialAdUnitId", "e2e-interstitial"},
                      {"AndroidRewardedVideoAdUnitId", "e2e-rewarded"},
                      {"AttributionAppToken", "e2eapp"},
                      {"AttributionInterstitialImpressionEvent", "ii0001"},
                      {"AttributionBannerImpressionEvent", "bi0001"}};
    const GameRun run =
        PlayLevels(kSanitized ? 3 : 25, dir / "data",
                   {"--settings", WriteGameSettings(dir, key, emulator.BaseUrl(), ads).string()});
    ASSERT_TRUE(run.status.ExitedWith(0)) << run.output;

    struct Shown {
        std::string network;
        double revenue;
        double at;  // game seconds
    };
    std::map<std::string, std::vector<Shown>> shown;  // by format
    const std::regex line(
        R"(ad impression: ([A-Za-z ]+), ([A-Za-z]+), ([0-9.]+) USD \([a-z0-9-]+\) at ([0-9.]+) s)");
    for (std::sregex_iterator m(run.output.begin(), run.output.end(), line), end; m != end; ++m)
        shown[(*m)[1]].push_back({(*m)[2], std::stod((*m)[3]), std::stod((*m)[4])});
    ASSERT_EQ(shown["Banner"].size(), 1u) << run.output;
    const std::vector<Shown>& inters = shown["Fullscreen"];
    if (!kSanitized) {
        ASSERT_GE(inters.size(), 1u) << run.output;
    }
    if (!inters.empty()) {
        EXPECT_GE(inters[0].at, 30.0) << "none in the first 30 s";
    }
    for (size_t i = 1; i < inters.size(); ++i)
        EXPECT_GE(inters[i].at - inters[i - 1].at, 30.0) << "the interval counts from the last close";

    std::map<std::string, std::vector<Json>> byType;
    for (const Json& row : emulator.Events()) byType[row.value("event_type", "")].push_back(row["event"]);
    const std::pair<const char*, const char*> kinds[] = {{"Fullscreen", "interstitial_impression"},
                                                         {"Banner", "banner_impression"}};
    for (const auto& [format, type] : kinds) {
        SCOPED_TRACE(type);
        std::vector<Json>& events = byType[type];
        ASSERT_EQ(events.size(), shown[format].size());
        std::stable_sort(events.begin(), events.end(), [](const Json& a, const Json& b) {
            return a.value("event_timestamp", int64_t{0}) < b.value("event_timestamp", int64_t{0});
        });
        for (size_t i = 0; i < events.size(); ++i) {
            const Shown& s = shown[format][i];
            EXPECT_EQ(Param(events[i], "event_data", "network"), s.network);
            EXPECT_NEAR(Number(Param(events[i], "event_data", "revenue")), s.revenue, 0.000006);
            EXPECT_EQ(Param(events[i], "event_data", "mediation_mode"), "pinwood_mediation_simulator");
        }
    }
    // The attribution service recorded each impression's revenue and its token's event.
    std::ifstream attribution(dir / "data" / "attribution.jsonl");
    std::map<std::string, int> records;
    for (std::string text; std::getline(attribution, text);) {
        const Json record = Json::parse(text, nullptr, false);
        ++records[record.value("call", "") + " " + record.value("token", "")];
    }
    // Every impression's revenue: the banner, the interstitials, and the rewarded videos the bot
    // watched on the level-end screens.
    EXPECT_EQ(records["ad_revenue "], static_cast<int>(inters.size() + shown["Rewarded Video"].size() + 1));
    EXPECT_EQ(records["event ii0001"], static_cast<int>(inters.size()));
    EXPECT_EQ(records["event bi0001"], 1);
}

// Thirty levels from a fresh start, in the order the loading scene stored, the bot playing the
// screens through the touch path as well: the level ends pay, a chest screen opens, the shop sells
// wallpapers, and the stored progress holds exactly what the level lines say was earned and spent.
TEST(PinwoodEndToEnd, ThirtyLevelsPlayTheScreensAndTheStoredCoinsAddUp) {
    ASSERT_FALSE(PinwoodBinary().empty()) << "bin/pinwood not found above the test binary";
    const fs::path dir = pinwood_test::FreshDir("pinwood_e2e", "economy");
    const int levels = kSanitized ? 6 : 30;
    const GameRun run = PlayLevels(levels, dir / "data", {"--offline"});
    ASSERT_TRUE(run.status.ExitedWith(0)) << run.output;
    ASSERT_EQ(run.played.size(), static_cast<size_t>(levels)) << run.output;
    // A fresh player's levels follow the loading scene's default order, past level 24 too.
    for (int i = 0; i < levels; ++i) EXPECT_EQ(run.played[static_cast<size_t>(i)], std::to_string(i));

    int earned = 0, spent = 0, chests = 0, wallpapers = 0;
    const std::regex coins(R"(; coins ([+-]\d+))"), shop(R"(; shop: wallpaper \d+ for (\d+))"),
        chest(R"(; chest: )");
    for (std::sregex_iterator m(run.output.begin(), run.output.end(), coins), end; m != end; ++m)
        earned += std::stoi((*m)[1]);
    for (std::sregex_iterator m(run.output.begin(), run.output.end(), shop), end; m != end; ++m) {
        spent += std::stoi((*m)[1]);
        ++wallpapers;
    }
    for (std::sregex_iterator m(run.output.begin(), run.output.end(), chest), end; m != end; ++m) ++chests;
    if (!kSanitized) {
        EXPECT_GE(chests, 1) << run.output;  // the first chest follows the ninth win
    }
    EXPECT_GE(wallpapers, 1) << run.output;
    EXPECT_GT(earned, 0);

    engine::ApplicationInfo app;
    app.dataDirectory = (dir / "data").string();
    engine::Runtime rt(std::make_unique<engine::ManualClock>(), app);
    pinwood::PlayerDataModel stored;
    std::string why;
    ASSERT_TRUE(
        pinwood::PlayerDataModel::FromText(engine::PlayerPrefs::GetString("PlayerData"), stored, &why))
        << why;
    EXPECT_EQ(stored.LevelsPassed, levels);
    EXPECT_EQ(stored.TotalCoins, earned - spent) << run.output;
    EXPECT_EQ(static_cast<int>(stored.ClaimedBackgroundIds.size()), wallpapers + 1) << "the first is free";
}

// With the service unreachable, or the game told it is offline, the run ends as quickly as ever
// with its levels played. The SDK's start-up chain waits for the internet, checking once a second,
// so analytics has not started: nothing is sent, and nothing is kept for a later run.
TEST(PinwoodEndToEnd, WithoutAServiceTheRunEndsWhileTheSdkWaitsForTheInternet) {
    ASSERT_FALSE(PinwoodBinary().empty()) << "bin/pinwood not found above the test binary";
    struct Row {
        const char* name;
        bool offline;
    };
    for (const Row row : {Row{"no-emulator", false}, Row{"offline", true}}) {
        SCOPED_TRACE(row.name);
        const fs::path dir = pinwood_test::FreshDir("pinwood_e2e", row.name);
        const int port = ClosedPort();
        ASSERT_GT(port, 0);
        std::vector<std::string> extra{"--settings",
                                       WriteGameSettings(dir, pinwood_test::RandomPayloadKey(),
                                                         "http://127.0.0.1:" + std::to_string(port))
                                           .string()};
        if (row.offline) extra.push_back("--offline");
        const GameRun run = PlayTwoLevels(dir / "data", extra);
        ASSERT_TRUE(run.status.ExitedWith(0)) << run.output;
        EXPECT_EQ(run.played.size(), 2u) << run.output;

        engine::ApplicationInfo app;
        app.dataDirectory = (dir / "data").string();
        engine::Runtime rt(std::make_unique<engine::ManualClock>(), app);
        EXPECT_EQ(engine::PlayerPrefs::GetString("Vesk.EventData"), "");
    }
}

// The position of each text in `output`, in the order given; npos for a text missing after the
// one before it.
std::vector<size_t> InOrder(const std::string& output, const std::vector<std::string>& texts) {
    std::vector<size_t> at;
    size_t from = 0;
    for (const std::string& t : texts) {
        from = from == std::string::npos ? from : output.find(t, from);
        at.push_back(from);
    }
    return at;
}

void ExpectInOrder(const std::string& output, const std::vector<std::string>& texts) {
    const std::vector<size_t> at = InOrder(output, texts);
    for (size_t i = 0; i < texts.size(); ++i)
        EXPECT_NE(at[i], std::string::npos) << "\"" << texts[i] << "\" missing, or before the line above it\n"
                                            << output;
}

// As the game ships: the loading scene starts the SDK, which says what it does at info level.
const Json kShippedStart = {{"DisableAutoInit", true},
                            {"LogLevel", 2},
                            {"AndroidBannerAdUnitId", "e2e-banner"},
                            {"AndroidInterstitialAdUnitId", "e2e-interstitial"},
                            {"AndroidRewardedVideoAdUnitId", "e2e-rewarded"}};

// A fresh player against the emulator: the loading scene stores the remote tuning (the 240-level
// order), starts the SDK, and the chain runs through the advertising id, configuration, GA,
// analytics, consent (not needed) and stepback to the ads; the levels played go past the first 25.
TEST(PinwoodEndToEnd, AFreshStartRunsTheStartUpChainAndPlaysPastTheFirst25Levels) {
    ASSERT_FALSE(PinwoodBinary().empty()) << "bin/pinwood not found above the test binary";
    const std::string key = pinwood_test::RandomPayloadKey();
    pinwood_test::EmulatorLaunch launch;
    launch.name = "pinwood-e2e-chain";
    launch.settings = pinwood_test::EmulatorSettingsJson(key);
    EmulatorProcess emulator(launch);
    ASSERT_TRUE(emulator.Ok()) << emulator.Why();
    const fs::path dir = pinwood_test::FreshDir("pinwood_e2e", "chain");
    const int levels = kSanitized ? 2 : 27;
    const GameRun run =
        PlayLevels(levels, dir / "data",
                   {"--settings", WriteGameSettings(dir, key, emulator.BaseUrl(), kShippedStart).string()});
    ASSERT_TRUE(run.status.ExitedWith(0)) << run.output;
    ExpectInOrder(run.output, {"Success", "Advertising ID Callback ", "Initializing Vesk SDK v",
                               "GDPR Completed. Needs Consent: False Ads Consent: True", "Ads initialized"});
    ASSERT_EQ(run.played.size(), static_cast<size_t>(levels)) << run.output;
    if (!kSanitized) {
        EXPECT_EQ(run.played.back(), "26") << "the 26th level of the stored order";
    }

    engine::ApplicationInfo app;
    app.dataDirectory = (dir / "data").string();
    engine::Runtime rt(std::make_unique<engine::ManualClock>(), app);
    pinwood::GameConfigModel stored;
    std::string why;
    ASSERT_TRUE(pinwood::GameConfigModel::FromText(
        engine::PlayerPrefs::GetString(pinwood::GameConfig::kPrefsKey), stored, &why))
        << why;
    ASSERT_EQ(stored.LevelOrder.size(), 240u);
    EXPECT_EQ(stored.LevelOrder[45], 45);
    EXPECT_EQ(stored.LevelOrder[46], 50) << "46 to 49 are left out";
    EXPECT_EQ(stored.LevelOrder.back(), 243);
    // The chain's requests reached the services it calls.
    std::map<std::string, int> endpoints;
    for (const Json& r : emulator.Requests()) ++endpoints[r.value("endpoint", "")];
    for (const char* endpoint :
         {"RemoteConfig", "GetGameConfig", "Ga", "GDPRGetConsent", "Analytics", "Stepback"})
        EXPECT_GE(endpoints[endpoint], 1) << endpoint;
    // The stepback configuration went to the native component, and the ads it steps through
    // come back as ad loads with their line items.
    int adLoads = 0;
    for (const Json& row : emulator.Events())
        if (row.value("event_type", "") == "ad_load") {
            ++adLoads;
            EXPECT_NE(Param(row["event"], "event_data", "line_item_name"), "") << row.dump();
        }
    EXPECT_GE(adLoads, 1);
}

// The consent service says consent is needed: the first-start consent screen comes up over the
// game in the language of its texts, the bot accepts everything, the choice reaches the service
// and the analytics, and the chain goes on to the ads.
TEST(PinwoodEndToEnd, ConsentNeededShowsTheScreenAndAcceptingCompletesTheChain) {
    ASSERT_FALSE(PinwoodBinary().empty()) << "bin/pinwood not found above the test binary";
    for (const char* language : {"en", "zh"}) {
        SCOPED_TRACE(language);
        const std::string key = pinwood_test::RandomPayloadKey();
        pinwood_test::EmulatorLaunch launch;
        launch.name = std::string("pinwood-e2e-consent-") + language;
        launch.settings = pinwood_test::EmulatorSettingsJson(key);
        EmulatorProcess emulator(launch);
        ASSERT_TRUE(emulator.Ok()) << emulator.Why();
        emulator.Admin("PUT", "consent", Json{{"scenario", "needs_consent"}, {"language", language}});
        const fs::path dir = pinwood_test::FreshDir("pinwood_e2e", std::string("consent-") + language);
        const GameRun run =
            PlayLevels(1, dir / "data",
                       {"--settings", WriteGameSettings(dir, key, emulator.BaseUrl(), kShippedStart).string(),
                        "--screenshots", (dir / "shots").string()});
        ASSERT_TRUE(run.status.ExitedWith(0)) << run.output;
        ExpectInOrder(run.output,
                      {"Initializing Vesk SDK v", "GDPR Completed. Needs Consent: True Ads Consent: True",
                       "Ads initialized"});
        EXPECT_TRUE(fs::exists(dir / "shots" / "level01-id0-start.png"))
            << "the consent screen over the level";

        const Json sets = emulator.Requests("GDPRSetConsent");
        ASSERT_EQ(sets.size(), 1u) << sets.dump();
        EXPECT_EQ(sets[0]["request"].value("ac", false), true) << sets.dump();
        std::map<std::string, int> types;
        for (const Json& row : emulator.Events()) ++types[row.value("event_type", "")];
        EXPECT_EQ(types["gdpr_consent_screen_show"], 1);
        EXPECT_EQ(types["gdpr_gave_consent"], 1);
    }
}

// No service at start: the game plays while the SDK checks the connection once a second; when
// the emulator comes up on the address, the chain runs to the ads within the same run.
TEST(PinwoodEndToEnd, WithTheServicesDownTheGamePlaysAndTheChainCompletesOnceTheyComeUp) {
    ASSERT_FALSE(PinwoodBinary().empty()) << "bin/pinwood not found above the test binary";
    const fs::path dir = pinwood_test::FreshDir("pinwood_e2e", "services-come-up");
    const int port = ClosedPort();
    ASSERT_GT(port, 0);
    const std::string key = pinwood_test::RandomPayloadKey();
    const fs::path settings =
        WriteGameSettings(dir, key, "http://127.0.0.1:" + std::to_string(port), kShippedStart);
    // Long enough in frames for the emulator to come up while it runs; it ends by itself.
    ChildProcess game({PinwoodBinary().string(), "--headless", "--frames", "200000", "--data-dir",
                       (dir / "data").string(), "--settings", settings.string()},
                      /*mergeStderr=*/true);
    ASSERT_TRUE(game.Started()) << game.Why();
    std::string output;
    int checks = 0;
    while (checks < 2) {
        const std::optional<std::string> line = game.ReadLine();
        ASSERT_TRUE(line.has_value()) << output;
        output += *line + "\n";
        checks += line->find("Not connected...") != std::string::npos;
    }
    EXPECT_NE(output.find("pinwood: first level playable"), std::string::npos) << "the game does not wait";

    pinwood_test::EmulatorLaunch launch;
    launch.name = "pinwood-e2e-comes-up";
    launch.settings = pinwood_test::EmulatorSettingsJson(key);
    launch.port = port;
    EmulatorProcess emulator(launch);
    ASSERT_TRUE(emulator.Ok()) << emulator.Why();
    bool adsUp = false;
    while (!adsUp) {
        const std::optional<std::string> line = game.ReadLine();
        ASSERT_TRUE(line.has_value()) << output;
        output += *line + "\n";
        adsUp = line->find("Ads initialized") != std::string::npos;
    }
    ExpectInOrder(output, {"Checking internet connection...", "Not connected...", "Not connected...",
                           "Connected to the internet!", "Initializing Vesk SDK v", "Ads initialized"});
    game.Signal(SIGTERM);
    game.ReadToEnd();
    game.Wait();
}

// The configuration service picks the gRPC protocol: the game's events reach the emulator's TLS
// tracker (trusting the emulator's certificate), each stored once, and none goes over HTTP.
TEST(PinwoodEndToEnd, WithTheGrpcProtocolTheGamesEventsArriveThroughTheTracker) {
    ASSERT_FALSE(PinwoodBinary().empty()) << "bin/pinwood not found above the test binary";
    const std::string key = pinwood_test::RandomPayloadKey();
    pinwood_test::EmulatorLaunch launch;
    launch.name = "pinwood-e2e-grpc";
    launch.settings = pinwood_test::EmulatorSettingsJson(key);
    EmulatorProcess emulator(launch);
    ASSERT_TRUE(emulator.Ok()) << emulator.Why();
    emulator.Admin("PATCH", "answers/GetGameConfig",
                   Json{{"data", {{"server_implementation_protocol", "1"}}}});
    const fs::path dir = pinwood_test::FreshDir("pinwood_e2e", "grpc");
    Json settings = kShippedStart;
    settings["TrackerAddress"] = emulator.TrackerAddress();
    settings["TrackerRootCertificates"] = emulator.TrackerCertificate();
    const GameRun run = PlayTwoLevels(
        dir / "data", {"--settings", WriteGameSettings(dir, key, emulator.BaseUrl(), settings).string()});
    ASSERT_TRUE(run.status.ExitedWith(0)) << run.output;

    std::set<std::string> carried;  // event ids the tracker's answered calls carried
    for (const Json& call : emulator.Admin("GET", "requests?service=tracker"))
        if (call.value("outcome", "") == "answered")
            for (const Json& id : call.value("events", Json::array())) carried.insert(id.get<std::string>());
    std::map<std::string, int> types;
    for (const Json& row : emulator.Events()) {
        ++types[row.value("event_type", "")];
        EXPECT_TRUE(carried.count(row.value("event_id", ""))) << "not over gRPC: " << row.dump();
        EXPECT_EQ(row.value("received", 0), 1) << row.dump();
    }
    EXPECT_EQ(types["session_start"], 1);
    EXPECT_GE(types["level_event"], 4) << "both levels' start and win";
    EXPECT_TRUE(emulator.Requests("Analytics").empty()) << "no event over HTTP";
}

// A settings file that can't be used stops the start with one line naming the problem, exit 2,
// before anything is played.
TEST(PinwoodEndToEnd, AnUnusableSettingsFileStopsTheStartWithExit2) {
    ASSERT_FALSE(PinwoodBinary().empty()) << "bin/pinwood not found above the test binary";
    const fs::path dir = pinwood_test::FreshDir("pinwood_e2e", "unusable-settings");
    std::ofstream(dir / "broken.json") << "{ \"PayloadKey\": ";
    std::ofstream(dir / "list.json") << "[1, 2]";
    struct Row {
        std::string file;
        std::string says;
    };
    for (const Row& row : {Row{(dir / "missing.json").string(), "can't read"},
                           Row{(dir / "broken.json").string(), "is not valid JSON"},
                           Row{(dir / "list.json").string(), "must hold a JSON object"}}) {
        SCOPED_TRACE(row.file);
        ChildProcess game({PinwoodBinary().string(), "--headless", "--autoplay", "1", "--data-dir",
                           (dir / "data").string(), "--settings", row.file},
                          /*mergeStderr=*/true);
        const std::string output = game.ReadToEnd();
        EXPECT_TRUE(game.Wait().ExitedWith(2)) << output;
        EXPECT_NE(output.find("pinwood: can't use the SDK settings: "), std::string::npos) << output;
        EXPECT_NE(output.find(row.says), std::string::npos) << output;
        EXPECT_EQ(output.find("autoplay:"), std::string::npos) << "nothing was played";
    }
}

}  // namespace

// The configuration asks for the rate-us panel at play count 0: a fresh player's first
// interstitial request shows the panel instead (its picture written), the emulator gets one
// impression, and a later run over the same data shows the interstitial: once per device.
TEST(PinwoodEndToEnd, TheRateUsPromptTakesTheFirstInterstitialsPlaceOncePerDevice) {
    ASSERT_FALSE(PinwoodBinary().empty()) << "bin/pinwood not found above the test binary";
    const std::string key = pinwood_test::RandomPayloadKey();
    pinwood_test::EmulatorLaunch launch;
    launch.name = "pinwood-e2e-rate-us";
    launch.settings = pinwood_test::EmulatorSettingsJson(key);
    EmulatorProcess emulator(launch);
    ASSERT_TRUE(emulator.Ok()) << emulator.Why();
    emulator.Admin(
        "POST", "scenario",
        Json{{"answers",
              {{"GetGameConfig", {{"data", {{"rate_us_type", "0"}, {"rate_us_show_level", "0"}}}}}}}});
    const fs::path dir = pinwood_test::FreshDir("pinwood_e2e", "rate-us");
    const std::string settings = WriteGameSettings(dir, key, emulator.BaseUrl(), kShippedStart).string();
    auto run = [&](const std::string& shots) {
        ChildProcess game(
            {PinwoodBinary().string(), "--headless", "--frames", "700", "--data-dir", (dir / "data").string(),
             "--settings", settings, "--show-ad", "interstitial", "--screenshots", (dir / shots).string()},
            /*mergeStderr=*/true);
        GameRun r;
        r.output = game.ReadToEnd();
        r.status = game.Wait();
        return r;
    };
    auto impressions = [&] {
        int n = 0;
        for (const Json& row : emulator.Admin("GET", "events"))
            n += row.value("event_type", "") == "rate_us_impression";
        return n;
    };

    const GameRun first = run("first");
    ASSERT_TRUE(first.status.ExitedWith(0)) << first.output;
    EXPECT_NE(first.output.find("ad: the rate-us prompt took the interstitial's place"), std::string::npos)
        << first.output;
    EXPECT_TRUE(fs::exists(dir / "first" / "rate-us.png"));
    EXPECT_EQ(impressions(), 1);

    const GameRun second = run("second");
    ASSERT_TRUE(second.status.ExitedWith(0)) << second.output;
    EXPECT_EQ(second.output.find("rate-us prompt"), std::string::npos) << second.output;
    EXPECT_TRUE(fs::exists(dir / "second" / "ad-interstitial.png"));
    EXPECT_EQ(impressions(), 1);
}

// The panel due after the first level: the bot answers "yes" between the levels, the emulator
// gets the choice with the play count and the configuration, and the store's review window follows
// (the bot gives four stars); the levels go on.
TEST(PinwoodEndToEnd, TheBotAnswersTheRateUsPanelAndTheChoiceAndTheStoreReviewFollow) {
    ASSERT_FALSE(PinwoodBinary().empty()) << "bin/pinwood not found above the test binary";
    const std::string key = pinwood_test::RandomPayloadKey();
    pinwood_test::EmulatorLaunch launch;
    launch.name = "pinwood-e2e-rate-us-choice";
    launch.settings = pinwood_test::EmulatorSettingsJson(key);
    EmulatorProcess emulator(launch);
    ASSERT_TRUE(emulator.Ok()) << emulator.Why();
    emulator.Admin(
        "POST", "scenario",
        Json{{"answers",
              {{"GetGameConfig", {{"data", {{"rate_us_type", "0"}, {"rate_us_show_level", "1"}}}}}}}});
    const fs::path dir = pinwood_test::FreshDir("pinwood_e2e", "rate-us-choice");
    const GameRun run =
        PlayLevels(3, dir / "data",
                   {"--settings", WriteGameSettings(dir, key, emulator.BaseUrl(), kShippedStart).string()});
    ASSERT_TRUE(run.status.ExitedWith(0)) << run.output;
    EXPECT_EQ(run.played.size(), 3u) << run.output;
    ExpectInOrder(run.output, {"store review: review flow requested", "store review: review flow launched",
                               "store review: review window closed, 4 stars submitted"});
    std::vector<Json> choices;
    for (const Json& row : emulator.Admin("GET", "events"))
        if (row.value("event_type", "") == "rate_us_choice") choices.push_back(row["event"]);
    ASSERT_EQ(choices.size(), 1u);
    EXPECT_EQ(Param(choices[0], "event_data", "choice"), "1") << choices[0].dump();
    EXPECT_EQ(Param(choices[0], "event_data", "showed_level"), "1") << choices[0].dump();
    EXPECT_EQ(Param(choices[0], "event_data", "config_show_type"), "0") << choices[0].dump();
}

// The cross-promotion panel as a newcomer sees it with --show-ad crosspromo: the first start asks
// for the list and caches the promoted game's clip, the panel plays it (two pictures that differ),
// the bot taps the game and then closes the panel; the impression and the click reach the emulator
// as events and as tracking-link hits. The next start plays the clip from the cache and asks for no
// list.
TEST(PinwoodEndToEnd, TheCrossPromotionClipIsCachedPlayedInThePanelAndItsImpressionAndClickTracked) {
    ASSERT_FALSE(PinwoodBinary().empty()) << "bin/pinwood not found above the test binary";
    const std::string key = pinwood_test::RandomPayloadKey();
    pinwood_test::EmulatorLaunch launch;
    launch.name = "pinwood-e2e-crosspromo";
    launch.settings = pinwood_test::EmulatorSettingsJson(key);
    EmulatorProcess emulator(launch);
    ASSERT_TRUE(emulator.Ok()) << emulator.Why();
    const fs::path dir = pinwood_test::FreshDir("pinwood_e2e", "crosspromo");
    Json start = kShippedStart;
    start["UseCrossPromotion"] = true;
    const std::string settings = WriteGameSettings(dir, key, emulator.BaseUrl(), start).string();
    const auto slurp = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const auto count = [&](const char* type) {
        int n = 0;
        for (const Json& row : emulator.Events())
            if (row.value("event_type", "") == type) {
                ++n;
                EXPECT_EQ(Param(row["event"], "event_data", "game_id"), "woodland") << row.dump();
            }
        return n;
    };

    for (const char* shots : {"first", "second"}) {
        SCOPED_TRACE(shots);
        const GameRun run = PlayLevels(
            1, dir / "data",
            {"--settings", settings, "--show-ad", "crosspromo", "--screenshots", (dir / shots).string()});
        ASSERT_TRUE(run.status.ExitedWith(0)) << run.output;
        EXPECT_NE(run.output.find("ad: cross promotion shown (Woodland Blocks)"), std::string::npos)
            << run.output;
        EXPECT_EQ(run.played.size(), 1u) << run.output;
        const std::string one = slurp(dir / shots / "crosspromo-1.png");
        const std::string two = slurp(dir / shots / "crosspromo-2.png");
        EXPECT_FALSE(one.empty());
        EXPECT_FALSE(two.empty());
        EXPECT_NE(one, two) << "the clip plays: its pictures a second apart differ";
    }
    EXPECT_TRUE(fs::is_regular_file(dir / "data" / "VeskCrossVideos" / "woodland.mp4"));
    EXPECT_EQ(emulator.Requests("CrossPromo").size(), 1u) << "the second start plays from the cache";
    EXPECT_EQ(count("cross_promo_impression"), 2);
    EXPECT_EQ(count("cross_promo_click"), 2);
    std::map<std::string, int> hits;
    for (const Json& r : emulator.Requests("Track")) ++hits[r.value("path", "")];
    EXPECT_EQ(hits["/crosspromo/track/impression"], 2);
    EXPECT_EQ(hits["/crosspromo/track/click"], 2);
}

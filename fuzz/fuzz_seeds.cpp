// fuzz_seeds OUT_DIR [RESOURCE_ROOT...]: writes the seed corpus of every fuzz target under
// OUT_DIR/<target>/, from real records: what the game and the SDK store, the emulator's built-in
// answers (as the SDK receives them, encrypted under the fuzz key, and plain), the SDK's request
// records, the shipped settings, and every template and layout under the resource roots. Seeds are
// generated, never committed.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "emulator/consent.h"
#include "emulator/contract.h"
#include "emulator/emulator_settings.h"
#include "emulator/event_store.h"
#include "emulator/saved_state.h"
#include "emulator/scenario.h"
#include "emulator/services.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "fuzz/fuzz_support.h"
#include "game/game_config.h"
#include "game/player_data.h"
#include "game/scene_loader.h"
#include "sdk/analytics/events/analytics_state.h"
#include "sdk/analytics/events/event_base.h"
#include "sdk/analytics/events/event_records.h"
#include "sdk/analytics/events/events.h"
#include "sdk/crypto/base64.h"
#include "sdk/crypto/crpyto.h"
#include "sdk/wire/ltv_records.h"
#include "sdk/wire/tracker/tracker_wire.h"

namespace fs = std::filesystem;
using namespace pinwood_fuzz;
using vesk::Json;

namespace {

// Set once in main() from the first argument, before any of the seed functions run; Write() puts
// every target's folder beneath it.
fs::path out;
// Goes up by one for each Write() call and is printed by main() as the total.
size_t written = 0;

// Stores one input as OUT_DIR/target/name, making the folder on first use. The stream is binary
// because seeds hold zero bytes, cipher bytes and newlines that must reach the target unchanged. A
// second write under the same target and name replaces the first, which is why seeds written in
// loops carry a counter or a key in their names.
void Write(const std::string& target, const std::string& name, const std::string& bytes) {
    const fs::path dir = out / target;
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
    ++written;
}

// Reads the bytes as they are, with no newline conversion. A file that cannot be opened gives an
// empty string, not an error.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Uses the key that the request target also writes into its emulator settings, so that a payload
// made here can be decrypted there. Only the text of the result is taken; a failure is not
// reported from here.
std::string Encrypted(const std::string& plain) {
    return vesk::Crpyto::TryEncrypt(plain, FuzzPayloadKey()).text;
}

// The analytics state the events read their common parameters from: a user a few sessions in.
struct SeedState final : vesk::analytics::AnalyticsState {
    vesk::analytics::UserData user;
    // Holds a default-constructed attribution, not nullopt, so events built on this state see one
    // as present.
    std::optional<vesk::analytics::UserAttribution> attribution = vesk::analytics::UserAttribution{};
    const vesk::analytics::UserData* User() const override { return &user; }
    // The same id goes into the SessionStartEvent in BufferSeeds(). It is above 2^53, so a reader
    // that passes it through a double would change it, while it still fits int64_t.
    int64_t SessionId() const override { return 7212345678901234567; }
    const std::optional<vesk::analytics::UserAttribution>& Attribution() const override {
        return attribution;
    }
    int64_t LastEngagementSentTime() const override { return 1718000000000; }
    bool StepbackSamplingUser() const override { return false; }
    int32_t SessionBannerCount() const override { return 1; }
    int32_t SessionInterCount() const override { return 2; }
    int32_t SessionRewardedCount() const override { return 0; }
    int32_t SessionMissedInterCount() const override { return 0; }
    int32_t SessionMissedRewardedCount() const override { return 0; }
};

// Fixed values, so the seeds made from this user do not change from run to run. It is used twice:
// stored as the user_data record, and as the user behind the buffered events. The first-touch time
// matches the FirstOpenEvent in BufferSeeds(), and the session amount of 3 matches its
// SessionStartEvent.
vesk::analytics::UserData SomeUser() {
    vesk::analytics::UserData u;
    u.UserId = "b1a2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d";
    u.FirstTouchTimestamp = 1717000000000;
    u.AmountSession = 3;
    u.PlayCount = 11;
    u.SuccessfulLevels = 8;
    u.AdvertisingIdentifier = "5f0c1d2e-3a4b-4c5d-8e6f-7a8b9c0d1e2f";
    return u;
}

// Gives the cipher target one record in four forms: Base64 of the plain text, the encrypted
// payload, that payload's raw bytes, and the plain text for a round trip.
void CipherSeeds(const Json& record) {
    const std::string text = record.dump();
    Write("payload_cipher_fuzz", "base64", Seed(CipherKind::Base64Text, vesk::Base64Encode(text)));
    Write("payload_cipher_fuzz", "payload", Seed(CipherKind::Payload, Encrypted(text)));
    // The payload text is Base64, so it is decoded to get at the raw bytes; the dereference relies
    // on Encrypted() having returned valid Base64. The zero byte in front is built with the count
    // constructor, since a "\0" literal would convert to an empty string.
    Write("payload_cipher_fuzz", "raw_payload",
          Seed(CipherKind::RawPayload, std::string(1, '\0') + *vesk::Base64Decode(Encrypted(text))));
    Write("payload_cipher_fuzz", "round_trip", Seed(CipherKind::RoundTrip, text));
}

void AnswerSeeds(const Json& answers) {
    // Request type -> the emulator's answer key, in AnswerKind order.
    const char* names[] = {
        "GDPRGetConsent", "GDPRSetConsent", "GetGameConfig", "Analytics", "IdentityGeoLocation",
        "CrossPromo",     "Stepback",       "LtvRange",      "D0Range",   "Ga"};
    // Checks the number of names only. Their order has to be kept by hand, because the index below
    // is used as the kind: two swapped names would still compile but label each answer as the
    // other.
    static_assert(std::size(names) == static_cast<size_t>(AnswerKind::kCount));
    for (size_t i = 0; i < std::size(names); ++i) {
        const auto it = answers.find(names[i]);
        // An answer that the scenario does not have is skipped, and the kinds after it keep their
        // numbers.
        if (it == answers.end()) continue;
        const std::string text = it->dump();
        const unsigned kind = static_cast<unsigned>(i);
        // The first byte selects both the kind and the form: values below kCount mean an encrypted
        // answer, and the next kCount values the same answers in plain. With ten kinds,
        // GetGameConfig at index 2 gets byte 2 for its payload and byte 12 for its plain text.
        const unsigned plain = kind + static_cast<unsigned>(AnswerKind::kCount);
        Write("server_answer_fuzz", std::string(names[i]) + "_payload",
              std::string(1, static_cast<char>(kind)) + Encrypted(text));
        Write("server_answer_fuzz", std::string(names[i]) + "_plain",
              std::string(1, static_cast<char>(plain)) + text);
        // The game config answer is also a seed for the remote config target, which reads the same
        // JSON as its SDK table.
        if (i == static_cast<size_t>(AnswerKind::GameConfig))
            Write("remote_config_fuzz", "sdk_table", Seed(RemoteKind::SdkTable, text));
    }
}

// Takes the settings from the first root that has the file; later roots are not read. The one text
// serves both the SDK's and the emulator's settings reader.
void SettingsSeeds(const std::vector<fs::path>& roots) {
    for (const fs::path& root : roots) {
        const fs::path file = root / "VeskSettings.json";
        if (!fs::is_regular_file(file)) continue;
        const std::string text = ReadFile(file);
        Write("settings_fuzz", "sdk_settings", Seed(SettingsKind::SdkSettings, text));
        Write("settings_fuzz", "emulator_settings", Seed(SettingsKind::EmulatorSettings, text));
        // Parsing does not throw: text that is not JSON gives a discarded value, which is no
        // object, so only the URL seeds are left out. The prefix test below accepts http and https
        // alike.
        const Json j = Json::parse(text, nullptr, false);
        int n = 0;
        if (j.is_object())
            for (const auto& [key, value] : j.items())
                if (value.is_string() && value.get<std::string>().rfind("http", 0) == 0)
                    Write("settings_fuzz", "url_" + std::to_string(n++),
                          Seed(SettingsKind::HttpUrl, value.get<std::string>()));
        break;
    }
}

void SdkRecordSeeds() {
    Write("sdk_records_fuzz", "user_data", Seed(SdkRecordKind::UserData, Json(SomeUser()).dump()));
    Write("sdk_records_fuzz", "consent_texts_en",
          Seed(SdkRecordKind::ConsentTexts,
               vesk::emulator::ConsentTexts(vesk::emulator::ConsentLanguage::English).dump()));
    Write("sdk_records_fuzz", "consent_texts_zh",
          Seed(SdkRecordKind::ConsentTexts,
               vesk::emulator::ConsentTexts(vesk::emulator::ConsentLanguage::Chinese).dump()));
    // Left at its defaults, so this seed shows the record as it is before any value is set.
    vesk::ConversionValueData values;
    Write("sdk_records_fuzz", "conversion_values",
          Seed(SdkRecordKind::ConversionValueData, Json(values).dump()));
    vesk::analytics::AdExpired expired;
    expired.Line = "line-7";
    expired.Network = "simulated";
    expired.Stepback = 2;
    expired.AdType = "INTERSTITIAL";
    Write("sdk_records_fuzz", "ad_expired", Seed(SdkRecordKind::AdExpired, Json(expired).dump()));
}

void BufferSeeds() {
    SeedState state;
    state.user = SomeUser();
    // The events need a current state to read from, so it is set before the first one is built and
    // stays until their JSON is written.
    vesk::analytics::AnalyticsState::SetCurrent(&state);
    std::vector<std::unique_ptr<vesk::analytics::EventBase>> events;
    namespace ev = vesk::analytics::events;
    // Two level events, one with extra parameters and one without, so that the buffer holds both
    // shapes.
    events.push_back(std::make_unique<ev::LevelEvent>(12, vesk::analytics::LevelStatus::Success, 31.5f,
                                                      vesk::analytics::ExtraParams{{"piece_count", 4}}));
    events.push_back(std::make_unique<ev::LevelEvent>(13, vesk::analytics::LevelStatus::Start, 0.0f));
    events.push_back(std::make_unique<ev::SessionStartEvent>(7212345678901234567, 3));
    events.push_back(std::make_unique<ev::FirstOpenEvent>(1717000000000));
    Write("event_buffer_fuzz", "http_buffer",
          Seed(BufferKind::HttpBuffer, vesk::analytics::EventsToJsonText(events)));
    // The pointer refers to a local of this function, so it is cleared before the function returns
    // and the state is destroyed.
    vesk::analytics::AnalyticsState::SetCurrent(nullptr);

    // The first event fills the plain fields, the map and the nested messages; the second has only
    // an id and a type, so the buffer also shows how unset fields are written.
    std::vector<analyticspb::Event> wire(2);
    wire[0].set_id("0000002a-0000-4000-8000-000000000001");
    wire[0].set_type("level_event");
    wire[0].set_timestamp(1718000000000);
    wire[0].set_userid("b1a2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d");
    wire[0].set_platform("Linux");
    (*wire[0].mutable_eventdata())["level"] = "12";
    wire[0].mutable_device()->set_deviceid("dev");
    wire[0].mutable_appinfo()->set_gameid("pinwood");
    wire[1].set_id("0000002a-0000-4000-8000-000000000002");
    wire[1].set_type("session_start");
    Write("event_buffer_fuzz", "grpc_buffer",
          Seed(BufferKind::GrpcBuffer, vesk::tracker::EventsToJsonText(wire)));
}

void RecordSeeds() {
    pinwood::PlayerDataModel player;
    Write("player_records_fuzz", "player_new", Seed(PlayerRecordKind::PlayerData, player.ToJson().dump()));
    // The same object is changed after its first dump, so the fields not named here keep a new
    // player's values in the second seed.
    player.LevelsPassed = 42;
    player.CurrentLevelId = 17;
    player.TotalCoins = 1250;
    player.CurrentVersion = "0.1.0";
    player.ClaimedThemeIds = {0, 3, 5};
    player.ClaimedBackgroundIds = {0, 1};
    Write("player_records_fuzz", "player_played", Seed(PlayerRecordKind::PlayerData, player.ToJson().dump()));
    Write("player_records_fuzz", "game_config",
          Seed(PlayerRecordKind::GameConfig, pinwood::GameConfigModel{}.ToJson().dump()));

    // The counter runs on through both loops: with five remote defaults the names are game_value_0
    // to game_value_4, and the first SDK value is sdk_value_5.
    int n = 0;
    for (const auto& [key, text] : pinwood::SceneLoader::RemoteDefaults())
        Write("remote_config_fuzz", "game_value_" + std::to_string(n++), Seed(RemoteKind::GameValue, text));
    // A cache caught between fetch and activation: the fetched and active tables differ and the
    // flag is set. Values are strings even when they hold JSON, as the level order does.
    Write("remote_config_fuzz", "cache",
          Seed(RemoteKind::Cache,
               R"({"fetched":{"LevelOrder":"[3,1,2]","PieceForce":"120"},"active":{"AdMode":"0"},)"
               R"("fetched_unactivated":true,"fetch_time":1718000000.5})"));
    // Number spellings that a parser may treat differently: surrounding spaces, a leading plus, a
    // fraction, an exponent and negatives.
    for (const char* text : {"12", " -3 ", "+7", "0.25", "1e-3", "-1"})
        Write("remote_config_fuzz", "sdk_value_" + std::to_string(n++), Seed(RemoteKind::SdkValue, text));
}

void TemplateSeeds(const std::vector<fs::path>& roots) {
    // One running number for all folders and roots, which keeps names apart when files in
    // different subfolders are called the same. The limit on levels compares against this total:
    // if 30 files came before, the levels take numbers 30 to 40 and the rest are passed over.
    // Directory order is unspecified, so which levels those are can differ between machines.
    int n = 0;
    for (const fs::path& root : roots) {
        for (const char* folder : {"Prefabs", "UI", "UIPrefabs", "Levels"}) {
            if (!fs::is_directory(root / folder)) continue;
            for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
                if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
                // A few levels are enough: they share their shape.
                if (std::string(folder) == "Levels" && n > 40) continue;
                Write("template_fuzz", std::string(folder) + "_" + std::to_string(n++),
                      Seed(TemplateKind::Template, ReadFile(entry.path())));
            }
        }
    }
}

void EmulatorSeeds(const vesk::emulator::Scenario& scenario) {
    // The request target's inputs: a byte of flags (fuzz/emulator_request_fuzz.cpp), then
    // "METHOD PATH\n" and the body.
    enum : unsigned { kForm = 1, kEncrypt = 2, kAgent = 4, kToken = 8, kHost = 16 };
    // Puts the flags byte in front directly, where other seeds use Seed(), because the target
    // reads it as bits and not as a kind. The body is always given in plain: with kEncrypt set,
    // the target encrypts it itself before sending. The target splits at the first newline, so the
    // request line must not contain one.
    auto request = [](const std::string& name, unsigned flags, const std::string& line,
                      const std::string& body) {
        Write("emulator_request_fuzz", name, std::string(1, static_cast<char>(flags)) + line + "\n" + body);
    };
    std::string error;
    Json shipped =
        Json::parse(std::ifstream(vesk::emulator::EmulatorSettings::DefaultFile()), nullptr, false);
    if (shipped.is_object()) {
        // The same replacement as in the request target's start-up, so the routes below come from
        // the same settings that its emulator runs with. If the settings cannot be read, only the
        // endpoint seeds are missing; the fixed requests further down are still written.
        shipped["PayloadKey"] = FuzzPayloadKey();
        if (const auto settings = vesk::emulator::EmulatorSettings::FromJson(shipped, &error)) {
            for (const vesk::emulator::Route& route : vesk::emulator::BuildRoutes(settings->prefixes)) {
                if (route.kind != vesk::emulator::RouteKind::Endpoint) continue;
                const Json record = vesk::emulator::SampleRecord(route.endpoint);
                const unsigned form = vesk::emulator::IsFormEndpoint(route.endpoint) ? kForm : 0;
                // A null record means the endpoint takes no body; dumping it would send the word
                // "null" instead.
                const std::string body = record.is_null() ? "" : record.dump();
                // Each endpoint gets two seeds that differ only in kEncrypt. For a form endpoint
                // the flag bytes are 7 and 5, for a raw one 6 and 4.
                request(route.endpoint, form | kEncrypt | kAgent, "POST " + route.path, body);
                request(route.endpoint + "_plain", form | kAgent, "POST " + route.path, body);
                if (!record.is_null()) CipherSeeds(record);
            }
        }
    }
    request("video", 0, "GET /crosspromo/videos/woodland.mp4", "");
    request("track", 0, "GET /crosspromo/track/woodland?game=pinwood&creative=1", "");
    // Starts from the sample record and sets the id and type, so the event carries a type that the
    // admin_events query below filters on.
    Json event = vesk::emulator::SampleRecord("Analytics");
    event["event_id"] = "0000002a-0000-4000-8000-000000000001";
    event["event_type"] = "level_event";
    request("analytics_event", kForm | kEncrypt | kAgent, "POST /analytics/v3", event.dump());
    // The admin calls that change something carry the token and the Host header (8 + 16 = 24); the
    // GET calls carry the Host header alone (16).
    const unsigned admin = kToken | kHost;
    request("admin_status", kHost, "GET /_emulator/status", "");
    request("admin_requests", kHost, "GET /_emulator/requests?service=config&outcome=answered&since=1", "");
    request("admin_events", kHost,
            "GET /_emulator/events?event_type=level_event,first_open&limit=5&repeats=true", "");
    request("admin_counts", kHost, "GET /_emulator/events/counts", "");
    request("admin_answer", kHost, "GET /_emulator/answers/Stepback", "");
    request("admin_patch", admin, "PATCH /_emulator/answers/Stepback", R"({"banner_stepback": 4})");
    request("admin_put_answer", admin, "PUT /_emulator/answers/GDPRGetConsent", R"({"needs_consent": true})");
    request("admin_fault", admin, "PUT /_emulator/faults/analytics", R"({"status": 500, "error_rate": 0.5})");
    request("admin_faults", admin, "DELETE /_emulator/faults", "");
    request("admin_contract", admin, "PUT /_emulator/contract", R"({"mode": "strict"})");
    request("admin_consent", admin, "PUT /_emulator/consent",
            R"({"scenario": "needs_consent", "language": "zh"})");
    request("admin_export", kHost, "GET /_emulator/export", "");
    request("admin_events_delete", admin, "DELETE /_emulator/events", "");
    // This document must stay free of "hang" and "latency_ms" at any depth: the request target
    // returns early on a body with either key, and the seed would then never reach the emulator.
    request("admin_scenario", admin, "POST /_emulator/scenario",
            R"({"answers": {"GetGameConfig": {"data": {"stepback_config_id": "-1"}}},
                "faults": {"Stepback": {"fail_next": 2, "status": 503}, "Analytics": {"lost_ack": true}},
                "plain_bodies": true, "contract": "lenient", "consent": "needs_consent"})");

    // A wider document than the one above. It may include a latency, since the admin target only
    // applies scenarios and does not wait for answers.
    const std::string scenarioDoc = R"({
      "answers": {"GetGameConfig": {"data": {"stepback_config_id": "-1"}}, "GDPRGetConsent": {"needs_consent": true},
                  "RemoteConfig": {"entries": {"sb": "7"}}, "LtvRange": {"conversion_value": 12}},
      "faults": {"analytics": {"status": 500, "error_rate": 0.5, "body": "busy"},
                 "remote_config": {"status": 429, "headers": {"Retry-After": "1"}}, "all": {"latency_ms": 20},
                 "prediction": {"outage": true}, "Stepback": {"fail_next": 2, "status": 503},
                 "Analytics": {"fail_next": 1, "lost_ack": true}},
      "plain_bodies": true, "contract": "strict", "consent": {"scenario": "needs_consent", "language": "zh"}})";
    Write("emulator_admin_fuzz", "scenario", Seed(EmulatorAdminKind::Scenario, scenarioDoc));
    Write("emulator_admin_fuzz", "fault",
          Seed(EmulatorAdminKind::Fault,
               R"({"status": 503, "fail_next": 2, "headers": {"Retry-After": "1"}})"));
    // Taken from the default scenario, the same one the admin target starts from, and used both as
    // the kept state and as the state part of the export.
    const Json state = vesk::emulator::ScenarioState(scenario);
    Write("emulator_admin_fuzz", "state", Seed(EmulatorAdminKind::State, state.dump()));
    auto store = vesk::emulator::EventStore::Open("", &error);
    if (store) {
        // One stored event, so the export has something to merge. The id and type arguments repeat
        // what the document itself says.
        store->Add("0000002a-0000-4000-8000-000000000001", "level_event",
                   Json{{"event_id", "0000002a-0000-4000-8000-000000000001"}, {"event_type", "level_event"}},
                   1718000000000, &error);
        // The export seed is left out when the store does not open or the text cannot be made; the
        // other seeds are not affected.
        if (const auto text = vesk::emulator::ExportText(state, *store, &error))
            Write("emulator_admin_fuzz", "export", Seed(EmulatorAdminKind::Export, *text));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: fuzz_seeds OUT_DIR [RESOURCE_ROOT...]\n";
        return 2;
    }
    engine::Debug::SetStderrEnabled(false);
    out = argv[1];
    // With no resource roots this is empty, and the settings and template seeds are simply not
    // written. The argument check above guarantees that argv + 2 is not past the end of the range.
    std::vector<fs::path> roots(argv + 2, argv + argc);
    // Events read the device's facts, which live in a runtime's data folder: a throw-away one.
    engine::ApplicationInfo app;
    app.dataDirectory = (out / ".seed-data").string();
    fs::create_directories(app.dataDirectory);
    // Held by pointer so that it can be destroyed before the end of main(). It has to exist before
    // BufferSeeds() builds its events.
    auto runtime = std::make_unique<engine::Runtime>(std::make_unique<engine::ManualClock>(), app);
    const vesk::emulator::Scenario scenario = vesk::emulator::Scenario::Defaults(false);
    AnswerSeeds(scenario.answers);
    SettingsSeeds(roots);
    SdkRecordSeeds();
    BufferSeeds();
    RecordSeeds();
    TemplateSeeds(roots);
    EmulatorSeeds(scenario);
    // The runtime goes before its data folder is removed, so nothing it does while closing can
    // find the folder gone or leave files behind in the corpus.
    runtime.reset();
    fs::remove_all(app.dataDirectory);
    std::cout << "fuzz_seeds: " << written << " seeds under " << out.string() << "\n";
    return 0;
}

// The contract: a request that strays from its endpoint's method, worker, content type, agent
// header or record is refused in strict mode with the reason, and served in lenient mode with the
// reason kept in the request log.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "emulator/contract.h"
#include "emulator_fixture.h"
#include "sdk/crypto/crpyto.h"

namespace {

using pinwood_test::EmulatorTest;
using pinwood_test::Json;
using vesk::Crpyto;
using vesk::emulator::ServiceClient;

// Helpers that spoil a sample record in exactly one way, so that a refusal can be traced to that
// one fault.
class EmulatorContract : public EmulatorTest {
  protected:
    // Encrypts a record under the emulator's key by hand. Call picks the framing itself, so the
    // cases with a wrong method, form or content type seal the record here and send it with
    // PostRaw, PostForm or Send.
    std::string Seal(const Json& record) const { return Crpyto::TryEncrypt(record.dump(), key_).text; }
    // Keeps every other member of the sample, so "missing key" is the reason to expect and nothing
    // else.
    Json Without(const std::string& endpoint, const char* key) const {
        Json record = Sample(endpoint);
        record.erase(key);
        return record;
    }
    // Adds the key if the sample lacks it and replaces its value if it is there, so it serves both
    // for unknown keys and for values of the wrong type.
    Json With(const std::string& endpoint, const char* key, const Json& value) const {
        Json record = Sample(endpoint);
        record[key] = value;
        return record;
    }
};

struct OffContract {
    const char* what;
    const char* endpoint;
    // Gets the fixture's client. The cases about the agent header leave it unused and send through
    // a client of their own, captured by reference.
    std::function<vesk::emulator::ClientReply(const ServiceClient&)> send;
    const char* reason;  // a fragment of the reason given
};

// The same table is sent twice to one emulator, first in strict and then in lenient mode, so the
// mode is the one difference between a 400 and a 200.
TEST_F(EmulatorContract, StrictRefusesWhatLenientServesAndBothSayWhy) {
    Start();
    const ServiceClient& sdk = *client_;
    ServiceClient noAgent(emulator_->BaseUrl(), key_);
    // An empty agent leaves the header out altogether, which is what the reason "no X-Vesk-Agent
    // header" depends on.
    noAgent.SetAgent("");
    ServiceClient otherGame(emulator_->BaseUrl(), key_);
    otherGame.SetAgent("com.pinwood.test 1.2.3 Android othergame");
    ServiceClient noPlatform(emulator_->BaseUrl(), key_);
    noPlatform.SetAgent("com.pinwood.test 1.2.3");

    // The lambdas capture local clients and the fixture by reference and so are good only inside
    // this test. Each row strays in one respect and is otherwise what the endpoint expects; the
    // reason is a fragment, enough to tell which rule was broken.
    const std::vector<OffContract> cases = {
        {"a raw body where a form belongs", "GetGameConfig",
         [&](const ServiceClient& c) { return c.PostRaw("/config/v1", Seal(Sample("GetGameConfig"))); },
         "is sent as a multipart form with the field \"data\", not as \"text/plain\""},
        {"a form where a raw body belongs", "GDPRGetConsent",
         [&](const ServiceClient& c) { return c.PostForm("/consent/c", Seal(Sample("GDPRGetConsent"))); },
         "is sent as a text/plain body, not as a multipart form"},
        {"another content type", "GDPRSetConsent",
         [&](const ServiceClient& c) {
             return c.PostRaw("/consent/s", Seal(Sample("GDPRSetConsent")),
                              {"Content-Type: application/json"});
         },
         "not as \"application/json\""},
        {"PUT on a POST endpoint", "CrossPromo",
         [&](const ServiceClient& c) { return c.Send("PUT", "/crosspromo", Seal(Sample("CrossPromo"))); },
         "CrossPromo is sent with POST, not PUT"},
        {"a GET where a record belongs", "CrossPromo",
         [&](const ServiceClient& c) { return c.Get("/crosspromo"); },
         "CrossPromo is sent with POST, not GET"},
        {"no agent header", "Stepback",
         [&](const ServiceClient&) { return noAgent.Call("/config/s/v3", Sample("Stepback"), true).reply; },
         "no X-Vesk-Agent header"},
        {"the agent of another game", "Ga",
         [&](const ServiceClient&) { return otherGame.Call("/ga/v1", Sample("Ga"), true).reply; },
         "names the game \"othergame\", not \"pinwood\""},
        {"an agent without its platform", "Ga",
         [&](const ServiceClient&) { return noPlatform.Call("/ga/v1", Sample("Ga"), true).reply; },
         "is not \"BUNDLE VERSION Android GAMEID\""},
        {"a missing key", "GetGameConfig",
         [&](const ServiceClient& c) {
             return c.Call("/config/v1", Without("GetGameConfig", "os"), true).reply;
         },
         "missing key \"os\""},
        {"an unknown key", "LtvRange",
         [&](const ServiceClient& c) {
             return c.Call("/prediction/v1/p", With("LtvRange", "user", "u-1"), true).reply;
         },
         "unknown key \"user\""},
        {"a number as text", "Stepback",
         [&](const ServiceClient& c) {
             return c.Call("/config/s/v3", With("Stepback", "config_id", "1"), true).reply;
         },
         "\"config_id\" is a text, not a whole number"},
        {"a flag as a number", "GDPRSetConsent",
         [&](const ServiceClient& c) {
             return c.Call("/consent/s", With("GDPRSetConsent", "ac", 1), false).reply;
         },
         "\"ac\" is a whole number, not true or false"},
        {"an event without its time", "Analytics",
         [&](const ServiceClient& c) {
             // The id "no-time" is looked up again at the end: absent after the strict round,
             // stored once after the lenient one.
             Json event = SampleEvent("no-time", "level_end");
             event.erase("event_timestamp");
             return c.Call("/analytics/v3", event, true).reply;
         },
         "missing key \"event_timestamp\""},
        {"a list where a record belongs", "D0Range",
         [&](const ServiceClient& c) {
             return c.Call("/prediction/v1/d", Json::array({1, 2}), true).reply;
         },
         "the D0Range record is a list, not an object"},
    };

    // Several endpoints appear in more than one case, CrossPromo and Ga among them, and the log
    // holds both rounds. The last entry for the endpoint is the request just sent, so this has to
    // be called right after it and before the next one.
    auto logged = [&](const OffContract& c) {
        const Json entries = Admin("GET", std::string("requests?endpoint=") + c.endpoint);
        return entries.empty() ? Json() : entries.back();
    };
    // True when one of the logged violations contains the fragment; the full texts say more than
    // the table does.
    auto names = [](const Json& violations, const std::string& fragment) {
        for (const Json& v : violations)
            if (v.get<std::string>().find(fragment) != std::string::npos) return true;
        return false;
    };

    for (const OffContract& c : cases) {
        SCOPED_TRACE(std::string("strict: ") + c.what);
        const auto reply = c.send(sdk);
        EXPECT_EQ(reply.status, 400) << reply.body;
        const Json body = Json::parse(reply.body, nullptr, false);
        EXPECT_EQ(body.value("status", ""), "rejected");
        EXPECT_NE(body.value("reason", "").find("off contract: "), std::string::npos) << reply.body;
        // The caller is told the same reason that the log keeps, so both are searched for the one
        // fragment.
        EXPECT_NE(body.value("reason", "").find(c.reason), std::string::npos) << reply.body;
        const Json entry = logged(c);
        EXPECT_EQ(entry["outcome"], "rejected");
        EXPECT_TRUE(names(entry["violations"], c.reason)) << entry["violations"];
    }
    // Checked before the mode changes, because the lenient round sends the same event again and
    // stores it.
    EXPECT_TRUE(Admin("GET", "events").empty()) << "a refused event is not stored";

    // Switches the running emulator; the log of the strict round stays, which is why logged()
    // takes the last entry.
    EXPECT_EQ(Admin("PUT", "contract", Json{{"mode", "lenient"}}), (Json{{"mode", "lenient"}}));
    for (const OffContract& c : cases) {
        SCOPED_TRACE(std::string("lenient: ") + c.what);
        const auto reply = c.send(sdk);
        EXPECT_EQ(reply.status, 200) << reply.body;
        const Json entry = logged(c);
        EXPECT_EQ(entry["outcome"], "answered");
        // An answered request still carries its violations in the log. Without them lenient mode
        // would hide the very faults it lets through.
        EXPECT_TRUE(names(entry["violations"], c.reason)) << entry["violations"];
    }
    // Exactly one: a copy stored during the strict round would not add a row, but the empty
    // listing checked above rules that out.
    EXPECT_EQ(Admin("GET", "events?event_id=no-time").size(), 1u) << "served leniently, the event is kept";
}

TEST_F(EmulatorContract, RequestsOnContractCarryNoViolations) {
    Start();
    const Json contract = Admin("GET", "contract");
    EXPECT_EQ(contract["mode"], "strict");
    ASSERT_TRUE(contract["endpoints"].contains("Stepback"));
    EXPECT_EQ(contract["endpoints"]["Stepback"]["worker"], "form");
    // The contract describes each member in the words its refusals use, as in "is a text, not a
    // whole number".
    EXPECT_EQ(contract["endpoints"]["Stepback"]["record"]["config_id"], "a whole number");
    // The flag says whether the endpoint takes a form or a raw body. It has to match the
    // endpoint's worker, or strict mode refuses the request.
    const struct {
        const char* path;
        bool form;
    } routes[] = {{"/consent/c", false},      {"/consent/s", false},  {"/config/v1", true},
                  {"/crosspromo", false},     {"/config/s/v3", true}, {"/prediction/v1/p", true},
                  {"/prediction/v1/d", true}, {"/ga/v1", true}};
    for (const auto& r : routes) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(client_->Call(r.path, SampleAt(r.path), r.form).reply.status, 200);
    }
    // The services that take either method, and the remote-config fetch that sends no agent.
    EXPECT_EQ(client_->Get("/identity").status, 200);
    ServiceClient plain(emulator_->BaseUrl(), key_);
    plain.SetAgent("");
    EXPECT_EQ(plain.Get("/remote-config/fetch").status, 200);
    // Goes through everything logged since Start(). A request on contract has no "violations"
    // member at all, not an empty list.
    for (const Json& entry : Admin("GET", "requests"))
        EXPECT_FALSE(entry.contains("violations")) << entry.dump();
}

// Each case is a fresh start with its own option and file. The mode is then changed through a
// scenario document, so that the reset has something to undo.
TEST_F(EmulatorContract, TheModeComesFromTheCommandLineOrTheScenarioAndResetsToTheStart) {
    const struct {
        const char* option;  // --contract; empty: none
        Json scenario;       // the --scenario file; null: none
        const char* mode;
    } cases[] = {
        {"", nullptr, "lenient"},
        {"strict", nullptr, "strict"},
        {"", Json{{"contract", "strict"}}, "strict"},
        {"lenient", Json{{"contract", "strict"}}, "lenient"},  // the command line has the last word
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.scenario.dump());
        // The emulator keeps its state across starts, and each case ends with a mode of its own; a
        // state left in place could decide the next case instead of the options under test.
        std::filesystem::remove_all(dir_ / "data");  // no kept state from the case before
        launch_.contract = c.option;
        // The launch options belong to the fixture and outlive the iteration, so the scenario file
        // of one case has to be cleared before a case that has none.
        launch_.scenarioFile.clear();
        if (!c.scenario.is_null()) {
            std::ofstream(dir_ / "scenario.json") << c.scenario.dump();
            launch_.scenarioFile = (dir_ / "scenario.json").string();
        }
        Start();
        EXPECT_EQ(Admin("GET", "contract")["mode"], c.mode);
        EXPECT_EQ(Admin("GET", "status")["contract"], c.mode);
        // Always the opposite of the expected mode, so the change shows and the reset is seen to
        // bring the first mode back.
        const std::string other = std::string(c.mode) == "strict" ? "lenient" : "strict";
        Admin("POST", "scenario", Json{{"contract", other}});
        EXPECT_EQ(Admin("GET", "contract")["mode"], other);
        Admin("POST", "reset");
        EXPECT_EQ(Admin("GET", "contract")["mode"], c.mode) << "reset returns to the start's mode";
    }
    // Sent to the emulator of the last case, which is still running. An unknown mode and a value
    // that is not text are both refused.
    EXPECT_EQ(client_->Send("PUT", "/_emulator/contract", R"({"mode":"loose"})").status, 400);
    EXPECT_EQ(client_->Send("POST", "/_emulator/scenario", R"({"contract":true})").status, 400);
}

// Without a limit, a record with thousands of stray keys would put thousands of reasons into the
// reply and the log.
TEST(ContractTest, ReasonsStayFewForAFloodOfStrayKeys) {
    Json record = vesk::emulator::SampleRecord("Ga");
    for (int i = 0; i < 5000; ++i) record["stray" + std::to_string(i)] = i;
    const std::vector<std::string> reasons = vesk::emulator::CheckRecord("Ga", record);
    ASSERT_FALSE(reasons.empty());
    EXPECT_LE(reasons.size(), 21u);
    // The last reason stands for those left out. If 21 come back, 20 of them name a stray key and
    // the last one reads "4980 more problems with the record", as 5000 - 20 is 4980.
    EXPECT_EQ(reasons.back(), std::to_string(5000 - (reasons.size() - 1)) + " more problems with the record");
    const std::string line = vesk::emulator::JoinViolations(reasons);
    // The joined line names five reasons and counts the rest: with 21 reasons it ends in "; and 16
    // more". The bound on its length below holds as long as the single reasons stay short.
    EXPECT_NE(line.find("; and " + std::to_string(reasons.size() - 5) + " more"), std::string::npos) << line;
    EXPECT_LT(line.size(), 1000u);

    // The wire's own records are the contract: what the SDK writes passes as it is.
    EXPECT_TRUE(vesk::emulator::CheckRecord("Ga", vesk::emulator::SampleRecord("Ga")).empty());
    // An endpoint without a described record accepts any members, so a stray key there gives no
    // reason.
    EXPECT_TRUE(vesk::emulator::CheckRecord("IdentityGeoLocation", Json{{"anything", 1}}).empty())
        << "no record described: not checked";
}

}  // namespace

// The consent service by scenario: what it answers in each, the language of its texts, the choice
// a set request puts on record, and how the scenario is chosen, kept and guarded.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "emulator/consent.h"
#include "emulator_fixture.h"

namespace {

using pinwood_test::EmulatorTest;
using pinwood_test::Json;
using vesk::emulator::ConsentLanguage;
using vesk::emulator::ConsentTexts;

// Starts from the wire's sample record and changes just the locale, so the request stays on
// contract. The default "DE" gets English texts while the language is "auto", and the tests that
// call GetConsent() without a locale count on that.
Json GetRequest(const std::string& locale = "DE") {
    Json record = EmulatorTest::Sample("GDPRGetConsent");
    record["locale"] = locale;
    return record;
}

// "ac" carries the player's ads choice and has to be a real boolean: the contract tests show that
// a 1 in its place is refused in strict mode.
Json SetRequest(bool adsConsent) {
    Json record = EmulatorTest::Sample("GDPRSetConsent");
    record["ac"] = adsConsent;
    return record;
}

// The three flags of an answer, for comparing in one go.
Json Flags(const Json& answer) {
    // A flag the answer lacks turns into null, which equals neither true nor false, so a
    // comparison with FlagsOf fails instead of passing by accident. The answer itself must be an
    // object, because value() throws on anything else.
    return Json{{"needs_consent", answer.value("needs_consent", Json())},
                {"has_consent", answer.value("has_consent", Json())},
                {"ads_consent", answer.value("ads_consent", Json())}};
}

// The order is needs, has, ads throughout the tests. Three bools in a row compile in any order, so
// a swapped pair shows up only as a failing comparison.
Json FlagsOf(bool needs, bool has, bool ads) {
    return Json{{"needs_consent", needs}, {"has_consent", has}, {"ads_consent", ads}};
}

class ConsentTest : public EmulatorTest {
  protected:
    // The last argument of Call is false because the consent endpoints take a raw text/plain body,
    // not a form. The status is checked with EXPECT since gtest's ASSERT macros cannot be used in
    // a function that returns a value; an answer that could not be read comes back as null.
    Json GetConsent(const std::string& locale = "DE") {
        const auto exchange = client_->Call("/consent/c", GetRequest(locale), false);
        EXPECT_EQ(exchange.reply.status, 200) << exchange.reply.body;
        return exchange.answer.value_or(Json());
    }
    // Sends the choice the same way as GetConsent sends its request. The returned answer holds
    // "acknowledged", which says that the request was accepted and not that the choice went on
    // record: a forced scenario acknowledges too.
    Json SetConsent(bool adsConsent) {
        const auto exchange = client_->Call("/consent/s", SetRequest(adsConsent), false);
        EXPECT_EQ(exchange.reply.status, 200) << exchange.reply.body;
        return exchange.answer.value_or(Json());
    }
};

// One emulator runs through all the scenarios, each PUT replacing the scenario before it, so this
// also shows that a switch takes effect without a restart.
TEST_F(ConsentTest, EachScenarioAnswersAsTheConsentServiceWould) {
    Start();
    EXPECT_EQ(Flags(GetConsent()), FlagsOf(false, false, true)) << "not needed by default";
    struct Case {
        const char* scenario;
        Json flags;  // null: both endpoints fail
    };
    // The ads flag stays true until there is a refusal: "needs_consent" already answers ads true
    // while has_consent is still false. Only "refused_ads" turns it off.
    const Case cases[] = {
        {"needs_consent", FlagsOf(true, false, true)},
        {"has_consent", FlagsOf(true, true, true)},
        {"refused_ads", FlagsOf(true, true, false)},
        {"not_needed", FlagsOf(false, false, true)},
        {"service_down", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        EXPECT_EQ(Admin("PUT", "consent", Json{{"scenario", c.scenario}})["scenario"], c.scenario);
        EXPECT_EQ(Admin("GET", "status")["consent"], c.scenario);
        // Empties the request log so that the count of faults below covers this scenario alone:
        // one call to each of the two endpoints makes 2.
        Admin("DELETE", "requests");
        if (c.flags.is_null()) {
            for (const char* path : {"/consent/c", "/consent/s"}) {
                // Both paths are sent the get request's record, the set endpoint included, and
                // both must still answer 503. Only the reply is looked at, as its body is plain
                // text and not a consent answer.
                const auto reply = client_->Call(path, GetRequest(), false).reply;
                EXPECT_EQ(reply.status, 503) << path;
                EXPECT_EQ(reply.body, "consent service down");
            }
            EXPECT_EQ(Admin("GET", "requests?outcome=fault").size(), 2u);
            EXPECT_EQ(client_->Call("/config/v1", SampleAt("/config/v1"), true).reply.status, 200)
                << "only the consent service is down";
            continue;
        }
        const Json answer = GetConsent();
        EXPECT_EQ(Flags(answer), c.flags);
        EXPECT_EQ(answer["text"]["lang"], "en") << "every answer has the texts";
        // The same 49 as in the field list of ConsentTextsTest at the end; a text added to or
        // taken from the record changes both numbers and that list.
        EXPECT_EQ(answer["text"].size(), 49u);
    }
}

TEST_F(ConsentTest, TextsFollowTheDeviceCountryUnlessALanguageIsForced) {
    Start();
    // The cases refer to these two strings instead of copying them, so they have to be declared
    // before the table and live as long as it does.
    const std::string zh = "zh", en = "en";
    // The odd rows mark the edges of the country match. "mo" shows that letter case does not
    // matter, "ZH" is a language and not one of the countries, and "CNX" shows that the whole code
    // has to match and not just its start. An empty locale falls back to English. The last two
    // rows force a language against what the country would give.
    const struct {
        const char* language;
        const char* locale;
        const std::string& shown;
    } cases[] = {
        {"auto", "CN", zh}, {"auto", "TW", zh},  {"auto", "HK", zh}, {"auto", "SG", zh},
        {"auto", "mo", zh}, {"auto", "US", en},  {"auto", "DE", en}, {"auto", "", en},
        {"auto", "ZH", en}, {"auto", "CNX", en}, {"en", "CN", en},   {"zh", "US", zh},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.locale);
        // A change names just the members it sets. The scenario is left out here and stays as it
        // was, which the test of recorded choices relies on as well.
        Admin("PUT", "consent", Json{{"language", c.language}});
        const Json text = GetConsent(c.locale)["text"];
        EXPECT_EQ(text["lang"], c.shown);
        const Json& expected =
            ConsentTexts(c.shown == zh ? ConsentLanguage::Chinese : ConsentLanguage::English);
        // The "lang" field could be right above texts of the other language, so one real text is
        // compared too.
        EXPECT_EQ(text["initial_text_title"], expected["initial_text_title"]);
    }
    // The last case left the language forced to "zh", so this is the Chinese delete text although
    // the default locale is "DE". Its link has to lead back to the running emulator, hence the
    // comparison with BaseUrl() and not with a fixed address.
    const std::string deleteText = GetConsent()["text"]["delete_desc"];
    EXPECT_NE(deleteText.find("<link=\"" + emulator_->BaseUrl() + "/privacy/request\">"), std::string::npos)
        << deleteText;
}

// The stages share one emulator and build on each other: what a set request or a PUT leaves behind
// is the starting point of the next check, so their order matters.
TEST_F(ConsentTest, ASetChoiceIsOnRecordForLaterAnswersUnlessForced) {
    Start();
    Admin("PUT", "consent", Json{{"scenario", "needs_consent"}});
    EXPECT_EQ(SetConsent(false)["acknowledged"], true);
    // The scenario alone answers true, false, true. The recorded refusal turns has_consent to true
    // and ads_consent to false, and leaves needs_consent as the scenario has it.
    EXPECT_EQ(Flags(GetConsent()), FlagsOf(true, true, false)) << "the refusal is on record";
    SetConsent(true);
    EXPECT_EQ(Flags(GetConsent()), FlagsOf(true, true, true)) << "a later choice replaces it";
    EXPECT_EQ(Admin("GET", "consent")["recorded"], true);

    // The scenario is the one already in force. Naming it again is still a choice of scenario and
    // drops the recorded answer, so has_consent goes back to false.
    Admin("PUT", "consent", Json{{"scenario", "needs_consent"}});
    EXPECT_EQ(Flags(GetConsent()), FlagsOf(true, false, true)) << "choosing a scenario starts afresh";

    // With "forced" set, a set request is acknowledged as usual but nothing is recorded, so the
    // ads choice of true sent next must not show in the answer.
    Admin("PUT", "consent", Json{{"scenario", "refused_ads"}, {"forced", true}});
    EXPECT_EQ(SetConsent(true)["acknowledged"], true);
    EXPECT_EQ(Flags(GetConsent()), FlagsOf(true, true, false)) << "forced: the scenario's answer stays";
    EXPECT_EQ(Admin("GET", "consent")["recorded"], false);

    // What the answer table sets itself wins until a scenario is chosen again.
    Admin("PUT", "consent", Json{{"forced", false}});
    Admin("PATCH", "answers/GDPRGetConsent",
          Json{{"needs_consent", false}, {"text", {{"banner_desc", "Hi"}}}});
    Json answer = GetConsent();
    // The scenario is still "refused_ads", since the last PUT named only "forced". It answers
    // true, true, false; the patch sets needs_consent to false, which gives false, true, false.
    EXPECT_EQ(Flags(answer), FlagsOf(false, true, false));
    EXPECT_EQ(answer["text"]["banner_desc"], "Hi");
    // Overrides are reported by the top-level member of the answer: the patch changed banner_desc,
    // but the name listed is "text". The comparison is of arrays, so the order of the names
    // counts.
    EXPECT_EQ(Admin("GET", "consent")["answer_overrides"], Json::array({"needs_consent", "text"}));
    // Choosing a scenario throws away the patched members as well as a recorded choice. Without
    // that, needs_consent would stay false here and the banner would still read "Hi".
    Admin("PUT", "consent", Json{{"scenario", "has_consent"}});
    answer = GetConsent();
    EXPECT_EQ(Flags(answer), FlagsOf(true, true, true));
    EXPECT_EQ(answer["text"]["banner_desc"], ConsentTexts(ConsentLanguage::English)["banner_desc"]);
    EXPECT_TRUE(Admin("GET", "consent")["answer_overrides"].empty());
}

// The second Start() runs over the same folder with the same launch options, so whatever is the
// same afterwards was read back from the state the first run kept.
TEST_F(ConsentTest, TheScenarioAndTheChoiceOnRecordSurviveARestart) {
    Start();
    Admin("PUT", "consent", Json{{"scenario", "needs_consent"}, {"language", "zh"}});
    SetConsent(false);
    const Json before = Admin("GET", "consent");
    Start();
    // Compares the whole consent state at once, so a member added to it later is covered by this
    // check too.
    EXPECT_EQ(Admin("GET", "consent"), before);
    // "US" would get English texts in "auto", so a Chinese answer can only come from the language
    // that was kept.
    const Json answer = GetConsent("US");
    EXPECT_EQ(Flags(answer), FlagsOf(true, true, false));
    EXPECT_EQ(answer["text"]["lang"], "zh");
    // A reset goes back to the start, whose consent service needs no consent.
    Admin("POST", "reset");
    EXPECT_EQ(Flags(GetConsent()), FlagsOf(false, false, true));
}

TEST_F(ConsentTest, ScenarioDocumentsChooseItAndResetReturnsToTheFile) {
    // The file has to be complete before Start() reads it. The stream is a temporary, so it is
    // flushed and closed at the end of this statement.
    std::ofstream(dir_ / "scenario.json")
        << Json{{"consent", {{"scenario", "refused_ads"}, {"language", "zh"}}}}.dump();
    launch_.scenarioFile = (dir_ / "scenario.json").string();
    Start();
    Json answer = GetConsent("US");
    EXPECT_EQ(Flags(answer), FlagsOf(true, true, false));
    EXPECT_EQ(answer["text"]["lang"], "zh");

    // The document's answers patch what its consent scenario answers, in any order of members.
    emulator_->Scenario(Json{{"answers", {{"GDPRGetConsent", {{"text", {{"banner_desc", "Hello"}}}}}}},
                             {"consent", "needs_consent"}});
    // The document names its scenario as a bare string, the short form of an object with
    // "scenario". It says nothing of the language, so "zh" from the start file still holds and the
    // texts not patched stay Chinese even for "US".
    answer = GetConsent("US");
    EXPECT_EQ(Flags(answer), FlagsOf(true, false, true));
    EXPECT_EQ(answer["text"]["banner_desc"], "Hello");
    EXPECT_EQ(answer["text"]["warning_title"], ConsentTexts(ConsentLanguage::Chinese)["warning_title"])
        << "a text object replaces only the fields it names";

    // The reset goes back to the start file and not to the built-in default: "refused_ads" answers
    // true, true, false, where "not_needed" would answer false, false, true.
    Admin("POST", "reset");
    EXPECT_EQ(Flags(GetConsent()), FlagsOf(true, true, false));
}

TEST_F(ConsentTest, ChangingItNeedsTheTokenAndAValidState) {
    Start();
    // Built with the address and the key but without the admin token. The body it sends is a valid
    // change, so the missing token is the one thing the 401 can be about.
    const vesk::emulator::ServiceClient noToken(emulator_->BaseUrl(), key_);
    EXPECT_EQ(noToken.Send("PUT", "/_emulator/consent", R"({"scenario": "needs_consent"})").status, 401);
    // Two of these bodies name "needs_consent" beside a bad member. A change has to be checked as
    // a whole before any of it is applied; otherwise the scenario would already have moved when
    // the bad member is found, and the check of the state at the end would fail.
    const struct {
        const char* body;
        const char* reason;
    } bad[] = {
        {R"({"scenario": "maybe"})", "not_needed, needs_consent"},
        {R"({"scenario": "needs_consent", "language": "fr"})", "\"auto\", \"en\" or \"zh\""},
        {R"({"forced": "yes"})", "forced"},
        {R"({"recorded": 1})", "recorded"},
        {R"({"scenario": "needs_consent", "colour": 1})", "unknown consent member \"colour\""},
        {R"([1])", "a scenario's name or"},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.body);
        const auto reply = client_->Send("PUT", "/_emulator/consent", c.body);
        EXPECT_EQ(reply.status, 400);
        const std::string why = Json::parse(reply.body, nullptr, false).value("error", "");
        EXPECT_NE(why.find(c.reason), std::string::npos) << reply.body;
    }
    // A scenario document goes through the same check of names as the consent endpoint, and is
    // refused with 400 too.
    EXPECT_EQ(client_->Send("POST", "/_emulator/scenario", R"({"consent": {"scenario": "gone"}})").status,
              400);
    const Json state = Admin("GET", "consent");
    EXPECT_EQ(state["scenario"], "not_needed") << "nothing refused was applied";
    EXPECT_EQ(state["language"], "auto");
    EXPECT_EQ(Flags(GetConsent()), FlagsOf(false, false, true));
}

TEST(ConsentTextsTest, EveryFieldIsWrittenInBothLanguages) {
    // The order is part of the check, since the keys are compared as a list. That is why
    // learn_more_row_2 stands ahead of learn_more_row_1: the texts are written in that order.
    const std::vector<std::string> fields = {
        "lang",
        "initial_text_title",
        "initial_text_desc",
        "initial_text_information",
        "initial_text_privacy_policy",
        "initial_text_ads_consent",
        "initial_text_analytics",
        "initial_text_accept_button",
        "initial_text_tell_more",
        "learn_more_title",
        "learn_more_desc",
        "learn_more_row_2",
        "learn_more_row_1",
        "learn_more_row_3",
        "learn_more_desc_2",
        "learn_more_accept_button",
        "learn_more_privacy_settings",
        "partners_title",
        "partners_desc",
        "warning_title",
        "warning_desc",
        "warning_accept_button",
        "warning_confirm",
        "warning_result_title",
        "warning_result_desc",
        "warning_result_accept_button",
        "warning_result_confirm",
        "privacy_title",
        "privacy_desc_off",
        "privacy_desc",
        "privacy_desc_2",
        "privacy_desc_button",
        "privacy_button_first_phase",
        "privacy_button_second_phase",
        "privacy_row_1",
        "privacy_row_2",
        "access_modify_data",
        "delete_my_data",
        "am_idfa_label",
        "am_message_label",
        "am_email_label",
        "am_name_label",
        "am_save_btn",
        "am_back_btn",
        "am_title",
        "am_desc",
        "delete_title",
        "delete_desc",
        "banner_desc",
    };
    ASSERT_EQ(fields.size(), 49u);
    const Json& english = ConsentTexts(ConsentLanguage::English);
    const Json& chinese = ConsentTexts(ConsentLanguage::Chinese);
    EXPECT_EQ(english["lang"], "en");
    EXPECT_EQ(chinese["lang"], "zh");
    for (const Json* texts : {&english, &chinese}) {
        // Collected in the order of iteration, which works because the Json type keeps members as
        // they were inserted. A type that sorts its keys would begin with "access_modify_data" and
        // fail the comparison.
        std::vector<std::string> keys;
        for (const auto& [key, value] : texts->items()) {
            keys.push_back(key);
            // An ASSERT, because get<std::string>() on the next line throws for a value that is
            // not a string.
            ASSERT_TRUE(value.is_string()) << key;
            EXPECT_FALSE(value.get<std::string>().empty()) << key;
        }
        EXPECT_EQ(keys, fields) << "the record's fields, in its order";
        // The emulator's texts keep this mark in both titles, in both languages, so a translation
        // must carry it over unchanged.
        for (const char* title : {"initial_text_title", "learn_more_title"})
            EXPECT_NE((*texts)[title].get<std::string>().find("[REPLACE_GAME_NAME]"), std::string::npos)
                << title;
    }
    for (const std::string& field : fields) {
        if (field == "lang") continue;
        // In UTF-8 a character beyond ASCII consists of bytes of 0x80 and above, so one such byte
        // is enough to tell. The cast is needed where char is signed: there the byte 0xE4 reads as
        // -28 and would compare as less than 0x80. "lang" is skipped because its value "zh" is
        // plain ASCII.
        const std::string text = chinese[field];
        EXPECT_TRUE(std::any_of(text.begin(), text.end(),
                                [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            << field << " is not written in Chinese: " << text;
    }
}

}  // namespace

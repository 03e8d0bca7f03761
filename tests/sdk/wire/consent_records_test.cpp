// The consent service's records: the requests' keys in order, the 49 texts in theirs, and what an
// answer with missing, null or wrong-kind members reads as.

#include <gtest/gtest.h>

#include <string>

#include "sdk/wire/consent_records.h"

namespace vesk {
namespace {

// The two requests share nine base keys, from "idfa" to "tarn_id"; the setting one appends its
// choice as a tenth, "ac". Unset strings are written as null rather than left out, so the key
// count does not depend on what the caller filled in.
TEST(ConsentRecordsTest, RequestsWriteTheBaseKeysThenTheChoice) {
    SetConsentRequest set;
    set.UserAdvertisingId = "idfa-1";
    set.GDPRVersion = "v3";
    set.AdsConsent = true;
    EXPECT_EQ(Json(set).dump(),
              R"({"idfa":"idfa-1","bundle_id":null,"locale":null,"os":null,"app_version":null,)"
              R"("sdk_version":null,"device_id":null,"gdpr_version":"v3","tarn_id":null,"ac":true})");
    GetConsentRequest get;
    get.TarnId = "pinwood";
    const Json written = get;
    EXPECT_EQ(written.size(), 9u);
    EXPECT_EQ((--written.end()).key(), "tarn_id");
    EXPECT_EQ(written.get<GetConsentRequest>().TarnId, "pinwood");
}

TEST(ConsentRecordsTest, TheTextsKeepTheirFortyNineKeysInOrder) {
    const Json texts = GDPRLocalization{};
    ASSERT_EQ(texts.size(), 49u);
    // Each key is joined with a space after it, so the searches below match whole keys next to
    // their neighbours, not a key that merely starts or ends alike.
    std::string keys;
    for (auto it = texts.begin(); it != texts.end(); ++it) {
        EXPECT_TRUE(it->is_null()) << it.key();
        keys += it.key() + " ";
    }
    EXPECT_EQ(keys.rfind("lang initial_text_title ", 0), 0u);
    // Row 2 stands before row 1 in the record's order, so sorting these members by number would
    // fail here.
    EXPECT_NE(keys.find(" learn_more_desc learn_more_row_2 learn_more_row_1 learn_more_row_3 "),
              std::string::npos);
    // 37 is the length of the expected ending with its spaces: 13 + 12 + 12.
    EXPECT_EQ(keys.substr(keys.size() - 37), "delete_title delete_desc banner_desc ");
}

TEST(ConsentRecordsTest, AnswersReadMissingAndNullMembersAsAbsent) {
    const struct {
        const char* text;
        bool needs, has, ads, hasTexts;
        const char* title;
    } cases[] = {
        {R"({"needs_consent": true, "has_consent": true, "ads_consent": false})", true, true, false, false,
         ""},
        {R"({"needs_consent": false, "has_consent": false})", false, false, false, false, ""},
        {R"({"needs_consent": true, "text": null})", true, false, false, false, ""},
        {R"({"needs_consent": true, "text": {"initial_text_title": "Hi [REPLACE_GAME_NAME]", "x": 1}})", true,
         false, false, true, "Hi [REPLACE_GAME_NAME]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = Json::parse(c.text).get<GetConsentResponse>();
        EXPECT_EQ(r.NeedsConsent, c.needs);
        EXPECT_EQ(r.HasConsent, c.has);
        EXPECT_EQ(r.AdsConsent, c.ads);
        // Fatal on purpose: the lines below dereference Text, so a mismatch must end the test
        // before an empty optional is read.
        ASSERT_EQ(r.Text.has_value(), c.hasTexts);
        if (c.hasTexts) {
            EXPECT_EQ(r.Text->initial_text_title.value_or(""), c.title);
            EXPECT_FALSE(r.Text->banner_desc.has_value());
            // Written back, the texts keep their keys: what the screens read again.
            EXPECT_EQ(Json(*r.Text).get<GDPRLocalization>().initial_text_title, r.Text->initial_text_title);
        }
    }
    EXPECT_EQ(Json(GetConsentResponse{}).dump(),
              R"({"needs_consent":false,"has_consent":false,"ads_consent":false,"text":null})");
    // One bad member refuses the whole answer, even inside the nested texts. The cases are a
    // non-object, a number for a text and a text for a flag.
    for (const char* bad : {R"([1])", R"({"text": {"lang": 5}})", R"({"needs_consent": "yes"})"})
        EXPECT_ANY_THROW(Json::parse(bad).get<GetConsentResponse>()) << bad;
    EXPECT_TRUE(Json::parse(R"({"acknowledged": true})").get<SetConsentResponse>().Acknowledged);
}

}  // namespace
}  // namespace vesk

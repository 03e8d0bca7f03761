/*
 * Holds the consent service's answers: a fixed table of texts in two languages, the names used for
 * scenarios and languages in JSON, and the state that decides what a client is told. A null or
 * missing member in the stored answer means "work it out from the state"; any other value is kept
 * as an override. Apply changes the state from admin JSON, RecordChoice changes it from a client's
 * request, and FillAnswer reads it to complete an answer. Choosing a scenario also resets the
 * recorded choice, which later requests may replace unless the state is forced.
 */
#include "emulator/consent.h"

#include <algorithm>
#include <cctype>

namespace vesk::emulator {

// [SECTION] Texts
namespace {

// The views point at string literals, so they stay valid for the whole run.
struct ConsentText {
    std::string_view field;
    std::string_view english;
    std::string_view chinese;
};

// One row per field, in the record's order. "\\n" is the escaped line break the screens turn into
// a real one; privacy_desc and privacy_desc_2 are shown as they are, so they hold none, and nor
// does banner_desc.
constexpr ConsentText kTexts[] = {
    {"lang", "en", "zh"},
    {"initial_text_title", "Welcome to [REPLACE_GAME_NAME]!", "欢迎来到[REPLACE_GAME_NAME]！"},
    {"initial_text_desc",
     "We care about your privacy.\\nBefore you play, please tell us how we may use your data. Ads keep the "
     "game free, and your data helps us show ads that suit you.",
     "我们重视您的隐私。\\n开始游戏前，请告诉我们可以如何使用您的数据。广告让游戏保持免费，您的数据能帮助我们"
     "展示"
     "更适合您的广告。"},
    {"initial_text_information",
     "Your choices apply to this device. You can change them at any time under Settings > Privacy.",
     "您的选择仅适用于本设备，可随时在“设置 > 隐私”中更改。"},
    {"initial_text_privacy_policy", "I have read and accept the Privacy Policy.",
     "我已阅读并接受《隐私政策》。"},
    {"initial_text_ads_consent",
     "I agree that my data may be shared with advertising partners for personalised ads.",
     "我同意与广告合作伙伴共享我的数据，用于展示个性化广告。"},
    {"initial_text_analytics", "I am 16 or older and accept the Terms of Service.",
     "我已年满16周岁，并接受《服务条款》。"},
    {"initial_text_accept_button", "Start playing", "开始游戏"},
    {"initial_text_tell_more", "Tell me more", "了解更多"},
    {"learn_more_title", "How [REPLACE_GAME_NAME] uses your data", "[REPLACE_GAME_NAME]如何使用您的数据"},
    {"learn_more_desc",
     "We collect a few facts about your device and how you play,\\nso that we can keep the game free and "
     "make "
     "it better.",
     "我们会收集少量设备信息和游戏数据，\\n以便让游戏保持免费并不断改进。"},
    {"learn_more_row_2",
     "Advertising: with your permission, our partners use your advertising ID to show ads that suit you.",
     "广告：经您允许，我们的合作伙伴会使用您的广告标识符，为您展示更合适的广告。"},
    {"learn_more_row_1", "Better levels: we see which levels are too hard or too easy, and we fix crashes.",
     "更好的关卡：我们会了解哪些关卡太难或太简单，并修复崩溃问题。"},
    {"learn_more_row_3",
     "Your rights: you can see, change or delete your data at any time in the privacy settings.",
     "您的权利：您可随时在隐私设置中查看、更改或删除您的数据。"},
    {"learn_more_desc_2", "We never sell your personal data, and we keep it only as long as we need it.",
     "我们绝不出售您的个人数据，并且只在必要的期限内保存。"},
    {"learn_more_accept_button", "Accept and play", "接受并开始游戏"},
    {"learn_more_privacy_settings", "Privacy settings", "隐私设置"},
    {"partners_title", "Our partners", "我们的合作伙伴"},
    {"partners_desc",
     "These advertising and analytics partners may process your data for us. Tap a partner to read its "
     "privacy policy.",
     "以下广告和分析合作伙伴可能代表我们处理您的数据。点按合作伙伴即可查看其隐私政策。"},
    {"warning_title", "Are you sure?", "确定吗？"},
    {"warning_desc",
     "Ads keep this game free.\\nWithout data sharing you will still see ads, but they will suit you less.",
     "广告让这款游戏保持免费。\\n不共享数据时您仍会看到广告，但广告与您的相关性会降低。"},
    {"warning_accept_button", "Go back", "返回"},
    {"warning_confirm", "Yes, I'm sure", "确定"},
    {"warning_result_title", "Choice saved", "已保存您的选择"},
    {"warning_result_desc",
     "We will not share your data for personalised ads.\\nYou can change your mind at any time under "
     "Settings > "
     "Privacy.",
     "我们不会为个性化广告共享您的数据。\\n您可随时在“设置 > 隐私”中改变主意。"},
    {"warning_result_accept_button", "Change my choice", "更改我的选择"},
    {"warning_result_confirm", "Continue", "继续"},
    {"privacy_title", "Privacy settings", "隐私设置"},
    {"privacy_desc_off",
     "You are not sharing data for personalised ads.\\nTurn on the switch below to support the game with ads "
     "that "
     "suit you.",
     "您目前没有共享用于个性化广告的数据。\\n打开下方开关，用更适合您的广告支持这款游戏。"},
    {"privacy_desc",
     "You are sharing data with our partners for personalised ads. You can <link=\"withdraw\">withdraw your "
     "consent</link> at any time.",
     "您正在与合作伙伴共享数据，用于展示个性化广告。您可随时<link=\"withdraw\">撤回同意</link>。"},
    {"privacy_desc_2",
     "You will stop sharing information for advertising purposes. Please tap 'Save my choice'.",
     "您将停止为广告目的共享信息。请点按“保存我的选择”。"},
    {"privacy_desc_button", "Save my choice", "保存我的选择"},
    {"privacy_button_first_phase", "Close", "关闭"},
    {"privacy_button_second_phase", "Save my choice", "保存我的选择"},
    {"privacy_row_1", "Share data for personalised ads", "共享数据，用于个性化广告"},
    {"privacy_row_2", "Share gameplay data to improve the game", "共享游戏数据，用于改进游戏"},
    {"access_modify_data", "Access or change my data", "查看或更改我的数据"},
    {"delete_my_data", "Delete my data", "删除我的数据"},
    {"am_idfa_label", "Advertising ID", "广告标识符"},
    {"am_message_label", "Your request", "您的请求"},
    {"am_email_label", "E-mail address", "电子邮箱"},
    {"am_name_label", "Name", "姓名"},
    {"am_save_btn", "Send request", "发送请求"},
    {"am_back_btn", "Back", "返回"},
    {"am_title", "Access or change my data", "查看或更改我的数据"},
    {"am_desc", "Tell us what you would like to see or change. We answer by e-mail within 30 days.",
     "请告诉我们您想查看或更改的内容。我们会在30天内通过电子邮件回复。"},
    {"delete_title", "Delete my data", "删除我的数据"},
    {"delete_desc",
     "We will delete the data we hold about this device and ask our partners to do the same.\\nTo send your "
     "request, visit <link=\"{{emulator}}/privacy/request\">our data request page</link>.",
     "我们将删除与本设备相关的数据，并要求合作伙伴同样删除。\\n如需提交请求，请访问<link=\"{{emulator}}/"
     "privacy/"
     "request\">数据请求页面</link>。"},
    {"banner_desc", "Enjoying the game? Support us by allowing data sharing.",
     "喜欢这款游戏吗？允许共享数据来支持我们吧。"},
};
// Adding or removing a row without changing the count in the header stops the build here.
static_assert(std::size(kTexts) == kConsentTextFieldCount);

// Taking the names from the table keeps the public field list and the texts from drifting apart.
constexpr std::array<std::string_view, kConsentTextFieldCount> TextFields() {
    std::array<std::string_view, kConsentTextFieldCount> fields{};
    for (size_t i = 0; i < fields.size(); ++i) fields[i] = kTexts[i].field;
    return fields;
}

// Placeholders such as [REPLACE_GAME_NAME] and {{emulator}} are copied as they stand.
Json BuildTexts(bool chinese) {
    Json out = Json::object();
    for (const ConsentText& text : kTexts)
        out[std::string(text.field)] = std::string(chinese ? text.chinese : text.english);
    return out;
}

// The choice a scenario puts on record.
std::optional<bool> OwnChoice(ConsentScenario scenario) {
    // The remaining scenarios carry no choice, which is different from a refusal: has_consent
    // follows from whether a value exists, ads_consent from the value itself.
    if (scenario == ConsentScenario::HasConsent) return true;
    if (scenario == ConsentScenario::RefusedAds) return false;
    return std::nullopt;
}

// Returns false so that a caller can report and leave in one statement. A null error pointer just
// drops the message.
bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// A value of false is not absent, so an override such as "ads_consent": false survives FillAnswer.
bool Absent(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() || it->is_null();
}

}  // namespace

// The array is a static, so the reference stays valid after the call.
const std::array<std::string_view, kConsentTextFieldCount>& ConsentTextFields() {
    static constexpr std::array<std::string_view, kConsentTextFieldCount> fields = TextFields();
    return fields;
}

// Both tables are built once, on the first call, and shared; callers that want to alter the texts
// must copy them. Auto is not resolved here and gives English, so resolve it first with
// LanguageForLocale.
const Json& ConsentTexts(ConsentLanguage language) {
    static const Json english = BuildTexts(false);
    static const Json chinese = BuildTexts(true);
    return language == ConsentLanguage::Chinese ? chinese : english;
}

// [SECTION] Names

std::string_view ConsentScenarioName(ConsentScenario scenario) {
    // The enum value is the index into the name table, so the order of the two must agree.
    // ConsentScenarioByName relies on the same order in the other direction.
    return kConsentScenarioNames[static_cast<size_t>(scenario)];
}

// The match is exact, including case; an unknown name gives nullopt.
std::optional<ConsentScenario> ConsentScenarioByName(std::string_view name) {
    for (size_t i = 0; i < kConsentScenarioNames.size(); ++i)
        if (kConsentScenarioNames[i] == name) return static_cast<ConsentScenario>(i);
    return std::nullopt;
}

// Auto leaves the switch and shares the final return, so a value outside the enum also reads as
// "auto".
std::string_view ConsentLanguageName(ConsentLanguage language) {
    switch (language) {
        case ConsentLanguage::English:
            return "en";
        case ConsentLanguage::Chinese:
            return "zh";
        case ConsentLanguage::Auto:
            break;
    }
    return "auto";
}

// Searches through ConsentLanguageName, so each spelling is written in one place. A new language
// must join this list as well, or its name will not be recognised.
std::optional<ConsentLanguage> ConsentLanguageByName(std::string_view name) {
    for (const ConsentLanguage language :
         {ConsentLanguage::Auto, ConsentLanguage::English, ConsentLanguage::Chinese})
        if (ConsentLanguageName(language) == name) return language;
    return std::nullopt;
}

// Spaces are dropped and letters raised before comparing, so " cn " becomes "CN" and gives
// Chinese. The whole code must match: "zh-CN" becomes "ZH-CN" and gives English, as does an empty
// string.
ConsentLanguage LanguageForLocale(std::string_view countryCode) {
    std::string code;
    // The character is unsigned because isspace and toupper are undefined for negative values,
    // which bytes above 127 could be as plain char.
    for (const unsigned char c : countryCode)
        if (!std::isspace(c)) code.push_back(static_cast<char>(std::toupper(c)));
    for (const char* chinese : {"CN", "TW", "HK", "SG", "MO"})
        if (code == chinese) return ConsentLanguage::Chinese;
    return ConsentLanguage::English;
}

// [SECTION] Answers

Json DefaultConsentAnswer() {
    // All four members are null, so FillAnswer takes every one of them from the state.
    return Json{
        {"needs_consent", nullptr}, {"has_consent", nullptr}, {"ads_consent", nullptr}, {"text", nullptr}};
}

// Replaces the whole entry, so any overrides set in it before are lost.
void FollowConsentScenario(Json& answers) {
    answers["GDPRGetConsent"] = DefaultConsentAnswer();
}

// Lists the members that FillAnswer will not take wholly from the state. For example,
// {"has_consent": true, "text": null} gives ["has_consent"]. A missing or non-object answer gives
// an empty list.
Json ConsentAnswerOverrides(const Json& answers) {
    Json out = Json::array();
    const auto answer = answers.find("GDPRGetConsent");
    if (answer == answers.end() || !answer->is_object()) return out;
    for (const char* key : {"needs_consent", "has_consent", "ads_consent", "text"})
        if (!Absent(*answer, key)) out.push_back(key);
    return out;
}

// Apply accepts this form and restores the same state from it, including a null "recorded" for no
// choice.
Json ConsentState::ToJson() const {
    return Json{{"scenario", ConsentScenarioName(scenario)},
                {"language", ConsentLanguageName(language)},
                {"forced", forced},
                {"recorded", recorded ? Json(*recorded) : Json(nullptr)}};
}

// Accepts a bare scenario name or an object with some of the members; those left out keep their
// value, apart from "recorded" when a scenario is given. All changes go into a copy that is stored
// only at the end, so a failure at any member leaves the state as it was.
bool ConsentState::Apply(const Json& json, std::string* error) {
    const std::string scenarios = "not_needed, needs_consent, has_consent, refused_ads or service_down";
    ConsentState next = *this;
    // Sets the recorded choice along with the scenario, so a choice left from an earlier scenario
    // does not carry over.
    auto takeScenario = [&](const Json& value) {
        const std::optional<ConsentScenario> named =
            value.is_string() ? ConsentScenarioByName(value.get<std::string>()) : std::nullopt;
        if (!named) return Fail(error, "the consent scenario is " + scenarios + ", not " + value.dump());
        next.scenario = *named;
        next.recorded = OwnChoice(*named);
        return true;
    };
    // The short form leaves language and forced untouched.
    if (json.is_string()) {
        if (!takeScenario(json)) return false;
        *this = next;
        return true;
    }
    if (!json.is_object())
        return Fail(error,
                    "consent is a scenario's name or {\"scenario\", \"language\", \"forced\", \"recorded\"}");
    // The scenario goes first whatever the key order, because it resets the recorded choice. With
    // {"recorded": false, "scenario": "has_consent"} the scenario sets true, then the loop below
    // sets false, and the explicit value wins.
    if (const auto it = json.find("scenario"); it != json.end() && !takeScenario(*it)) return false;
    for (const auto& [key, value] : json.items()) {
        if (key == "scenario") continue;
        if (key == "language") {
            const std::optional<ConsentLanguage> named =
                value.is_string() ? ConsentLanguageByName(value.get<std::string>()) : std::nullopt;
            if (!named)
                return Fail(error, "the consent language is \"auto\", \"en\" or \"zh\", not " + value.dump());
            next.language = *named;
        } else if (key == "forced") {
            if (!value.is_boolean()) return Fail(error, "consent \"forced\" is true or false");
            next.forced = value.get<bool>();
        } else if (key == "recorded") {
            if (!value.is_boolean() && !value.is_null())
                return Fail(error, "consent \"recorded\" is true, false or null");
            // Null clears the choice, as if the player had not been asked yet.
            next.recorded = value.is_null() ? std::nullopt : std::optional<bool>(value.get<bool>());
        } else {
            // Unknown keys are refused, so a misspelt member is reported and not silently ignored.
            return Fail(error,
                        "unknown consent member \"" + key + "\" (scenario, language, forced, recorded)");
        }
    }
    *this = next;
    return true;
}

// Completes the answer in place and leaves members that already have a value. An answer that is
// not an object is left alone.
void ConsentState::FillAnswer(const Json& request, Json& answer) const {
    if (!answer.is_object()) return;
    // When forced, the scenario's own choice counts and the recorded one is ignored.
    const std::optional<bool> choice = forced ? OwnChoice(scenario) : recorded;
    const bool needs = scenario != ConsentScenario::NotNeeded && scenario != ConsentScenario::ServiceDown;
    if (Absent(answer, "needs_consent")) answer["needs_consent"] = needs;
    if (Absent(answer, "has_consent")) answer["has_consent"] = choice.has_value();
    // With no choice made, ads_consent is true while has_consent is false. Forced refused_ads
    // gives the reverse: has_consent true and ads_consent false.
    if (Absent(answer, "ads_consent")) answer["ads_consent"] = choice.value_or(true);

    ConsentLanguage shown = language;
    if (shown == ConsentLanguage::Auto) {
        const Json* locale = nullptr;
        if (request.is_object()) {
            const auto it = request.find("locale");
            if (it != request.end() && it->is_string()) locale = &*it;
        }
        // A missing or non-string locale is passed as an empty string and ends up as English.
        shown = LanguageForLocale(locale ? locale->get_ref<const std::string&>() : std::string());
    }
    // Indexing adds a null member when "text" is missing, so missing and null take the same path.
    // A value of another type, such as a string, is an override and stays.
    Json& text = answer["text"];
    if (text.is_null() || text.is_object()) {
        // Starts from a copy of the shared table and lays the answer's own fields over it. A null
        // field keeps the standard text, and a field the table does not have is added.
        Json texts = ConsentTexts(shown);
        if (text.is_object())
            for (const auto& [field, value] : text.items())
                if (!value.is_null()) texts[field] = value;
        // The move comes last because the loop above still reads the overrides from text.
        text = std::move(texts);
    }
}

// Takes the player's choice from the boolean "ac". The return value says whether the request held
// a usable choice, while changed says whether the state is different now; changed must not be
// null.
bool ConsentState::RecordChoice(const Json& request, bool* changed) {
    *changed = false;
    if (!request.is_object()) return false;
    const auto it = request.find("ac");
    if (it == request.end() || !it->is_boolean()) return false;
    // A forced state accepts the request but stores nothing, so changed stays false.
    if (forced) return true;
    const bool choice = it->get<bool>();
    *changed = recorded != choice;
    // Stored after the comparison above, which needs the old value. A first choice counts as a
    // change even when it is false, since no choice differs from false; sending false again does
    // not.
    recorded = choice;
    return true;
}

}  // namespace vesk::emulator

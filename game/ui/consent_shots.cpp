// Shots of the consent screens (the SDK's resident consent canvas), in English and in Chinese: the
// texts a consent service would send for each language are stored as the consent flow stores
// them, and each shot puts up a fresh canvas so that its panels take them.
#include <string>
#include <utility>

#include "engine/object.h"
#include "engine/tween/tween.h"
#include "game/ui/game_screens.h"
#include "game/ui/screen_shots.h"
#include "sdk/consent/gdpr_ui.h"
#include "sdk/core/constants.h"
#include "sdk/core/engine_storage.h"
#include "sdk/core/session_consent.h"
#include "sdk/wire/consent_records.h"

namespace pinwood {

namespace {

using vesk::GDPRLocalization;

// Builds the text record that AddLanguage turns into the English shots. The lang field only
// travels inside the stored record; the "-en" in a shot's name comes from the argument given to
// AddLanguage, so the two have to be kept the same by hand.
GDPRLocalization EnglishTexts() {
    GDPRLocalization t;
    t.lang = "en";
    t.initial_text_title = "Welcome to [REPLACE_GAME_NAME]";
    // The doubled backslash puts a backslash and the letter n into the text as two characters, not
    // a line feed. The Chinese record is written the same way.
    t.initial_text_desc =
        "We and our partners use data to keep the game free, to show you ads and to make the game better.\\n"
        "Please tell us what you agree to.";
    t.initial_text_privacy_policy = "I have read the privacy policy";
    t.initial_text_ads_consent = "Personalised ads from our partners";
    t.initial_text_analytics = "I am 16 or older and accept the terms";
    t.initial_text_accept_button = "Start playing";
    t.learn_more_title = "[REPLACE_GAME_NAME] and your data";
    t.learn_more_desc = "Here is what the data we collect is used for.";
    t.learn_more_row_1 = "We measure how levels are played to make them better.";
    t.learn_more_row_2 = "Ads from our partners keep the game free.";
    t.learn_more_row_3 = "We never sell your personal data.";
    t.learn_more_accept_button = "Privacy settings";
    t.warning_title = "Are you sure?";
    t.warning_desc = "Without personalised ads you still see ads, but they fit you less.";
    t.warning_accept_button = "Allow personalised ads";
    t.warning_confirm = "Continue without";
    t.warning_result_title = "Choice saved";
    t.warning_result_desc = "You can change your choice at any time in the game's settings.";
    t.warning_result_accept_button = "Back to the settings";
    t.warning_result_confirm = "OK";
    t.privacy_title = "Privacy settings";
    t.privacy_desc_off = "Personalised ads are off. Switch them on to support the game.";
    // The link tag is part of the text itself. The settings-on-withdraw shot does not tap it but
    // calls OnHyperLinkClicked directly.
    t.privacy_desc =
        "Personalised ads are on. Thank you for supporting the game!\\n"
        "<link=\"withdraw\">I want to withdraw my consent</link>";
    t.privacy_desc_button = "Save my choice";
    t.privacy_button_first_phase = "Close";
    t.privacy_row_1 = "Personalised ads";
    t.am_title = "Access or change my data";
    t.am_back_btn = "Back";
    t.delete_title = "Delete my data";
    t.delete_desc =
        "We delete the data we hold about this device when you ask for it on "
        "<link=\"http://127.0.0.1:8787/privacy/request\">our data request page</link>.";
    t.banner_desc = "Support us by allowing personalised ads";
    return t;
}

// Fills the same fields as EnglishTexts, so a text added to one function belongs in the other too,
// or the two sets of shots no longer show the same content.
GDPRLocalization ChineseTexts() {
    GDPRLocalization t;
    t.lang = "zh";
    t.initial_text_title = "欢迎来到[REPLACE_GAME_NAME]";
    t.initial_text_desc =
        "我们和合作伙伴使用数据来保持游戏免费、展示广告并改进游戏。\\n请告诉我们您同意哪些用途。";
    t.initial_text_privacy_policy = "我已阅读隐私政策";
    t.initial_text_ads_consent = "合作伙伴的个性化广告";
    t.initial_text_analytics = "我已年满16岁并接受条款";
    t.initial_text_accept_button = "开始游戏";
    t.learn_more_title = "[REPLACE_GAME_NAME]与您的数据";
    t.learn_more_desc = "以下是我们收集的数据的用途。";
    t.learn_more_row_1 = "我们统计关卡的玩法，让关卡更好玩。";
    t.learn_more_row_2 = "合作伙伴的广告让游戏保持免费。";
    t.learn_more_row_3 = "我们绝不出售您的个人数据。";
    t.learn_more_accept_button = "隐私设置";
    t.warning_title = "确定吗？";
    t.warning_desc = "不开启个性化广告，您仍会看到广告，但广告与您的兴趣不太相符。";
    t.warning_accept_button = "允许个性化广告";
    t.warning_confirm = "不开启，继续";
    t.warning_result_title = "已保存您的选择";
    t.warning_result_desc = "您可以随时在游戏设置中更改选择。";
    t.warning_result_accept_button = "返回设置";
    t.warning_result_confirm = "好的";
    t.privacy_title = "隐私设置";
    t.privacy_desc_off = "个性化广告已关闭。开启它来支持这款游戏。";
    t.privacy_desc = "个性化广告已开启。感谢您对游戏的支持！\\n<link=\"withdraw\">我想撤回同意</link>";
    t.privacy_desc_button = "保存我的选择";
    t.privacy_button_first_phase = "关闭";
    t.privacy_row_1 = "个性化广告";
    t.am_title = "查看或更改我的数据";
    t.am_back_btn = "返回";
    t.delete_title = "删除我的数据";
    // Adjacent literals are joined with nothing between them, so the "</" that ends the first and
    // the "link>" that starts the second make one closing tag. A space or line feed added at the
    // split would end up inside the tag.
    t.delete_desc =
        "您在<link=\"http://127.0.0.1:8787/privacy/request\">数据请求页面</"
        "link>提出申请后，我们会删除与本设备有关的数据。";
    t.banner_desc = "允许个性化广告来支持我们";
    return t;
}

/// A fresh consent canvas over the stored texts of `texts`.
vesk::GDPRUI* FreshCanvas(const GDPRLocalization& texts) {
    // The texts have to be in storage before the new canvas is made further down; stored later,
    // they would miss the panels set up with it.
    vesk::EngineStorage::Instance().SetString(vesk::Constants::GDPRPrefKey, vesk::Json(texts).dump());
    // The old canvas goes at once, not at the end of the frame, so two canvases never stand side
    // by side and a later NullableInstance cannot find the outgoing one.
    if (vesk::GDPRUI* old = vesk::GDPRUI::NullableInstance()) engine::DestroyImmediate(old->gameObject());
    return vesk::InstantiateGDPRCanvas();
}

// Undoes what a shot leaves behind: the canvas, the stored texts and the session's consent. The
// consent matters because settings-on sets it while settings-off relies on it being unset: without
// Clear, the English settings-on shot could turn a later Chinese settings-off shot into the wrong
// panel.
void RemoveCanvas() {
    if (vesk::GDPRUI* ui = vesk::GDPRUI::NullableInstance()) engine::DestroyImmediate(ui->gameObject());
    vesk::EngineStorage::Instance().Delete(vesk::Constants::GDPRPrefKey);
    vesk::SessionConsent::Clear();
}

/// Shows the child of the canvas at `path` by itself (screens GDPRUI has no field for).
void ShowChild(vesk::GDPRUI& ui, const char* path) {
    // Everything is switched off first, so the child is seen alone. A path that finds no child
    // leaves all screens off, and the shot then shows an empty canvas instead of failing.
    ui.DeactivateAllScreens();
    if (engine::Transform* t = ui.transform()->Find(path)) t->gameObject()->SetActive(true);
}

// Registers one shot for each row of the table, named from the row and the language: the row
// "settings-on" with "zh" gives "consent-settings-on-zh". The texts come as a function, not a
// record, so they are built when a shot runs.
void AddLanguage(const char* lang, GDPRLocalization (*texts)()) {
    using Step = void (*)(vesk::GDPRUI&);
    // The steps are plain function pointers, so a row's lambda can't capture anything and works
    // only on the canvas it is handed. FreshCanvas has made that canvas just before, so no row
    // depends on the one above it.
    const std::pair<const char*, Step> screens[] = {
        {"initial", [](vesk::GDPRUI& ui) { ui.ActivateFirstConsentScreen(); }},
        {"initial-ready",
         [](vesk::GDPRUI& ui) {
             ui.ActivateFirstConsentScreen();
             // After the screen's start, which sets every toggle off.
             engine::DelayedCall(0.1f, [] {
                 // The canvas is looked up again when the delay ends instead of capturing ui:
                 // RemoveCanvas may have destroyed it by then, and a kept reference would dangle.
                 if (vesk::GDPRUI* shown = vesk::GDPRUI::NullableInstance()) {
                     shown->InitialScreen->OnTogglePrivacy();
                     shown->InitialScreen->OnToggleAnalytics();
                 }
             });
         }},
        {"learn-more", [](vesk::GDPRUI& ui) { ShowChild(ui, "LearnMoreScreen"); }},
        {"first-consent", [](vesk::GDPRUI& ui) { ShowChild(ui, "FirstConsentScreen"); }},
        {"warning", [](vesk::GDPRUI& ui) { ui.ActivateWarningScreen(false, true, false); }},
        {"did-not-share", [](vesk::GDPRUI& ui) { ui.ActivateLastScreen(false, true); }},
        {"settings-off", [](vesk::GDPRUI& ui) { ui.ActivateSettingsPanel(); }},
        {"settings-on",
         [](vesk::GDPRUI& ui) {
             // Consent is set before the panel is opened, since settings-off opens it with the
             // very same call and differs only in this line.
             vesk::SessionConsent::Set({true, true});
             ui.ActivateSettingsPanel();
         }},
        {"settings-on-withdraw",
         [](vesk::GDPRUI& ui) {
             vesk::SessionConsent::Set({true, true});
             ui.ActivateSettingsPanel();
             // Needs the panel opened by the line before; the shot is the settings-on state with
             // the withdrawal link followed.
             ui.SettingsPanelOn->OnHyperLinkClicked();
         }},
        {"delete", [](vesk::GDPRUI& ui) { ui.ActivateDeleteScreen(); }},
        {"support-banner", [](vesk::GDPRUI& ui) { ui.ActivateSupportBanner(); }},
    };
    for (const auto& [name, step] : screens) {
        // The init-capture copies the function pointer out of the structured binding, which C++17
        // does not let a lambda capture by plain name. The copy also means that the stored shot
        // refers to nothing in the local table, which is gone once AddLanguage returns.
        AddScreenShot({std::string("consent-") + name + "-" + lang,
                       [texts, step = step] {
                           // With no canvas the step is skipped, as each step takes a reference
                           // and doesn't check it.
                           if (vesk::GDPRUI* ui = FreshCanvas(texts())) step(*ui);
                       },
                       0.5, RemoveCanvas});
    }
}

}  // namespace

// Only registers the shots; storage and canvas stay untouched until one of them runs. A further
// language needs a text function like the two above and a line here with its own code, since equal
// codes would give equal shot names.
void AddConsentScreenShots() {
    AddLanguage("en", EnglishTexts);
    AddLanguage("zh", ChineseTexts);
}

}  // namespace pinwood

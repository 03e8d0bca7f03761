// The settings screen (input guard, vibration switch, privacy link), the rating screen and the
// store address it opens, and the game's debug options, in the game scene with its real layouts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/debug/debug_panel.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/render/screen.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "engine/tween/tween.h"
#include "engine/ui/rect_transform.h"
#include "game/game_igniter.h"
#include "game/game_scene.h"
#include "game/input_manager.h"
#include "game/product.h"
#include "game/ui/debug_options.h"
#include "game/ui/game_screens.h"
#include "game/ui/screen_ads.h"
#include "game/ui/ui_rate_us.h"
#include "game/ui/ui_settings.h"
#include "game/ui_context.h"
#include "platform/desktop_haptics.h"
#include "platform/fakes.h"
#include "sdk/consent/gdpr_ui.h"
#include "sdk/core/session_consent.h"
#include "sdk/core/settings.h"
#include "tests/support/test_dir.h"

namespace {

using namespace engine;
using namespace pinwood;

/// One tap (by default in the middle of the screen, on the board): down when asked, up on the
/// next frame.
class Finger final : public InputSource {
  public:
    // Only records the request; the touch itself happens in later Pump calls. Until the press goes
    // out, a second call just moves the point, so two quick taps without a frame between them
    // count as one.
    void Tap(Vec2 at = {270, 480}) {
        point_ = at;
        pending_ = true;
    }
    // The release is looked at before a new press, so one call sends at most one event and a tap
    // needs two calls. That is why the tests step two frames after a tap.
    void Pump(InputState& input, int64_t) override {
        if (down_) {
            input.TouchUp(0, point_);
            down_ = false;
        } else if (pending_) {
            input.TouchDown(0, point_);
            pending_ = false;
            down_ = true;
        }
    }

  private:
    Vec2 point_;
    bool pending_ = false;
    bool down_ = false;
};

// Runs the real game scene on a manual clock, with haptics and address opening replaced by
// recorders. Tests either call the screens directly or send touches through the finger, then step
// frames and look at the screens, the player data and the recorders.
class SettingsScreensTest : public ::testing::Test {
  protected:
    // The directory is named after the suite and the test, so tests do not share stored data. It
    // is declared before the runtime because members are built in this order and the runtime's
    // data path is made from it.
    std::filesystem::path dir = pinwood_test::FreshDir("settings_screens", [] {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string(info->test_suite_name()) + "_" + info->name();
    }());
    Runtime rt{std::make_unique<ManualClock>(), GameApplicationInfo((dir / "data").string())};
    // This pointer and the next do not own their objects: SetUp hands both over to the platform
    // layer and keeps the address for reading what was recorded.
    platform::DesktopHaptics* haptics = nullptr;
    platform::RecordingUrlOpener* urls = nullptr;
    Finger tap;
    // Counts presses that got through to the board since SetUp. It is not set back between cases,
    // so tests compare it with an earlier value or expect zero.
    int boardDowns = 0;
    UISettings* settings = nullptr;
    UIRateUs* rating = nullptr;

    // The recorders and addresses go in before the scene is built, and the finger is added only
    // after the first two frames, once the scene is up.
    void SetUp() override {
        auto h = std::make_unique<platform::DesktopHaptics>();
        haptics = h.get();
        platform::InstallHaptics(std::move(h));
        auto opener = std::make_unique<platform::RecordingUrlOpener>();
        urls = opener.get();
        platform::InstallUrlOpener(std::move(opener));
        // Works on a copy of the current settings, so the fields not named here keep their values
        // when the copy is put in force.
        vesk::Settings s = vesk::Settings::Instance();
        s.StoreBaseUrl = "https://store.example/";
        s.PrivacyBaseUrl = "https://pinwood.example/privacy";
        vesk::Settings::Override(s);

        // With this size the finger's default point, 270 by 480, is the middle of the screen.
        Screen::SetResolution(540, 960);
        UIContext::Reset();
        // The scene is registered as a builder function, so loading scene 0 again makes fresh
        // objects. The vibration and restart tests depend on that.
        rt.RegisterScene(0, {"Game", [] {
                                 BuildGameScene();
                                 AddGameScreens();
                             }});
        rt.LoadScene(0);
        rt.StepFrames(2);
        rt.AddInputSource(&tap);
        FindScreens();
    }
    // Puts back the shared state that would otherwise carry over into the next test. The time
    // scale is among it because a test can stop on a failed ASSERT while the scale is still 0.
    void TearDown() override {
        rt.RemoveInputSource(&tap);
        platform::InstallUrlOpener(nullptr);
        ScreenAds::Reset();
        vesk::Settings::Reset();
        UIContext::Reset();
        Time::SetTimeScale(1);
    }
    // Has to run again after each scene load: the old pointers belong to the scene that was
    // replaced, and the listener hangs on that scene's input manager.
    void FindScreens() {
        settings = UIContext::GetElement<UISettings>();
        rating = UIContext::GetElement<UIRateUs>();
        ASSERT_NE(settings, nullptr) << "the game scene loads UI/Settings";
        ASSERT_NE(rating, nullptr);
        InputManager::Instance()->InputDownEvent.Add([this](Vec2) { ++boardDowns; });
    }
    /// Frames of exactly 1/60 s on the manual clock.
    void Seconds(double s) { rt.StepFrames(int(s * 60 + 0.5)); }
    /// Taps the board and says whether the board heard it.
    bool BoardHearsATap() {
        // Takes two frames, 1/30 s of game clock, which tests that measure a delay have to count
        // in.
        const int before = boardDowns;
        tap.Tap();
        rt.StepFrames(2);
        return boardDowns > before;
    }
    // Looks the player data up at each call rather than keeping a reference, so it stays right
    // after the scene is loaded again.
    PlayerData& Player() { return *GameIgniter::Instance()->PlayerData; }
    float KnobX() const { return settings->VibrationKnobImage->rectTransform()->AnchoredPosition().x; }
    int FullStars() const {
        int n = 0;
        // Each comparison adds 1 or 0. It compares sprite pointers, so a star counts as full only
        // when it shows the very sprite the screen holds as its full one.
        for (const auto& star : rating->StarImages) n += star->GetSprite() == rating->FullStarSprite;
        return n;
    }
};

TEST_F(SettingsScreensTest, TheBoardIgnoresTouchesWhileSettingsAreOpenAndFor03RealSecondsAfter) {
    struct Case {
        const char* name;
        float timeScale;
        double reopenAfter;  ///< seconds after the close at which it opens again; < 0: not reopened
    };
    const Case cases[] = {
        {"closed", 1, -1},
        {"closed while the game is paused (the guard runs on real time)", 0, -1},
        {"reopened 0.2 s after closing", 1, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Also proves that the case before left input enabled, since a guard that was still on
        // would swallow this tap.
        ASSERT_TRUE(BoardHearsATap()) << "a plain level in play takes touches";
        Time::SetTimeScale(c.timeScale);
        settings->Activate();
        EXPECT_TRUE(settings->IsCanvasActive());
        EXPECT_TRUE(InputManager::Instance()->IsInputDisabled);

        settings->Deactivate();
        EXPECT_FALSE(settings->IsCanvasActive());
        if (c.reopenAfter >= 0) {
            // The second opening comes 12 frames after the first close, inside the 18 frames of
            // the guard. The 30 frames that follow go well past the moment at which the first
            // close would have enabled input again.
            Seconds(c.reopenAfter);
            settings->Activate();
            Seconds(0.5);
            EXPECT_TRUE(InputManager::Instance()->IsInputDisabled) << "the first close's call was stopped";
            // This second close starts the 0.3 s anew, so the checks below hold for the reopened
            // case as well.
            settings->Deactivate();
        }
        // 0.25 s is 15 frames and the tap below takes 2 more, which makes 17. The single frame
        // after that is the 18th, and 18/60 s is exactly 0.3 s.
        Seconds(0.25);
        EXPECT_FALSE(BoardHearsATap()) << "the tap right after closing stays on the screen";
        EXPECT_TRUE(InputManager::Instance()->IsInputDisabled) << "17 frames after the close";
        rt.StepFrame();
        EXPECT_FALSE(InputManager::Instance()->IsInputDisabled) << "0.3 s after the close";
        EXPECT_TRUE(BoardHearsATap());
        Time::SetTimeScale(1);
    }
}

TEST_F(SettingsScreensTest, TheVibrationSwitchPulsesOnlyWhenSwitchedOnAndIsStored) {
    // Set here so that the pulse expected below does not hang on the flag's default.
    GameIgniter::Instance()->Config->Model.AndroidVibrationEnabled = true;
    settings->Activate();
    EXPECT_EQ(KnobX(), UISettings::kKnobOnX);

    // Drops whatever was requested up to now, so the counts below come from the switch alone.
    haptics->ClearRequests();
    settings->ToggleVibration();  // off
    EXPECT_TRUE(Player().Model.VibrationDisabled);
    EXPECT_EQ(KnobX(), UISettings::kKnobOffX);
    EXPECT_TRUE(haptics->Requests().empty()) << "switching vibration off gives no pulse";

    settings->ToggleVibration();  // on
    EXPECT_EQ(KnobX(), UISettings::kKnobOnX);
    // An ASSERT, because the next line reads the first entry.
    ASSERT_EQ(haptics->Requests().size(), 1u);
    EXPECT_EQ(haptics->Requests()[0].milliseconds, 20);

    // Off again, then the game starts over from what is stored: the knob shows it off.
    settings->ToggleVibration();
    settings->Deactivate();
    rt.LoadScene(0);
    rt.StepFrames(2);
    // The knob must now be read from the new settings screen; the old one went with its scene.
    FindScreens();
    EXPECT_TRUE(Player().Model.VibrationDisabled);
    settings->Activate();
    EXPECT_EQ(KnobX(), UISettings::kKnobOffX);
}

TEST_F(SettingsScreensTest, TapsOnTheLayoutsControlsReachTheScreens) {
    // Starts from the root because the paths below lead into two screens, the settings and the
    // rating.
    Transform* layout = settings->transform()->Root();
    settings->Activate();
    // One frame lets the opened panel be laid out before the controls' screen positions are read.
    rt.StepFrame();
    // In order: each tap starts from where the one before left the screens.
    struct Case {
        const char* control;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"SettingsScreen/Panel/Vibration/Toggle",
         [&] {
             EXPECT_TRUE(Player().Model.VibrationDisabled);
             EXPECT_EQ(KnobX(), UISettings::kKnobOffX);
         }},
        {"SettingsScreen/Panel/PrivacyPolicy",
         [&] { EXPECT_EQ(urls->opened, (std::vector<std::string>{"https://pinwood.example/privacy"})); }},
        {"SettingsScreen/Panel/RestorePurchase",
         [&] {
             // The one address is still that of the privacy tap before, so this tap opened nothing
             // and left the screen up.
             EXPECT_EQ(urls->opened.size(), 1u);
             EXPECT_TRUE(settings->IsCanvasActive());
         }},
        {"SettingsScreen/Panel/RateUs",
         [&] {
             EXPECT_TRUE(rating->IsCanvasActive());
             EXPECT_EQ(rating->RateText->Content(), "Enjoying Pinwood?");
         }},
        {"RateUsScreen/Panel/Stars/Star2",
         [&] {
             EXPECT_EQ(FullStars(), 3);
             // 27 frames, past the 0.4 s after which the rating screen closes. Without this wait
             // it would still be up when the next case taps the settings' close button.
             Seconds(0.45);
             EXPECT_FALSE(rating->IsCanvasActive());
             EXPECT_TRUE(settings->IsCanvasActive()) << "back on the settings";
         }},
        {"SettingsScreen/Panel/Close", [&] { EXPECT_FALSE(settings->IsCanvasActive()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        Transform* control = layout->Find(c.control);
        ASSERT_NE(control, nullptr);
        // The tap goes to the middle of the control as it lies on the screen, so the test also
        // fails when something covers the control or its button is not wired up.
        tap.Tap(control->gameObject()->GetComponent<RectTransform>()->ScreenRect().Center());
        rt.StepFrames(2);
        c.check();
    }
    // The settings were opened before the first tap, so the input guard was on during all of them.
    EXPECT_EQ(boardDowns, 0) << "no tap on the screens reached the board";
}

TEST_F(SettingsScreensTest, StarsFillUpToThePressedOneAndOnlyFiveOpenTheStorePage) {
    // The base set in SetUp ends with a slash, and the path with the game's id follows it
    // directly.
    const std::string store = "https://store.example/store/apps/details?id=com.pinwood.game";
    struct Case {
        int index;
        bool opensStore;
        bool closesAtOnce;
    };
    // Index 3, four stars, is the highest that must stay away from the store, and index 4 is the
    // fifth star.
    const Case cases[] = {{0, false, false}, {2, false, false}, {3, false, false}, {4, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("star " + std::to_string(c.index));
        // Emptied for each case, so the checks below see only what this star opened.
        urls->opened.clear();
        rating->Activate();
        EXPECT_EQ(rating->RateText->Content(), "Enjoying Pinwood?");
        rating->OnStarPressed(c.index);
        // Stars are counted from 0, so pressing index 2 fills three of them.
        EXPECT_EQ(FullStars(), c.index + 1);
        EXPECT_EQ(urls->opened, c.opensStore ? std::vector<std::string>{store} : std::vector<std::string>{});
        EXPECT_EQ(rating->IsCanvasActive(), !c.closesAtOnce);
        // 21 frames here and 6 more below make 0.35 s and 0.45 s, which puts the delayed close
        // between the two checks.
        Seconds(0.35);
        EXPECT_EQ(rating->IsCanvasActive(), !c.closesAtOnce) << "open until 0.4 s have passed";
        Seconds(0.1);
        EXPECT_FALSE(rating->IsCanvasActive());
        // Checked again after the wait, because the delayed close must not open the page a second
        // time.
        EXPECT_EQ(urls->opened.size(), c.opensStore ? 1u : 0u);
    }
}

TEST_F(SettingsScreensTest, TheRatingScreenRefusesBadStarsAndStoreAddresses) {
    rating->Activate();
    LogCapture log;
    // With five stars the valid indexes are 0 to 4; these two lie just outside on either side.
    rating->OnStarPressed(5);
    rating->OnStarPressed(-1);
    EXPECT_EQ(FullStars(), 0);
    EXPECT_TRUE(rating->IsCanvasActive());

    // A store address that is missing or not a web or store address is logged, never opened.
    for (const char* base : {"", "javascript:alert(1)", "file:///etc"}) {
        SCOPED_TRACE(base);
        vesk::Settings s = vesk::Settings::Instance();
        s.StoreBaseUrl = base;
        vesk::Settings::Override(s);
        // Opened again for each address, since the fifth star closes the screen even when nothing
        // can be opened.
        rating->Activate();
        rating->OnStarPressed(4);
        EXPECT_FALSE(rating->IsCanvasActive()) << "five stars still close the screen";
    }
    EXPECT_TRUE(urls->opened.empty());
    // Shows that the message was logged at least once, not that each of the addresses logged it.
    EXPECT_TRUE(log.Contains(LogChannel::Error, "only http, https and store addresses are opened"));
}

TEST_F(SettingsScreensTest, TheGDPROptionOpensThePrivacySettingsForTheOutcomeSoFar) {
    DebugOptions& options = *DebugOptions::Instance();
    // No outcome counts as ads off, and so does an outcome whose second flag is false; only both
    // flags true show the panel for ads on.
    const struct {
        std::optional<vesk::SessionConsentResult> outcome;
        bool adsOn;
    } cases[] = {{std::nullopt, false},
                 {vesk::SessionConsentResult{true, false}, false},
                 {vesk::SessionConsentResult{true, true}, true}};
    for (const auto& c : cases) {
        // The outcome is shared by the whole process, so without this the case with no outcome
        // could see one set earlier.
        vesk::SessionConsent::Clear();
        if (c.outcome) vesk::SessionConsent::Set(*c.outcome);
        ASSERT_TRUE(options.Invoke("ShowGDPRSettings"));
        vesk::GDPRUI* ui = vesk::GDPRUI::NullableInstance();
        ASSERT_NE(ui, nullptr) << "the option puts the consent canvas up when it is not there";
        EXPECT_EQ(ui->SettingsPanelOn->gameObject()->ActiveSelf(), c.adsOn);
        EXPECT_EQ(ui->SettingsPanelOff->gameObject()->ActiveSelf(), !c.adsOn);
    }
    vesk::SessionConsent::Clear();
}

TEST_F(SettingsScreensTest, DebugOptionsListTheirCategoriesAndWriteTheGameRecordsAtOnce) {
    DebugOptions& options = *DebugOptions::Instance();
    EXPECT_EQ(options.Categories(),
              (std::vector<std::string>{"Ads", "GDPR", "Utilities", "Gameplay", "Loop", "Player", "Camera"}));

    struct Case {
        const char* option;
        const char* prefsKey;  ///< the stored record
        const char* field;     ///< its field
        // Each value is a whole number or ends in .5, which a float holds exactly, so the stored
        // number can be compared as a double after the trip through float.
        double value;
    };
    const Case cases[] = {
        {"Progress", PlayerData::kPrefsKey, "LevelsPassed", 12},
        {"CurrentLevelId", PlayerData::kPrefsKey, "CurrentLevelId", 7},
        {"SelectedTheme", PlayerData::kPrefsKey, "SelectedMaterialId", 3},
        {"ProgressGap", GameConfig::kPrefsKey, "ProgressGap", 4},
        {"PieceSpeed", GameConfig::kPrefsKey, "PieceForce", 95.5},
        {"CameraFOV", GameConfig::kPrefsKey, "CameraFOV", 52},
        {"CameraZ", GameConfig::kPrefsKey, "CameraZ", -12.5},
    };
    std::vector<std::string> announced;
    const auto token =
        options.PropertyChanged.Add([&](const std::string& name) { announced.push_back(name); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        const OptionsContainer::Option* o = options.Find(c.option);
        ASSERT_NE(o, nullptr);
        // The setters differ by type, so the option's own kind decides which one is called.
        if (o->kind == OptionsContainer::Kind::Int) {
            ASSERT_TRUE(options.SetInt(c.option, int(c.value)));
            EXPECT_EQ(options.GetInt(c.option), int(c.value));
        } else {
            ASSERT_TRUE(options.SetFloat(c.option, float(c.value)));
            EXPECT_FLOAT_EQ(options.GetFloat(c.option), float(c.value));
        }
        // A missing record reads as an empty object and a missing field as 0. No case uses 0, so
        // both show up as a failed comparison.
        const Json stored = Json::parse(PlayerPrefs::GetString(c.prefsKey, "{}"));
        EXPECT_DOUBLE_EQ(stored.value(c.field, 0.0), c.value) << "saved at once";
        // No frame has been stepped since the setter ran, so the announcement has to come from
        // within the call.
        EXPECT_EQ(announced.back(), c.option);
    }
    options.PropertyChanged.Remove(token);
}

TEST_F(SettingsScreensTest, TheOpenDebugPanelHearsOfValuesTheGameChangesItself) {
    Screen::SetResolution(540, 960);
    InstallDebugOptions();
    InstallDebugOptions();  // a second call lists the options no second time
    DebugOptions& options = *DebugOptions::Instance();
    std::vector<std::string> announced;
    const auto token =
        options.PropertyChanged.Add([&](const std::string& name) { announced.push_back(name); });
    DebugPanel::Get().Open();
    rt.StepFrame();
    // Opening the panel may announce names itself; only those after this point count.
    announced.clear();

    // Changes the model directly instead of through the options, so only the panel's own watching
    // can notice it. Three frames are stepped so that a repeated announcement would show.
    Player().Model.LevelsPassed += 3;  // as a won level does
    rt.StepFrames(3);
    EXPECT_EQ(announced, (std::vector<std::string>{"Progress"})) << "once, on the next frame";

    // Closed, nothing is watched: opening reads every value afresh.
    DebugPanel::Get().Close();
    Player().Model.LevelsPassed += 1;
    rt.StepFrames(3);
    EXPECT_EQ(announced.size(), 1u);
    // The listener writes to a local list, so it has to go before the test ends, and the count
    // below then leaves it out.
    options.PropertyChanged.Remove(token);
    EXPECT_EQ(options.PropertyChanged.Count(), 1u) << "only this runtime's panel listens";
}

TEST_F(SettingsScreensTest, DebugActionsTriggerAdsWipeTheProgressAndRestartTheScene) {
    std::vector<std::string> ads;
    ScreenAds table;
    table.ShowInterstitial = [&](std::function<void()>, bool ignoreConditions) {
        ads.push_back(ignoreConditions ? "interstitial, conditions ignored" : "interstitial");
    };
    table.ShowRewardedVideo = [&](std::function<void(bool)>, const std::string& place) {
        ads.push_back("rewarded " + place);
    };
    ScreenAds::Install(table);
    DebugOptions& options = *DebugOptions::Instance();
    EXPECT_TRUE(options.Invoke("TryShowInter"));
    EXPECT_TRUE(options.Invoke("TryShowRewarded"));
    EXPECT_EQ(ads,
              (std::vector<std::string>{"interstitial, conditions ignored", "rewarded test_sr_options"}));

    // The record has to exist first, or its absence after the deletion would prove nothing.
    ASSERT_TRUE(PlayerPrefs::HasKey(PlayerData::kPrefsKey));
    EXPECT_TRUE(options.Invoke("DeletePlayerData"));
    EXPECT_FALSE(PlayerPrefs::HasKey(PlayerData::kPrefsKey));

    // Restart stops running tweens where they are and builds the scene again.
    float value = 0;
    Tweens::Get().To([&] { return value; }, [&](float v) { value = v; }, 1.0f, 1.0f);
    // Ten frames are 1/6 s of a tween that lasts a second, so it is still under way when the
    // restart comes.
    rt.StepFrames(10);
    const float stoppedAt = value;
    // This reference turns false once its object is destroyed, which is how the test tells a
    // rebuilt scene from one that was kept.
    const Ref<GameIgniter> before = GameIgniter::Instance();
    EXPECT_TRUE(options.Invoke("Restart"));
    rt.StepFrames(30);
    // Compared exactly: a single further step of the tween during these 30 frames would change the
    // value.
    EXPECT_EQ(value, stoppedAt);
    EXPECT_FALSE(before) << "the scene's objects were made again";
    EXPECT_NE(GameIgniter::Instance(), nullptr);
    EXPECT_EQ(rt.ActiveSceneName(), "Game");
}

}  // namespace

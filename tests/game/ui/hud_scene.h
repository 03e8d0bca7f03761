#pragma once
// The game scene with its real HUD and level-end layouts, on small content of its own in a fresh
// folder: two levels of one loose piece ("Levels/0", "Levels/1", the final picture turned 30 degrees),
// the materials and prefabs the gameplay loads, progress materials 1, 2 and 3 with their
// pictures, and a scripted ads table. Start(config) stores the tuning record and loads the scene.
//
//   Start(R"({"ProgressGaps": [3, 4], "CoinRewardGap": 2})");
//   Player().LevelsPassed = 2;
//   End()->Activate();

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../game_scene_fixture.h"
#include "engine/player_prefs.h"
#include "engine/render/screen.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "game/game_config.h"
#include "game/game_igniter.h"
#include "game/game_manager.h"
#include "game/game_scene.h"
#include "game/level_manager.h"
#include "game/ui/game_screens.h"
#include "game/ui/screen_ads.h"
#include "game/ui/ui_game_end.h"
#include "game/ui/ui_ingame.h"
#include "game/ui_context.h"
#include "tests/support/test_dir.h"

namespace pinwood_test {

namespace fs = std::filesystem;
using engine::Json;

/// What a rewarded video does when a screen asks for one.
enum class Video { Completes, Closed, NoneLoaded };

class HudSceneTest : public ::testing::Test {
  protected:
    fs::path dir = FreshDir("hud_scene", [] {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        return std::string(info->test_suite_name()) + "/" + info->name();
    }());
    engine::Runtime rt{std::make_unique<engine::ManualClock>(), [this] {
                           engine::ApplicationInfo app;
                           app.dataDirectory = (dir / "data").string();
                           return app;
                       }()};

    /// The places screens asked rewarded videos for, and the interstitials they asked for.
    std::vector<std::string> videoPlaces;
    int interstitials = 0;
    Video video = Video::Completes;

    void SetUp() override {
        videoPlaces.clear();
        interstitials = 0;
        video = Video::Completes;
        engine::PlayerPrefs::DeleteAll();
        engine::Screen::SetResolution(540, 960);
        pinwood::UIContext::Reset();
        WriteContent(dir / "res");
        // This test's content first, then the build's (the layouts, and the UI pictures when
        // they have been generated).
        std::vector<std::string> roots = engine::Resources::Get().Roots();
        roots.erase(std::remove(roots.begin(), roots.end(), (dir / "res").string()), roots.end());
        bool layouts = false;
        for (const std::string& root : roots)
            layouts = layouts || fs::exists(fs::path(root) / "UI" / "Ingame.json");
        ASSERT_TRUE(layouts) << "no resource root holds the screens' layouts";
        engine::Resources::Get().ClearRoots();
        engine::Resources::Get().AddRoot((dir / "res").string());
        for (const std::string& root : roots) engine::Resources::Get().AddRoot(root);
        engine::Resources::Get().ClearCache();
        pinwood::ScreenAds ads;
        ads.IsRewardedLoaded = [this](bool) { return video != Video::NoneLoaded; };
        ads.ShowRewardedVideo = [this](std::function<void(bool)> done, const std::string& place) {
            videoPlaces.push_back(place);
            done(video == Video::Completes);
        };
        ads.ShowInterstitial = [this](std::function<void()> done, bool) {
            ++interstitials;
            if (done) done();
        };
        pinwood::ScreenAds::Install(ads);
    }
    void TearDown() override {
        pinwood::ScreenAds::Reset();
        pinwood::UIContext::Reset();
        engine::Time::SetTimeScale(1);
    }

    /// Store the tuning record and start the game scene (its first level loaded).
    void Start(const std::string& config = "{}") {
        engine::PlayerPrefs::SetString(pinwood::GameConfig::kPrefsKey, config);
        rt.RegisterScene(0, {"Game", [] { pinwood::BuildGameSceneWithScreens(pinwood::AddGameScreens); }});
        rt.LoadScene(0);
        rt.StepFrames(2);
        ASSERT_NE(Hud(), nullptr);
        ASSERT_NE(End(), nullptr);
    }

    pinwood::UIIngame* Hud() const { return pinwood::UIContext::GetElement<pinwood::UIIngame>(); }
    pinwood::UIGameEnd* End() const { return pinwood::UIContext::GetElement<pinwood::UIGameEnd>(); }
    pinwood::PlayerDataModel& Player() const { return pinwood::GameIgniter::Instance()->PlayerData->Model; }
    pinwood::GameConfig& Config() const { return *pinwood::GameIgniter::Instance()->Config; }
    engine::Ref<pinwood::LevelData> Level() const { return pinwood::LevelManager::Instance()->Level; }
    /// Whether the level `before` has been replaced by another (destroyed at the end of a frame).
    bool Replaced(const engine::Ref<pinwood::LevelData>& before) {
        rt.StepFrame();
        return !before && Level();
    }
    void Seconds(double s) { rt.StepFrames(static_cast<int>(s * 60.0 + 0.5)); }

  private:
    static void WriteJson(const fs::path& root, const std::string& path, const Json& j) {
        const fs::path file = root / (path + ".json");
        fs::create_directories(file.parent_path());
        std::ofstream(file) << j.dump(1);
    }
    static void WritePng(const fs::path& root, const std::string& path) {
        const fs::path png = root / (path + ".png");
        fs::create_directories(png.parent_path());
        engine::Texture::FromPixels(2, 2, std::vector<uint8_t>(16, 200))->WritePng(png.string());
    }
    static Json Obj(const std::string& name, Json components, Json children = Json::array()) {
        return Json{{"name", name}, {"components", components}, {"children", children}};
    }
    static Json Comp(const std::string& type, Json fields = Json::object()) {
        return Json{{"type", type}, {"fields", fields}};
    }
    static Json ReadJson(const fs::path& file) {
        std::ifstream in(file);
        return Json::parse(in, nullptr, false);
    }
    static void WriteContent(const fs::path& root) {
        // The gameplay's content as the game scene tests have it, then what the screens need.
        pinwood_test::WriteContent(root);
        Json unlockable = ReadJson(root / "UnlockableThemes/0.json");
        for (int id : {1, 2, 3}) {
            unlockable["Id"] = id;
            WriteJson(root, "UnlockableThemes/" + std::to_string(id), unlockable);
        }
        WriteJson(root, "Prefabs/HandActor",
                  Obj("HandActor",
                      {Comp("RectTransform"), Comp("Image"), Comp("HandCursorView", {{"_handImage", ""}})}));
        // One piece, turned a quarter off its place a little to the side of it.
        const Json piece{
            {"name", "Piece"},
            {"transform", {{"position", {0.5, 0, 0}}, {"rotation", {0, 0, 90}}, {"scale", {1, 1, 1}}}},
            {"components",
             {Comp("PieceActor",
                   {{"Id", 0},
                    {"CorrectTransform", {{"Position", {0, 0, 0}}, {"Rotation", {0, 0, 0}}}},
                    {"StartTransform", {{"Position", {0.5, 0, 0}}, {"Rotation", {0, 0, 90}}}}})}}};
        for (const char* id : {"0", "1"}) {
            WriteJson(
                root, std::string("Levels/") + id,
                Obj("Level",
                    {Comp("LevelData",
                          {{"LevelName", id}, {"FinalSpriteRotation", 30}, {"PieceTransforms", {"Piece"}}})},
                    Json::array({piece})));
            WritePng(root, std::string("LevelSprites/") + id);
        }
        for (const char* picture : {"1", "1base", "1fill", "2", "2base", "2fill", "3", "3base", "3fill"})
            WritePng(root, std::string("UnlockSprites/") + picture);
    }
};

}  // namespace pinwood_test

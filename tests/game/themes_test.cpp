// Colour themes on the shared materials (rotation by levels passed, the second list, wood mode, a
// missing theme), the hand cursor following the mouse, and a touch that begins on a UI button.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/render/camera.h"
#include "engine/render/material.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/components.h"
#include "game/game_config.h"
#include "game/hand_cursor_view.h"
#include "game/input_manager.h"
#include "game/player_data.h"
#include "game/template_mesh_renderer.h"
#include "game/themes.h"
#include "tests/support/test_dir.h"

using namespace engine;
using namespace pinwood;
namespace fs = std::filesystem;

namespace {

fs::path TestDir(const std::string& name) {
    return pinwood_test::FreshDir("themes", name);
}

// The path is a resource path without its extension, as the configuration names it. Parent folders
// come first because an ofstream creates none, and the temporary stream closes at the end of its
// statement, so the file is complete before anything loads it.
void WriteJson(const fs::path& root, const std::string& path, const Json& j) {
    const fs::path file = root / (path + ".json");
    fs::create_directories(file.parent_path());
    std::ofstream(file) << j.dump(1);
}

// Two by two pixels of four bytes each make the 16 bytes. Every picture has the same pixels, so
// the tests tell textures apart by object or path and not by content.
void WritePng(const fs::path& root, const std::string& path) {
    const fs::path file = root / (path + ".png");
    fs::create_directories(file.parent_path());
    Texture::FromPixels(2, 2, std::vector<uint8_t>(16, 200))->WritePng(file.string());
}

// Alpha is written too. A float widened to double and dumped by nlohmann reads back as the same
// value, which lets the tests compare colours exactly.
Json J(Color c) {
    return Json::array({c.r, c.g, c.b, c.a});
}

// Every colour of a theme differs from every other theme's, so a wrong pick shows.
struct ThemeColors {
    Color top, bottom, pin, board, outline;
};
// Red carries the theme and green and blue carry the role: list 0, index 1 gives red 0.1, while
// list 1, index 0 gives 0.5. Keep lists below six entries, since index 5 of list 0 would also
// reach 0.5.
ThemeColors ThemeFor(int list, int index) {
    const float k = 0.1f * float(index) + 0.5f * float(list);
    return {{k, 0.9f, 0.1f}, {k, 0.8f, 0.2f}, {k, 0.7f, 0.3f}, {k, 0.6f, 0.4f}, {k, 0.5f, 0.5f}};
}

struct WoodColors {
    // In each array the order is main, highlight, shadow; UnlockableJson writes it that way and
    // ExpectColors reads it back the same way.
    Color base[3], selected[3], snapped[3];
};
// Red follows the id (3 gives 0.15), green the slot (0, 0.1, 0.2) and blue the state (0.11 base,
// 0.22 selected, 0.33 snapped), so a colour put in the wrong slot or taken from the wrong material
// fails its check.
WoodColors WoodFor(int id) {
    const float k = 0.05f * float(id);
    WoodColors w;
    for (int i = 0; i < 3; ++i) {
        w.base[i] = {k, 0.1f * float(i), 0.11f};
        w.selected[i] = {k, 0.1f * float(i), 0.22f};
        w.snapped[i] = {k, 0.1f * float(i), 0.33f};
    }
    return w;
}

// Serves piece materials and wallpapers alike. The colours come from the id alone, so a test can
// work out what to expect with WoodFor instead of reading the file again.
Json UnlockableJson(int id, const std::string& tex, float tile) {
    const WoodColors w = WoodFor(id);
    return Json{{"Id", id},
                {"Tex", tex},
                {"Tile", {tile, tile}},
                {"BaseColor", J(w.base[0])},
                {"BaseHighlightColor", J(w.base[1])},
                {"BaseShadowColor", J(w.base[2])},
                {"SelectedColor", J(w.selected[0])},
                {"SelectedHighlightColor", J(w.selected[1])},
                {"SelectedShadowColor", J(w.selected[2])},
                {"SnappedColor", J(w.snapped[0])},
                {"SnappedHighlightColor", J(w.snapped[1])},
                {"SnappedShadowColor", J(w.snapped[2])}};
}

// Three colour themes, two second themes, piece materials 0 and 3 (7 names a texture that is not
// there), wallpaper 0, the nine shared materials and the hand template.
void WriteContent(const fs::path& root) {
    // Each name serves twice: "Wood" becomes the file Materials/Wood and the configuration key
    // WoodMaterial. A new shared material needs a row here and a place in Shared().
    const std::pair<const char*, const char*> materials[] = {
        {"Wood", "Pinwood/Wood"},          {"WoodSnapped", "Pinwood/Wood"},
        {"WoodSelected", "Pinwood/Wood"},  {"FinalMesh", "Pinwood/EmissivePicture"},
        {"Pin", "Pinwood/Wood"},           {"Background", "Engine/Gradient"},
        {"Board", "Pinwood/Wood"},         {"Outline", "Engine/Unlit"},
        {"BackgroundWood", "Engine/Unlit"}};
    Json config{{"ChestSkinIds", {3}}, {"ProgressSkinIds", {0, 3}}, {"HandActor", "Prefabs/HandActor"}};
    for (const auto& [name, shader] : materials) {
        WriteJson(root, std::string("Materials/") + name,
                  Json{{"Shader", shader}, {"Color", {1, 1, 1, 1}}, {"MainTexture", "PieceTextures/0"}});
        config[std::string(name) + "Material"] = std::string("Materials/") + name;
    }
    const char* lists[] = {"ColorThemes", "SecondColorThemes"};
    for (int list = 0; list < 2; ++list) {
        Json paths = Json::array();
        // List 0 gets three themes and list 1 gets two. The unequal lengths make the same number
        // of levels passed land on different indexes.
        for (int i = 0; i < 3 - list; ++i) {
            const ThemeColors t = ThemeFor(list, i);
            const std::string path = std::string(lists[list]) + "/" + std::to_string(i);
            WriteJson(root, path,
                      Json{{"Name", path},
                           {"BackgroundTop", J(t.top)},
                           {"BackgroundBottom", J(t.bottom)},
                           {"Pin", J(t.pin)},
                           {"Board", J(t.board)},
                           {"Outline", J(t.outline)}});
            paths.push_back(path);
        }
        config[lists[list]] = paths;
    }
    // Written after both loops, because they add the material keys and the theme lists to this
    // object.
    WriteJson(root, "Config/GameConfig", config);
    for (const char* tex : {"PieceTextures/0", "PieceTextures/3", "PieceTextures/WoodInner",
                            "BackgroundTextures/0", "UISprites/Hand", "UISprites/HandPressed"})
        WritePng(root, tex);
    WriteJson(root, "UnlockableThemes/0", UnlockableJson(0, "PieceTextures/0", 0.4f));
    WriteJson(root, "UnlockableThemes/3", UnlockableJson(3, "PieceTextures/3", 0.5f));
    WriteJson(root, "UnlockableThemes/7", UnlockableJson(7, "PieceTextures/7", 0.5f));
    WriteJson(root, "UnlockableBackgrounds/0", UnlockableJson(0, "BackgroundTextures/0", 0.25f));
    // The scale of 2 differs from the 1 that the cursor test expects on the hand in the scene, so
    // that test notices if the template's own scale is kept.
    WriteJson(
        root, "Prefabs/HandActor",
        Json{{"name", "HandActor"},
             {"layer", "UI"},
             {"transform", {{"position", {0, 0, 0}}, {"rotation", {0, 0, 0}}, {"scale", {2, 2, 2}}}},
             {"components",
              {{{"type", "RectTransform"}, {"fields", {{"pivot", {0.3, 0.85}}, {"sizeDelta", {160, 160}}}}},
               {{"type", "Image"}, {"fields", {{"sprite", "UISprites/Hand"}, {"raycastTarget", false}}}},
               {{"type", "HandCursorView"},
                {"fields",
                 {{"_handImage", "."},
                  {"_handNormalSprite", "UISprites/Hand"},
                  {"_handPressSprite", "UISprites/HandPressed"}}}}}}});
}

// Gives each test a runtime whose only resource root is a folder written by WriteContent, with a
// configuration already loaded from it. Tests then change the player's or the configuration's
// model, call ChangeColor and look at the shared materials.
class ThemesTest : public ::testing::Test {
  protected:
    // Named after the running test, so tests of this fixture don't share a folder. It must stay
    // declared above rt, whose initializer reads it: members are initialized in the order of
    // declaration.
    fs::path dir = TestDir(::testing::UnitTest::GetInstance()->current_test_info()->name());
    Runtime rt{std::make_unique<ManualClock>(), [this] {
                   ApplicationInfo app;
                   app.dataDirectory = (dir / "data").string();
                   return app;
               }()};
    GameConfig config;
    PlayerData player;

    // The files must exist before LoadAuthored reads them. The default roots are dropped so that
    // the build's own resources can't answer for a test file, and the cache is cleared so that
    // nothing loaded earlier is served in its place.
    void SetUp() override {
        WriteContent(dir / "res");
        Resources::Get().ClearRoots();
        Resources::Get().AddRoot((dir / "res").string());
        Resources::Get().ClearCache();
        RegisterGameComponents();
        config.SetPlayerData(&player);
        config.LoadAuthored();
        // The rotation numbers in the tests rest on these two lengths. A fatal failure in SetUp
        // keeps the test body from running, so no test indexes into a shorter list.
        ASSERT_EQ(config.ColorThemes.size(), 3u);
        ASSERT_EQ(config.SecondColorThemes.size(), 2u);
    }

    // The pointers are borrowed from config and hold only while it keeps its materials. The order
    // is fixed, which lets two snapshots be compared position by position.
    std::vector<Material*> Shared() const {
        return {config.WoodMaterial.get(),          config.WoodSnappedMaterial.get(),
                config.WoodSelectedMaterial.get(),  config.FinalMeshMaterial.get(),
                config.PinMaterial.get(),           config.BackgroundMaterial.get(),
                config.BoardMaterial.get(),         config.OutlineMaterial.get(),
                config.BackgroundWoodMaterial.get()};
    }
};

// Taking the array by reference to exactly three colours makes the compiler refuse one of another
// length, which a plain pointer would let through.
void ExpectColors(const Material* m, const Color (&c)[3], const char* what) {
    EXPECT_EQ(m->GetColor(), c[0]) << what;
    EXPECT_EQ(m->GetColor("_HColor"), c[1]) << what;
    EXPECT_EQ(m->GetColor("_SColor"), c[2]) << what;
}

TEST_F(ThemesTest, RotationByLevelsPassedDressesEverySharedMaterial) {
    // Scene objects that name the material path draw with the very object the configuration
    // recolours.
    auto* r = GameObject::Create("Piece")->AddComponent<TemplateMeshRenderer>();
    r->Describe(Json{{"primitive", "Quad"}}, "Materials/Wood");
    ASSERT_NE(config.WoodMaterial, nullptr);
    EXPECT_EQ(r->SharedMaterial(), config.WoodMaterial);

    // The expected index is the remainder of passed by the list's length: 4 % 3 = 1, 4 % 2 = 0 and
    // 2 % 3 = 2. The rows run one after another on the same materials, so the last one also checks
    // the way back from the second list to the first.
    struct Case {
        int colorMode, passed, list, index, materialId, spriteMode;
    } cases[] = {
        {0, 4, 0, 1, 0, 1},  // three themes, four levels passed: the second theme
        {1, 4, 1, 0, 3, 0},  // the second list has two
        {0, 2, 0, 2, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.colorMode << " passed " << c.passed);
        config.Model.ColorMode = c.colorMode;
        config.Model.LevelEndSpriteEnabled = c.spriteMode;
        player.Model.LevelsPassed = c.passed;
        player.Model.SelectedMaterialId = c.materialId;
        config.ChangeColor(true, -1);

        const auto& list = c.list == 1 ? config.SecondColorThemes : config.ColorThemes;
        EXPECT_EQ(config.CurrentColor(), c.index);
        EXPECT_EQ(config.ActiveColorTheme, list[size_t(c.index)]);
        const ThemeColors t = ThemeFor(c.list, c.index);
        EXPECT_EQ(config.PinMaterial->GetColor(), t.pin);
        EXPECT_EQ(config.BoardMaterial->GetColor(), t.board);
        EXPECT_EQ(config.OutlineMaterial->GetColor(), t.outline);
        // The outline's material file names PieceTextures/0, so having no texture here means that
        // ChangeColor took it off.
        EXPECT_EQ(config.OutlineMaterial->MainTexture(), nullptr);
        EXPECT_EQ(config.BackgroundMaterial->GetColor("_TopColor"), t.top);
        EXPECT_EQ(config.BackgroundMaterial->GetColor("_BottomColor"), t.bottom);

        const WoodColors w = WoodFor(c.materialId);
        // Textures are compared as shared pointers, so the check needs the material and this call
        // to get the very same object for one path.
        const auto tex = Resources::Get().LoadTexture("PieceTextures/" + std::to_string(c.materialId));
        // These are the tiles WriteContent gives to materials 3 and 0; a case with another id
        // needs its own value here.
        const Vec2 tile = c.materialId == 3 ? Vec2{0.5f, 0.5f} : Vec2{0.4f, 0.4f};
        for (Material* m : {config.WoodMaterial.get(), config.WoodSnappedMaterial.get(),
                            config.WoodSelectedMaterial.get(), config.FinalMeshMaterial.get()}) {
            EXPECT_EQ(m->MainTexture(), tex) << m->name;
            EXPECT_EQ(m->MainTextureScale(), tile) << m->name;
        }
        ExpectColors(config.WoodMaterial.get(), w.base, "wood");
        ExpectColors(config.WoodSelectedMaterial.get(), w.selected, "selected");
        ExpectColors(config.WoodSnappedMaterial.get(), w.snapped, "snapped");
        // With the level-end sprite on, the final mesh is lit by white, a mid grey (130 / 255,
        // about 0.51) and black instead of the wood's base colours. Its texture and tile follow
        // the chosen material in both modes.
        const Color picture[3] = {Color::White(), Color(130 / 255.0f, 130 / 255.0f, 130 / 255.0f),
                                  Color::Black()};
        ExpectColors(config.FinalMeshMaterial.get(), c.spriteMode == 1 ? picture : w.base, "final mesh");
        // No case changes the selected wallpaper, so it stays number 0 with its tile of 0.25
        // whatever the theme or piece material.
        EXPECT_EQ(config.BackgroundWoodMaterial->MainTexture(),
                  Resources::Get().LoadTexture("BackgroundTextures/0"));
        EXPECT_EQ(config.BackgroundWoodMaterial->MainTextureScale(), (Vec2{0.25f, 0.25f}));
    }
}

TEST_F(ThemesTest, WoodModeLeavesGradientAndBoardAndPutsWhiteWoodOnTheOutline) {
    // Settles on theme 0, whose red is 0. The later change picks theme 1 with red 0.1, so a
    // gradient or board that wood mode failed to leave alone would show a different colour.
    config.ChangeColor(true, -1);
    const Color top = config.BackgroundMaterial->GetColor("_TopColor");
    const Color bottom = config.BackgroundMaterial->GetColor("_BottomColor");
    const Color board = config.BoardMaterial->GetColor();

    config.Model.WoodMode = 1;
    player.Model.LevelsPassed = 1;
    config.ChangeColor(true, -1);
    EXPECT_EQ(config.BackgroundMaterial->GetColor("_TopColor"), top);
    EXPECT_EQ(config.BackgroundMaterial->GetColor("_BottomColor"), bottom);
    EXPECT_EQ(config.BoardMaterial->GetColor(), board);
    EXPECT_EQ(config.OutlineMaterial->GetColor(), Color::White());
    EXPECT_EQ(config.OutlineMaterial->MainTexture(), Resources::Get().LoadTexture("PieceTextures/WoodInner"));
    EXPECT_EQ(config.PinMaterial->GetColor(), ThemeFor(0, 1).pin)
        << "the pin follows the theme in wood mode too";

    // Back out of wood mode, re-applying the active theme: the outline loses the wood again.
    config.Model.WoodMode = 0;
    config.ChangeColor(false, -1);
    EXPECT_EQ(config.OutlineMaterial->GetColor(), ThemeFor(0, 1).outline);
    EXPECT_EQ(config.OutlineMaterial->MainTexture(), nullptr);
    EXPECT_EQ(config.CurrentColor(), 1);
}

TEST_F(ThemesTest, MissingThemeResourceIsLoggedAndChangesNothing) {
    config.ChangeColor(true, -1);
    // Holds what ChangeColor may alter on one material. The defaulted comparison covers every
    // field, with the texture compared as a pointer.
    struct Snapshot {
        std::vector<std::pair<std::string, Color>> colors;
        std::shared_ptr<Texture> tex;
        Vec2 tile;
        bool operator==(const Snapshot&) const = default;
    };
    auto snap = [this] {
        std::vector<Snapshot> out;
        for (Material* m : Shared()) out.push_back({m->Colors(), m->MainTexture(), m->MainTextureScale()});
        return out;
    };
    const auto before = snap();
    const auto theme = config.ActiveColorTheme;

    // The snapshot is taken once, before the loop, so each row must leave theme 0 in force for the
    // next. In {0, 99} the piece material does exist: the change must still be refused as a whole,
    // with not even the pin or the board moved on to the new theme.
    struct Case {
        int materialId, wallpaperId;
    } cases[] = {{99, 0}, {0, 99}, {7, 0}};  // no material, no wallpaper, a material without its texture
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "material " << c.materialId << " wallpaper " << c.wallpaperId);
        player.Model.SelectedMaterialId = c.materialId;
        player.Model.SelectedBackgroundId = c.wallpaperId;
        // One level passed would select theme 1 if the change went through, which is what makes
        // the index of 0 below a real check.
        player.Model.LevelsPassed = 1;
        // A new capture for each row, so an error logged by an earlier row can't satisfy this one.
        LogCapture log;
        config.ChangeColor(true, -1);
        EXPECT_TRUE(log.Contains(LogChannel::Error, "ChangeColor"));
        EXPECT_TRUE(snap() == before);
        EXPECT_EQ(config.ActiveColorTheme, theme);
        EXPECT_EQ(config.CurrentColor(), 0);
    }
}

// Mouse events for the next frame.
class MouseScript final : public InputSource {
  public:
    Vec2 pos;
    int button = 0;  // 1 press, -1 release, 0 nothing
    // The move goes first, so a press lands at the new position. The button request is cleared
    // once sent: a press is reported a single time and the button then counts as held until a test
    // asks for the release.
    void Pump(InputState& input, int64_t) override {
        input.MouseMove(pos);
        if (button != 0) input.MouseButton(0, button > 0);
        button = 0;
    }
};

TEST_F(ThemesTest, HandCursorFollowsTheMouseAndShrinksWhilePressed) {
    GameObject* cam = GameObject::Create("Main Camera");
    cam->SetTag("MainCamera");
    cam->AddComponent<Camera>();
    GameObject* canvas = CreateUIObject("Canvas");
    canvas->AddComponent<Canvas>();
    // The canvas and its HUD object must be in the scene before LoadData, which places the hand
    // beside the HUD. The EnableHand preference has to be stored before that call too.
    CreateUIObject(GameConfig::kHudName, canvas->transform())->GetComponent<RectTransform>()->Stretch();
    PlayerPrefs::SetString(GameConfig::kPrefsKey, R"({"EnableHand": true})");
    config.LoadData();
    HandCursorView* hand = config.HandCursor.Get();
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->transform()->Parent(), canvas->transform()) << "beside the HUD, under its parent";
    EXPECT_EQ(hand->transform()->LocalScale(), (Vec3{1, 1, 1}));
    config.LoadData();
    EXPECT_EQ(rt.FindObjectsOfType<HandCursorView>().size(), 1u) << "reloading makes no second hand";

    MouseScript mouse;
    rt.AddInputSource(&mouse);
    Image* image = hand->_handImage.Get();
    ASSERT_NE(image, nullptr);
    // 540 x 960 pixels; the canvas is 1080 x 1920 units. Three quarters across and up.
    mouse.pos = {405, 720};
    rt.StepFrame();
    // Anchored positions are measured from the canvas centre, at two units a pixel: 405 * 2 - 540
    // = 270 and 720 * 2 - 960 = 480.
    const Vec2 at = hand->GetComponent<RectTransform>()->AnchoredPosition();
    EXPECT_NEAR(at.x, 270, 0.01);
    EXPECT_NEAR(at.y, 480, 0.01);
    EXPECT_EQ(image->GetSprite()->path, "UISprites/Hand");

    mouse.button = 1;
    // Four frames catch the shrink under way, between full size and its end; the twenty frames
    // used further down are enough for it to finish in either direction.
    rt.StepFrames(4);
    EXPECT_EQ(image->GetSprite()->path, "UISprites/HandPressed");
    const float pressed = image->transform()->LocalScale().x;
    EXPECT_GT(pressed, 0.8f);
    EXPECT_LT(pressed, 1.0f);
    mouse.button = -1;
    rt.StepFrame();
    EXPECT_EQ(image->GetSprite()->path, "UISprites/Hand");
    EXPECT_GE(image->transform()->LocalScale().x, pressed - 1e-4f) << "the shrink stops where it is";
    rt.StepFrames(20);
    EXPECT_FLOAT_EQ(image->transform()->LocalScale().x, 1.0f);

    mouse.button = 1;
    rt.StepFrames(20);
    EXPECT_FLOAT_EQ(image->transform()->LocalScale().x, HandCursorView::kPressedScale);
    // The top left corner: 0 * 2 - 540 = -540 and 960 * 2 - 960 = 960. The button is still held,
    // so this also checks that the hand follows while pressed.
    mouse.pos = {0, 960};
    rt.StepFrame();
    EXPECT_NEAR(hand->GetComponent<RectTransform>()->AnchoredPosition().x, -540, 0.01);
    EXPECT_NEAR(hand->GetComponent<RectTransform>()->AnchoredPosition().y, 960, 0.01);
    // The source is a local that dies before the fixture's runtime does, so it has to be taken out
    // before the test returns.
    rt.RemoveInputSource(&mouse);
}

TEST_F(ThemesTest, TouchThatBeginsOnAButtonRaisesNoGameEvents) {
    InputManager::PointerOverUi = nullptr;  // the UI event system answers
    GameObject* canvas = CreateUIObject("Canvas");
    canvas->AddComponent<Canvas>();
    canvas->AddComponent<GraphicRaycaster>();
    GameObject* buttonGo = CreateUIObject("Shop", canvas->transform());
    // 400 canvas units are 200 pixels, so the button covers x from 35 to 235 and y from 140 to
    // 340. The point (400, 800) used below is well clear of it.
    buttonGo->GetComponent<RectTransform>()->Place({0.25f, 0.25f}, {400, 400});
    buttonGo->AddComponent<Image>();
    int clicks = 0;
    buttonGo->AddComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    auto* input = GameObject::Create("DefaultInputManager")->AddComponent<DefaultInputManager>();
    int downs = 0, moves = 0, ups = 0;
    input->InputDownEvent.Add([&](Vec2) { ++downs; });
    input->InputEvent.Add([&](Vec2) { ++moves; });
    input->InputUpEvent.Add([&](Vec2) { ++ups; });

    // The button's centre is at a quarter of the screen: pixel (135, 240).
    ScriptedInput script;
    // The first touch begins on the button, slides off and lifts outside, all by frame 2. The four
    // frames stepped first end before the second touch begins at frame 4, so the zero counts
    // belong to the first touch alone.
    script.At(0).Down(0, {135, 240}).At(1).Move(0, {400, 800}).At(2).Up(0, {400, 800});
    script.At(4).Down(0, {400, 800}).At(5).Up(0, {400, 800});
    rt.AddInputSource(&script);
    rt.StepFrames(4);
    EXPECT_EQ(downs + moves + ups, 0) << "begun on the button, even when it ends off it";
    rt.StepFrames(3);
    EXPECT_EQ(downs, 1) << "a touch beside the button is the game's";
    EXPECT_EQ(ups, 1);
    rt.RemoveInputSource(&script);

    ScriptedInput tap;
    tap.At(0).Down(0, {135, 240}).At(1).Up(0, {135, 240});
    rt.AddInputSource(&tap);
    rt.StepFrames(3);
    // The counter was never reset, so a total of one also shows that the first touch, lifted away
    // from the button, made no click.
    EXPECT_EQ(clicks, 1) << "the button itself hears its touches";
    // Still the one from the touch beside the button: the tap reached the button and raised no
    // game event.
    EXPECT_EQ(downs, 1);
    rt.RemoveInputSource(&tap);
}

}  // namespace

// The authored half of the configuration: what "Config/GameConfig" names (theme lists, shared
// materials, skin ids, the hand template), the colour pass over the shared materials, the hand
// cursor and the designer's screenshot.

#include <charconv>
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/render/graphics.h"
#include "engine/render/material.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "engine/ui/rect_transform.h"
#include "game/game_config.h"
#include "game/hand_cursor_view.h"
#include "game/materials.h"
#include "game/player_data.h"

namespace pinwood {

using engine::Color;

// Both early returns leave every field as it was. Past them each field is overwritten, so a key
// that is absent or of the wrong type turns the old value into an empty list or null; ChangeColor
// and CreateHandCursor therefore test each one before use.
void GameConfig::LoadAuthored(const std::string& path) {
    auto asset = engine::Resources::Get().LoadJson(path);
    if (!asset || !asset->json.is_object()) {
        engine::Debug::LogError("GameConfig: no authored configuration at \"" + path + "\"");
        return;
    }
    const engine::Json& j = asset->json;
    auto missing = [&path](const char* key) {
        engine::Debug::LogError("GameConfig: \"" + path + "\" has no \"" + key + "\"");
    };
    // Unlike the other readers, this one logs nothing when the list is absent. Entries that aren't
    // integers are dropped and the rest close up, so [3, "x", 5] gives {3, 5} and later positions
    // shift.
    auto ids = [&j](const char* key) {
        std::vector<int32_t> out;
        if (auto it = j.find(key); it != j.end() && it->is_array())
            for (const auto& v : *it)
                if (v.is_number_integer()) out.push_back(v.get<int32_t>());
        return out;
    };
    // Logs only an absent or non-string key; whatever LoadMaterial returns for a given path is
    // stored as it is.
    auto material = [&](const char* key) -> std::shared_ptr<engine::Material> {
        auto it = j.find(key);
        if (it == j.end() || !it->is_string()) {
            missing(key);
            return nullptr;
        }
        return LoadMaterial(it->get<std::string>());
    };
    // A theme that can't be loaded is logged by its loader and left out of the rotation.
    auto themes = [&](const char* key) {
        // Skipped entries leave no gap, so the rotation length in ChangeColor is the number of
        // themes that loaded: five paths with one failure rotate over four.
        std::vector<std::shared_ptr<ColorTheme>> out;
        auto it = j.find(key);
        if (it == j.end() || !it->is_array()) {
            missing(key);
            return out;
        }
        for (const auto& p : *it)
            if (p.is_string())
                if (auto theme = ColorTheme::Load(p.get<std::string>())) out.push_back(std::move(theme));
        return out;
    };
    ChestSkinIds = ids("ChestSkinIds");
    ProgressSkinIds = ids("ProgressSkinIds");
    ColorThemes = themes("ColorThemes");
    SecondColorThemes = themes("SecondColorThemes");
    WoodMaterial = material("WoodMaterial");
    WoodSnappedMaterial = material("WoodSnappedMaterial");
    WoodSelectedMaterial = material("WoodSelectedMaterial");
    FinalMeshMaterial = material("FinalMeshMaterial");
    PinMaterial = material("PinMaterial");
    BackgroundMaterial = material("BackgroundMaterial");
    BoardMaterial = material("BoardMaterial");
    OutlineMaterial = material("OutlineMaterial");
    BackgroundWoodMaterial = material("BackgroundWoodMaterial");
    // Cleared first, so a repeated load whose key is absent doesn't keep the earlier template.
    HandActor = nullptr;
    if (auto it = j.find("HandActor"); it != j.end() && it->is_string()) {
        HandActor = engine::Resources::Get().LoadTemplate(it->get<std::string>());
        if (!HandActor)
            engine::Debug::LogError("GameConfig: no hand template \"" + it->get<std::string>() + "\"");
    } else {
        missing("HandActor");
    }
}

void GameConfig::ChangeColor(bool nextColor, int /*colorNumber*/) {
    // Everything is looked up first, so a missing theme leaves every material as it was.
    std::shared_ptr<ColorTheme> theme = ActiveColorTheme;
    int index = _currentColor;
    if (nextColor) {
        // Any ColorMode other than 1 uses the first list.
        const bool second = Model.ColorMode == 1;
        const auto& list = second ? SecondColorThemes : ColorThemes;
        if (list.empty()) {
            engine::Debug::LogError(std::string("GameConfig: there are no colour themes in ") +
                                    (second ? "SecondColorThemes" : "ColorThemes") +
                                    "; the colours stay as they are");
            return;
        }
        const int n = static_cast<int>(list.size());
        // The list is known not to be empty here, so the division is valid. C++ keeps the sign of
        // the left operand in %, and the added n brings a negative count back into 0..n-1: with n
        // = 5, 7 levels give 2, and -1 gives -1, then 4.
        index = ((LevelsPassed() % n) + n) % n;
        theme = list[static_cast<size_t>(index)];
    }
    // Without player data both ids fall back to 0, so the pass can still run.
    const int32_t materialId = _playerData ? _playerData->Model.SelectedMaterialId : 0;
    const int32_t wallpaperId = _playerData ? _playerData->Model.SelectedBackgroundId : 0;
    const auto wood = UnlockableTheme::Load(UnlockableTheme::MaterialPath(materialId));
    const auto wallpaper = UnlockableTheme::Load(UnlockableTheme::BackgroundPath(wallpaperId));
    if (!wood || !wallpaper) {
        engine::Debug::LogError("GameConfig: ChangeColor has no theme for material " +
                                std::to_string(materialId) + " or wallpaper " + std::to_string(wallpaperId) +
                                "; the colours stay as they are");
        return;
    }
    // Index and theme are committed together, after the last early return that reports an error,
    // so CurrentColor() can't name a theme other than the active one.
    _currentColor = index;
    ActiveColorTheme = theme;

    // Takes null because LoadAuthored leaves a material null when its key is absent. The unnamed
    // SetColor sets the main colour; the other two go to named shader properties.
    auto setColors = [](engine::Material* m, Color main, Color highlight, Color shadow) {
        if (!m) return;
        m->SetColor(main);
        m->SetColor("_HColor", highlight);
        m->SetColor("_SColor", shadow);
    };
    // The wallpaper is applied whatever WoodMode says, since the WoodMode return comes further
    // down. Texture and tiling change together because each wallpaper brings its own Tile.
    if (engine::Material* m = BackgroundWoodMaterial.get()) {
        m->SetMainTexture(wallpaper->Tex);
        m->SetMainTextureScale(wallpaper->Tile);
    }
    // The four piece materials share the selected wood's texture and tiling; only the colours set
    // below tell the piece states apart.
    for (engine::Material* m :
         {WoodMaterial.get(), WoodSnappedMaterial.get(), FinalMeshMaterial.get(), WoodSelectedMaterial.get()})
        if (m) {
            m->SetMainTexture(wood->Tex);
            m->SetMainTextureScale(wood->Tile);
        }
    setColors(WoodMaterial.get(), wood->BaseColor, wood->BaseHighlightColor, wood->BaseShadowColor);
    // With the default value 1 the finished mesh gets fixed neutral colours: white, a grey
    // highlight of 130/255 (about 0.51) and a black shadow. Any other value dresses it like the
    // loose wood.
    if (Model.LevelEndSpriteEnabled == 1)
        setColors(FinalMeshMaterial.get(), Color::White(), Color(130 / 255.0f, 130 / 255.0f, 130 / 255.0f, 1),
                  Color::Black());
    else
        setColors(FinalMeshMaterial.get(), wood->BaseColor, wood->BaseHighlightColor, wood->BaseShadowColor);
    setColors(WoodSelectedMaterial.get(), wood->SelectedColor, wood->SelectedHighlightColor,
              wood->SelectedShadowColor);
    setColors(WoodSnappedMaterial.get(), wood->SnappedColor, wood->SnappedHighlightColor,
              wood->SnappedShadowColor);

    // The theme is still null when ChangeColor(false, ...) runs before any theme was picked. The
    // pin is coloured ahead of the WoodMode branch, so it follows the theme in both modes.
    if (PinMaterial && theme) PinMaterial->SetColor(theme->Pin);
    if (Model.WoodMode == 1) {
        // The wooden wallpaper replaces the gradient and the board is hidden, so only the
        // outline changes: white over the inner wood.
        if (OutlineMaterial) {
            OutlineMaterial->SetColor(Color::White());
            if (auto inner = engine::Resources::Get().LoadTexture("PieceTextures/WoodInner"))
                OutlineMaterial->SetMainTexture(std::move(inner));
            else
                engine::Debug::LogError(
                    "GameConfig: no texture \"PieceTextures/WoodInner\" for the wood outline");
        }
        return;
    }
    if (!theme) return;  // re-applying before any theme was picked: nothing to take colours from
    // Clearing the texture matters after an earlier pass with WoodMode 1: the inner wood picture
    // it set would otherwise stay on the shared material under the theme's outline colour.
    if (OutlineMaterial) {
        OutlineMaterial->SetColor(theme->Outline);
        OutlineMaterial->SetMainTexture(nullptr);
    }
    if (BackgroundMaterial) {
        BackgroundMaterial->SetColor("_TopColor", theme->BackgroundTop);
        BackgroundMaterial->SetColor("_BottomColor", theme->BackgroundBottom);
    }
    if (BoardMaterial) BoardMaterial->SetColor(theme->Board);
}

// HandCursor is assigned only at the very end, so a call that fails on the template, the HUD or
// the component leaves it empty and a later call tries again.
void GameConfig::CreateHandCursor() {
    if (HandCursor) return;  // one hand, however often the record is reloaded
    if (!HandActor) {
        engine::Debug::LogError("GameConfig: EnableHand is set but there is no hand template");
        return;
    }
    // The HUD is looked up by name and must already sit under a parent, which is why
    // BuildGameScene creates the canvas and HUD before the igniter. The hand becomes the HUD's
    // sibling, not its child.
    engine::GameObject* hud = engine::Runtime::Get().Find(kHudName);
    engine::Transform* parent = hud ? hud->transform()->Parent() : nullptr;
    if (!parent) {
        engine::Debug::LogError(std::string("GameConfig: EnableHand is set but there is no \"") + kHudName +
                                "\" under a canvas to put the hand beside");
        return;
    }
    engine::GameObject* go = engine::Resources::Get().Instantiate(*HandActor, parent);
    HandCursorView* hand = go ? go->GetComponent<HandCursorView>() : nullptr;
    if (!hand) {
        engine::Debug::LogError("GameConfig: the hand template \"" + HandActor->Path() +
                                "\" has no HandCursorView");
        // The instance already hangs under the canvas; left there, it would stay with no
        // HandCursorView to move it.
        if (go) engine::Destroy(go);
        return;
    }
    go->transform()->SetLocalScale({1, 1, 1});
    if (auto* rect = go->GetComponent<engine::RectTransform>()) {
        // Only the depth is flattened to 0. The template's x and y are kept until
        // HandCursorView::Update places the hand at the pointer.
        const engine::Vec3 p = rect->AnchoredPosition3D();
        rect->SetAnchoredPosition3D({p.x, p.y, 0});
    }
    HandCursor = hand;
}

std::string GameConfig::TakeScreenshot() const {
    engine::Graphics& graphics = engine::Graphics::Get();
    if (!graphics.IsReady()) {
        engine::Debug::LogError("GameConfig: TakeScreenshot has no screen to capture");
        return "";
    }
    char seconds[32];
    // to_chars writes the shortest text that reads back as the same float, with a point whatever
    // the locale: 12.5 seconds gives "12.5.png". It adds no terminating zero, so the string is
    // built from the range up to end; 32 characters are ample for a float.
    const auto end =
        std::to_chars(seconds, seconds + sizeof seconds, static_cast<float>(engine::Time::TimeSinceStart()))
            .ptr;
    std::string file = std::string(seconds, end) + ".png";
    // The capture is of the next drawn frame, so callers receive the name before they can count on
    // the file.
    graphics.CaptureScreenshot(file);
    return file;
}

}  // namespace pinwood

#include "game/level_manager.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <vector>

#include "engine/log.h"
#include "engine/physics/physics.h"
#include "engine/render/renderer.h"
#include "engine/resources.h"
#include "engine/tween/shortcuts.h"
#include "game/analytic_manager.h"
#include "game/camera_controller.h"
#include "game/game_igniter.h"
#include "game/game_manager.h"
#include "game/outline_actor.h"
#include "game/piece_actor.h"
#include "game/player_controller.h"
#include "game/random.h"
#include "game/screens.h"
#include "game/transform_helpers.h"
#include "game/ui_context.h"

namespace pinwood {

using engine::Vec3;

namespace {
// The reveal mask (16 x 16) rests one width up and left of where the win slides it, (0, 0): clear
// of the picture until then, which shows only where the mask has been.
const Vec3 kMaskRest{-16, 16, 0};

engine::GameObject* InstantiatePrefab(const char* path) {
    auto tmpl = engine::Resources::Get().LoadTemplate(path);
    if (!tmpl) {
        engine::Debug::LogError(std::string("LevelManager: no \"") + path + "\"");
        return nullptr;
    }
    return engine::Resources::Get().Instantiate(*tmpl);
}

/// The ids of the level templates there are, ascending, from their paths ("Levels/12"); no
/// template is read.
std::vector<int32_t> StoredLevelIds() {
    std::vector<int32_t> ids;
    const std::string prefix = "Levels/";
    for (const std::string& path : engine::Resources::Get().ListTemplates("Levels")) {
        if (path.compare(0, prefix.size(), prefix) != 0) continue;
        const char* first = path.data() + prefix.size();
        const char* last = path.data() + path.size();
        int32_t id = -1;
        const auto [end, ec] = std::from_chars(first, last, id);
        if (ec == std::errc() && end == last && id >= 0) ids.push_back(id);
    }
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

/// The stored ids by their distance from `wanted`, nearest first, the lower one first on a tie.
std::vector<int32_t> NearestFirst(std::vector<int32_t> ids, int32_t wanted) {
    std::stable_sort(ids.begin(), ids.end(), [wanted](int32_t a, int32_t b) {
        const int64_t da = std::abs(int64_t(a) - wanted), db = std::abs(int64_t(b) - wanted);
        return da != db ? da < db : a < b;
    });
    return ids;
}

/// The LevelName written in a level template's root LevelData; "" when absent.
std::string LevelNameOf(const engine::Template& tmpl) {
    const auto& comps = tmpl.description.value("components", engine::Json::array());
    for (const auto& c : comps)
        if (c.value("type", std::string()) == "LevelData")
            return c.value("fields", engine::Json::object()).value("LevelName", std::string());
    return {};
}

}  // namespace

void LevelManager::Awake() {
    QuadMask = InstantiatePrefab("Prefabs/QuadMask");
    if (engine::GameObject* board = InstantiatePrefab("Prefabs/BoardActor"))
        Board = board->GetComponent<BoardActor>();
}

void LevelManager::ReshuffleIfExhausted(GameConfig& config, int32_t levelsPassed, bool& shuffled) {
    auto& order = config.Model.LevelOrder;
    if (shuffled || levelsPassed <= static_cast<int32_t>(order.size()) - 1) return;
    shuffled = true;
    std::vector<int32_t> rest;
    for (int32_t id : order)
        if (id != 0) rest.push_back(id);
    // An order of nothing but level 0 has nothing to reshuffle; keep it rather than divide by zero.
    if (rest.empty()) return;
    Utility::Shuffle(rest);
    order = std::move(rest);
}

int32_t LevelManager::GetCurrentLevelId() {
    GameIgniter* igniter = GameIgniter::Instance();
    if (!igniter) return 0;
    GameConfig& config = *igniter->Config;
    const PlayerDataModel& player = igniter->PlayerData->Model;
    ReshuffleIfExhausted(config, player.LevelsPassed, IsLevelsShuffled);
    const auto& order = config.Model.LevelOrder;
    if (player.CurrentLevelId == -1) {
        if (order.empty()) return 0;
        const auto n = static_cast<int64_t>(order.size());
        return order[static_cast<size_t>(((int64_t(player.LevelsPassed) % n) + n) % n)];
    }
    return player.CurrentLevelId;
}

void LevelManager::ClearLevel() {
    if (LevelData* level = Level.Get()) Utility::SafeDestroy(level);
    Level = nullptr;
    if (engine::GameObject* mask = QuadMask.Get()) mask->transform()->SetPosition(kMaskRest);
    // The old level's template, picture and meshes go with it.
    engine::Resources::Get().UnloadUnusedAssets();
}

void LevelManager::LoadLevel() {
    GameIgniter* igniter = GameIgniter::Instance();
    if (!igniter) return;
    igniter->Config->ChangeColor(true, -1);
    if (igniter->Config->Model.IsEditorMode) {
        Level = engine::Runtime::Get().FindObjectOfType<LevelData>();
        SetScales();
        return;
    }
    ClearLevel();
    CurrentLevelId = GetCurrentLevelId();
    auto& resources = engine::Resources::Get();
    // Which levels there are is known from the folder; only the level played is read.
    const int32_t wanted = CurrentLevelId;
    // The next level read during the win animation is taken as it is.
    const std::string wantedPath = "Levels/" + std::to_string(wanted);
    std::shared_ptr<const engine::Template> tmpl;
    if (_nextTemplate && _nextTemplate->Path() == wantedPath)
        tmpl = _nextTemplate;
    else if (resources.TemplateExists(wantedPath))
        tmpl = resources.LoadTemplate(wantedPath);
    if (!tmpl) {
        for (int32_t id : NearestFirst(StoredLevelIds(), wanted)) {
            if (id == wanted) continue;  // unreadable: its error is logged
            tmpl = resources.LoadTemplate("Levels/" + std::to_string(id));
            if (!tmpl) continue;  // the same; the next nearest is played
            CurrentLevelId = id;
            break;
        }
    }
    if (!tmpl) {
        engine::Debug::LogError("LevelManager: there are no readable level templates under \"Levels\"");
        return;
    }
    if (CurrentLevelId != wanted)
        engine::Debug::LogWarning("LevelManager: no template for level " + std::to_string(wanted) +
                                  "; playing the nearest level there is, " + std::to_string(CurrentLevelId));
    igniter->PlayerData->Model.CurrentLevelId = CurrentLevelId;
    igniter->PlayerData->SaveData();
    engine::GameObject* go = resources.Instantiate(*tmpl);
    Level = go ? go->GetComponent<LevelData>() : nullptr;
    // The level's template and picture stay loaded while it is the current level, so a restart
    // builds it again without reading either from disk.
    _levelTemplate = tmpl;
    _nextTemplate = nullptr;
    _nextPicture = nullptr;
    _levelPicture = Level && igniter->Config->Model.LevelEndSpriteEnabled == 1
                        ? resources.LoadTexture(LevelData::PicturePath(Level->LevelName))
                        : nullptr;
    if (IngameScreen* hud = UIContext::GetElement<IngameScreen>()) hud->OnLevelStart();
    if (PlayerController* pc = PlayerController::Instance()) pc->Clear();
    if (GameManager* gm = GameManager::Instance()) gm->Clear();
    if (AnalyticManager* a = AnalyticManager::Instance()) a->OnGameStart();
    SetScales();
    // The new level is framed before it is first drawn.
    if (CameraController* camera = CameraController::Instance()) camera->Settle();
}

void LevelManager::SetScales() {
    BoardActor* board = Board.Get();
    LevelData* level = Level.Get();
    if (!board) return;
    GameIgniter* igniter = GameIgniter::Instance();
    // Wood mode 1 shows no board; it is still scaled, so the camera framing it feeds stays right.
    const bool hidden = igniter && igniter->Config->Model.WoodMode == 1;
    board->gameObject()->SetActive(!hidden);
    if (level) board->SetupScale(level->PieceTransforms, level->Outline());
}

void LevelManager::CheckGameEnd() {
    LevelData* level = Level.Get();
    if (!level) return;
    for (const auto& ref : level->PieceTransforms)
        if (PieceActor* p = ref.Get(); !p || !p->IsSnapped) return;
    if (GameManager* gm = GameManager::Instance()) gm->GameWon();
    GameWonAnim();
}

bool LevelManager::ShouldOpenChest(const GameConfig& config, const PlayerData& player) {
    const auto& claimed = player.Model.ClaimedThemeIds;
    const bool unclaimed = std::any_of(
        config.ChestSkinIds.begin(), config.ChestSkinIds.end(),
        [&](int32_t id) { return std::find(claimed.begin(), claimed.end(), id) == claimed.end(); });
    return unclaimed && player.Model.LevelsPassed > config.GetProgressGap(-1) &&
           config.GetProgressMod(0) == config.Model.ChestGap;
}

void LevelManager::GameWonAnim() {
    LevelData* level = Level.Get();
    GameIgniter* igniter = GameIgniter::Instance();
    if (!level || !igniter) return;
    if (OutlineActor* outline = level->Outline())
        if (engine::MeshRenderer* r = outline->MeshRenderer.Get()) r->SetEnabled(false);
    if (IngameScreen* hud = UIContext::GetElement<IngameScreen>()) hud->PlayConfetti();
    if (engine::MeshRenderer* fm = level->FinalMesh.Get()) {
        if (auto m = fm->SharedMaterial()) {
            engine::To([m] { return m->GetColor("_Emission"); },
                       [m](engine::Color c) { m->SetColor("_Emission", c); }, engine::Color::Black(), 1.0f)
                .SetDelay(0.45f)
                .SetLink(level->gameObject());
        }
    }
    engine::Transform* t = level->transform();
    engine::BlendableScaleBy(t, {0.2f, 0.2f, 0.2f}, 0.3f).SetDelay(0.9f).SetEase(engine::Ease::OutQuad);
    engine::BlendableScaleBy(t, {-0.2f, -0.2f, -0.2f}, 0.3f).SetDelay(1.3f).SetEase(engine::Ease::InQuad);
    if (engine::GameObject* mask = QuadMask.Get()) {
        const Vec3 p = mask->transform()->Position();
        engine::MoveTo(mask->transform(), {0, 0, p.z}, 1.2f).SetEase(engine::Ease::Linear);
    }
    const bool chest = ShouldOpenChest(*igniter->Config, *igniter->PlayerData);
    // Read the next level while the animation plays, so loading it is quick.
    engine::DelayedCall(kPreloadDelay, [] {
        if (LevelManager* lm = Instance()) lm->PreloadNextLevel();
    });
    // The hand-over belongs to the level that was won: a restart or a reload during the animation
    // destroys that level, and the call with it.
    engine::DelayedCall(kHandOverDelay, [chest] {
        UIElement* screen = chest ? static_cast<UIElement*>(UIContext::GetElement<ChestScreen>())
                                  : static_cast<UIElement*>(UIContext::GetElement<LevelEndScreen>());
        if (screen) {
            screen->Activate();
        } else if (LevelManager* lm = Instance()) {
            lm->LoadLevel();  // no screen to show: the next level at once
        }
    }).SetLink(level->gameObject());
}

void LevelManager::PreloadNextLevel() {
    GameIgniter* igniter = GameIgniter::Instance();
    if (!igniter) return;
    // The same pick the load will make: the win has already cleared the level in progress.
    const int32_t id = GetCurrentLevelId();
    auto& resources = engine::Resources::Get();
    const std::string path = "Levels/" + std::to_string(id);
    _nextTemplate = resources.TemplateExists(path) ? resources.LoadTemplate(path) : nullptr;
    _nextPicture = _nextTemplate && igniter->Config->Model.LevelEndSpriteEnabled == 1
                       ? resources.LoadTexture(LevelData::PicturePath(LevelNameOf(*_nextTemplate)))
                       : nullptr;
}

void LevelManager::WinGame() {
    LevelData* level = Level.Get();
    if (!level) return;
    for (const auto& ref : level->PieceTransforms) {
        PieceActor* p = ref.Get();
        if (!p) continue;
        if (engine::RigidBody* body = p->Rigidbody3D.Get()) body->SetIsKinematic(true);
        p->transform()->SetPositionAndRotation(p->CorrectTransform.Position,
                                               p->CorrectTransform.RotationQuat());
    }
}

}  // namespace pinwood

/*
 * Holds a level's pieces, colours and final picture, and carries them between JSON and the scene.
 * Load fills the fields from the template, Start builds the final picture from them, and Save
 * writes them back. Recording poses gathers the pieces afresh and numbers them by their place in
 * the list; the MoveTo methods later put the pieces back at those poses. A piece's Id also ties it
 * to its colour: entry 0 belongs to the fixed parts, and a piece uses entry Id + 1.
 */
#include "game/level_data.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/render/renderer.h"
#include "engine/resources.h"
#include "game/game_igniter.h"
#include "game/level_manager.h"
#include "game/outline_actor.h"
#include "game/piece_actor.h"
#include "game/static_actor.h"
#include "game/template_path.h"

namespace pinwood {

using engine::Json;
using engine::Vec3;

OutlineActor* LevelData::Outline() const {
    return gameObject()->GetComponentInChildren<OutlineActor>(true);
}

// Builds one of two final pictures: the sprite prefab showing the level's own texture, or a copy
// of the outline mesh. LevelName and the sprite fields must be filled in by then. Without a
// GameIgniter it goes no further than the outline's shadow setting.
void LevelData::Start() {
    GameIgniter* igniter = GameIgniter::Instance();
    OutlineActor* outline = Outline();
    engine::MeshRenderer* outlineRenderer = outline ? outline->MeshRenderer.Get() : nullptr;
    if (outlineRenderer) outlineRenderer->SetShadowCasting(false);
    if (!igniter) return;
    const GameConfig& config = *igniter->Config;
    auto material = config.FinalMeshMaterial;
    if (config.Model.LevelEndSpriteEnabled == 1) {
        auto tmpl = engine::Resources::Get().LoadTemplate("Prefabs/LevelSprite");
        engine::GameObject* sprite =
            tmpl ? engine::Resources::Get().Instantiate(*tmpl, transform()) : nullptr;
        if (sprite) {
            FinalMesh = sprite->GetComponent<engine::MeshRenderer>();
            _finalSpriteBaseRotation = sprite->transform()->LocalRotation();
            UpdateFinalSprite();
            if (material) {
                material->SetColor("_Emission", engine::Color::White());
                material->SetMainTexture(engine::Resources::Get().LoadTexture(PicturePath(LevelName)));
                material->SetMainTextureScale({1, 1});
            }
        }
    } else if (outline) {
        engine::GameObject* copy = engine::Resources::Get().Instantiate(outline->gameObject(), transform());
        if (copy) {
            // The copy sits under this level too, so if it kept its OutlineActor, a later
            // Outline() search could return the copy instead of the real outline.
            if (auto* extra = copy->GetComponent<OutlineActor>()) engine::DestroyImmediate(extra);
            Vec3 p = outline->transform()->Position();
            p.z = -0.44f;
            copy->transform()->SetPosition(p);
            copy->transform()->SetRotation(outline->transform()->Rotation());
            FinalMesh = copy->GetComponent<engine::MeshRenderer>();
        }
    }
    if (engine::MeshRenderer* fm = FinalMesh.Get()) {
        if (material) {
            // The win fades this material's emission to black, and the material belongs to the
            // config rather than to one level, so white has to be put back for each new level.
            material->SetColor("_Emission", engine::Color::White());
            fm->SetSharedMaterial(material);
        }
        fm->SetShadowCasting(false);
    }
    // Comes last because the final mesh may be copied from the outline above; hiding the outline
    // sooner would mean copying an already disabled renderer.
    if (config.Model.HardMode > 0 && outlineRenderer) outlineRenderer->SetEnabled(false);
}

void LevelData::UpdateFinalSprite() {
    engine::MeshRenderer* fm = FinalMesh.Get();
    if (!fm) return;
    engine::Transform* t = fm->transform();
    // The offset's y goes to local z: an offset of (1, 2) puts the sprite at (1, 0.4, 2).
    t->SetLocalPosition({FinalSpriteOffset.x, 0.4f, FinalSpriteOffset.y});
    // Starts from the rotation stored when the sprite was made, not the current one, so repeated
    // calls do not add up: 30 degrees applied twice is still 30.
    t->SetLocalRotation(_finalSpriteBaseRotation * engine::Quat::Euler(0, 0, FinalSpriteRotation));
    t->SetLocalScale({FinalSpriteSize, FinalSpriteSize, FinalSpriteSize});
}

void LevelData::SetColors() {
    // Five pieces give six entries. Colours already in the list are kept, and those beyond the new
    // size are cut off.
    PieceColors.resize(PieceTransforms.size() + 1, engine::Color::White());
    GameIgniter* igniter = GameIgniter::Instance();
    if (!igniter) return;  // not running: only the list is sized
    igniter->Config->COPIEDCOLORS = PieceColors;
    ApplyColors();
}

void LevelData::GetCopiedColors() {
    GameIgniter* igniter = GameIgniter::Instance();
    if (!igniter) return;
    // The pasted list replaces the old one at its own length, which may not fit this level's piece
    // count; ApplyColors checks its bounds for that reason.
    PieceColors = igniter->Config->COPIEDCOLORS;
    ApplyColors();
}

void LevelData::ApplyColors() {
    GameIgniter* igniter = GameIgniter::Instance();
    if (!igniter || !igniter->Config->Model.MarketingColor) return;
    // Each renderer gets its own copy of its material, so the shared wood stays as it is.
    auto paint = [](engine::MeshRenderer* r, engine::Color c) {
        if (!r) return;
        auto own = r->GetMaterial();
        own->SetMainTexture(nullptr);
        own->SetColor(c);
    };
    std::vector<StaticActor*> statics;
    gameObject()->GetComponentsInChildren(statics, true);
    if (!PieceColors.empty())
        for (StaticActor* s : statics) paint(s->GetComponent<engine::MeshRenderer>(), PieceColors[0]);
    // A piece without a matching entry keeps its material: with five colours, Id 3 takes entry 4,
    // while Id 4 would need entry 5 and is skipped. Negative Ids are skipped before the cast to
    // size_t, which would turn them into huge indexes.
    for (const auto& ref : PieceTransforms)
        if (PieceActor* p = ref.Get(); p && p->Id >= 0 && size_t(p->Id) + 1 < PieceColors.size())
            paint(p->GetComponent<engine::MeshRenderer>(), PieceColors[size_t(p->Id) + 1]);
}

void LevelData::SetBoardScale() {
    if (LevelManager* lm = LevelManager::Instance()) lm->SetScales();
}

void LevelData::BringMaskForSprite() {
    if (LevelManager* lm = LevelManager::Instance())
        if (engine::GameObject* mask = lm->QuadMask.Get()) {
            const Vec3 p = mask->transform()->Position();
            mask->transform()->SetPosition({0, 0, p.z});
        }
    if (engine::MeshRenderer* fm = FinalMesh.Get())
        if (auto m = fm->SharedMaterial()) m->SetColor("_Emission", engine::Color::Black());
}

void LevelData::SaveLevel() {}

void LevelData::CollectPieces() {
    std::vector<PieceActor*> pieces;
    gameObject()->GetComponentsInChildren(pieces, true);
    PieceTransforms.assign(pieces.begin(), pieces.end());
}

void LevelData::SetLevelComponents() {
    std::vector<PieceActor*> pieces;
    std::vector<OutlineActor*> outlines;
    std::vector<StaticActor*> statics;
    gameObject()->GetComponentsInChildren(pieces, true);
    gameObject()->GetComponentsInChildren(outlines, true);
    gameObject()->GetComponentsInChildren(statics, true);
    for (auto* p : pieces) p->SetUpComponents();
    for (auto* o : outlines) o->SetUpComponents();
    for (auto* s : statics) s->SetUpComponents();
    // Poses are recorded after the components are set up, so any transform change made by the
    // setup is part of the correct pose.
    SaveCorrectTransform();
}

// Records the solved pose of each piece. Ids follow the order in which the child search returns
// the pieces, so adding or reordering pieces can renumber them and shift which colour each one
// gets.
void LevelData::SaveCorrectTransform() {
    CollectPieces();
    for (size_t i = 0; i < PieceTransforms.size(); ++i) {
        PieceActor* p = PieceTransforms[i].Get();
        p->Id = static_cast<int32_t>(i);
        p->CorrectTransform = TransformModel::CreateFrom(p->transform());
    }
}

void LevelData::SaveStartTransform() {
    CollectPieces();
    for (size_t i = 0; i < PieceTransforms.size(); ++i) {
        PieceActor* p = PieceTransforms[i].Get();
        p->Id = static_cast<int32_t>(i);
        p->StartTransform = TransformModel::CreateFrom(p->transform());
    }
}

// Works on the list as it stands, without gathering pieces again, so a piece added since the last
// save or load is not moved. References that no longer resolve are skipped.
void LevelData::MoveToCorrectPlaces() {
    for (auto& ref : PieceTransforms)
        if (PieceActor* p = ref.Get())
            p->transform()->SetPositionAndRotation(p->CorrectTransform.Position,
                                                   p->CorrectTransform.RotationQuat());
}

void LevelData::MoveToStartPlaces() {
    for (auto& ref : PieceTransforms)
        if (PieceActor* p = ref.Get())
            p->transform()->SetPositionAndRotation(p->StartTransform.Position,
                                                   p->StartTransform.RotationQuat());
}

void LevelData::Load(const Json& fields, engine::TemplateContext& context) {
    PieceTransforms.clear();
    if (auto it = fields.find("PieceTransforms"); it != fields.end() && it->is_array())
        for (const auto& path : *it)
            if (path.is_string()) PieceTransforms.push_back(context.Get<PieceActor>(path.get<std::string>()));
    PieceColors.clear();
    if (auto it = fields.find("PieceColors"); it != fields.end() && it->is_array())
        for (const auto& c : *it)
            if (c.is_array() && c.size() >= 3)
                PieceColors.push_back({c[0].get<float>(), c[1].get<float>(), c[2].get<float>(),
                                       c.size() > 3 ? c[3].get<float>() : 1.0f});
    FinalSpriteSize = fields.value("FinalSpriteSize", 1.0f);
    // A missing or short array leaves the offset as it was, whereas the size, rotation and name
    // fall back to fixed defaults.
    if (auto it = fields.find("FinalSpriteOffset"); it != fields.end() && it->is_array() && it->size() >= 2)
        FinalSpriteOffset = {(*it)[0].get<float>(), (*it)[1].get<float>()};
    FinalSpriteRotation = fields.value("FinalSpriteRotation", 0.0f);
    LevelName = fields.value("LevelName", std::string());
}

void LevelData::Save(Json& fields) const {
    Json pieces = Json::array();
    for (const auto& ref : PieceTransforms) {
        std::string path;
        // Pieces are stored as paths below this level's root, which Load resolves through its
        // context. One that is gone, or for which PathBelow finds no path, is left out.
        if (PieceActor* p = ref.Get(); p && PathBelow(transform(), p->transform(), path))
            pieces.push_back(path);
    }
    fields["PieceTransforms"] = pieces;
    Json colors = Json::array();
    for (const auto& c : PieceColors) colors.push_back(Json::array({c.r, c.g, c.b, c.a}));
    fields["PieceColors"] = colors;
    fields["FinalSpriteSize"] = FinalSpriteSize;
    fields["FinalSpriteOffset"] = Json::array({FinalSpriteOffset.x, FinalSpriteOffset.y});
    fields["FinalSpriteRotation"] = FinalSpriteRotation;
    fields["LevelName"] = LevelName;
}

}  // namespace pinwood

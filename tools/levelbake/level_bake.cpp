/*
 * Turns a level's JSON into a tree of engine objects and describes that tree as a template.
 * BuildLevelObject hangs a board under the root, adds the outline, pieces and fixed parts at their
 * solved places, lets LevelData set up its components, then links riders and moves the pieces to
 * their starts. That order matters, because the solved places must be taken before the pieces
 * move. BakeLevelTemplate wraps this: it describes the tree, swaps layer numbers for names and
 * destroys the objects.
 */
#include "tools/levelbake/level_bake.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/layers.h"
#include "engine/physics/physics.h"
#include "engine/resources.h"
#include "game/game_layers.h"
#include "game/level_data.h"
#include "game/outline_actor.h"
#include "game/piece_actor.h"
#include "game/static_actor.h"
#include "game/template_mesh_renderer.h"
#include "game/transform_model.h"

namespace pinwood {

using engine::Json;
using engine::Vec2;
using engine::Vec3;

namespace {

// Creates the component by its registered name. The cast is unchecked, so T must be the class
// registered under that name.
template <class T>
T* AddNamed(engine::GameObject* go, const char* type) {
    return static_cast<T*>(go->AddComponent(engine::ComponentRegistry::Create(type)));
}

// Reads [x, y] pairs and shifts them by minus, which puts a piece's polygon in coordinates about
// its pin.
std::vector<Vec2> Points(const Json& ring, Vec2 minus = {}) {
    std::vector<Vec2> out;
    for (const auto& p : ring) out.push_back(Vec2{p[0].get<float>(), p[1].get<float>()} - minus);
    return out;
}

Json PointsJson(const std::vector<Vec2>& pts) {
    Json a = Json::array();
    for (Vec2 p : pts) a.push_back(Json::array({p.x, p.y}));
    return a;
}

// Even-odd test: counts the edges crossed by a ray going right from p, and an odd count means
// inside. On an upright square, points on the left or bottom side count as inside, those on the
// right or top side as outside.
bool Inside(const std::vector<Vec2>& poly, Vec2 p) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec2 a = poly[i], b = poly[j];
        // The first test is half-open, so a corner shared by two edges is not counted twice, and
        // it skips level edges, which would divide by zero.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Templates name layers; numbers would tie them to one run's layer table.
void NameLayers(Json& d) {
    // A number without a name becomes Default, and the walk then goes on into the children.
    if (auto it = d.find("layer"); it != d.end() && it->is_number_integer()) {
        const std::string& name = engine::Layers::LayerToName(it->get<int>());
        *it = name.empty() ? Json("Default") : Json(name);
    }
    if (auto it = d.find("children"); it != d.end())
        for (auto& c : *it) NameLayers(c);
}

}  // namespace

std::vector<PlanarBox> BoxesInside(const std::vector<Vec2>& polygon, int perEdge) {
    std::vector<PlanarBox> boxes;
    if (polygon.size() < 3 || perEdge < 1) return boxes;
    Vec2 lo = polygon[0], hi = polygon[0];
    for (Vec2 p : polygon) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    const float cw = (hi.x - lo.x) / float(perEdge), ch = (hi.y - lo.y) / float(perEdge);
    // Five points stand for the whole cell: its centre and its corners must all be inside.
    auto cellInside = [&](int i, int j) {
        const float x0 = lo.x + cw * float(i), y0 = lo.y + ch * float(j);
        return Inside(polygon, {x0 + cw * 0.5f, y0 + ch * 0.5f}) && Inside(polygon, {x0, y0}) &&
               Inside(polygon, {x0 + cw, y0}) && Inside(polygon, {x0, y0 + ch}) &&
               Inside(polygon, {x0 + cw, y0 + ch});
    };
    for (int j = 0; j < perEdge; ++j) {
        int i = 0;
        while (i < perEdge) {
            if (!cellInside(i, j)) {
                ++i;
                continue;
            }
            // Grows the run to the right. With cells 3 to 5 inside, end stops at 5, the box is 3
            // cells wide and centred at lo.x + 4.5 * cw, and the scan resumes at 6.
            int end = i;
            while (end + 1 < perEdge && cellInside(end + 1, j)) ++end;
            const float x0 = lo.x + cw * float(i), x1 = lo.x + cw * float(end + 1);
            boxes.push_back({(x0 + x1) * 0.5f, lo.y + ch * (float(j) + 0.5f), x1 - x0, ch});
            i = end + 1;
        }
    }
    return boxes;
}

// The caller owns the returned root. Each piece entry must carry Pin and Polygon and each fixed
// part a Polygon; the other keys have defaults.
engine::GameObject* BuildLevelObject(const Json& data, std::string* why) {
    auto fail = [why](const char* reason) -> engine::GameObject* {
        if (why) *why = reason;
        return nullptr;
    };
    if (!data.is_object() || !data.contains("Pieces") || !data["Pieces"].is_array())
        return fail("no \"Pieces\" list");
    // Has to come before the NameToLayer call for the piece colliders.
    DefineGameLayers();
    const std::string name = data.value("LevelName", std::string());
    const float thickness = data.value("Thickness", 0.2f);

    engine::GameObject* root = engine::GameObject::Create("Level" + name);
    // The root's local y points at the camera, which is where the final picture is placed.
    root->transform()->SetLocalEulerAngles({-90, 0, 0});
    auto* level = AddNamed<LevelData>(root, "LevelData");
    level->LevelName = name;
    level->FinalSpriteSize = data.value("FinalSpriteSize", 1.0f);
    if (const auto& o = data.value("FinalSpriteOffset", Json()); o.is_array() && o.size() >= 2)
        level->FinalSpriteOffset = {o[0].get<float>(), o[1].get<float>()};
    level->FinalSpriteRotation = data.value("FinalSpriteRotation", 0.0f);
    for (const auto& c : data.value("PieceColors", Json::array()))
        level->PieceColors.push_back({c[0].get<float>(), c[1].get<float>(), c[2].get<float>(),
                                      c.size() > 3 ? c[3].get<float>() : 1.0f});

    engine::GameObject* board = engine::GameObject::Create("Board");
    board->transform()->SetParent(root->transform(), false);
    // Cancels the root's -90 degrees, so positions on the board use the level data's x and y
    // unchanged.
    board->transform()->SetLocalEulerAngles({90, 0, 0});

    engine::GameObject* outline = engine::GameObject::Create("Outline");
    outline->transform()->SetParent(board->transform(), false);
    // With the default thickness this is z 0.12, while the collider boxes of a piece at Z 0 end at
    // 0.1.
    outline->transform()->SetPosition({0, 0, thickness * 0.5f + 0.02f});  // just behind the pieces
    Json rings = Json::array();
    for (const auto& ring : data.value("Outline", Json::array())) rings.push_back(ring);
    AddNamed<TemplateMeshRenderer>(outline, "MeshRenderer")->Describe(Json{{"paths", rings}}, "");
    AddNamed<OutlineActor>(outline, "OutlineActor");

    std::vector<PieceActor*> pieces;
    for (const auto& p : data["Pieces"]) {
        const Vec2 pin{p["Pin"][0].get<float>(), p["Pin"][1].get<float>()};
        // Relative to the pin, because the object's origin is put on the pin and a turn then goes
        // round it.
        const std::vector<Vec2> local = Points(p["Polygon"], pin);
        engine::GameObject* go = engine::GameObject::Create("Piece" + std::to_string(pieces.size()));
        go->transform()->SetParent(board->transform(), false);
        go->transform()->SetPositionAndRotation({pin.x, pin.y, p.value("Z", 0.0f)}, {});
        AddNamed<TemplateMeshRenderer>(go, "MeshRenderer")
            ->Describe(Json{{"polygon", PointsJson(local)}, {"depth", thickness}}, "");
        auto* piece = AddNamed<PieceActor>(go, "PieceActor");
        // The generated colliders: boxes inside the outline, on their own object so a snap can
        // take them off the grab layer.
        engine::GameObject* col = engine::GameObject::Create("Collider");
        col->transform()->SetParent(go->transform(), false);
        col->SetLayer(engine::Layers::NameToLayer("Piece"));
        auto* compound = AddNamed<engine::BoxCompoundCollider>(col, "BoxCompoundCollider");
        std::vector<engine::BoxCompoundCollider::Box> boxes;
        for (const PlanarBox& b : BoxesInside(local))
            boxes.push_back({{b.x, b.y, 0}, {b.w, b.h, thickness}, {}});
        compound->SetBoxes(std::move(boxes));
        // Kept in list order, since DependentPiece refers to pieces by index.
        pieces.push_back(piece);
    }
    for (const auto& f : data.value("FixedParts", Json::array())) {
        engine::GameObject* go = engine::GameObject::Create("Fixed");
        go->transform()->SetParent(board->transform(), false);
        go->transform()->SetPosition({0, 0, f.value("Z", 0.0f)});
        AddNamed<TemplateMeshRenderer>(go, "MeshRenderer")
            ->Describe(Json{{"polygon", PointsJson(Points(f["Polygon"]))}, {"depth", thickness}}, "");
        AddNamed<StaticActor>(go, "StaticActor");
    }

    level->SetLevelComponents();  // component set-up, then the correct places

    const auto& list = data["Pieces"];
    for (size_t i = 0; i < pieces.size(); ++i) {
        const int dep = list[i].value("DependentPiece", -1);
        // Missing, out-of-range and self references leave the piece free.
        if (dep < 0 || size_t(dep) >= pieces.size() || size_t(dep) == i) continue;
        pieces[i]->DependentPiece = pieces[size_t(dep)];
        // A dependent piece rides on the piece it depends on.
        if (pieces[i]->Hinge) pieces[i]->Hinge->SetConnectedBody(pieces[size_t(dep)]->Rigidbody3D.Get());
    }
    // Moved only now: the set-up above has taken the solved places from where the pieces stood.
    for (size_t i = 0; i < pieces.size(); ++i) {
        const TransformModel start = TransformModel::FromJson(list[i].value("StartTransform", Json()));
        pieces[i]->transform()->SetPositionAndRotation(start.Position, start.RotationQuat());
    }
    // Records the places just set, so it has to follow the loop.
    level->SaveStartTransform();
    return root;
}

Json BakeLevelTemplate(const Json& data, std::string* why) {
    engine::GameObject* root = BuildLevelObject(data, why);
    if (!root) return Json();
    Json t = engine::Resources::Describe(root);
    NameLayers(t);
    engine::DestroyImmediate(root);
    return t;
}

}  // namespace pinwood

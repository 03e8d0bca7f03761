/*
 * Builds meshes, materials and particle settings from JSON, and provides the components that
 * templates use to carry such descriptions. A mesh renderer turns its description into a mesh and
 * fetches its material by path from a shared cache. Both components keep the JSON they were given,
 * so saving writes back the description rather than the generated data.
 */
#include "game/assets.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "engine/log.h"
#include "engine/physics/physics.h"
#include "engine/resources.h"

namespace pinwood {

using engine::Json;
using engine::Vec2;
using engine::Vec3;

namespace {

// Lives as a runtime service and holds strong references, so a material stays loaded as long as
// the service does.
class MaterialCache final : public engine::RuntimeService {
  public:
    // Keyed by resource path. Users of one path share one material, so a change made through one
    // of them shows on all.
    std::unordered_map<std::string, std::shared_ptr<engine::Material>> materials;
};

// Needs at least three numbers; a missing fourth means opaque. Anything shorter, or not an array,
// gives the fallback, but a non-numeric element makes get<float>() throw.
engine::Color ColorFrom(const Json& j, engine::Color fallback) {
    if (!j.is_array() || j.size() < 3) return fallback;
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>(), j.size() > 3 ? j[3].get<float>() : 1.0f};
}

Vec2 Vec2From(const Json& j, Vec2 fallback) {
    if (!j.is_array() || j.size() < 2) return fallback;
    return {j[0].get<float>(), j[1].get<float>()};
}

std::vector<Vec2> PointsFrom(const Json& j) {
    std::vector<Vec2> points;
    if (!j.is_array()) return points;
    points.reserve(j.size());
    // A malformed point becomes (0, 0) instead of being skipped, so the count matches the input.
    for (const auto& p : j) points.push_back(Vec2From(p, {}));
    return points;
}

// Outlines the rectangle counter-clockwise around the origin, with five points per corner, 20 in
// all. Straight edges arise between the last point of one corner and the first of the next.
std::vector<Vec2> RoundedRect(float w, float h, float r) {
    std::vector<Vec2> pts;
    // Keeps the corners from overlapping: for 2 by 1 with radius 0.8, r becomes 0.5 and the short
    // sides turn into half circles.
    r = std::min({r, w * 0.5f, h * 0.5f});
    const float hw = w * 0.5f - r, hh = h * 0.5f - r;
    const Vec2 centres[4] = {{hw, hh}, {-hw, hh}, {-hw, -hh}, {hw, -hh}};
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i <= 4; ++i) {
            // Corner c starts at c * 90 degrees and advances in steps of 22.5, so c = 1, i = 2
            // gives 135 degrees.
            const float a = (float(c) * 90.0f + float(i) * 22.5f) * engine::kDeg2Rad;
            pts.push_back(centres[c] + Vec2{std::cos(a), std::sin(a)} * r);
        }
    return pts;
}

// Triangulates a set of rings into a flat mesh at z = 0. Returns null when no triangles result.
std::shared_ptr<engine::Mesh> FlatPaths(const Json& paths) {
    std::vector<std::vector<Vec2>> rings;
    for (const auto& ring : paths) rings.push_back(PointsFrom(ring));
    std::vector<Vec2> points;
    std::vector<int> triangles;
    engine::Physics::TriangulatePaths(rings, points, triangles);
    if (triangles.empty()) return nullptr;
    auto mesh = std::make_shared<engine::Mesh>();
    std::vector<Vec3> vertices;
    std::vector<Vec2> uvs;
    for (Vec2 p : points) {
        vertices.push_back({p.x, p.y, 0});
        // The position doubles as the texture coordinate, so a texture repeats per unit of length
        // whatever the shape's size.
        uvs.push_back(p);
    }
    // Triangulation runs counter-clockwise in x-right y-up; seen from the camera (looking along
    // +z) the front face must run clockwise in the engine's frame, so reverse each triangle.
    std::vector<uint32_t> indices;
    // Triangle (0, 1, 2) is stored as (0, 2, 1).
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        indices.push_back(uint32_t(triangles[i]));
        indices.push_back(uint32_t(triangles[i + 2]));
        indices.push_back(uint32_t(triangles[i + 1]));
    }
    mesh->SetVertices(std::move(vertices));
    mesh->SetUVs(std::move(uvs));
    mesh->SetTriangles(std::move(indices));
    // Comes after the triangles are set, because the normals depend on the winding.
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

}  // namespace

// Returns the cached material or builds it from its JSON. Failures are logged but not cached, so a
// later call tries the file again.
std::shared_ptr<engine::Material> LoadMaterial(const std::string& path) {
    auto& cache = engine::Runtime::Get().Service<MaterialCache>().materials;
    if (auto it = cache.find(path); it != cache.end()) return it->second;
    auto asset = engine::Resources::Get().LoadJson(path);
    if (!asset || !asset->json.is_object()) {
        engine::Debug::LogError("LoadMaterial: no material at \"" + path + "\"");
        return nullptr;
    }
    const Json& j = asset->json;
    auto m = engine::Material::Create(j.value("Shader", std::string(engine::Shaders::Unlit)));
    m->name = path;
    m->SetColor(ColorFrom(j.value("Color", Json()), engine::Color::White()));
    // Named properties are applied after the main colour. Non-numeric entries under "Floats" are
    // skipped, while a malformed colour becomes white.
    if (auto it = j.find("Colors"); it != j.end() && it->is_object())
        for (const auto& [k, v] : it->items()) m->SetColor(k, ColorFrom(v, engine::Color::White()));
    if (auto it = j.find("Floats"); it != j.end() && it->is_object())
        for (const auto& [k, v] : it->items())
            if (v.is_number()) m->SetFloat(k, v.get<float>());
    if (auto it = j.find("MainTexture"); it != j.end() && it->is_string())
        m->SetMainTexture(engine::Resources::Get().LoadTexture(it->get<std::string>()));
    m->SetMainTextureScale(Vec2From(j.value("TextureScale", Json()), {1, 1}));
    // A missing or negative value leaves the material's render queue as it was created.
    if (int q = j.value("RenderQueue", -1); q >= 0) m->SetRenderQueue(q);
    // Stored last, so an exception while reading the fields leaves no half-built entry behind.
    cache[path] = m;
    return m;
}

// Picks the shape by the first match: "polygon", then "paths", then a named primitive. A
// description that is not an object gives null without a log entry, which covers a renderer with
// no "mesh" field; an unknown primitive is logged.
std::shared_ptr<engine::Mesh> BuildMesh(const Json& d) {
    if (!d.is_object()) return nullptr;
    if (auto it = d.find("polygon"); it != d.end()) {
        const auto points = PointsFrom(*it);
        return engine::Mesh::ExtrudedPolygon(points, {d.value("depth", 0.2f), d.value("uvScale", 1.0f)});
    }
    if (auto it = d.find("paths"); it != d.end()) return FlatPaths(*it);
    const std::string primitive = d.value("primitive", std::string());
    const Vec2 size = Vec2From(d.value("size", Json()), {1, 1});
    if (primitive == "Quad") return engine::Mesh::Quad(size.x, size.y);
    if (primitive == "RoundedQuad") {
        const auto pts = RoundedRect(size.x, size.y, d.value("radius", 0.0f));
        return engine::Mesh::ExtrudedPolygon(pts, {d.value("depth", 0.1f), 1.0f});
    }
    if (primitive == "Cylinder") {
        const float r = d.value("radius", 0.5f);
        // At least three sides, or there would be no area. The default of 24 puts a point every 15
        // degrees.
        const int n = std::max(3, d.value("segments", 24));
        std::vector<Vec2> circle;
        for (int i = 0; i < n; ++i) {
            const float a = float(i) * 2.0f * engine::kPi / float(n);
            circle.push_back({r * std::cos(a), r * std::sin(a)});
        }
        return engine::Mesh::ExtrudedPolygon(circle, {d.value("height", 1.0f), 1.0f});
    }
    engine::Debug::LogError("BuildMesh: unknown mesh description " + d.dump());
    return nullptr;
}

// Keeps both inputs for Save() and builds from them at once. An empty material path leaves the
// current material in place.
void TemplateMeshRenderer::Describe(Json mesh, std::string materialPath) {
    mesh_ = std::move(mesh);
    materialPath_ = std::move(materialPath);
    SetMesh(BuildMesh(mesh_));
    if (!materialPath_.empty()) SetSharedMaterial(LoadMaterial(materialPath_));
}

void TemplateMeshRenderer::Load(const Json& fields, engine::TemplateContext&) {
    Describe(fields.value("mesh", Json()), fields.value("material", std::string()));
    SetShadowCasting(fields.value("castShadows", true));
    SetReceiveShadows(fields.value("receiveShadows", true));
}

void TemplateMeshRenderer::Save(Json& fields) const {
    fields["mesh"] = mesh_;
    fields["material"] = materialPath_;
    fields["castShadows"] = CastsShadows();
    fields["receiveShadows"] = ReceivesShadows();
}

void TemplateParticleSystem::Load(const Json& fields, engine::TemplateContext&) {
    // Kept whole for Save(), so keys not read here survive a load and save. Changes made to the
    // settings afterwards are not written back.
    fields_ = fields;
    engine::ParticleSettings& s = Settings();
    playOnAwake_ = fields.value("playOnAwake", false);
    s.burstCount = fields.value("burstCount", s.burstCount);
    // One value sets both ends of the range, so particles share the same lifetime.
    s.lifetimeMin = s.lifetimeMax = fields.value("lifetime", s.lifetimeMin);
    // Speed and size are [min, max] pairs; a single number is not an array and leaves the current
    // range.
    const Vec2 speed = Vec2From(fields.value("speed", Json()), {s.speedMin, s.speedMax});
    s.speedMin = speed.x;
    s.speedMax = speed.y;
    const Vec2 size = Vec2From(fields.value("size", Json()), {s.sizeMin, s.sizeMax});
    s.sizeMin = size.x;
    s.sizeMax = size.y;
    // The field is a positive downward strength: 9.81 becomes (0, -9.81, 0).
    s.gravity = {0, -fields.value("gravity", 9.81f), 0};
    s.spreadAngle = 180;
    if (auto it = fields.find("colors"); it != fields.end() && it->is_array()) {
        // The list is replaced, not extended; without a "colors" array the existing colours stay.
        s.colors.clear();
        for (const auto& c : *it) s.colors.push_back(ColorFrom(c, engine::Color::White()));
    }
}

void TemplateParticleSystem::Save(Json& fields) const {
    // Before any load fields_ may not be an object, and an empty one is written instead.
    fields = fields_.is_object() ? fields_ : Json::object();
}

void TemplateParticleSystem::Awake() {
    // The flag comes from Load(), so the fields have to be loaded before Awake() for it to take
    // effect.
    if (playOnAwake_) Play();
}

}  // namespace pinwood

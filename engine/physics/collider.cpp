/*
 * Turns collider settings into Bullet shapes and mass data, and enters colliders into the physics
 * world while they are enabled. Setters and Load only store unscaled values and raise a dirty flag
 * through ShapeChanged. BuildShape later combines those values with a scale and fills a ShapeBuild
 * with the root shape, any parts or mesh data it points to, and the mass. The ShapeBuild must keep
 * all of these together, because Bullet shapes hold plain pointers to their children and mesh
 * data.
 */
#include "engine/physics/collider.h"

#include <algorithm>
#include <map>

#include "engine/physics/fields.h"
#include "engine/physics/internal.h"

namespace engine {

using namespace physics_detail;

namespace {

// Mirroring scales are negative, while box sizes must be positive.
Vec3 Abs(Vec3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

}  // namespace

// Bullet's default margin (0.04) is larger than the small boxes pieces are made of, so it shrinks
// with the box; a box's margin lies inside it, so the size stays exact.
std::unique_ptr<btBoxShape> physics_detail::MakeBox(Vec3 half) {
    // A flat box still gets a little thickness: a size of 0 becomes a half extent of 0.0001.
    half = {std::max(half.x, 1e-4f), std::max(half.y, 1e-4f), std::max(half.z, 1e-4f)};
    auto box = std::make_unique<btBoxShape>(ToBt(half));
    // A smallest half extent of 0.05 gives a margin of 0.01; from 0.2 upwards the margin stays at
    // 0.04.
    box->setMargin(std::min(0.04f, 0.2f * std::min({half.x, half.y, half.z})));
    return box;
}

// ---- Collider ----

Collider::Collider() : state_(std::make_unique<ColliderState>()) {}

Collider::~Collider() {
    // A collider destroyed while still in a world is taken out first, so the world isn't left
    // pointing at it.
    if (state_->world) state_->world->RemoveCollider(this);
}

RigidBody* Collider::AttachedRigidbody() const {
    // Attachments are resolved lazily, so pending changes must be worked through before body is
    // read.
    if (state_->world && state_->world->attachDirty) state_->world->ResolveAttachments();
    return state_->body;
}

void Collider::OnEnable() {
    PhysicsWorld::Get().Impl().AddCollider(this);
}

void Collider::OnDisable() {
    if (state_->world) state_->world->RemoveCollider(this);
}

// Only raises the flag and builds nothing, so several setters can be called in a row cheaply.
void Collider::ShapeChanged() {
    state_->dirty = true;
}

// ---- BoxCollider ----

void BoxCollider::SetCenter(Vec3 center) {
    center_ = center;
    ShapeChanged();
}

void BoxCollider::SetSize(Vec3 size) {
    size_ = size;
    ShapeChanged();
}

// The size loses its sign but the center keeps it: scale x = -2 with size 1 and center 3 gives
// size 2 at -6, the mirrored place.
void BoxCollider::BuildShape(ShapeBuild& out, Vec3 scale, bool) const {
    const Vec3 size = Abs(Vec3::Scale(scale, size_));
    const Vec3 center = Vec3::Scale(scale, center_);
    out.root = MakeBox(size * 0.5f);
    // A Bullet box is centered on its own origin, so the center travels separately as the offset.
    out.offset = Pose(center, {});
    out.mass.AddBox(center, {}, size);
}

// Fields that are absent keep their current values.
void BoxCollider::Load(const Json& fields, TemplateContext&) {
    if (!fields.is_object()) return;
    if (auto it = fields.find("center"); it != fields.end()) center_ = ReadVec3(*it, center_);
    if (auto it = fields.find("size"); it != fields.end()) size_ = ReadVec3(*it, size_);
    ShapeChanged();
}

void BoxCollider::Save(Json& fields) const {
    fields["center"] = WriteVec3(center_);
    fields["size"] = WriteVec3(size_);
}

// ---- BoxCompoundCollider ----

void BoxCompoundCollider::SetBoxes(std::vector<Box> boxes) {
    boxes_ = std::move(boxes);
    ShapeChanged();
}

void BoxCompoundCollider::AddBox(const Box& box) {
    boxes_.push_back(box);
    ShapeChanged();
}

void BoxCompoundCollider::ClearBoxes() {
    boxes_.clear();
    ShapeChanged();
}

void BoxCompoundCollider::BuildShape(ShapeBuild& out, Vec3 scale, bool) const {
    // With no boxes, out is left untouched and has no root shape.
    if (boxes_.empty()) return;
    // Rotated boxes under a non-uniform scale stay boxes, scaled along their own axes.
    auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(boxes_.size()));
    // Boxes whose scaled sizes match exactly share one Bullet shape. Four boxes in two sizes make
    // two shapes but four children, each with its own pose.
    std::map<std::array<float, 3>, btBoxShape*> shared;
    for (const Box& b : boxes_) {
        const Vec3 size = Abs(Vec3::Scale(scale, b.size));
        const Vec3 center = Vec3::Scale(scale, b.center);
        const std::array<float, 3> key{size.x, size.y, size.z};
        // This is a reference into the map, so assigning shape below also fills the entry for
        // later boxes.
        btBoxShape*& shape = shared[key];
        if (!shape) {
            auto box = MakeBox(size * 0.5f);
            shape = box.get();
            // The compound doesn't own its children, so parts has to keep them alive for as long
            // as it exists.
            out.parts.push_back(std::move(box));
        }
        compound->addChildShape(Pose(center, b.rotation.Normalized()), shape);
        // Mass is added for every box, including those that reuse a shape.
        out.mass.AddBox(center, b.rotation.Normalized(), size);
    }
    out.root = std::move(compound);
}

void BoxCompoundCollider::Load(const Json& fields, TemplateContext&) {
    if (!fields.is_object()) return;
    auto it = fields.find("boxes");
    if (it == fields.end() || !it->is_array()) return;
    // The list is replaced, not extended, but only once a valid array has been found; otherwise
    // the old boxes stay.
    boxes_.clear();
    for (const Json& j : *it) {
        if (!j.is_object()) continue;
        Box b;
        if (auto c = j.find("center"); c != j.end()) b.center = ReadVec3(*c, b.center);
        if (auto s = j.find("size"); s != j.end()) b.size = ReadVec3(*s, b.size);
        if (auto r = j.find("rotation"); r != j.end()) b.rotation = Quat::Euler(ReadVec3(*r, {}));
        boxes_.push_back(b);
    }
    ShapeChanged();
}

void BoxCompoundCollider::Save(Json& fields) const {
    Json boxes = Json::array();
    for (const Box& b : boxes_) {
        Json j = Json::object();
        j["center"] = WriteVec3(b.center);
        j["size"] = WriteVec3(b.size);
        // An identity rotation is left out to keep the output short; Load then leaves the Box
        // default in place.
        if (!(b.rotation == Quat{})) j["rotation"] = WriteVec3(b.rotation.EulerAngles());
        boxes.push_back(j);
    }
    fields["boxes"] = boxes;
}

// ---- MeshCollider ----

void MeshCollider::SetMesh(std::vector<Vec3> vertices, std::vector<int> triangles) {
    vertices_ = std::move(vertices);
    triangles_ = std::move(triangles);
    ShapeChanged();
}

void MeshCollider::SetConvex(bool convex) {
    // Setting the same value again must not mark the shape for a needless rebuild.
    if (convex_ == convex) return;
    convex_ = convex;
    ShapeChanged();
}

// Scales the vertices, filters the triangles, computes the mass, then builds either a convex hull
// or a triangle mesh. convexOnly forces the hull even when the collider itself isn't set to
// convex.
void MeshCollider::BuildShape(ShapeBuild& out, Vec3 scale, bool convexOnly) const {
    const int n = static_cast<int>(vertices_.size());
    std::vector<Vec3> v(vertices_.size());
    for (size_t i = 0; i < v.size(); ++i) v[i] = Vec3::Scale(scale, vertices_[i]);
    std::vector<int> tris;
    tris.reserve(triangles_.size());
    // Leftover indices that don't form a full triangle are ignored: 7 indices give 2 triangles.
    for (size_t t = 0; t + 2 < triangles_.size(); t += 3) {
        const int a = triangles_[t], b = triangles_[t + 1], c = triangles_[t + 2];
        // A triangle with an index outside the vertex list is dropped whole, which keeps the later
        // lookups into v in range.
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n) continue;
        tris.insert(tris.end(), {a, b, c});
    }
    if (v.empty()) return;

    out.mass.AddClosedMesh(v, tris);
    if (out.mass.volume <= 1e-12) {
        // Open or flat mesh: weigh it as its bounding box.
        Vec3 lo = v[0], hi = v[0];
        for (const Vec3& p : v) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        // Clears what the mesh pass added, so that the box alone decides the mass.
        out.mass = {};
        out.mass.AddBox((lo + hi) * 0.5f, {}, hi - lo);
    }

    // Points without a usable triangle can't form a mesh, so they become a hull too.
    if (convex_ || convexOnly || tris.empty()) {
        auto hull = std::make_unique<btConvexHullShape>();
        // Passing false puts off the bounds update, which would otherwise run for each point; the
        // recalcLocalAabb call after the loop does it once.
        for (const Vec3& p : v) hull->addPoint(ToBt(p), false);
        hull->recalcLocalAabb();
        hull->optimizeConvexHull();
        hull->setMargin(kHullMargin);
        out.root = std::move(hull);
        // True only when a non-convex collider had to be given a hull in place of its mesh.
        out.hullForMesh = !convex_;
        return;
    }
    auto mesh = std::make_unique<btTriangleMesh>(true, false);
    for (size_t t = 0; t < tris.size(); t += 3)
        mesh->addTriangle(ToBt(v[size_t(tris[t])]), ToBt(v[size_t(tris[t + 1])]),
                          ToBt(v[size_t(tris[t + 2])]));
    // The shape keeps a pointer to the triangle data, so the mesh is moved into out to live
    // alongside it.
    out.root = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
    out.mesh = std::move(mesh);
}

void MeshCollider::Load(const Json& fields, TemplateContext&) {
    if (!fields.is_object()) return;
    if (auto it = fields.find("vertices"); it != fields.end() && it->is_array()) {
        vertices_.clear();
        // Every entry adds a vertex, even an unreadable one, because skipping it would shift the
        // vertices that later triangle indices refer to.
        for (const Json& p : *it) vertices_.push_back(ReadVec3(p, {}));
    }
    if (auto it = fields.find("triangles"); it != fields.end() && it->is_array()) {
        triangles_.clear();
        for (const Json& i : *it)
            if (i.is_number_integer()) triangles_.push_back(i.get<int>());
    }
    convex_ = ReadOr(fields, "convex", convex_);
    ShapeChanged();
}

// Writes the unscaled source data, including triangles that BuildShape would filter out.
void MeshCollider::Save(Json& fields) const {
    Json v = Json::array();
    for (const Vec3& p : vertices_) v.push_back(WriteVec3(p));
    fields["vertices"] = v;
    fields["triangles"] = triangles_;
    fields["convex"] = convex_;
}

}  // namespace engine

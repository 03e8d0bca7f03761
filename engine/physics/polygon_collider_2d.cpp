/*
 * Turns flat outlines into a Bullet compound shape and records each piece's mass contribution
 * beside it. The setters and Load only store values and report them through ShapeChanged; the
 * geometry itself is made in BuildShape. There the paths are first shifted and scaled by Placed,
 * then become either one box per edge or one convex prism per triangle. The stored paths stay
 * unscaled, so Save writes back what was given.
 */
#include "engine/physics/polygon_collider_2d.h"

#include <algorithm>

#include "engine/physics/fields.h"
#include "engine/physics/internal.h"

namespace engine {

using namespace physics_detail;

void PolygonCollider2D::SetPathCount(size_t count) {
    paths_.resize(count);
    ShapeChanged();
}

// An index past the end yields a shared empty path. A reference to a real path lasts only until
// the path list or that path is changed.
const std::vector<Vec2>& PolygonCollider2D::GetPath(size_t index) const {
    static const std::vector<Vec2> none;
    return index < paths_.size() ? paths_[index] : none;
}

// Setting index 3 on an empty list creates paths 0 to 2 empty; in Edges mode such paths add no
// walls.
void PolygonCollider2D::SetPath(size_t index, std::vector<Vec2> points) {
    if (index >= paths_.size()) paths_.resize(index + 1);
    paths_[index] = std::move(points);
    ShapeChanged();
}

void PolygonCollider2D::SetOffset(Vec2 offset) {
    offset_ = offset;
    ShapeChanged();
}

void PolygonCollider2D::SetDepth(float depth) {
    depth_ = depth;
    ShapeChanged();
}

void PolygonCollider2D::SetMode(Mode mode) {
    mode_ = mode;
    ShapeChanged();
}

void PolygonCollider2D::SetEdgeRadius(float radius) {
    edgeRadius_ = radius;
    ShapeChanged();
}

namespace {

std::vector<std::vector<Vec2>> Placed(const std::vector<std::vector<Vec2>>& paths, Vec2 offset, Vec3 scale) {
    std::vector<std::vector<Vec2>> out;
    for (const std::vector<Vec2>& path : paths) {
        out.emplace_back();
        for (Vec2 p : path) out.back().push_back({(p.x + offset.x) * scale.x, (p.y + offset.y) * scale.y});
    }
    return out;
}

}  // namespace

void PolygonCollider2D::BuildShape(ShapeBuild& out, Vec3 scale, bool) const {
    // The flag gives the compound a dynamic AABB tree, which ray casts walk to avoid testing every
    // child.
    auto compound = std::make_unique<btCompoundShape>(true);
    // The absolute value handles mirrored objects, and the floor keeps a flat one from giving a
    // shape without thickness.
    const float depth = std::max(std::fabs(depth_ * scale.z), 1e-4f);
    const std::vector<std::vector<Vec2>> paths = Placed(paths_, offset_, scale);
    if (mode_ == Mode::Edges) {
        // A wall has one radius, so under uneven scale the smaller factor wins: 0.05 at scale (2,
        // 1) stays 0.05.
        const float radius = std::max(edgeRadius_ * std::min(std::fabs(scale.x), std::fabs(scale.y)), 1e-4f);
        for (const std::vector<Vec2>& pts : paths) {
            // With two points the closing edge would lie on the first one again, so only one wall
            // is made.
            const size_t edges = pts.size() == 2 ? 1 : pts.size();
            for (size_t i = 0; pts.size() >= 2 && i < edges; ++i) {
                const Vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
                const float len = Vec2::Distance(a, b);
                // Repeated points have no direction to align a box with.
                if (len < 1e-6f) continue;
                // Each wall runs a radius past its ends, so corners close.
                const Vec3 size{len + 2 * radius, 2 * radius, depth};
                const Vec3 center((a + b) * 0.5f, 0);
                // The box is long in its own x, so it is turned onto the edge: (0, 0) to (0, 2)
                // gives 90 degrees about z, centred at (0, 1).
                const Quat rot = Quat::AngleAxis(std::atan2(b.y - a.y, b.x - a.x) * kRad2Deg, {0, 0, 1});
                auto box = MakeBox(size * 0.5f);
                // The compound keeps only a raw pointer to the child; out.parts owns it and must
                // live as long as the compound.
                compound->addChildShape(Pose(center, rot), box.get());
                out.parts.push_back(std::move(box));
                out.mass.AddBox(center, rot, size);
            }
        }
    } else {
        // One convex prism per triangle of the filled outlines.
        std::vector<Vec2> pts;
        std::vector<int> tris;
        Physics::TriangulatePaths(paths, pts, tris);
        std::vector<Vec3> prism(6);
        for (size_t t = 0; t + 2 < tris.size(); t += 3) {
            for (size_t k = 0; k < 3; ++k) {
                // Corners 0 to 2 are the bottom and 3 to 5 the top in the same order; the face
                // indices given to AddClosedMesh depend on this layout.
                prism[k] = Vec3(pts[size_t(tris[t + k])], -depth / 2);
                prism[k + 3] = Vec3(pts[size_t(tris[t + k])], depth / 2);
            }
            auto hull = std::make_unique<btConvexHullShape>();
            // Passing false puts off the bounds update until all six points are in;
            // recalcLocalAabb then does it once.
            for (const Vec3& p : prism) hull->addPoint(ToBt(p), false);
            hull->recalcLocalAabb();
            hull->setMargin(kHullMargin);
            compound->addChildShape(btTransform::getIdentity(), hull.get());
            out.parts.push_back(std::move(hull));
            // Counter-clockwise triangle: bottom, top, then the three sides, all facing out.
            out.mass.AddClosedMesh(prism,
                                   {0, 2, 1, 3, 4, 5, 0, 1, 4, 0, 4, 3, 1, 2, 5, 1, 5, 4, 2, 0, 3, 2, 3, 5});
        }
    }
    // Without any child the root is left as it was, so empty outlines produce no shape here.
    if (compound->getNumChildShapes() > 0) out.root = std::move(compound);
}

void PolygonCollider2D::Load(const Json& fields, TemplateContext&) {
    if (!fields.is_object()) return;
    if (auto it = fields.find("paths"); it != fields.end() && it->is_array()) {
        // A paths array replaces the whole list, while absent fields keep their current values. An
        // entry that is not an array becomes an empty path, so later paths keep their indices.
        paths_.clear();
        for (const Json& path : *it) {
            std::vector<Vec2> pts;
            if (path.is_array())
                for (const Json& p : path) pts.push_back(ReadVec2(p, {}));
            paths_.push_back(std::move(pts));
        }
    }
    if (auto it = fields.find("offset"); it != fields.end()) offset_ = ReadVec2(*it, offset_);
    depth_ = ReadOr(fields, "depth", depth_);
    edgeRadius_ = ReadOr(fields, "edgeRadius", edgeRadius_);
    // Any string other than "Extrude" selects Edges; a value that is not a string leaves the mode
    // alone.
    if (auto it = fields.find("mode"); it != fields.end() && it->is_string())
        mode_ = it->get<std::string>() == "Extrude" ? Mode::Extrude : Mode::Edges;
    ShapeChanged();
}

void PolygonCollider2D::Save(Json& fields) const {
    Json paths = Json::array();
    for (const auto& path : paths_) {
        Json p = Json::array();
        for (Vec2 v : path) p.push_back(WriteVec2(v));
        paths.push_back(p);
    }
    fields["paths"] = paths;
    fields["offset"] = WriteVec2(offset_);
    fields["depth"] = depth_;
    fields["mode"] = mode_ == Mode::Extrude ? "Extrude" : "Edges";
    fields["edgeRadius"] = edgeRadius_;
}

}  // namespace engine

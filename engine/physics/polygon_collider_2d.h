#pragma once
// Closed outlines in the object's x–y plane (a board's rim and its holes), made solid for the 3D
// world: either walls along every edge, or each outline filled and extruded into a prism.

#include <vector>

#include "engine/physics/collider.h"

namespace engine {

class PolygonCollider2D final : public Collider {
  public:
    enum class Mode {
        /// A wall box along every edge, `EdgeRadius` thick on each side of the path. A corner that
        /// travels more than about EdgeRadius in one step can slip through; thicken the walls for
        /// fast pieces, or use Extrude.
        Edges,
        /// The outlines filled (a path inside another is a hole, even-odd) and extruded `Depth`
        /// along z: a solid board with holes, which nothing slips into however fast it moves.
        Extrude,
    };

    size_t PathCount() const { return paths_.size(); }
    /// Grow or shrink the path list (new paths are empty).
    void SetPathCount(size_t count);
    const std::vector<Vec2>& GetPath(size_t index) const;
    /// Points of one closed outline, either winding; the last point joins the first.
    void SetPath(size_t index, std::vector<Vec2> points);

    /// Shift of every path in the plane.
    Vec2 Offset() const { return offset_; }
    void SetOffset(Vec2 offset);
    /// Extent along the object's z, centred on z = 0. Default 1.
    float Depth() const { return depth_; }
    void SetDepth(float depth);
    Mode GetMode() const { return mode_; }
    void SetMode(Mode mode);
    /// Half thickness of the walls in Edges mode. Default 0.05.
    float EdgeRadius() const { return edgeRadius_; }
    void SetEdgeRadius(float radius);

    /// Fields: paths [[[x, y], ...], ...], offset [x, y], depth, mode ("Edges" or "Extrude"), edgeRadius.
    void Load(const Json& fields, TemplateContext& context) override;
    void Save(Json& fields) const override;

  protected:
    void BuildShape(physics_detail::ShapeBuild& out, Vec3 scale, bool convexOnly) const override;

  private:
    std::vector<std::vector<Vec2>> paths_;
    Vec2 offset_{};
    float depth_ = 1.0f;
    Mode mode_ = Mode::Edges;
    float edgeRadius_ = 0.05f;
};

namespace Physics {
/// Triangles (index triples into points, counter-clockwise) filling a simple polygon by ear
/// clipping; either winding in, repeated and collinear points allowed.
std::vector<int> TriangulatePolygon(const std::vector<Vec2>& points);
/// Triangles filling several closed paths by the even-odd rule: a path inside one other path is a
/// hole, inside two it is solid again. Paths must not cross each other. Writes the points the
/// triangles index (paths' points, some repeated where holes are joined to their outline).
void TriangulatePaths(const std::vector<std::vector<Vec2>>& paths, std::vector<Vec2>& points,
                      std::vector<int>& triangles);
}  // namespace Physics

}  // namespace engine

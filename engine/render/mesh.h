#pragma once
// Meshes: vertex arrays (positions, normals, UVs, colours) with triangles in one or more
// submeshes, built from data or by the builders below (quads, extruded polygons).
//
// Winding: a triangle's outward side is the one its normal cross(b - a, c - a) points to (the
// engine's left-handed frame: x right, y up, z away from a camera looking along +z). Seen from
// that side it runs clockwise. Meshes are shared (std::shared_ptr); the renderer uploads them
// lazily and again whenever Revision() changes.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/math.h"
#include "engine/render/geometry.h"

namespace engine {

class Mesh {
  public:
    std::string name;

    // ---- data ----
    void SetVertices(std::vector<Vec3> positions);
    void SetNormals(std::vector<Vec3> normals);
    void SetUVs(std::vector<Vec2> uvs);
    void SetColors(std::vector<Color> colors);
    /// Triangles of one submesh (three indices each). Submeshes are numbered from 0.
    void SetTriangles(std::vector<uint32_t> indices, int submesh = 0);
    void SetSubMeshCount(int count);

    const std::vector<Vec3>& Vertices() const { return positions_; }
    const std::vector<Vec3>& Normals() const { return normals_; }
    const std::vector<Vec2>& UVs() const { return uvs_; }
    const std::vector<Color>& Colors() const { return colors_; }
    const std::vector<uint32_t>& Triangles(int submesh = 0) const;
    int SubMeshCount() const { return static_cast<int>(submeshes_.size()); }
    size_t VertexCount() const { return positions_.size(); }
    /// Triangles over all submeshes.
    size_t TriangleCount() const;

    /// Flat per-vertex normals from the faces that use each vertex (area weighted).
    void RecalculateNormals();
    void RecalculateBounds();
    const Bounds& GetBounds() const { return bounds_; }
    /// Bumped by every change; the renderer re-uploads when it moves.
    uint32_t Revision() const { return revision_; }

    // ---- builders ----
    /// A width x height rectangle in the x-y plane, centred on the origin, facing -z (towards a
    /// camera that looks along +z). UVs run 0..1 across it.
    static std::shared_ptr<Mesh> Quad(float width = 1, float height = 1);

    struct ExtrudeOptions {
        float depth = 0.2f;    ///< thickness along z; the mesh spans -depth/2 .. +depth/2
        float uvScale = 1.0f;  ///< texture repeats per world unit (UVs are in world units)
    };
    /// A polygon (x-y plane, any winding, may be concave, no self-crossings) made solid:
    ///   submesh 0: the front face at z = -depth/2, facing -z (the side a camera sees)
    ///   submesh 1: the back face at z = +depth/2 and the sides, each edge with its own normal.
    /// Front and back UVs are the x-y position, sides run along the outline (u) and z (v), all in
    /// world units times uvScale, so one material's tiling matches across pieces.
    /// Null (and an error line) when the polygon has fewer than three usable points.
    static std::shared_ptr<Mesh> ExtrudedPolygon(std::span<const Vec2> outline, ExtrudeOptions options);
    static std::shared_ptr<Mesh> ExtrudedPolygon(std::span<const Vec2> outline) {
        return ExtrudedPolygon(outline, ExtrudeOptions{});
    }

  private:
    void Touch() { ++revision_; }

    std::vector<Vec3> positions_;
    std::vector<Vec3> normals_;
    std::vector<Vec2> uvs_;
    std::vector<Color> colors_;
    std::vector<std::vector<uint32_t>> submeshes_{1};
    Bounds bounds_;
    uint32_t revision_ = 1;
};

/// Ear-clipping triangulation of a simple polygon (concave allowed, any winding). Returns index
/// triples into `polygon`, each triangle counter-clockwise in the usual x-right y-up sense; empty
/// when the polygon is degenerate. Duplicate and collinear points are tolerated.
std::vector<uint32_t> TriangulatePolygon(std::span<const Vec2> polygon);

/// Twice the signed area: positive when the points run counter-clockwise (x right, y up).
float SignedArea2(std::span<const Vec2> polygon);

}  // namespace engine

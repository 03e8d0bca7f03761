// Meshes: extruded polygons (concave ones included) and the ear-clipping triangulation under them.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/render/mesh.h"

using namespace engine;

namespace {

// Even-odd test: a ray runs from p towards +x and each edge it crosses flips the answer. j trails
// i and starts at the last vertex, so the closing edge is tested too. The half-open comparison
// counts a vertex shared by two edges once and skips horizontal edges and repeated points, which
// keeps the division by b.y - a.y away from zero.
bool InsidePolygon(Vec2 p, const std::vector<Vec2>& poly) {
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const Vec2 a = poly[i], b = poly[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

// Half the length of the cross product; the absolute value makes it the same for either winding.
float TriangleArea(Vec2 a, Vec2 b, Vec2 c) {
    return 0.5f * std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

struct PolygonCase {
    const char* name;
    std::vector<Vec2> outline;
};

std::vector<PolygonCase> Polygons() {
    std::vector<Vec2> star;
    for (int i = 0; i < 10; ++i) {
        // Even steps are the tips at radius 1 and odd steps the inner corners at 0.4, going
        // counter-clockwise from straight up: i = 0 is a tip at 90 degrees, i = 1 an inner corner
        // at 126.
        const float a = (90.0f + 36.0f * float(i)) * kDeg2Rad, r = i % 2 ? 0.4f : 1.0f;
        star.push_back({r * std::cos(a), r * std::sin(a)});
    }
    // The two ells are one shape of area 4 listed in opposite directions, so the tests that follow
    // must hold whatever the winding of the input.
    return {
        {"ConcaveEll", {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 2}, {0, 2}}},
        {"ClockwiseEll", {{0, 2}, {1, 2}, {1, 1}, {3, 1}, {3, 0}, {0, 0}}},
        {"Star", star},
        // A comb: deep notches, plus a collinear point on the bottom edge and a repeated point.
        {"CombWithCollinearAndRepeatedPoints",
         {{0, 0},
          {2, 0},
          {4, 0},
          {4, 3},
          {3, 3},
          {3, 1},
          {2.5f, 1},
          {2.5f, 3},
          {1.5f, 3},
          {1.5f, 3},
          {1.5f, 1},
          {1, 1},
          {1, 3},
          {0, 3}}},
    };
}

class ExtrudeTest : public ::testing::TestWithParam<PolygonCase> {};

TEST_P(ExtrudeTest, CapsFillThePolygonExactly) {
    const auto& poly = GetParam().outline;
    // The result is a flat list of indices into the outline, three per triangle. The area sum
    // exposes gaps, and the centroid check exposes triangles that bridge a notch.
    const std::vector<uint32_t> tris = TriangulatePolygon(poly);
    ASSERT_FALSE(tris.empty());
    float area = 0;
    for (size_t i = 0; i < tris.size(); i += 3) {
        const Vec2 a = poly[tris[i]], b = poly[tris[i + 1]], c = poly[tris[i + 2]];
        area += TriangleArea(a, b, c);
        // Every triangle lies inside: its centroid is in the polygon.
        EXPECT_TRUE(InsidePolygon((a + b + c) / 3.0f, poly)) << "triangle " << i / 3 << " pokes outside";
    }
    // SignedArea2 gives twice the area with a sign that depends on the winding, hence the absolute
    // value and the half.
    EXPECT_NEAR(area, std::fabs(SignedArea2(poly)) * 0.5f, 1e-4f);
}

TEST_P(ExtrudeTest, BoundsFacesAndOutwardNormals) {
    const auto& poly = GetParam().outline;
    const float depth = 0.3f;
    auto mesh = Mesh::ExtrudedPolygon(poly, {depth, 1.0f});
    ASSERT_NE(mesh, nullptr);

    // The expected box is worked out from the outline itself. The depth is split evenly about z =
    // 0, so 0.3 gives -0.15 to 0.15.
    Vec2 lo = poly[0], hi = poly[0];
    for (Vec2 p : poly) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
    }
    const Bounds b = mesh->GetBounds();
    EXPECT_NEAR(b.Min().x, lo.x, 1e-5f);
    EXPECT_NEAR(b.Min().y, lo.y, 1e-5f);
    EXPECT_NEAR(b.Max().x, hi.x, 1e-5f);
    EXPECT_NEAR(b.Max().y, hi.y, 1e-5f);
    EXPECT_NEAR(b.Min().z, -depth / 2, 1e-6f);
    EXPECT_NEAR(b.Max().z, depth / 2, 1e-6f);

    // Front and back caps and two triangles per side edge (repeated points drop out, collinear
    // ones keep their side quad).
    size_t edges = 0;
    // The modulo brings in the closing edge. The comb has 14 points but 13 edges of any length,
    // because its repeated point makes one of zero length.
    for (size_t i = 0; i < poly.size(); ++i)
        if ((poly[i] - poly[(i + 1) % poly.size()]).SqrLength() > 1e-12f) ++edges;
    const size_t capTris = TriangulatePolygon(poly).size() / 3;
    ASSERT_EQ(mesh->SubMeshCount(), 2);
    // Submesh 0 holds the front cap alone; the back cap and the sides make up the rest. With 4
    // triangles to a cap, an ell comes to 2 * 4 + 2 * 6 = 20.
    EXPECT_EQ(mesh->Triangles(0).size() / 3, capTris);
    EXPECT_EQ(mesh->TriangleCount(), 2 * capTris + 2 * edges);

    // Each face's winding agrees with its vertex normals, and those point out of the solid.
    const auto& v = mesh->Vertices();
    const auto& n = mesh->Normals();
    for (int s = 0; s < 2; ++s) {
        const auto& t = mesh->Triangles(s);
        for (size_t i = 0; i < t.size(); i += 3) {
            const Vec3 a = v[t[i]], bb = v[t[i + 1]], c = v[t[i + 2]];
            // The cross product follows the order of the indices, so a flipped triangle gives a
            // dot product near -1 here even when its vertex normals are right.
            const Vec3 face = Vec3::Cross(bb - a, c - a).Normalized();
            EXPECT_GT(Vec3::Dot(face, n[t[i]]), 0.999f) << "submesh " << s << " triangle " << i / 3;
            const Vec3 mid = (a + bb + c) / 3.0f;
            // Caps have normals along z and sides have none of it, so this splits the two kinds. A
            // cap must lie on the side its normal points to: z = -0.15 for a normal of -1.
            if (std::fabs(face.z) > 0.99f) {
                EXPECT_NEAR(mid.z, face.z * depth / 2, 1e-5f) << "caps face away from the solid";
            } else {
                // Seen along z, the centroid of a side triangle falls on its edge, a third of the
                // way from one end and so clear of the corners. A tiny step along the normal must
                // leave the outline, and the same step back must enter it.
                EXPECT_FALSE(InsidePolygon(mid.xy() + face.xy() * 1e-3f, poly))
                    << "side normal points inwards";
                EXPECT_TRUE(InsidePolygon(mid.xy() - face.xy() * 1e-3f, poly));
            }
        }
    }
    // The front (what a camera looking along +z sees) is submesh 0 and faces -z.
    EXPECT_LT(n[mesh->Triangles(0)[0]].z, -0.99f);
}

TEST_P(ExtrudeTest, UvsAreWorldUnitsTimesTheScale) {
    auto mesh = Mesh::ExtrudedPolygon(GetParam().outline, {0.2f, 2.0f});
    ASSERT_NE(mesh, nullptr);
    const auto& front = mesh->Triangles(0);
    // Only vertices used by the front cap are checked. With a scale of 2, a corner at x = 3 has u
    // = 6.
    for (uint32_t i : front) {
        EXPECT_NEAR(mesh->UVs()[i].x, mesh->Vertices()[i].x * 2.0f, 1e-5f);
        EXPECT_NEAR(mesh->UVs()[i].y, mesh->Vertices()[i].y * 2.0f, 1e-5f);
    }
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Outlines, ExtrudeTest, ::testing::ValuesIn(Polygons()),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(MeshTest, DegenerateOutlinesGiveNoMesh) {
    // Three points on one line enclose no area, and two points are no polygon at all.
    const std::vector<Vec2> line{{0, 0}, {1, 0}, {2, 0}};
    const std::vector<Vec2> two{{0, 0}, {1, 1}};
    EXPECT_EQ(Mesh::ExtrudedPolygon(line), nullptr);
    EXPECT_EQ(Mesh::ExtrudedPolygon(two), nullptr);
}

TEST(MeshTest, MeshFromDataRecalculatesNormalsAndBoundsAndMovesItsRevision) {
    Mesh m;
    const uint32_t r0 = m.Revision();
    // The last vertex belongs to no triangle, yet the bounds must include it.
    m.SetVertices({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {5, 5, 5}});
    m.SetTriangles({0, 1, 2});  // clockwise seen from -z: faces -z
    m.RecalculateNormals();
    EXPECT_GT(m.Revision(), r0);
    EXPECT_NEAR(m.Normals()[0].z, -1.0f, 1e-6f);
    EXPECT_EQ(m.GetBounds().Max(), (Vec3{5, 5, 5}));
    m.SetTriangles({0, 1, 9});  // out of range: refused, old triangles kept
    EXPECT_EQ(m.Triangles().size(), 3u);
    auto q = Mesh::Quad(2, 4);
    EXPECT_EQ(q->GetBounds().Size(), (Vec3{2, 4, 0}));
    const auto& t = q->Triangles();
    const Vec3 face =
        Vec3::Cross(q->Vertices()[t[1]] - q->Vertices()[t[0]], q->Vertices()[t[2]] - q->Vertices()[t[0]]);
    EXPECT_LT(face.z, 0) << "a quad faces a camera looking along +z";
}

}  // namespace

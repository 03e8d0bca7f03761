// Colliders in contact: board outlines that pieces can't pass, concave meshes, and the layer matrix.
#include <gtest/gtest.h>

#include <functional>

#include "engine/log.h"
#include "engine/physics/physics.h"

using namespace engine;

namespace {

// Lets bodies run into outlines, meshes and boxes and measures where they come to rest, then
// checks the triangulation of polygons by its area alone, without a scene. The scene tests share
// Steps, and each row of a table builds its objects, steps, checks and destroys them at once so
// that the next row starts in an empty place. Arm and Corners belong together: one builds a pinned
// bar, the other gives its corners in the plane, which Within and Beyond measure against a
// polygon.
class ColliderTest : public ::testing::Test {
  protected:
    Runtime rt{std::make_unique<ManualClock>()};
    PhysicsWorld& world = PhysicsWorld::Get();

    // Waits for n fixed steps, however many frames that takes.
    void Steps(int n) {
        const int64_t target = world.StepCount() + n;
        while (world.StepCount() < target) rt.StepFrame();
    }
    /// A 1 x 0.2 arm pinned at its left end, as pieces are set up.
    RigidBody* Arm(Vec3 pin, float heading) {
        GameObject* go = GameObject::Create("Arm");
        // The pose is set before the hinge is added, so the hinge pins the arm's origin at this
        // place.
        go->transform()->SetPositionAndRotation(pin, Quat::Euler(0, 0, heading));
        auto* box = go->AddComponent<BoxCollider>();
        // Moves the box by half its length, so it runs from x = 0 to 1 and the origin lies in the
        // middle of its left end.
        box->SetCenter({0.5f, 0, 0});
        box->SetSize({1, 0.2f, 0.2f});
        auto* body = go->AddComponent<RigidBody>();
        body->SetUseGravity(false);
        body->SetDrag(10);
        // Strong damping lets the arm settle against what stops it and not bounce on, which the
        // check for rest depends on.
        body->SetAngularDrag(10);
        // Together with the hinge about z this keeps the arm in the plane, so its corners can be
        // judged as 2D points.
        body->SetConstraints(RigidbodyConstraints::FreezePositionZ);
        go->AddComponent<HingeJoint>()->SetAxis({0, 0, 1});
        return body;
    }
    static std::vector<Vec2> Corners(const RigidBody* arm) {
        std::vector<Vec2> out;
        // These repeat the size and centre of the box in Arm; change the two together.
        for (Vec3 c : {Vec3{0, -0.1f, 0}, Vec3{1, -0.1f, 0}, Vec3{1, 0.1f, 0}, Vec3{0, 0.1f, 0}})
            out.push_back(arm->transform()->TransformPoint(c).xy());
        return out;
    }
};

// Shortest distance from p to the edges, whichever side p is on. Neighbouring points must differ,
// since each edge is divided by its squared length. An empty polygon gives INFINITY.
float DistanceToOutline(Vec2 p, const std::vector<Vec2>& polygon) {
    float best = INFINITY;
    // j trails i by one and starts at the last point, so the closing edge is covered too.
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Vec2 a = polygon[j], ab = polygon[i] - a;
        // How far along the edge p projects, held to 0..1 so that beyond an end the corner itself
        // is the nearest point.
        const float t = Mathf::Clamp01(Vec2::Dot(p - a, ab) / ab.SqrLength());
        best = std::min(best, Vec2::Distance(p, a + ab * t));
    }
    return best;
}

// Counts the edges crossed by a ray from p toward +x; an odd count means inside. This works for
// concave polygons and for either winding. From (0, 0) in a square of half size 1.5, the right
// edge is crossed at 1.5 while the left one, at -1.5, doesn't count, so the answer is true.
bool Inside(Vec2 p, const std::vector<Vec2>& polygon) {
    bool in = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Vec2 a = polygon[i], b = polygon[j];
        // One end must lie above p and the other not, so a corner shared by two edges isn't
        // counted twice, and a level edge is skipped before the division by its height.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

/// How far p lies inside the polygon (0 when outside), and outside it (0 when inside).
float Within(Vec2 p, const std::vector<Vec2>& polygon) {
    // Used for solids: (0, 0.7) in the island below, which starts at y = 0.6, gives 0.1.
    return Inside(p, polygon) ? DistanceToOutline(p, polygon) : 0;
}
// Used for hollows: (1.55, 0) against a hole that ends at x = 1.5 gives 0.05.
float Beyond(Vec2 p, const std::vector<Vec2>& polygon) {
    return Inside(p, polygon) ? 0 : DistanceToOutline(p, polygon);
}

// Turns a pinned arm against each outline with a steady push and checks its corners after each
// step. The pins are placed so that a full turn would have to pass through the outline: in the
// first row the pin is 0.7 from the right wall and the arm is 1 long.
TEST_F(ColliderTest, AnOutlineStopsAPieceDrivenIntoIt) {
    struct Case {
        const char* name;
        std::function<void(PolygonCollider2D*)> shape;
        Vec3 pin;
        float heading;
        float push;                            // angular acceleration, rad/s²
        std::function<float(Vec2)> intrusion;  // how far a corner is where it may not be
        float allowed;                         // on impact: into a solid, or past the middle of a wall
    };
    // A board with a hole, an island in the hole, and a fixed L-shaped part.
    const std::vector<Vec2> board{{-4, -4}, {4, -4}, {4, 4}, {-4, 4}};
    const std::vector<Vec2> hole{{-1.5f, -1.5f}, {1.5f, -1.5f}, {1.5f, 1.5f}, {-1.5f, 1.5f}};
    const std::vector<Vec2> island{{-0.2f, 0.6f}, {0.2f, 0.6f}, {0.2f, 1.0f}, {-0.2f, 1.0f}};
    const std::vector<Vec2> ell{{0.5f, -1}, {2, -1}, {2, 1}, {1.5f, 1}, {1.5f, -0.5f}, {0.5f, -0.5f}};
    // Takes the paths by value and hands back a function with its own copy, because the lists
    // written in the table are gone by the time a row is run.
    auto extrude = [](std::vector<std::vector<Vec2>> paths) {
        return [paths](PolygonCollider2D* p) {
            p->SetMode(PolygonCollider2D::Mode::Extrude);
            // One path for each index: nested paths alternate between solid and hole, so their
            // nesting, not their order here, says which is which.
            for (size_t i = 0; i < paths.size(); ++i) p->SetPath(i, paths[i]);
        };
    };
    const Case cases[] = {
        {"walls along the rim of a hole",
         [&](PolygonCollider2D* p) { p->SetPath(0, hole); },
         {0.8f, 0, 0},
         180,
         40,
         [&](Vec2 c) { return Beyond(c, hole); },
         0.05f},
        {"a solid board round the hole, however hard it is pushed",
         extrude({board, hole}),
         {0.8f, 0, 0},
         180,
         300,
         [&](Vec2 c) { return Beyond(c, hole); },
         0.1f},
        {"a solid island in the hole",
         extrude({board, hole, island}),
         {0, 0, 0},
         0,
         300,
         [&](Vec2 c) { return std::max(Beyond(c, hole), Within(c, island)); },
         0.1f},
        {"a concave part", extrude({ell}), {0, 0, 0}, 180, 300, [&](Vec2 c) { return Within(c, ell); }, 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* outline = GameObject::Create("Outline");
        c.shape(outline->AddComponent<PolygonCollider2D>());
        RigidBody* arm = Arm(c.pin, c.heading);
        float turned = 0, last = c.heading;
        for (int i = 0; i < 150; ++i) {
            // Given again before each step, since a push acts for one step. As an acceleration it
            // doesn't depend on the arm's inertia: 300 rad/s² adds 6 rad/s a step.
            arm->AddTorque({0, 0, c.push}, ForceMode::Acceleration);  // always the same way
            Steps(1);
            // Checked after each step and not just at the end, or an arm that went through and
            // came out again would pass.
            for (Vec2 corner : Corners(arm))
                ASSERT_LE(c.intrusion(corner), c.allowed)
                    << "corner " << corner.x << ", " << corner.y << " went through";
            // The angle read back wraps at a full turn, so the turn is summed from small
            // differences: from 350 to 10 counts as 20, not -340. This holds while one step turns
            // the arm by less than 180 degrees.
            const float heading = arm->transform()->EulerAngles().z;
            turned += Mathf::DeltaAngle(last, heading);
            last = heading;
        }
        EXPECT_GT(turned, 10) << "it turned until it met the outline";
        EXPECT_LT(turned, 350) << "and never came round";
        EXPECT_LT(std::fabs(arm->AngularVelocity().z), 0.05f) << "it rests against the outline";
        // Much tighter than the allowance on impact: once at rest the arm must have been moved
        // back to the surface, though it is still being pushed.
        for (Vec2 corner : Corners(arm)) EXPECT_LE(c.intrusion(corner), 0.01f) << "pushed back out";
        DestroyImmediate(outline);
        DestroyImmediate(arm->gameObject());
    }
}

// Drops a crate on the same trough twice, once with no body and once with a dynamic one, and tells
// from its height whether the hollow was kept.
TEST_F(ColliderTest, ConcaveMeshesKeepTheirHollowsOnlyWhenFixed) {
    // A trough: a U-shaped prism open at the top, 2 wide and 2 deep.
    std::vector<Vec2> u{{-1.2f, -1}, {1.2f, -1},  {1.2f, 1}, {1, 1},
                        {1, -0.8f},  {-1, -0.8f}, {-1, 1},   {-1.2f, 1}};
    // The eight points at z = -1 come first, then the same eight at z = 1, so i + n is the point
    // opposite i.
    std::vector<Vec3> vertices;
    for (float z : {-1.0f, 1.0f})
        for (Vec2 p : u) vertices.push_back(Vec3(p, z));
    std::vector<int> triangles;
    const std::vector<int> cap = Physics::TriangulatePolygon(u);
    const int n = static_cast<int>(u.size());
    for (size_t i = 0; i < cap.size(); i += 3) {
        // The cap comes back counter-clockwise; swapping the last two corners turns this side to
        // face the other way.
        triangles.insert(triangles.end(), {cap[i], cap[i + 2], cap[i + 1]});              // back, facing -z
        triangles.insert(triangles.end(), {cap[i] + n, cap[i + 1] + n, cap[i + 2] + n});  // front, facing +z
    }
    for (int i = 0; i < n; ++i) {
        // Wraps round to close the outline: for i = 7, j is 0, and the side is made of triangles
        // 7, 0, 8 and 7, 8, 15.
        const int j = (i + 1) % n;
        triangles.insert(triangles.end(), {i, j, j + n, i, j + n, i + n});
    }

    for (bool fixed : {true, false}) {
        SCOPED_TRACE(fixed ? "a fixed trough" : "a trough on a dynamic body");
        // A fresh capture for each pass, so a warning from one trough isn't counted for the other.
        LogCapture log;
        GameObject* trough = GameObject::Create("Trough");
        trough->AddComponent<MeshCollider>()->SetMesh(vertices, triangles);
        if (!fixed) {
            auto* body = trough->AddComponent<RigidBody>();
            body->SetUseGravity(false);
            // Holds the dynamic trough in place, which leaves the shape of its collider as the
            // difference between the passes.
            body->SetConstraints(RigidbodyConstraints::FreezeAll);
        }
        GameObject* crate = GameObject::Create("Crate");
        crate->transform()->SetPosition({0, 2, 0});
        crate->AddComponent<BoxCollider>()->SetSize({0.5f, 0.5f, 0.5f});
        crate->AddComponent<RigidBody>();
        // 2 s, while the longest fall, from 2 to the trough's floor, takes about 0.7 s, so the
        // crate has come to rest. Its half size of 0.25 is added to the surface it lies on: -0.8
        // in the hollow, 1 on the hull.
        Steps(100);
        const float y = crate->transform()->Position().y;
        if (fixed) {
            EXPECT_NEAR(y, -0.8f + 0.25f, 0.02f) << "it fell into the hollow";
            EXPECT_FALSE(log.Contains(LogChannel::Warning, "convex hull"));
        } else {
            EXPECT_NEAR(y, 1.25f, 0.02f) << "it rests on the hull, over the hollow";
            EXPECT_TRUE(log.Contains(LogChannel::Warning, "convex hull"));
        }
        DestroyImmediate(crate);
        DestroyImmediate(trough);
    }
}

// Sets one pair of layers to be ignored, drops crates on floors for several pairs, then changes
// the rules under crates that already lie still.
TEST_F(ColliderTest, TheLayerMatrixDecidesWhatCollides) {
    const int pieceLayer = Layers::Ensure("Piece");
    const int snappedLayer = Layers::Ensure("Snapped");
    world.IgnoreLayerCollision(pieceLayer, snappedLayer);
    // Asked in the reverse order of the call above, since a pair has no first or second layer.
    EXPECT_TRUE(world.GetIgnoreLayerCollision(snappedLayer, pieceLayer)) << "both ways";
    EXPECT_FALSE(world.LayerCollisionMask(pieceLayer) & Layers::Bit(snappedLayer));

    struct Case {
        const char* name;
        int crate, floor;
        bool lands;
    };
    const Case cases[] = {
        {"default on default", 0, 0, true},
        {"piece on snapped: ignored", pieceLayer, snappedLayer, false},
        {"snapped on piece: ignored both ways", snappedLayer, pieceLayer, false},
        {"piece on default", pieceLayer, 0, true},
        {"piece on piece", pieceLayer, pieceLayer, true},
    };
    // The floor's top is at 0.5 and the crate's underside starts at 1, so it falls half a unit and
    // rests with its centre at 1. The floor comes first in the pair that is returned.
    auto build = [&](int crateLayer, int floorLayer) {
        GameObject* floor = GameObject::Create("Floor");
        floor->SetLayer(floorLayer);
        floor->AddComponent<BoxCollider>()->SetSize({10, 1, 10});
        GameObject* crate = GameObject::Create("Crate");
        crate->SetLayer(crateLayer);
        crate->transform()->SetPosition({0, 1.5f, 0});
        crate->AddComponent<BoxCollider>();
        crate->AddComponent<RigidBody>();
        return std::pair{floor, crate};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto [floor, crate] = build(c.crate, c.floor);
        // In 1 s a crate that isn't stopped falls by about 5 to -3.5, far below the 0.9 that
        // separates it from one resting at 1.
        Steps(50);
        EXPECT_EQ(crate->transform()->Position().y > 0.9f, c.lands);
        DestroyImmediate(crate);
        DestroyImmediate(floor);
    }

    // Changes reach a crate already resting on the floor.
    struct Change {
        const char* name;
        std::function<void(GameObject* crate)> apply;
    };
    const Change changes[] = {
        {"the crate moved to an ignored layer", [&](GameObject* crate) { crate->SetLayer(snappedLayer); }},
        {"the pair ignored afterwards",
         [&](GameObject*) { world.IgnoreLayerCollision(pieceLayer, pieceLayer); }},
    };
    // Both rows start from piece on piece, which collides, so the crate has a contact that the
    // change must end.
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        auto [floor, crate] = build(pieceLayer, pieceLayer);
        Steps(150);  // long enough to fall asleep on the floor
        // The fall below proves something only if the crate had been lying on the floor.
        ASSERT_NEAR(crate->transform()->Position().y, 1, 0.01f);
        c.apply(crate);
        // 0.6 s of fall is about 1.8 units and takes the crate from 1 to below 0, but only if the
        // change wakes it soon.
        Steps(30);
        EXPECT_LT(crate->transform()->Position().y, 0) << "it falls through";
        // Undoes the second row's change, so that any row run after it finds the pieces colliding
        // again.
        world.IgnoreLayerCollision(pieceLayer, pieceLayer, false);
        DestroyImmediate(crate);
        DestroyImmediate(floor);
    }
}

// Sums the areas of the triangles and expects each to be counter-clockwise. With no negative parts
// in the sum, an overlap makes it too large and a gap too small. The number of indices must be a
// multiple of three.
float TriangleArea(const std::vector<Vec2>& points, const std::vector<int>& tris) {
    float area = 0;
    for (size_t i = 0; i < tris.size(); i += 3) {
        const Vec2 a = points[size_t(tris[i])], b = points[size_t(tris[i + 1])],
                   d = points[size_t(tris[i + 2])];
        // The cross product of two sides, twice the signed area: (0, 0), (2, 0), (2, 2) give 2 * 2
        // - 0 * 2 = 4, an area of 2. Clockwise corners would give a negative value.
        const float twice = (b.x - a.x) * (d.y - a.y) - (b.y - a.y) * (d.x - a.x);
        EXPECT_GT(twice, 0) << "counter-clockwise, not degenerate";
        area += twice / 2;
    }
    return area;
}

TEST(TriangulatePolygon, FillsSimplePolygonsExactly) {
    struct Case {
        const char* name;
        std::vector<Vec2> points;
        float area;
    };
    // The areas follow from unit squares: the comb has a back of 5 x 1 and three teeth of 1 x 2,
    // so 5 + 6 = 11. Clockwise input must still give counter-clockwise triangles, and the last two
    // rows must give none, as a flat triangle would fail in TriangleArea.
    const Case cases[] = {
        {"square", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 4},
        {"clockwise square", {{0, 0}, {0, 2}, {2, 2}, {2, 0}}, 4},
        {"L", {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}, 3},
        {"comb",
         {{0, 0}, {5, 0}, {5, 3}, {4, 3}, {4, 1}, {3, 1}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}},
         11},
        {"collinear and repeated points",
         {{0, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 1}, {0, 0}},
         4},
        {"too few points", {{0, 0}, {1, 0}}, 0},
        {"flat", {{0, 0}, {1, 0}, {2, 0}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> tris = Physics::TriangulatePolygon(c.points);
        // Checked first, because TriangleArea reads the indices in threes.
        ASSERT_EQ(tris.size() % 3, 0u);
        EXPECT_NEAR(TriangleArea(c.points, tris), c.area, 1e-5f) << "no gaps, no overlaps";
    }
}

TEST(TriangulatePolygon, NestedPathsAlternateBetweenSolidAndHole) {
    // half is half the side, so the sizes 1, 2 and 3 used below have areas of 4, 16 and 36.
    auto square = [](float x, float y, float half, bool clockwise) {
        std::vector<Vec2> s{
            {x - half, y - half}, {x + half, y - half}, {x + half, y + half}, {x - half, y + half}};
        if (clockwise) std::reverse(s.begin(), s.end());
        return s;
    };
    struct Case {
        const char* name;
        std::vector<std::vector<Vec2>> paths;
        float area;
    };
    // Nesting decides what is filled, not winding: the outermost square counts, the next is taken
    // away and the one inside it counts again, as in 36 - 16 + 4 = 24.
    const Case cases[] = {
        {"a board with a hole", {square(0, 0, 3, false), square(0, 0, 1, true)}, 36 - 4},
        {"either winding", {square(0, 0, 3, true), square(0, 0, 1, false)}, 36 - 4},
        {"two holes side by side",
         {square(0, 0, 3, false), square(-1.5f, 0, 1, false), square(1.5f, 0, 1, false)},
         36 - 8},
        {"holes one above the other",
         {square(0, 0, 3, false), square(0, -1.5f, 1, false), square(0, 1.5f, 1, false)},
         36 - 8},
        {"an island in the hole",
         {square(0, 0, 3, false), square(0, 0, 2, false), square(0, 0, 1, false)},
         36 - 16 + 4},
        {"two separate outlines", {square(-5, 0, 1, false), square(5, 0, 1, false)}, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vec2> points;
        std::vector<int> tris;
        // The indices refer to the points returned with them, not to the paths passed in, so the
        // area is taken from both outputs.
        Physics::TriangulatePaths(c.paths, points, tris);
        EXPECT_NEAR(TriangleArea(points, tris), c.area, 1e-4f) << "no gaps, no overlaps";
    }
}

}  // namespace

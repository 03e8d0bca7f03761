// Ray casts: the nearest collider on a layer in the mask, by each collider's own layer.
#include <gtest/gtest.h>

#include <functional>

#include "engine/physics/physics.h"
#include "tests/support/expect_near.h"

using namespace engine;

namespace {

using pinwood_test::ExpectNear;

// Casts rays into small scenes built from real components and compares each hit with geometry
// worked out by hand. FixedBox, Piece and Plane place colliders on chosen layers. FixedBox and
// Plane add no RigidBody while Piece does, so the tests can tell a hit on a moving body from one
// on fixed scenery. Most rays run along z from in front of the scene, so an expected distance is
// the front face's z minus the ray's starting z. Rays are also cast right after a layer or
// transform changes, before any frame is stepped, because a query has to see such edits at once.
class RaycastTest : public ::testing::Test {
  protected:
    // Declared first, so it is built before the layer numbers below are looked up and destroyed
    // after them.
    Runtime rt{std::make_unique<ManualClock>()};
    const int piece = Layers::Ensure("Piece");
    const int snapped = Layers::Ensure("Snapped");
    const int hitPlane = Layers::Ensure("HitPlane");

    GameObject* FixedBox(const char* name, Vec3 position, Vec3 size, int layer) {
        GameObject* go = GameObject::Create(name);
        go->SetLayer(layer);
        go->transform()->SetPosition(position);
        // Size is the full extent: a box at z = 0 that is 0.2 thick has its front face at -0.1,
        // which a ray from z = -10 meets after 9.9.
        go->AddComponent<BoxCollider>()->SetSize(size);
        return go;
    }
    /// A free piece of two boxes, 0.2 thick, its front face at z - 0.1.
    GameObject* Piece(const char* name, Vec3 position) {
        GameObject* go = GameObject::Create(name);
        go->SetLayer(piece);
        go->transform()->SetPosition(position);
        // The two unit boxes meet at x = 0 and together cover x from -1 to 1 but y only from -0.5
        // to 0.5. This uneven outline lets a test see a quarter turn.
        go->AddComponent<BoxCompoundCollider>()->SetBoxes(
            {{{-0.5f, 0, 0}, {1, 1, 0.2f}}, {{0.5f, 0, 0}, {1, 1, 0.2f}}});
        // Without this the piece would fall out of the ray's path as soon as a test steps frames.
        go->AddComponent<RigidBody>()->SetUseGravity(false);
        return go;
    }
    /// A square of two triangles facing -z, 20 across.
    GameObject* Plane(const char* name, float z, int layer) {
        GameObject* go = GameObject::Create(name);
        go->SetLayer(layer);
        go->transform()->SetPosition({0, 0, z});
        // The winding sets the facing: for 0, 2, 1 the edges (20, 20, 0) and (20, 0, 0) have a
        // cross product along -z, and 0, 3, 2 gives the same.
        go->AddComponent<MeshCollider>()->SetMesh({{-10, -10, 0}, {10, -10, 0}, {10, 10, 0}, {-10, 10, 0}},
                                                  {0, 2, 1, 0, 3, 2});
        return go;
    }
};

// Four colliders stand on one ray, so the mask alone decides which answers. From z = -10 the front
// faces lie at -5.1, -0.1, 0.9 and 3, giving distances 4.9, 9.9, 10.9 and 13.
TEST_F(RaycastTest, OnlyCollidersOnMaskedLayersAnswerOrBlock) {
    // Along the ray from z = -10: an ignored box, a fixed part, a piece, the hit plane.
    GameObject* ignored = FixedBox("Ignored", {0, 0, -5}, {1, 1, 0.2f}, 2);
    GameObject* part = FixedBox("FixedPart", {0, 0, 0}, {1, 1, 0.2f}, snapped);
    GameObject* front = Piece("Piece", {0, 0, 1});
    GameObject* plane = Plane("HitPlane", 3, hitPlane);
    (void)ignored;

    struct Case {
        const char* name;
        uint32_t mask;
        // Measured in world units: a reach of 10.5 stops short of the piece at 10.9.
        float reach;
        // Null when the ray is expected to meet nothing.
        GameObject* expected;
        float distance;
    };
    const Case cases[] = {
        {"pieces only", Layers::GetMask({"Piece"}), 100, front, 10.9f},
        {"the plane only: everything in front is passed", Layers::GetMask({"HitPlane"}), 100, plane, 13},
        {"fixed parts only", Layers::GetMask({"Snapped"}), 100, part, 9.9f},
        {"a nearer masked-in collider blocks", Layers::GetMask({"Piece", "HitPlane"}), 100, front, 10.9f},
        {"the nearest of several layers", Layers::GetMask({"HitPlane", "Snapped", "Piece"}), 100, part, 9.9f},
        {"no collider on the layer", Layers::GetMask({"Default"}), 100, nullptr, 0},
        {"the default mask skips Ignore Raycast", Physics::kDefaultRaycastLayers, 100, part, 9.9f},
        {"everything", Layers::kAll, 100, ignored, 4.9f},
        {"out of reach", Layers::GetMask({"Piece"}), 10.5f, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit hit;
        // The direction has length 2 on purpose. Distance and reach must not depend on it: counted
        // in multiples of the direction, the piece would be reported at 5.45 instead of 10.9.
        const bool found = Physics::Raycast({0, 0, -10}, {0, 0, 2}, hit, c.reach, c.mask);
        ASSERT_EQ(found, c.expected != nullptr);
        // The overload without a hit result has to agree with the full one for the same mask and
        // reach.
        EXPECT_EQ(Physics::Raycast({0, 0, -10}, {0, 0, 1}, c.reach, c.mask), found);
        if (!found) continue;
        EXPECT_EQ(hit.gameObject, c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        ExpectNear(hit.point, {0, 0, c.distance - 10});
        ExpectNear(hit.normal, {0, 0, -1});
        EXPECT_EQ(hit.collider, c.expected->GetComponent<Collider>());
        // For the box and the plane both sides are null, so this also checks that no body is
        // reported for them.
        EXPECT_EQ(hit.rigidbody, c.expected->GetComponent<RigidBody>()) << "fixed colliders have none";
    }
}

// Body and collider sit on different objects here, which separates the two layers a ray could go
// by. The front piece hides the back one until the collider's own object leaves the Piece layer.
TEST_F(RaycastTest, MovingAnObjectToAnotherLayerChangesWhatRaysSee) {
    // A piece whose collider sits on a child object, as generated colliders do, and a piece behind it.
    GameObject* front = GameObject::Create("Front");
    front->SetLayer(piece);
    auto* frontBody = front->AddComponent<RigidBody>();
    frontBody->SetUseGravity(false);
    GameObject* colliders = GameObject::Create("Colliders");
    colliders->SetLayer(piece);
    colliders->transform()->SetParent(front->transform());
    colliders->AddComponent<BoxCollider>()->SetSize({2, 2, 0.2f});
    GameObject* back = Piece("Back", {0, 0, 2});

    const uint32_t pieces = Layers::GetMask({"Piece"});
    // Gives the object that a grab would move. A hit's transform belongs to the body if there is
    // one, so a hit on the child collider yields its parent, while hit.gameObject stays the child.
    auto grabbed = [&]() -> GameObject* {
        RaycastHit hit;
        if (!Physics::Raycast({0, 0, -10}, {0, 0, 1}, hit, 100, pieces)) return nullptr;
        return hit.transform->gameObject();
    };
    EXPECT_EQ(grabbed(), front);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, -10}, {0, 0, 1}, hit, 100, pieces));
    EXPECT_EQ(hit.gameObject, colliders) << "the collider's own object";
    EXPECT_EQ(hit.rigidbody, frontBody) << "the body it moves with";

    front->SetLayer(snapped);
    EXPECT_EQ(grabbed(), front) << "rays go by the collider's object, which is still a piece";
    colliders->SetLayer(snapped);
    EXPECT_EQ(grabbed(), back) << "seen at once, without a step";
    // Stepping must not bring back the old layer, for instance by handing the simulation's own
    // copy of the filter to the queries again.
    rt.StepFrames(3);
    EXPECT_EQ(grabbed(), back);
    colliders->SetLayer(piece);
    EXPECT_EQ(grabbed(), front);
    back->SetLayer(snapped);
    colliders->SetLayer(snapped);
    EXPECT_EQ(grabbed(), nullptr);
}

TEST_F(RaycastTest, RaysMeetShapesWhereTheyAre) {
    struct Case {
        const char* name;
        // Runs on a new object at the origin, before the ray is cast.
        std::function<void(GameObject*)> build;
        Vec3 origin, direction;
        bool hits;
        Vec3 point, normal;
    };
    // Half of this, about 0.707, is the distance from a unit square's centre to its corner, which
    // is where the turned box has its front edge.
    const float r2 = std::sqrt(2.0f);
    const Case cases[] = {
        {"a box turned 45 degrees meets the ray at its edge",
         [](GameObject* go) {
             // The ray passes 0.1 beside the front edge, so one face is hit and the normal is
             // unambiguous. That face slopes back at 45 degrees, which puts the point at z =
             // -0.707 + 0.1 = -0.607.
             go->transform()->SetEulerAngles({0, 45, 0});
             go->AddComponent<BoxCollider>()->SetSize({1, 1, 1});
         },
         {-0.1f, 0.2f, -5},
         {0, 0, 1},
         true,
         {-0.1f, 0.2f, 0.1f - r2 / 2},
         {-r2 / 2, 0, -r2 / 2}},
        {"a scaled box takes its object's scale",
         [](GameObject* go) {
             go->transform()->SetLocalScale({2, 2, 4});
             // Both centre and size take the scale: the centre moves to 0.25 * 4 = 1 and the half
             // depth becomes 0.5 * 4 = 2, so the front face is at 1 - 2 = -1.
             go->AddComponent<BoxCollider>()->SetCenter({0, 0, 0.25f});
         },
         {0, 0, -5},
         {0, 0, 1},
         true,
         {0, 0, -1},
         {0, 0, -1}},
        {"through the hole of a ring of boxes",
         [](GameObject* go) {
             auto* ring = go->AddComponent<BoxCompoundCollider>();
             // Leaving out the middle box opens a gap from -0.5 to 0.5 in x and y. A collider
             // treated as one bounding box or hull would wrongly stop the ray there.
             for (int x = -1; x <= 1; ++x)
                 for (int y = -1; y <= 1; ++y)
                     if (x || y) ring->AddBox({{float(x), float(y), 0}, {1, 1, 0.2f}});
         },
         {0, 0, -5},
         {0, 0, 1},
         false,
         {},
         {}},
        {"on the ring itself",
         [](GameObject* go) {
             auto* ring = go->AddComponent<BoxCompoundCollider>();
             for (int x = -1; x <= 1; ++x)
                 for (int y = -1; y <= 1; ++y)
                     if (x || y) ring->AddBox({{float(x), float(y), 0}, {1, 1, 0.2f}});
         },
         {1, 1, -5},
         {0, 0, 1},
         true,
         {1, 1, -0.1f},
         {0, 0, -1}},
        {"a mesh from behind: the normal faces the ray",
         [](GameObject* go) {
             // Wound to face -z, yet the ray comes from +z. The hit must still count, with its
             // normal turned toward the ray's origin.
             go->AddComponent<MeshCollider>()->SetMesh({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}},
                                                       {0, 2, 1, 0, 3, 2});
         },
         {0.5f, 0.5f, 5},
         {0, 0, -1},
         true,
         {0.5f, 0.5f, 0},
         {0, 0, 1}},
        {"a ray starting inside a box doesn't meet it",
         [](GameObject* go) { go->AddComponent<BoxCollider>(); },
         {0, 0, 0},
         {1, 0, 0},
         false,
         {},
         {}},
        {"a body's box away from its centre of mass",
         [](GameObject* go) {
             // The object stands at x = 3, so this small box ends up at the world origin and the
             // big one at x = 6. Weighted by volume, 8 to 1, the centre of mass is at (8 * 3 - 3)
             // / 9 = 2.33 locally. Mixing up the object's origin with its centre of mass would
             // shift the box off the ray.
             go->transform()->SetPosition({3, 0, 0});
             go->AddComponent<BoxCollider>()->SetCenter({-3, 0, 0});
             auto* big = go->AddComponent<BoxCollider>();
             big->SetCenter({3, 0, 0});
             big->SetSize({2, 2, 2});
             go->AddComponent<RigidBody>()->SetUseGravity(false);
             EXPECT_GT(go->GetComponent<RigidBody>()->CenterOfMass().x, 2.0f);
         },
         {0, 0, -5},
         {0, 0, 1},
         true,
         {0, 0, -0.5f},
         {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* go = GameObject::Create("Shape");
        c.build(go);
        RaycastHit hit;
        ASSERT_EQ(Physics::Raycast(c.origin, c.direction, hit, 100), c.hits);
        if (c.hits) {
            EXPECT_EQ(hit.gameObject, go);
            ExpectNear(hit.point, c.point);
            ExpectNear(hit.normal, c.normal);
            EXPECT_NEAR(hit.distance, Vec3::Distance(c.origin, c.point), 1e-4f);
        }
        // Removed at once because no frame runs between cases, and a leftover shape could stop the
        // next ray.
        DestroyImmediate(go);
    }
}

// Uses the piece's uneven outline as a pointer: 0.9 along x hits while it lies flat, and 0.9 along
// y hits once it stands upright.
TEST_F(RaycastTest, RaysSeeBodiesWhereCodeOrTheSimulationLeftThem) {
    GameObject* go = Piece("Piece", {0, 0, 0});
    auto* body = go->GetComponent<RigidBody>();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0.9f, 0, -5}, {0, 0, 1}, hit));

    go->transform()->SetEulerAngles({0, 0, 90});  // moved by code: seen before any step
    EXPECT_FALSE(Physics::Raycast({0.9f, 0, -5}, {0, 0, 1}));
    EXPECT_TRUE(Physics::Raycast({0, 0.9f, -5}, {0, 0, 1}));

    // Any drag would slow the turn and leave it short of a full quarter.
    body->SetAngularDrag(0);
    body->SetAngularVelocity({0, 0, -kPi / 2});  // back through a quarter turn in one second
    PhysicsWorld& world = PhysicsWorld::Get();
    // Counts fixed steps, not frames, since a frame need not run exactly one step. Rounding
    // matters because 1 divided by a float step can fall just below a whole number: at 0.02 it
    // must give 50 steps, not 49.
    const int64_t steps = world.StepCount() + int64_t(std::lround(1 / Time::FixedDeltaTime()));
    while (world.StepCount() < steps) rt.StepFrame();
    // DeltaAngle treats 359.99 as -0.01, so a tiny overshoot past zero still passes.
    EXPECT_NEAR(Mathf::DeltaAngle(0, go->transform()->EulerAngles().z), 0, 0.01f);
    EXPECT_TRUE(Physics::Raycast({0.9f, 0, -5}, {0, 0, 1}));
    EXPECT_FALSE(Physics::Raycast({0, 0.9f, -5}, {0, 0, 1}));
}

}  // namespace

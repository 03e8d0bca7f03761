// The physics layer's first example: a wooden piece hangs on a pin, a pull at its edge turns it
// about the pin, and it never leaves the board's plane.
#include <gtest/gtest.h>

#include "engine/physics/physics.h"

using namespace engine;

namespace {

/// Pulls a point on the piece's face toward a target with a force of fixed size, every fixed step, the
/// way a finger drags a piece. The target sits off the board's plane, as a hit plane in front of it
/// does, so the pull also tries to tip the piece over.
struct Puller : Behaviour {
    RigidBody* body = nullptr;
    Vec3 grabLocal{2, 0, -0.05f};
    Vec3 target{-1, 6, -0.5f};
    float force = 40;
    void FixedUpdate() override {
        const Vec3 grab = transform()->TransformPoint(grabLocal);
        body->AddForceAtPosition((target - grab).Normalized() * force, grab);
    }
};

TEST(PhysicsExample, APulledPieceTurnsAboutItsPinAndStaysInItsPlane) {
    Runtime rt(std::make_unique<ManualClock>());
    PhysicsWorld& world = PhysicsWorld::Get();

    // An L-shaped piece of boxes, pinned at its origin, so its centre of mass is off the pin.
    GameObject* piece = GameObject::Create("Piece");
    piece->transform()->SetPosition({1, 2, 0});
    auto* shape = piece->AddComponent<BoxCompoundCollider>();
    for (int i = 0; i < 8; ++i) shape->AddBox({{0.125f + 0.25f * i, 0, 0}, {0.25f, 0.25f, 0.1f}});
    for (int i = 1; i < 4; ++i) shape->AddBox({{1.875f, 0.25f * i, 0}, {0.25f, 0.25f, 0.1f}});
    auto* body = piece->AddComponent<RigidBody>();
    body->SetUseGravity(false);
    body->SetDrag(10);
    body->SetAngularDrag(10);
    body->SetConstraints(RigidbodyConstraints::FreezePositionZ);
    auto* pin = piece->AddComponent<HingeJoint>();
    pin->SetAxis({0, 0, 1});
    auto* puller = piece->AddComponent<Puller>();
    puller->body = body;

    const Vec3 pinPoint{1, 2, 0};
    EXPECT_GT(body->CenterOfMass().x, 1.0f) << "the mass lies along the L, not at the pin";

    float worstRadius = 0, worstZ = 0, worstTilt = 0, worstPin = 0;
    for (int frame = 0; frame < 180; ++frame) {  // three seconds
        rt.StepFrame();
        const Vec3 grab = piece->transform()->TransformPoint({2, 0, 0});
        worstRadius = std::max(worstRadius, std::fabs(Vec3::Distance(grab, pinPoint) - 2.0f));
        worstZ = std::max(worstZ, std::fabs(grab.z));
        worstTilt = std::max(worstTilt, Vec3::Distance(piece->transform()->Forward(), {0, 0, 1}));
        worstPin = std::max(worstPin, Vec3::Distance(piece->transform()->Position(), pinPoint));
    }
    EXPECT_GT(world.StepCount(), 100);
    EXPECT_LT(worstRadius, 1e-3f) << "the grabbed point keeps its distance from the pin";
    EXPECT_LT(worstZ, 1e-3f) << "and stays in the board's plane";
    EXPECT_LT(worstTilt, 1e-3f) << "the piece turns about z only";
    EXPECT_LT(worstPin, 1e-3f) << "the pin holds";

    // It has swung round to point at the target (seen from the pin, within a few degrees).
    const Vec3 arm = piece->transform()->TransformPoint({2, 0, 0}) - pinPoint;
    const Vec3 toTarget = Vec3{-1, 6, 0} - pinPoint;
    const float angle =
        std::acos(std::min(1.0f, Vec3::Dot(arm.Normalized(), toTarget.Normalized()))) * kRad2Deg;
    EXPECT_LT(angle, 5.0f);
    EXPECT_NEAR(pin->Angle(), piece->transform()->EulerAngles().z, 0.5f);

    // The ray a touch casts finds the piece where the simulation put it.
    RaycastHit hit;
    const Vec3 onArm = pinPoint + arm * 0.5f;
    ASSERT_TRUE(Physics::Raycast(onArm + Vec3{0, 0, -10}, {0, 0, 1}, hit, 100));
    EXPECT_EQ(hit.rigidbody, body);
    EXPECT_EQ(hit.gameObject, piece);
    EXPECT_NEAR(hit.point.z, -0.05f, 1e-3f);
}

}  // namespace

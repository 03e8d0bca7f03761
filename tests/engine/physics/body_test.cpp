// Rigid bodies and their transforms: dynamic bodies move their objects, kinematic bodies follow
// theirs, code moves either, and a body turns about its centre of mass.
#include <gtest/gtest.h>

#include <functional>

#include "engine/physics/physics.h"
#include "tests/support/expect_near.h"

using namespace engine;

namespace {

using pinwood_test::ExpectNear;

// Builds small scenes of boxes, steps the world a counted number of fixed steps, and compares
// poses and velocities with values worked out by hand. Box makes the collider and body, Steps
// drives the runtime's frames, and a test reads results from the transform and from the body,
// which must agree. Changes made between two calls of Steps take effect in the steps that follow,
// so a test first sets up, then steps, then looks.
class BodyTest : public ::testing::Test {
  protected:
    // Members are initialised in this order, so the runtime exists before the world and the step
    // length are asked for.
    Runtime rt{std::make_unique<ManualClock>()};
    PhysicsWorld& world = PhysicsWorld::Get();
    const float dt = Time::FixedDeltaTime();

    RigidBody* Box(const char* name, Vec3 position, Vec3 size = {1, 1, 1}) {
        GameObject* go = GameObject::Create(name);
        go->transform()->SetPosition(position);
        go->AddComponent<BoxCollider>()->SetSize(size);
        return go->AddComponent<RigidBody>();
    }
    // Counts fixed steps, not frames: a frame may pass without a step, so the loop runs until the
    // counter reaches its target.
    void Steps(int n) {
        const int64_t target = world.StepCount() + n;
        while (world.StepCount() < target) rt.StepFrame();
    }
};

TEST_F(BodyTest, KinematicBodiesStayWhereTheyAreMoved) {
    struct Case {
        const char* name;
        std::function<void(RigidBody*)> move;
        Vec3 position;
        float angleZ;
    };
    const Case cases[] = {
        {"by its transform",
         [](RigidBody* b) {
             // Each case starts from a body at the origin without rotation, so the expected pose
             // equals what is set here.
             b->transform()->SetPositionAndRotation({2, 3, 0}, Quat::Euler(0, 0, 30));
         },
         {2, 3, 0},
         30},
        {"by MovePosition and MoveRotation",
         [](RigidBody* b) {
             b->MovePosition({-1, 4, 0.5f});
             // 200 degrees may be read back as -160, which is why the check below goes through
             // DeltaAngle and not a plain difference.
             b->MoveRotation(Quat::Euler(0, 0, 200));
         },
         {-1, 4, 0.5f},
         200},
        {"by the object it hangs under",
         [](RigidBody* b) {
             GameObject* holder = GameObject::Create("Holder");
             b->transform()->SetParent(holder->transform());
             // The body hangs at the holder's own place, so moving the holder by (0, -2, 0)
             // carries the body to exactly that point.
             holder->transform()->SetPosition({0, -2, 0});
         },
         {0, -2, 0},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RigidBody* body = Box("Kinematic", {});
        body->SetIsKinematic(true);  // gravity stays on: it must not matter
        // Lets the body take part in the simulation first, so the move is applied to a running
        // body and not to a starting pose.
        Steps(2);
        c.move(body);
        // 60 steps are 1.2 s, in which gravity would pull a dynamic body down by about 7 units, so
        // a kinematic body that falls can't be missed.
        Steps(60);
        ExpectNear(body->transform()->Position(), c.position);
        ExpectNear(body->Position(), c.position);
        EXPECT_NEAR(Mathf::DeltaAngle(c.angleZ, body->transform()->EulerAngles().z), 0, 1e-3f);
        ExpectNear(body->Velocity(), {0, 0, 0}, 1e-5f);
        // Destroys from the root, because one case hangs the body under a holder that would
        // otherwise stay behind.
        DestroyImmediate(body->transform()->Root()->gameObject());
    }
}

TEST_F(BodyTest, AMovingKinematicBodyPushesDynamicOnesAndIsNotPushedBack) {
    RigidBody* paddle = Box("Paddle", {-2, 0, 0}, {0.5f, 2, 1});
    paddle->SetIsKinematic(true);
    RigidBody* crate = Box("Crate", {0, 0, 0});
    // There is no floor here, so with gravity the crate would drop out of the paddle's way.
    crate->SetUseGravity(false);
    crate->SetMass(5);
    for (int i = 0; i < 150; ++i) {  // 3 units to the right over 3 s; the crate falls asleep meanwhile
        // The next target is built on the position reached so far, so each request must be carried
        // out by a step before the next is made.
        paddle->MovePosition(paddle->Position() + Vec3{0.02f, 0, 0});
        Steps(1);
    }
    ExpectNear(paddle->transform()->Position(), {1, 0, 0}, 1e-3f);
    // 0.02 units in a step of 0.02 s make 1 unit per second.
    ExpectNear(paddle->Velocity(), {1, 0, 0}, 1e-3f);  // a kinematic body has the velocity of its motion
    // The paddle's centre ends at 1, its right face at 1.25, and the crate's half width puts the
    // crate's centre at 1.75 or beyond.
    EXPECT_GT(crate->transform()->Position().x, 1.7f) << "the crate was shoved ahead of the paddle";
    EXPECT_GT(crate->Velocity().x, 0.5f);
}

TEST_F(BodyTest, DynamicBodiesMoveTheirObjectsAndCodeTeleportsThem) {
    RigidBody* body = Box("Falling", {0, 10, 0});
    body->SetAngularDrag(0);
    const float g = 9.81f;
    // 50 steps are 1 s and give a drop of about 5.003, not the 4.905 of the continuous formula, so
    // the tolerance tells the two apart.
    Steps(50);
    // Each step adds g dt to the speed, then moves by the new speed: y = 10 - g dt² n(n + 1) / 2.
    EXPECT_NEAR(body->transform()->Position().y, 10 - g * dt * dt * 50 * 51 / 2, 1e-3f);
    EXPECT_NEAR(body->Velocity().y, -g * dt * 50, 1e-3f);

    body->transform()->SetPosition({5, 20, 0});  // code puts it elsewhere; it keeps falling from there
    // Read after the teleport, so the next expectation holds whether or not moving the object
    // changed its speed; the fall goes on from this value.
    const Vec3 velocity = body->Velocity();
    Steps(1);
    EXPECT_NEAR(body->transform()->Position().x, 5, 1e-5f);
    EXPECT_NEAR(body->transform()->Position().y, 20 + (velocity.y - g * dt) * dt, 1e-4f);

    body->SetConstraints(RigidbodyConstraints::FreezePositionY);
    body->SetVelocity({1, 0, 0});
    // Taken after the freeze and before stepping, as the height that must not change while x moves
    // on by 10 steps of 0.02.
    const float y = body->transform()->Position().y;
    Steps(10);
    EXPECT_FLOAT_EQ(body->transform()->Position().y, y) << "a frozen axis doesn't fall";
    EXPECT_NEAR(body->transform()->Position().x, 5 + 10 * dt, 1e-4f);
}

TEST_F(BodyTest, APinPopsOffWhenItStopsBeingKinematic) {
    // A pin rides on a piece as a kinematic child until it is launched.
    RigidBody* piece = Box("Piece", {1, 1, 0}, {2, 2, 0.2f});
    // The piece must stay up on its own, while the pin keeps its gravity for the fall after the
    // launch.
    piece->SetUseGravity(false);
    RigidBody* pin = Box("Pin", {}, {0.1f, 0.1f, 0.3f});
    // With false the pin keeps its local pose and not its place in the world; the next line then
    // sets that local position.
    pin->transform()->SetParent(piece->transform(), false);
    pin->transform()->SetLocalPosition({0.5f, 0, 0});
    pin->SetIsKinematic(true);
    Physics::IgnoreLayerCollision(0, 0);  // the pin sits inside the piece
    // At 1 rad/s the piece turns by up to 0.6 rad in 30 steps, enough to show that the pin is
    // carried round with it.
    piece->SetAngularVelocity({0, 0, 1});
    Steps(30);
    ExpectNear(pin->transform()->Position(), piece->transform()->TransformPoint({0.5f, 0, 0}));

    pin->SetIsKinematic(false);
    // Must come after the body has turned dynamic, since a kinematic body ignores forces.
    pin->AddForce({1, 2, -1}, ForceMode::VelocityChange);
    pin->AddTorque({0, 0, 20}, ForceMode::Force);
    const Vec3 launched = pin->transform()->Position();
    // In 1 s the launch lifts the pin by 2 and gravity takes about 5, so it ends some 3 units
    // lower.
    Steps(50);
    const Vec3 fallen = pin->transform()->Position();
    EXPECT_LT(fallen.y, launched.y - 1) << "up, then down under gravity";
    EXPECT_LT(fallen.z, launched.z - 0.5f) << "off the board, toward the camera";
    EXPECT_EQ(pin->transform()->Parent(), piece->transform()) << "it stays in the hierarchy";
    EXPECT_GT(Vec3::Distance(fallen, piece->transform()->TransformPoint({0.5f, 0, 0})), 1)
        << "but no longer rides the piece";
}

TEST_F(BodyTest, ABodyTurnsAboutItsCentreOfMass) {
    // An L of two boxes of volume 2 and 1: centre (5/6, 1/3), moment about z 11/6 for 3 kg.
    GameObject* go = GameObject::Create("L");
    auto* boxes = go->AddComponent<BoxCompoundCollider>();
    boxes->AddBox({{1, 0, 0}, {2, 1, 1}});
    boxes->AddBox({{0.5f, 1, 0}, {1, 1, 1}});
    auto* body = go->AddComponent<RigidBody>();
    // Mass equal to the volume gives density 1, so each box weighs as much as its volume.
    body->SetMass(3);
    body->SetUseGravity(false);
    body->SetAngularDrag(0);
    ExpectNear(body->CenterOfMass(), {5.0f / 6, 1.0f / 3, 0});
    // About its own centre the long box has 2 * (4 + 1) / 12 = 5/6 and the other 2/12. Shifting
    // them to the common centre adds 2 * 5/36 and 5/9, which makes 11/6.
    EXPECT_NEAR(body->InertiaTensor().z, 11.0f / 6, 1e-4f);

    body->SetAngularVelocity({0, 0, 2});
    // 2 rad/s for 0.8 s is 1.6 rad, about a quarter turn, so the origin, about 0.9 from the
    // centre, travels well past the 0.3 asked for below.
    Steps(40);
    ExpectNear(body->WorldCenterOfMass(), {5.0f / 6, 1.0f / 3, 0});
    const Vec3 com = body->WorldCenterOfMass();
    EXPECT_NEAR(Vec3::Distance(go->transform()->Position(), com), Vec3::Distance({}, {5.0f / 6, 1.0f / 3, 0}),
                1e-4f);
    EXPECT_GT(Vec3::Distance(go->transform()->Position(), {}), 0.3f) << "the origin swings round the centre";
    RaycastHit hit;
    // The long box covers x from 0 to 2 on the object. Were it shifted back by the centre's 5/6 it
    // would end near 1.17, and this ray at 1.9 would miss it.
    ASSERT_TRUE(
        Physics::Raycast(go->transform()->TransformPoint({1.9f, 0, -5}), go->transform()->Forward(), hit));
    EXPECT_EQ(hit.rigidbody, body) << "the shape stayed where it is on the object";

    // Put the centre of mass on the origin: now the origin stays put.
    body->SetCenterOfMass({0, 0, 0});
    // The body still spins, as nothing brakes it, so an origin that stays put proves the turn now
    // goes about it.
    const Vec3 origin = go->transform()->Position();
    Steps(40);
    ExpectNear(go->transform()->Position(), origin);
    ExpectNear(body->WorldCenterOfMass(), origin);
    body->ResetCenterOfMass();
    ExpectNear(body->CenterOfMass(), {5.0f / 6, 1.0f / 3, 0});
}

}  // namespace

// Forces and torques in the four modes, and what one step makes of them.
#include <gtest/gtest.h>

#include <functional>

#include "engine/physics/physics.h"

using namespace engine;

namespace {

// Pushes a cube that floats free and compares its velocity with the rule for each mode. The tables
// pair a push with a function for the change it should make, and the tests run each row with a
// light and a heavy cube to show whether mass matters. A push is added first and acts in the step
// that follows, so Steps comes between pushing and reading.
class ForceTest : public ::testing::Test {
  protected:
    Runtime rt{std::make_unique<ManualClock>()};
    PhysicsWorld& world = PhysicsWorld::Get();
    const float dt = Time::FixedDeltaTime();

    /// A unit cube floating free: inertia m / 6 about every axis.
    RigidBody* Cube(float mass) {
        GameObject* go = GameObject::Create("Cube");
        go->AddComponent<BoxCollider>();
        auto* body = go->AddComponent<RigidBody>();
        body->SetMass(mass);
        // Without gravity and angular drag, any change in velocity comes from the push under test.
        body->SetUseGravity(false);
        body->SetAngularDrag(0);
        return body;
    }
    /// Run frames of 1/60 s until the world has taken n more fixed steps.
    void Steps(int n) {
        const int64_t target = world.StepCount() + n;
        while (world.StepCount() < target) rt.StepFrame();
    }
};

// One row for either table: the force test adds the push as a force, the torque test as a torque.
struct ModeCase {
    const char* name;
    ForceMode mode;
    Vec3 push;
    // Gets mass, inertia and step length, and each row uses just those its mode depends on,
    // leaving the others unnamed.
    std::function<Vec3(float mass, float inertia, float dt)> change;  // what one step adds
};

// For example, a force of 6 along x for 0.02 s adds 0.24 to a mass of 0.5 but 0.03 to a mass of 4,
// while as an acceleration it adds 0.12 to both.
const ModeCase kForceCases[] = {
    {"force: F / m over the step",
     ForceMode::Force,
     {6, 0, -3},
     [](float m, float, float dt) {
         return Vec3{6, 0, -3} * (dt / m);
     }},
    {"acceleration: the same for every mass",
     ForceMode::Acceleration,
     {6, 0, -3},
     [](float, float, float dt) {
         return Vec3{6, 0, -3} * dt;
     }},
    {"impulse: J / m at once",
     ForceMode::Impulse,
     {0.5f, 1, 0},
     [](float m, float, float) {
         return Vec3{0.5f, 1, 0} / m;
     }},
    {"velocity change: as given",
     ForceMode::VelocityChange,
     {0.5f, 1, 0},
     [](float, float, float) {
         return Vec3{0.5f, 1, 0};
     }},
};

TEST_F(ForceTest, EachForceModeChangesTheVelocityByItsRule) {
    // Not zero, so a mode that replaced the velocity and didn't add to it would be caught.
    const Vec3 start{0, 1, 0};
    for (const ModeCase& c : kForceCases) {
        for (float mass : {0.5f, 4.0f}) {
            SCOPED_TRACE(std::string(c.name) + ", mass " + std::to_string(mass));
            RigidBody* body = Cube(mass);
            body->SetVelocity(start);
            body->AddForce(c.push, c.mode);
            Steps(1);
            const Vec3 expected = start + c.change(mass, mass / 6, dt);
            if (c.mode == ForceMode::VelocityChange) {
                // The one mode compared exactly; the others go through a division or the step
                // length and are allowed some rounding.
                EXPECT_EQ(body->Velocity(), expected) << "added exactly, not through 1 / mass";
            } else {
                EXPECT_NEAR(body->Velocity().x, expected.x, 1e-5f);
                EXPECT_NEAR(body->Velocity().y, expected.y, 1e-5f);
                EXPECT_NEAR(body->Velocity().z, expected.z, 1e-5f);
            }
            // A second step with no new push, in which the velocity must stay as it was.
            Steps(1);
            EXPECT_NEAR(body->Velocity().y, expected.y, 1e-5f)
                << "a push acts once; nothing slows a free body";
            DestroyImmediate(body->gameObject());
        }
    }
}

// For a mass of 0.5 the inertia is 1/12, so a torque of 3 adds 3 * 0.02 * 12 = 0.72 rad/s; for a
// mass of 4 it is 2/3 and the change is 0.09.
const ModeCase kTorqueCases[] = {
    {"torque: T / I over the step",
     ForceMode::Force,
     {0, 0, 3},
     [](float, float i, float dt) {
         return Vec3{0, 0, 3} * (dt / i);
     }},
    {"angular acceleration: the same for every body",
     ForceMode::Acceleration,
     {0, 0, 30},
     [](float, float, float dt) {
         return Vec3{0, 0, 30} * dt;
     }},
    {"angular impulse: J / I at once",
     ForceMode::Impulse,
     {0, 0, 0.25f},
     [](float, float i, float) {
         return Vec3{0, 0, 0.25f} / i;
     }},
    {"angular velocity change: as given",
     ForceMode::VelocityChange,
     {0, 0, 2},
     [](float, float, float) {
         return Vec3{0, 0, 2};
     }},
};

TEST_F(ForceTest, EachTorqueModeChangesTheAngularVelocityByItsRule) {
    for (const ModeCase& c : kTorqueCases) {
        for (float mass : {0.5f, 4.0f}) {
            SCOPED_TRACE(std::string(c.name) + ", mass " + std::to_string(mass));
            RigidBody* body = Cube(mass);
            // A box has m (a² + b²) / 12 about an axis, which is m / 6 for sides of 1. It is
            // checked before the push, as the expected values rest on it.
            EXPECT_NEAR(body->InertiaTensor().z, mass / 6, 1e-5f)
                << "a cube's inertia comes from its collider";
            body->AddTorque(c.push, c.mode);
            Steps(1);
            const Vec3 expected = c.change(mass, mass / 6, dt);
            EXPECT_NEAR(body->AngularVelocity().z, expected.z, 1e-4f);
            // A push about z mustn't leak into another axis.
            EXPECT_NEAR(body->AngularVelocity().x, 0, 1e-6f);
            DestroyImmediate(body->gameObject());
        }
    }
}

// Gives the same velocity change to a body in different states, so the rows differ in the setting
// alone.
TEST_F(ForceTest, WhatAPushMovesDependsOnTheBodysSettings) {
    struct Case {
        const char* name;
        std::function<void(RigidBody*)> setUp;
        Vec3 expected;  // velocity after a velocity change of (1, 2, 3) and one step
    };
    // With a drag of 5 and a step of 0.02 s this is 1 / 1.1, about 0.909, applied once.
    const float slow = 1 / (1 + 5 * dt);
    const Case cases[] = {
        {"a sleeping body wakes up", [](RigidBody* b) { b->Sleep(); }, {1, 2, 3}},
        {"frozen axes don't move",
         [](RigidBody* b) { b->SetConstraints(RigidbodyConstraints::FreezePositionY); },
         {1, 0, 3}},
        {"a kinematic body ignores forces", [](RigidBody* b) { b->SetIsKinematic(true); }, {0, 0, 0}},
        {"drag slows by 1 / (1 + drag dt) a step", [](RigidBody* b) { b->SetDrag(5); }, Vec3{1, 2, 3} * slow},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RigidBody* body = Cube(1);
        // Lets the body enter the simulation before its settings change, so that Sleep acts on a
        // running body.
        Steps(1);
        c.setUp(body);
        body->AddForce({1, 2, 3}, ForceMode::VelocityChange);
        // Asked before any further step: the push itself must wake the body. The other rows never
        // put it to sleep.
        EXPECT_FALSE(body->IsSleeping());
        Steps(2);  // the push lands in the first step; drag takes its share in the second
        EXPECT_NEAR(body->Velocity().x, c.expected.x, 1e-5f);
        EXPECT_NEAR(body->Velocity().y, c.expected.y, 1e-5f);
        EXPECT_NEAR(body->Velocity().z, c.expected.z, 1e-5f);
        DestroyImmediate(body->gameObject());
    }
}

}  // namespace

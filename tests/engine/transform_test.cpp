/*
 * Checks the rotation convention and the transform hierarchy against values that can be worked out
 * by hand. The quaternion tests are pure maths; the transform tests create a runtime before their
 * objects. Poses are set locally on a parent and child, then read back in world space, and the
 * other way round.
 */
#include <gtest/gtest.h>

#include "engine/runtime.h"
#include "tests/support/expect_near.h"

using namespace engine;

namespace {

using pinwood_test::ExpectNear;

TEST(QuatTest, EulerAppliesZThenXThenY) {
    // z first: x axis turns to y; then x: y turns to z; then y: z turns to x.
    const Quat q = Quat::Euler(90, 90, 90);
    ExpectNear(q * Vec3{1, 0, 0}, Vec3{1, 0, 0});
    const Quat zOnly = Quat::Euler(0, 0, 90);
    ExpectNear(zOnly * Vec3{1, 0, 0}, Vec3{0, 1, 0});
}

TEST(QuatTest, EulerAnglesRoundTrip) {
    const Vec3 cases[] = {{0, 0, 0}, {10, 20, 30}, {350, 45, 270}, {89, 0, 10}, {0, 180, 0}, {30, 0, 200}};
    for (Vec3 e : cases) {
        const Quat q = Quat::Euler(e);
        // Compares rotations, not angles, because different Euler triples can describe the same
        // rotation.
        const Quat back = Quat::Euler(q.EulerAngles());
        EXPECT_LT(Quat::Angle(q, back), 0.05f) << e.x << "," << e.y << "," << e.z;
        const Vec3 r = q.EulerAngles();
        for (float v : {r.x, r.y, r.z}) {
            EXPECT_GE(v, 0.0f);
            EXPECT_LT(v, 360.0f);
        }
    }
    // Gimbal lock (x = ±90) still gives a rotation that matches.
    for (float x : {90.0f, 270.0f}) {
        // At these angles y and z turn about the same axis, so the original pair can't be
        // recovered, only an equivalent one.
        const Quat q = Quat::Euler(x, 30, 40);
        EXPECT_LT(Quat::Angle(q, Quat::Euler(q.EulerAngles())), 0.1f);
    }
}

TEST(TransformTest, WorldAndLocalFollowTheParent) {
    Runtime rt(std::make_unique<ManualClock>());
    Transform* parent = GameObject::Create("P")->transform();
    Transform* child = GameObject::Create("C")->transform();
    parent->SetLocalPosition({10, 0, 0});
    parent->SetLocalRotation(Quat::Euler(0, 0, 90));
    parent->SetLocalScale({2, 2, 2});
    // With false the local values are kept instead of the world pose.
    child->SetParent(parent, false);
    child->SetLocalPosition({1, 0, 0});

    // (1,0,0) is scaled to (2,0,0), turned to (0,2,0), then moved by (10,0,0).
    ExpectNear(child->Position(), {10, 2, 0});
    ExpectNear(child->LossyScale(), {2, 2, 2});
    ExpectNear(child->InverseTransformPoint(child->TransformPoint({0.5f, 0.25f, 0})), {0.5f, 0.25f, 0});
    ExpectNear(parent->LocalToWorldMatrix().MultiplyPoint({1, 0, 0}), child->Position());

    child->SetPosition({10, 4, 0});
    // The same steps undone: (10,4,0) less the parent's position is (0,4,0), turned back to
    // (4,0,0), halved to (2,0,0).
    ExpectNear(child->LocalPosition(), {2, 0, 0});

    // Reparent keeping the world pose.
    child->SetParent(nullptr, true);
    ExpectNear(child->Position(), {10, 4, 0});
    EXPECT_NEAR(child->EulerAngles().z, 90.0f, 1e-3f);
    // With no parent, the local scale must take over the 2 that came from the parent.
    ExpectNear(child->LocalScale(), {2, 2, 2});
}

TEST(TransformTest, FindByPathAndSiblingOrder) {
    Runtime rt(std::make_unique<ManualClock>());
    Transform* root = GameObject::Create("Root")->transform();
    Transform* a = GameObject::Create("A")->transform();
    Transform* b = GameObject::Create("B")->transform();
    Transform* deep = GameObject::Create("Deep")->transform();
    a->SetParent(root);
    b->SetParent(root);
    deep->SetParent(b);
    EXPECT_EQ(root->Find("B/Deep"), deep);
    EXPECT_EQ(root->Find("A/Deep"), nullptr);
    // B was attached after A, so index 0 moves it in front.
    b->SetSiblingIndex(0);
    EXPECT_EQ(root->GetChild(0), b);
    EXPECT_EQ(deep->Root(), root);
    // A parent can't become its own descendant's child.
    root->SetParent(deep);
    EXPECT_EQ(root->Parent(), nullptr);
}

}  // namespace

// Hinges: a piece on its pin, the grab that drags it (a driven body on a second hinge), letting go,
// and taking any of it apart while it runs.
#include <gtest/gtest.h>

#include <functional>

#include "engine/log.h"
#include "engine/physics/physics.h"

using namespace engine;

namespace {

/// The driven body of a grab: pulled toward its target with a constant-size acceleration every
/// fixed step while it is dynamic (until it is there, as a finger that stops moving stops pushing),
/// moved straight to it while it is kinematic.
struct Mover : Behaviour {
    // Held by Ref because tests destroy the body or the hinge while the mover lives on.
    Ref<RigidBody> body;
    Ref<HingeJoint> hinge;
    Vec3 target{};
    // Makes the body before the hinge that acts on it. Build deactivates the object just after
    // adding this component, and the tests use both members before activating it again, so they
    // must be ready by then.
    void Awake() override {
        body = gameObject()->AddComponent<RigidBody>();
        body->SetUseGravity(false);
        body->SetDrag(10);
        body->SetAngularDrag(10);
        hinge = gameObject()->AddComponent<HingeJoint>();
        hinge->SetAxis({0, 0, 1});
    }
    void FixedUpdate() override {
        RigidBody* b = body.Get();
        // The body may have been destroyed on its own; the mover then does nothing.
        if (!b) return;
        if (b->IsKinematic())
            b->MovePosition(target);
        else if (Vec3::Distance(target, b->Position()) > 0.05f)
            b->AddForce((target - b->Position()).Normalized() * 120, ForceMode::Acceleration);
    }
};

// Pins a piece at the origin, lets a second hinged body grab it and drag it about, then lets go or
// takes parts away and checks what still holds. Build makes the piece and an inactive mover, Grab
// places the mover on the piece and connects them, and while the world steps the mover heads for
// the target a test gives it. Tables that destroy or alter parts call Rebuild for each row, which
// replaces the objects behind the pointers kept here.
class JointTest : public ::testing::Test {
  public:  // the tables' steps reach into the scene
    Runtime rt{std::make_unique<ManualClock>()};
    PhysicsWorld& world = PhysicsWorld::Get();
    GameObject* piece = nullptr;
    RigidBody* pieceBody = nullptr;
    HingeJoint* pin = nullptr;
    Mover* mover = nullptr;

    void SetUp() override { Build(); }

    /// Clear the scene and build it again, for the next case of a table.
    void Rebuild() {
        Clear();
        Build();
    }
    // Leaves the pointers of this fixture aimed at destroyed objects; call Build before using them
    // again.
    void Clear() {
        for (GameObject* go : rt.Objects())
            if (go) Destroy(go);
        // Destroy takes effect with the frame, so one frame is run before anything new is built in
        // the same place.
        rt.StepFrame();
    }

    void Build() {
        // A 2 x 1 piece pinned at its left end, as the authoring set-up makes it.
        piece = GameObject::Create("Piece");
        // With a size of 2 x 1 the box runs from x = 0 to 2, so the pin at the origin is at its
        // left end. Its front face is at z = -0.05, where a ray from the camera's side meets it
        // and where most targets below lie.
        piece->AddComponent<BoxCollider>()->SetCenter({1, 0, 0});
        piece->GetComponent<BoxCollider>()->SetSize({2, 1, 0.1f});
        pieceBody = piece->AddComponent<RigidBody>();
        pieceBody->SetUseGravity(false);
        pieceBody->SetDrag(10);
        pieceBody->SetAngularDrag(10);
        pieceBody->SetConstraints(RigidbodyConstraints::FreezePositionZ);
        pin = piece->AddComponent<HingeJoint>();
        pin->SetAxis({0, 0, 1});
        pin->SetEnableCollision(true);

        GameObject* go = GameObject::Create("Mover");
        mover = go->AddComponent<Mover>();
        // The mover's hinge must hold nothing until Grab has put it in its place.
        go->SetActive(false);
    }

    /// Grab the piece where a touch ray meets it, as the player controller does.
    void Grab(Vec3 touch) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(touch + Vec3{0, 0, -10}, {0, 0, 1}, hit, 100));
        ASSERT_EQ(hit.rigidbody, pieceBody);
        // The order matters: the mover is placed first, then aimed at its own position so that it
        // doesn't pull yet, then connected, and activated last, so that the hinge starts where the
        // ray hit.
        mover->transform()->SetPosition(hit.point);
        mover->target = hit.point;
        mover->hinge->SetConnectedBody(pieceBody);
        mover->gameObject()->SetActive(true);
    }
    void Seconds(float s) {
        // Rounded, not cut off, since a quotient that comes out just below a whole number would
        // lose a step: 0.5 s are 25 steps.
        const int64_t target = world.StepCount() + int64_t(std::lround(s / Time::FixedDeltaTime()));
        while (world.StepCount() < target) rt.StepFrame();
    }
    /// Direction the piece points in, degrees.
    float Heading() const { return piece->transform()->EulerAngles().z; }
    static float HeadingOf(Vec3 v) { return std::atan2(v.y, v.x) * kRad2Deg; }
};

TEST_F(JointTest, ADrivenBodyTurnsThePieceAboutItsPin) {
    for (bool kinematic : {false, true}) {
        SCOPED_TRACE(kinematic ? "kinematic driven body, moved" : "dynamic driven body, pulled");
        // The first pass leaves the piece turned to -80 degrees, where the ray at (1.5, 0) would
        // miss it.
        piece->transform()->SetRotation({});
        Seconds(0.1f);
        mover->body->SetIsKinematic(kinematic);
        Grab({1.5f, 0, 0});
        Seconds(0.02f);  // the grab's hinge holds from the next step, where the driven body was put
        // The grabbed point in the piece's own coordinates; turned back into world space later, it
        // shows where the mover should be.
        const Vec3 grabOnPiece = piece->transform()->InverseTransformPoint(mover->transform()->Position());
        if (kinematic) {
            Seconds(3);
            ASSERT_TRUE(pieceBody->IsSleeping())
                << "a still piece sleeps; moving the driven body must wake it";
        }
        for (float heading : {60.0f, 150.0f, -80.0f}) {
            // 1.5 is the distance from the pin at which the piece was grabbed, so the goal lies on
            // the circle the grabbed point can follow.
            const Vec3 goal{1.5f * std::cos(heading * kDeg2Rad), 1.5f * std::sin(heading * kDeg2Rad), -0.05f};
            // A kinematic mover is led round in small steps; a dynamic one is pulled toward the goal.
            for (int i = 1; i <= 50 && kinematic; ++i) {
                // Aims a tenth of the way from where the piece is now, so steps shrink near the
                // goal: from 0 toward 60 the first is 6 degrees. A jump straight to the goal would
                // tear the mover off the circle.
                const float h = Mathf::LerpUnclamped(Heading(), heading, 0.1f);
                mover->target = {1.5f * std::cos(h * kDeg2Rad), 1.5f * std::sin(h * kDeg2Rad), -0.05f};
                Seconds(0.02f);
            }
            mover->target = goal;
            Seconds(2);
            EXPECT_NEAR(Mathf::DeltaAngle(heading, Heading()), 0, 3) << "the piece points at the finger";
            EXPECT_LT(Vec3::Distance(piece->transform()->Position(), {0, 0, 0}), 1e-3f) << "on its pin";
            EXPECT_LT(Vec3::Distance(mover->transform()->Position(),
                                     piece->transform()->TransformPoint(grabOnPiece)),
                      0.02f)
                << "the grabbed point follows the driven body";
            EXPECT_NEAR(piece->transform()->Position().z, 0, 1e-5f);
        }
        // Lets go before the next pass, which resets the piece and grabs it anew.
        mover->hinge->SetConnectedBody(nullptr);
        mover->gameObject()->SetActive(false);
    }
}

TEST_F(JointTest, LettingGoFreesThePiece) {
    // What becomes of the mover once it has let go, which depends on how it was done: it is
    // inactive, it flies on to its target alone, or its hinge now pins it to the world.
    enum class Then { PutAway, PullsOnAlone, HeldByTheWorld };
    struct Case {
        const char* name;
        std::function<void(Mover*)> letGo;
        Then after;
    };
    const Case cases[] = {
        {"touch-up: the hinge back to the world and the driven body put away",
         [](Mover* m) {
             m->hinge->SetConnectedBody(nullptr);
             m->gameObject()->SetActive(false);
         },
         Then::PutAway},
        {"the hinge disabled", [](Mover* m) { m->hinge->SetEnabled(false); }, Then::PullsOnAlone},
        {"the hinge destroyed", [](Mover* m) { Destroy(m->hinge); }, Then::PullsOnAlone},
        {"the hinge connected to the world instead", [](Mover* m) { m->hinge->SetConnectedBody(nullptr); },
         Then::HeldByTheWorld},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rebuild();
        Grab({1.5f, 0, 0});
        mover->target = {0, 1.5f, -0.05f};
        Seconds(2);
        // Shows that the piece did follow before the release, or not following afterwards would
        // mean nothing.
        ASSERT_NEAR(Mathf::DeltaAngle(90, Heading()), 0, 5);
        const float heading = Heading();
        const Vec3 released = mover->transform()->Position();
        c.letGo(mover);
        // Far off to the lower right: a piece still attached would turn from about 90 degrees
        // toward -45.
        mover->target = {1.5f, -1.5f, -0.05f};
        Seconds(2);
        EXPECT_NEAR(Mathf::DeltaAngle(heading, Heading()), 0, 3) << "the piece no longer follows";
        const float moved = Vec3::Distance(mover->transform()->Position(), released);
        if (c.after == Then::PullsOnAlone) {
            // The old and new targets lie about 3.35 apart, so a free mover easily covers more
            // than 1.
            EXPECT_GT(moved, 1);
        } else if (c.after == Then::HeldByTheWorld) {
            EXPECT_LT(moved, 1e-3f);
        }
    }
}

// Removes one part half a second into a drag, runs on, and checks that the mover's hinge is in the
// state given by the table and that no exception was logged.
TEST_F(JointTest, TakingBodiesAndHingesApartWhileTheyRunIsSafe) {
    struct Case {
        const char* name;
        std::function<void(JointTest&)> act;
        bool moverHingeRuns;  // afterwards, still holding something (the piece, or the world)
    };
    // Destroying the piece or its body leaves the mover's hinge running, now against the world,
    // while deactivating the piece stops it. Without the pin the hinge still holds the piece.
    const Case cases[] = {
        {"the piece destroyed", [](JointTest& t) { Destroy(t.piece); }, true},
        {"the piece destroyed at once", [](JointTest& t) { DestroyImmediate(t.piece); }, true},
        {"the piece's body destroyed", [](JointTest& t) { Destroy(t.pieceBody); }, true},
        {"the piece deactivated", [](JointTest& t) { t.piece->SetActive(false); }, false},
        {"the pin destroyed", [](JointTest& t) { Destroy(t.pin); }, true},
        {"the driven body destroyed", [](JointTest& t) { Destroy(t.mover->gameObject()); }, false},
        {"the driven body's body destroyed first",
         [](JointTest& t) { DestroyImmediate(t.mover->body.Get()); }, false},
        {"both in the same frame",
         [](JointTest& t) {
             Destroy(t.mover->gameObject());
             Destroy(t.piece);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts before Rebuild, so exceptions while the previous row is torn down are counted as
        // well.
        LogCapture log;
        Rebuild();
        Grab({1.5f, 0, 0});
        // Some rows destroy the mover, after which the mover pointer may not be used; this
        // reference tells whether the hinge still exists.
        Ref<HingeJoint> hingeRef = mover->hinge;
        mover->target = {0, 1.5f, 0};
        Seconds(0.5f);
        c.act(*this);
        Seconds(0.5f);
        EXPECT_EQ(hingeRef && hingeRef->IsSimulated(), c.moverHingeRuns);
        // The mover is touched only in rows where its hinge must still run, which leaves out those
        // that destroyed it.
        if (hingeRef && hingeRef->ConnectedBody() == nullptr && c.moverHingeRuns) {
            const Vec3 held = mover->transform()->Position();
            Seconds(0.5f);
            EXPECT_LT(Vec3::Distance(mover->transform()->Position(), held), 1e-3f) << "now held by the world";
        }
        RaycastHit hit;
        // The result is ignored: the piece may or may not be there, and the query just has to get
        // through.
        Physics::Raycast({1.5f, 0, -10}, {0, 0, 1}, hit, 100);  // rays still work over what is left
        EXPECT_EQ(log.Count(LogChannel::Exception), 0u);
    }
}

TEST_F(JointTest, AHingeHoldsWhereItIsPutAndWithinItsLimits) {
    struct Case {
        const char* name;
        std::function<void(JointTest&)> set;
        Vec3 pinAfter;  // where the piece's origin (its anchor) is held afterwards
    };
    const Case cases[] = {
        {"moving the piece by code moves its pin",
         [](JointTest& t) {
             t.piece->transform()->SetPosition({3, 1, 0});
         },
         {3, 1, 0}},
        {"a connected anchor given by hand pulls the anchor onto it",
         [](JointTest& t) {
             // Turned off first, so that the anchor given next is the one used and not one worked
             // out from the piece's place.
             t.pin->SetAutoConfigureConnectedAnchor(false);
             t.pin->SetConnectedAnchor({0.5f, -0.5f, 0});
         },
         {0.5f, -0.5f, 0}},
        {"an anchor elsewhere on the piece",
         [](JointTest& t) {
             // The piece lies unturned at the origin, so the point (2, 0, 0) on it is at (2, 0, 0)
             // in the world and is held there.
             t.pin->SetAnchor({2, 0, 0});
         },
         {2, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rebuild();
        // The hinge is already running when it is changed, so the change has to reach the
        // simulation.
        Seconds(0.1f);
        c.set(*this);
        // A spin shows both that the piece can still turn and that the anchor stays put while it
        // does.
        pieceBody->AddTorque({0, 0, 5}, ForceMode::VelocityChange);
        Seconds(1);
        const Vec3 anchor = piece->transform()->TransformPoint(pin->Anchor());
        EXPECT_LT(Vec3::Distance(anchor, c.pinAfter), 1e-3f);
        EXPECT_GT(std::fabs(Mathf::DeltaAngle(0, Heading())), 10) << "and the piece turns about it";
    }

    // Limits hold the turn inside their range.
    Rebuild();
    pin->SetUseLimits(true);
    pin->SetLimits({-30, 45});
    // Without drag the spin carries on until a limit stops it.
    pieceBody->SetDrag(0);
    pieceBody->SetAngularDrag(0);
    pieceBody->AddTorque({0, 0, 6}, ForceMode::VelocityChange);  // spin about the pin at about 1.8 rad/s
    // About 1.8 rad/s for 1 s would be some 100 degrees, well past the limit of 45.
    Seconds(1);
    EXPECT_NEAR(pin->Angle(), 45, 2);
    EXPECT_NEAR(Heading(), 45, 2);
    // Twice the first push the other way, about 3.5 rad/s, covers the 75 degrees down to -30 in
    // less than half the time given.
    pieceBody->AddTorque({0, 0, -12}, ForceMode::VelocityChange);
    Seconds(1);
    EXPECT_NEAR(pin->Angle(), -30, 2);
}

TEST_F(JointTest, ConnectedBodiesCollideOnlyWhenTheHingeSaysSo) {
    // SetUp has built a piece at the origin, where the block goes; it would get in the way.
    Clear();
    for (bool collide : {false, true}) {
        SCOPED_TRACE(collide ? "collision enabled" : "collision disabled");
        // A flap hinged at its top right corner to a block it overlaps at its lower left.
        GameObject* block = GameObject::Create("Block");
        block->AddComponent<BoxCollider>();
        // Kinematic, so the contact can't push the block aside and has to move the flap.
        block->AddComponent<RigidBody>()->SetIsKinematic(true);
        GameObject* flap = GameObject::Create("Flap");
        // The flap covers x from 0.1 to 1.1 and y from 0 to 1, so it overlaps the block, which
        // ends at 0.5, by 0.4 x 0.5. Its anchor lies at (1.1, 1), away from the overlap, so being
        // pushed out makes it turn.
        flap->transform()->SetPosition({0.6f, 0.5f, 0});
        flap->AddComponent<BoxCollider>();
        auto* body = flap->AddComponent<RigidBody>();
        body->SetUseGravity(false);
        auto* hinge = flap->AddComponent<HingeJoint>();
        hinge->SetAxis({0, 0, 1});
        hinge->SetAnchor({0.5f, 0.5f, 0});
        hinge->SetConnectedBody(block->GetComponent<RigidBody>());
        hinge->SetEnableCollision(collide);
        Seconds(0.5f);
        const float turned = std::fabs(Mathf::DeltaAngle(0, flap->transform()->EulerAngles().z));
        if (collide) {
            EXPECT_GT(turned, 5) << "pushed out of the block, it swings about the hinge";
        } else {
            // With gravity off and no contact, nothing is left to turn the flap, though the two
            // still overlap.
            EXPECT_LT(turned, 0.01f);
        }
        DestroyImmediate(flap);
        DestroyImmediate(block);
    }
}

}  // namespace

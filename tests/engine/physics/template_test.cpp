// Physics components built from templates, as levels and prefabs are loaded, and cloned.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/physics/physics.h"
#include "engine/resources.h"

using namespace engine;

namespace {

// Builds a level from JSON and then runs it, to show that the fields reach the simulated bodies
// and joints. The template holds a two-box piece hinged at its own origin, a light mover hinged to
// that piece, and a fixed board. The mover's hinge names its connected body, and loading has to
// turn that name into the RigidBody built in the same pass. Cloning has to point the same link at
// the clone's own body.
const char* kLevel = R"({
  "name": "Level",
  "children": [
    {"name": "Piece", "layer": "Piece", "transform": {"position": [1, 0, 0]},
     "components": [
       {"type": "BoxCompoundCollider", "fields": {"boxes": [{"center": [0.5, 0, 0], "size": [1, 0.5, 0.1]},
                                                             {"center": [1.5, 0, 0], "size": [1, 0.5, 0.1]}]}},
       {"type": "RigidBody", "fields": {"useGravity": false, "drag": 10, "angularDrag": 10, "constraints": 8}},
       {"type": "HingeJoint", "fields": {"axis": [0, 0, 1], "enableCollision": true}}]},
    {"name": "Mover", "transform": {"position": [2.5, 0, 0]},
     "components": [
       {"type": "RigidBody", "fields": {"mass": 0.5, "useGravity": false, "drag": 10}},
       {"type": "HingeJoint", "fields": {"axis": [0, 0, 1], "connectedBody": "Piece"}}]},
    {"name": "Board", "layer": "Snapped",
     "components": [
       {"type": "PolygonCollider2D", "fields": {"paths": [[[-4, -4], [4, -4], [4, 4], [-4, 4]]], "depth": 0.5}}]}
  ]
})";

class TemplateTest : public ::testing::Test {
  protected:
    Runtime rt{std::make_unique<ManualClock>()};
    // Runs before a test instantiates kLevel, whose layers and component types are given by name
    // and must be known by then.
    void SetUp() override {
        Layers::Ensure("Piece");
        Layers::Ensure("Snapped");
        Physics::RegisterComponents();
    }
};

TEST_F(TemplateTest, ALevelFromATemplateHangsItsPieceOnItsPinAndItsGrabOnThePiece) {
    GameObject* level = Resources::Get().Instantiate(Json::parse(kLevel));
    ASSERT_NE(level, nullptr);
    GameObject* piece = level->transform()->Find("Piece")->gameObject();
    GameObject* mover = level->transform()->Find("Mover")->gameObject();
    auto* pieceBody = piece->GetComponent<RigidBody>();
    ASSERT_NE(pieceBody, nullptr);
    EXPECT_EQ(pieceBody->Drag(), 10);
    // The template's number 8 has to arrive as this flag.
    EXPECT_EQ(pieceBody->Constraints(), RigidbodyConstraints::FreezePositionZ);
    EXPECT_EQ(mover->GetComponent<HingeJoint>()->ConnectedBody(), pieceBody);

    RaycastHit hit;
    // The piece's boxes span x from 1 to 3 in the world, so x = 2 is the seam between them. The
    // board covers the same spot, and the mask keeps it from answering.
    ASSERT_TRUE(Physics::Raycast({2, 0, -10}, {0, 0, 1}, hit, 100, Layers::GetMask({"Piece"})));
    EXPECT_EQ(hit.rigidbody, pieceBody);

    // Pull the grab upward: the piece turns about its pin at (1, 0, 0).
    for (int i = 0; i < 100; ++i) {
        // Acceleration mode makes the pull independent of the mover's mass of 0.5. It acts at x =
        // 2.5, which is 1.5 from the pin, and so swings the piece round.
        mover->GetComponent<RigidBody>()->AddForce({0, 60, 0}, ForceMode::Acceleration);
        rt.StepFrame();
    }
    EXPECT_TRUE(mover->GetComponent<HingeJoint>()->IsSimulated());
    EXPECT_LT(Vec3::Distance(piece->transform()->Position(), {1, 0, 0}), 1e-3f);
    EXPECT_GT(piece->transform()->EulerAngles().z, 45);
    // An arm pulled straight up settles near 90 degrees; the upper bound allows a little overshoot
    // but no spinning past.
    EXPECT_LT(piece->transform()->EulerAngles().z, 95) << "it comes to point along the pull";
}

TEST_F(TemplateTest, AClonedLevelIsItsOwnCopy) {
    GameObject* level = Resources::Get().Instantiate(Json::parse(kLevel));
    // Lets the level run first, so the clone is taken from live, simulated objects and not from
    // freshly loaded ones.
    rt.StepFrames(5);
    GameObject* clone = Resources::Get().Instantiate(level);
    ASSERT_NE(clone, nullptr);
    // Both are described before another frame runs, because the texts must match exactly and any
    // further motion could make them differ.
    Json a = Resources::Describe(level), b = Resources::Describe(clone);
    EXPECT_EQ(a.dump(), b.dump()) << "every physics setting survives the copy";

    auto* cloneMover = clone->transform()->Find("Mover")->gameObject()->GetComponent<HingeJoint>();
    auto* clonePiece = clone->transform()->Find("Piece")->gameObject()->GetComponent<RigidBody>();
    EXPECT_EQ(cloneMover->ConnectedBody(), clonePiece) << "connected to the copy, not the original";
    // With the original gone, a clone still tied to the original piece would lose its connected
    // body, and its joint could not stay simulated.
    Destroy(level);
    rt.StepFrames(5);
    EXPECT_TRUE(cloneMover->IsSimulated());
}

}  // namespace

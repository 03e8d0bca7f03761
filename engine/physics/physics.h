#pragma once
// Physics for the engine layer: rigid bodies (dynamic or kinematic), hinge joints, box, box-compound,
// mesh and 2D polygon colliders, forces in four modes, a layer collision matrix and ray casts, on
// Bullet, stepped at the fixed rate by a runtime service. It calls only the engine core and Bullet;
// Bullet stays behind these headers.
//
// Layers:
//   - A body collides as its object's layer, a fixed collider (no body above it) as its own
//     object's; two layers collide unless PhysicsWorld::IgnoreLayerCollision says otherwise.
//   - Rays see every collider by its own object's layer, so the colliders under a body can be
//     hidden from rays one by one; a collider outside the ray's mask neither answers nor blocks.
//   - GameObject::SetLayer needs no call: rays see the change at once, collisions from the next step.
//   - Fixed and kinematic things never collide with each other (nothing could move), and the two
//     bodies a hinge joins don't, unless HingeJoint::SetEnableCollision(true).
//
// A piece on a pin, turned by a pull:
//   GameObject* piece = GameObject::Create("Piece");
//   piece->AddComponent<BoxCompoundCollider>()->SetBoxes(boxes);
//   RigidBody* body = piece->AddComponent<RigidBody>();
//   body->SetUseGravity(false);
//   body->SetConstraints(RigidbodyConstraints::FreezePositionZ);
//   piece->AddComponent<HingeJoint>()->SetAxis({0, 0, 1});   // pinned to the world at its origin
//   body->AddForceAtPosition({0, 5, 0}, grabPoint);          // each fixed step while pulling
//   RaycastHit hit;
//   if (Physics::Raycast(origin, direction, hit, 100, Layers::GetMask({"Piece"}))) ...
// tests/engine/physics/physics_test.cpp runs this example.

#include "engine/physics/collider.h"
#include "engine/physics/hinge_joint.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/polygon_collider_2d.h"
#include "engine/physics/rigid_body.h"

namespace engine::Physics {

/// The current runtime's world, as PhysicsWorld::Raycast.
bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit,
             float maxDistance = std::numeric_limits<float>::infinity(),
             uint32_t layerMask = kDefaultRaycastLayers);
/// True when anything in the mask lies along the ray within maxDistance.
bool Raycast(Vec3 origin, Vec3 direction, float maxDistance = std::numeric_limits<float>::infinity(),
             uint32_t layerMask = kDefaultRaycastLayers);

Vec3 Gravity();
void SetGravity(Vec3 gravity);
void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
bool GetIgnoreLayerCollision(int layerA, int layerB);
void SyncTransforms();
void Simulate(float dt);

/// Register the physics components with ComponentRegistry so templates can name them
/// ("RigidBody", "HingeJoint", "BoxCollider", "BoxCompoundCollider", "MeshCollider",
/// "PolygonCollider2D"). Idempotent; the world does it when it is created.
void RegisterComponents();

}  // namespace engine::Physics

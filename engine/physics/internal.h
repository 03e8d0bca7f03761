#pragma once
// Internal to the physics folder: Bullet, conversions, mass properties, the state each component
// keeps in the world, and the world itself. Game code includes physics.h instead.
//
// [SECTION] conversions   [SECTION] mass properties   [SECTION] component state   [SECTION] world

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/physics/physics.h"

namespace engine::physics_detail {

// ---- [SECTION] conversions ----

inline btVector3 ToBt(Vec3 v) {
    return {v.x, v.y, v.z};
}
inline Vec3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(Quat q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quat FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
inline btTransform Pose(Vec3 p, Quat q) {
    return btTransform(ToBt(q), ToBt(p));
}

/// Collision group of a layer.
inline int Group(int layer) {
    return static_cast<int>(Layers::Bit(layer));
}

/// The Bullet body's pose for an object pose: Bullet puts a body's origin at its centre of mass.
inline btTransform BodyPose(Vec3 position, Quat rotation, Vec3 com) {
    return btTransform(ToBt(rotation), ToBt(position + rotation * com));
}

template <class T>
void Erase(std::vector<T*>& v, T* x) {
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

/// What the broadphase proxy's user index says the object is.
enum ObjectKind : int { kBodyObject = 1, kFixedColliderObject = 2 };

// ---- [SECTION] mass properties ----

/// Collision margin of convex hulls: Bullet grows hulls by it, so it is kept small for the game's
/// unit-sized pieces (boxes keep their exact size whatever their margin).
inline constexpr float kHullMargin = 0.004f;

/// Volume integrals of a uniform solid: enough to get its centre and inertia in any frame.
struct MassProps {
    double volume = 0;
    std::array<double, 3> first{};                  // ∫ r dV
    std::array<std::array<double, 3>, 3> second{};  // ∫ r rᵀ dV

    void AddBox(Vec3 center, Quat rotation, Vec3 size);
    /// A closed, outward-wound triangle mesh; open meshes give nonsense, so callers check the volume.
    void AddClosedMesh(const std::vector<Vec3>& vertices, const std::vector<int>& triangles);
    /// Add props given in another frame placed at `pose` in this one.
    void Add(const MassProps& other, const btTransform& pose);
    Vec3 Centroid() const;
    /// Principal moments per kilogram about point p, in this frame's axes (products of inertia dropped).
    Vec3 InertiaPerKgAbout(Vec3 p) const;
};

// ---- [SECTION] component state ----

/// A collider's Bullet shape, with whatever it points into.
/// Members are declared so that the root goes first: it points into the parts and the mesh.
struct ShapeBuild {
    std::unique_ptr<btStridingMeshInterface> mesh;
    std::vector<std::unique_ptr<btCollisionShape>> parts;
    std::unique_ptr<btCollisionShape> root;           ///< null: nothing to collide with (empty collider)
    btTransform offset = btTransform::getIdentity();  ///< root pose in the collider's frame
    MassProps mass;                                   ///< in the collider's frame, unit density
    bool hullForMesh = false;  ///< a non-convex mesh had to become its hull (dynamic body)
    void Clear();
};

struct ColliderState {
    WorldImpl* world = nullptr;  ///< set while registered (enabled on an active object)
    ShapeBuild shape;
    bool dirty = true;
    Vec3 builtScale{};
    bool builtConvexOnly = false;
    bool warnedConcave = false;

    RigidBody* body = nullptr;  ///< the body it is attached to
    Vec3 relPos{};              ///< pose relative to the body's object, as last built
    Quat relRot{};
    btTransform inBody = btTransform::getIdentity();  ///< root pose in the body's centre-of-mass frame

    /// A fixed collider's objects: one per part of a compound, so the broadphase sorts a board's
    /// walls one by one rather than handing every piece the whole board to search.
    std::vector<std::unique_ptr<btCollisionObject>> fixed;
    int layer = -1;
    Vec3 lastPos{};
    Quat lastRot{};
};

struct BodyState {
    // settings
    float mass = 1;
    bool kinematic = false;
    bool gravity = true;
    float drag = 0;
    float angularDrag = 0.05f;
    float maxAngularVelocity = 7;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    bool customCom = false;
    Vec3 com{};
    bool customInertia = false;
    Vec3 inertia{1, 1, 1};

    // in the world
    WorldImpl* world = nullptr;
    std::unique_ptr<btRigidBody> rb;
    std::unique_ptr<btCompoundShape> compound;
    std::vector<Collider*> colliders;
    std::vector<HingeJoint*> joints;  ///< built hinges that use this body, either side
    bool inWorld = false;
    bool rebuild = true;     ///< shape, kind or centre of mass changed
    bool propsDirty = true;  ///< mass, gravity or constraints changed
    int layer = -1;
    Vec3 comUsed{};  ///< centre of mass the Bullet body was built about
    Vec3 autoCom{};
    Vec3 autoInertiaPerKg{1, 1, 1};
    Vec3 lastPos{};  ///< transform pose the body last had, to tell code's moves
    Quat lastRot{};
    btTransform lastBt = btTransform::getIdentity();  ///< Bullet pose last written to the transform

    // requests for the next step
    bool hasMovePos = false, hasMoveRot = false;
    Vec3 movePos{};
    Quat moveRot{};
    Vec3 startVelocity{}, startAngularVelocity{};
    bool pending = false;
    Vec3 force{}, torque{}, deltaV{}, deltaW{}, angularImpulse{}, angularAccel{};

    Vec3 ComUsedOrPlanned() const { return customCom ? com : autoCom; }
    /// The object's pose from the Bullet body's.
    btTransform ObjectPose() const {
        return rb->getWorldTransform() * btTransform(btQuaternion::getIdentity(), ToBt(-comUsed));
    }
};

struct JointState {
    Vec3 axis{1, 0, 0};
    Vec3 anchor{};
    Ref<RigidBody> connected;
    bool hasConnected = false;  ///< a body was given (if it dies the hinge holds to the world)
    Vec3 connectedAnchor{};
    bool autoConfigure = true;
    bool enableCollision = false;
    bool useLimits = false;
    JointLimits limits;

    WorldImpl* world = nullptr;
    std::unique_ptr<btHingeConstraint> constraint;
    RigidBody* bodyA = nullptr;  ///< bodies the built constraint joins (B null: the world)
    RigidBody* bodyB = nullptr;
    bool framesValid = false;
    Ref<RigidBody> framesA, framesB;  ///< bodies the frames were computed for
    bool framesWorld = false;
    btTransform frameA = btTransform::getIdentity();  ///< in A's object frame (unscaled)
    btTransform frameB = btTransform::getIdentity();  ///< in B's object frame, or the world
    bool warned = false;
};

// ---- [SECTION] world ----

struct RayQuery;

class WorldImpl {
  public:
    WorldImpl();
    ~WorldImpl();

    void AddBody(RigidBody* body);
    void RemoveBody(RigidBody* body);
    void AddCollider(Collider* collider);
    void RemoveCollider(Collider* collider);
    void AddJoint(HingeJoint* joint);
    void RemoveJoint(HingeJoint* joint);

    /// Bring Bullet in line with the scene (see PhysicsWorld).
    void Sync();
    /// Settle which body each collider belongs to (part of Sync).
    void ResolveAttachments();
    void Step(float dt);
    bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask);

    void SetGravity(Vec3 g);
    /// Drop the built constraint; it is built again (from kept or fresh frames) at the next sync.
    void RebuildJoint(HingeJoint& j) { ReleaseJoint(j); }
    /// Ray-test the colliders of one broadphase object.
    void RayTestObject(RayQuery& query, const btCollisionObject* object);
    /// Inertia the body is given (custom or computed), kg·m².
    static Vec3 InertiaOf(const BodyState& s);

    std::array<uint32_t, 32> collides;
    Vec3 gravity{0, -9.81f, 0};
    bool autoSimulation = true;
    bool attachDirty = true;
    bool filtersDirty = false;
    bool aabbsStale = false;
    int64_t steps = 0;

    // Declared so that the Bullet world goes first and the shape and filter it uses last.
    btEmptyShape emptyShape;  ///< the shape of a body without colliders
    std::unique_ptr<btOverlapFilterCallback> filter;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;

  private:
    void DetachCollider(Collider& c);
    void SyncBody(RigidBody& b);
    void RebuildBody(RigidBody& b);
    void ApplyProps(RigidBody& b);
    void SyncBodyPose(RigidBody& b);
    void Readd(RigidBody& b);
    void TakeOutOfWorld(RigidBody& b, bool reanchor);
    void SyncFixed(Collider& c);
    void RemoveFixed(Collider& c);
    void BuildShape(Collider& c, bool convexOnly);
    void SyncJoint(HingeJoint& j);
    void BuildJoint(HingeJoint& j, RigidBody& a, RigidBody* b);
    void ComputeFrames(HingeJoint& j, RigidBody& a, RigidBody* b, const btTransform& poseA,
                       const btTransform& poseB);
    void ReleaseJoint(HingeJoint& j);
    void ReleaseJointsOf(BodyState& s, bool reanchor);
    void WakeJointed(RigidBody& b);
    void ApplyPending(float dt);
    void ProjectWorldHinges();
    void WriteBack();

    std::vector<RigidBody*> bodies_;
    std::vector<Collider*> colliders_;
    std::vector<HingeJoint*> joints_;
    std::vector<HingeJoint*> scratchJoints_;

  public:
    btAlignedObjectArray<const btDbvtNode*> rayStack;  ///< kept so ray casts don't allocate
};

/// A box of exactly these half extents, whatever their size.
std::unique_ptr<btBoxShape> MakeBox(Vec3 half);

/// The pose of `t` relative to its ancestor `root`'s unscaled frame, computed from local values so
/// it stays bit-identical while nothing between them changes.
void RelativePose(const Transform* t, const Transform* root, Vec3& pos, Quat& rot);

}  // namespace engine::physics_detail

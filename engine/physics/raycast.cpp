// Ray casts. Bullet filters rays per broadphase object, but one body carries colliders of several
// objects (and so layers), so the broadphase only finds candidates and each collider is tested on
// its own, by its own layer: a collider outside the mask neither answers nor blocks. Boxes, what
// pieces are made of, are intersected exactly; Bullet's iterative convex cast stops a millimetre or
// so short of them.
#include <algorithm>

#include "engine/physics/internal.h"

namespace engine::physics_detail {

namespace {

/// Keeps the nearest hit over all the colliders tested, and which collider it was.
struct NearestHit final : btCollisionWorld::RayResultCallback {
    // Set before a collider's shapes are tested, because Bullet's callback reports only the
    // collision object, which several colliders may share.
    Collider* current = nullptr;
    Collider* best = nullptr;
    // Rotation of the shape now being tested, used to bring normals reported in its own frame into
    // world axes. It must be set before each rayTestSingle call.
    btMatrix3x3 basis = btMatrix3x3::getIdentity();
    btVector3 normal{0, 0, 0};

    bool needsCollision(btBroadphaseProxy*) const override {
        return true;
    }  // layers are checked per collider
    // Bullet calls this for a hit and takes the returned fraction as the new limit. With a best of
    // 0.4, a hit at 0.6 is dropped and 0.4 returned; one at 0.3 replaces it.
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        if (r.m_hitFraction > m_closestHitFraction) return m_closestHitFraction;
        Take(r.m_hitFraction, r.m_collisionObject,
             normalInWorldSpace ? r.m_hitNormalLocal : basis * r.m_hitNormalLocal);
        return r.m_hitFraction;
    }
    void Take(btScalar fraction, const btCollisionObject* object, const btVector3& n) {
        m_closestHitFraction = fraction;
        m_collisionObject = object;
        best = current;
        normal = n;
    }
};

/// What a tree walk along a ray wants: inverse direction, signs and length.
struct RaySetup {
    btVector3 inverse;
    unsigned int signs[3];
    btScalar length;
    // The two points must differ, since normalizing divides by their distance. A ray from the
    // origin to (0, -10, 0) gives inverse y = -1, sign 1 for y and length 10; the zero components
    // get a huge inverse instead of a division by zero.
    RaySetup(const btVector3& from, const btVector3& to) {
        const btVector3 dir = (to - from).normalized();
        for (int i = 0; i < 3; ++i) {
            inverse[i] = dir[i] == btScalar(0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1) / dir[i];
            signs[i] = inverse[i] < 0;
        }
        length = dir.dot(to - from);
    }
};

}  // namespace

// One ray's search. The broadphase calls process for each candidate, RayTestObject splits the
// object into colliders, Test filters them by layer, and TestShape picks the intersection routine.
// All of them feed the same hits, so a later candidate only counts if it is not farther than the
// best so far.
struct RayQuery final : btBroadphaseRayCallback {
    RayQuery(WorldImpl& w, const btVector3& from, const btVector3& to, uint32_t layerMask)
        : world(w),
          mask(layerMask),
          rayFrom(btQuaternion::getIdentity(), from),
          rayTo(btQuaternion::getIdentity(), to) {
        const RaySetup setup(from, to);
        // These base class fields steer Bullet's broadphase walk, so they must be filled before
        // the query is passed to rayTest.
        m_rayDirectionInverse = setup.inverse;
        for (int i = 0; i < 3; ++i) m_signs[i] = setup.signs[i];
        m_lambda_max = setup.length;
    }

    bool process(const btBroadphaseProxy* proxy) override {
        world.RayTestObject(*this, static_cast<const btCollisionObject*>(proxy->m_clientObject));
        return true;
    }

    void Test(const btCollisionObject* object, Collider& c, const btCollisionShape* shape,
              const btTransform& pose) {
        // The shape is null for a collider that produced no geometry.
        if (!shape || !(mask & Layers::Bit(c.gameObject()->Layer()))) return;
        hits.current = &c;
        TestShape(object, shape, pose, true);
    }

    // walkTree is true for a collider's own shape and false for the children of a compound, so a
    // compound nested in another goes to Bullet's generic test instead of being walked here.
    void TestShape(const btCollisionObject* object, const btCollisionShape* shape, const btTransform& pose,
                   bool walkTree) {
        if (shape->getShapeType() == BOX_SHAPE_PROXYTYPE) {
            TestBox(object, static_cast<const btBoxShape&>(*shape), pose);
        } else if (shape->isCompound() && walkTree) {
            TestCompound(object, static_cast<const btCompoundShape&>(*shape), pose);
        } else {
            hits.basis = pose.getBasis();
            btCollisionWorld::rayTestSingle(rayFrom, rayTo, const_cast<btCollisionObject*>(object), shape,
                                            pose, hits);
        }
    }

    void TestCompound(const btCollisionObject* object, const btCompoundShape& compound,
                      const btTransform& pose) {
        const btDbvt* tree = compound.getDynamicAabbTree();
        // Without a tree every child is tested in turn.
        if (!tree) {
            for (int i = 0; i < compound.getNumChildShapes(); ++i)
                TestShape(object, compound.getChildShape(i), pose * compound.getChildTransform(i), false);
            return;
        }
        // Receives the tree leaves the ray may touch. Each leaf stores its child's index, from
        // which the shape and its world pose are found. The using line keeps the base's other
        // Process overloads visible, which the override would hide.
        struct Leaves : btDbvt::ICollide {
            using btDbvt::ICollide::Process;
            RayQuery* query;
            const btCollisionObject* object;
            const btCompoundShape* compound;
            const btTransform* pose;
            void Process(const btDbvtNode* leaf) override {
                const int i = leaf->dataAsInt;
                query->TestShape(object, compound->getChildShape(i), *pose * compound->getChildTransform(i),
                                 false);
            }
        } leaves;
        leaves.query = this;
        leaves.object = object;
        leaves.compound = &compound;
        leaves.pose = &pose;
        // The tree's boxes are in the compound's frame, so the ray is moved there for the walk.
        // The children are still tested in world space, so their hit fractions compare directly
        // with those of other colliders.
        const btTransform toLocal = pose.inverse();
        const btVector3 from = toLocal * rayFrom.getOrigin(), to = toLocal * rayTo.getOrigin();
        RaySetup setup(from, to);
        const btVector3 none(0, 0, 0);
        // The zero vectors give the ray no thickness. The node stack belongs to the world and is
        // reused between casts, so two casts on one world must not run at the same time.
        tree->rayTestInternal(tree->m_root, from, to, setup.inverse, setup.signs, setup.length, none, none,
                              world.rayStack, leaves);
    }

    // Slabs in the box's frame. A box around the ray's origin doesn't answer, as with the other shapes.
    void TestBox(const btCollisionObject* object, const btBoxShape& box, const btTransform& pose) {
        const btVector3 half = box.getHalfExtentsWithMargin();
        const btTransform toLocal = pose.inverse();
        const btVector3 o = toLocal * rayFrom.getOrigin();
        // The direction keeps the ray's full length, so the times below are fractions from 0 to 1,
        // on the same scale as Bullet's hit fractions.
        const btVector3 d = toLocal.getBasis() * (rayTo.getOrigin() - rayFrom.getOrigin());
        btScalar enter = -BT_LARGE_FLOAT, leave = BT_LARGE_FLOAT;
        int axis = -1;
        for (int i = 0; i < 3; ++i) {
            // The ray runs parallel to this pair of faces: outside them it can never hit, between
            // them this axis sets no limit.
            if (btFabs(d[i]) < btScalar(1e-12)) {
                if (o[i] < -half[i] || o[i] > half[i]) return;
                continue;
            }
            // The ray is inside the box from the latest entry to the earliest exit over the axes.
            // With half extent 1, o = (-5, 0, 0) and d = (10, 0, 0), x gives 0.4 and 0.6, so the
            // ray enters at 0.4 through the x face.
            btScalar t1 = (-half[i] - o[i]) / d[i], t2 = (half[i] - o[i]) / d[i];
            if (t1 > t2) std::swap(t1, t2);
            if (t1 > enter) {
                enter = t1;
                axis = i;
            }
            leave = std::min(leave, t2);
        }
        // Rejects a ray with no length, a miss, a box behind or around the origin, and a hit no
        // nearer than the best one.
        if (axis < 0 || enter > leave || enter < 0 || enter >= hits.m_closestHitFraction) return;
        btVector3 n(0, 0, 0);
        // The entered face looks against the ray's travel along that axis.
        n[axis] = d[axis] > 0 ? -1 : 1;
        hits.Take(enter, object, pose.getBasis() * n);
    }

    WorldImpl& world;
    uint32_t mask;
    btTransform rayFrom, rayTo;
    NearestHit hits;
};

// The user index tells which type the user pointer has, so it must be checked before the cast. A
// body tests each of its colliders at the body's pose combined with the collider's place in it;
// objects of other kinds are ignored.
void WorldImpl::RayTestObject(RayQuery& q, const btCollisionObject* object) {
    if (object->getUserIndex() == kBodyObject) {
        const auto* body = static_cast<const RigidBody*>(object->getUserPointer());
        for (Collider* c : body->state_->colliders)
            q.Test(object, *c, c->state_->shape.root.get(), object->getWorldTransform() * c->state_->inBody);
    } else if (object->getUserIndex() == kFixedColliderObject) {
        // One part of the collider (or all of it): the object carries its own shape and pose.
        auto* c = static_cast<Collider*>(object->getUserPointer());
        q.Test(object, *c, object->getCollisionShape(), object->getWorldTransform());
    }
}

bool WorldImpl::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask) {
    // Cleared first, so a cast that returns false leaves no data from an earlier one.
    hit = {};
    const float len = direction.Length();
    // Written as a negation so that a NaN distance is refused as well.
    if (len < 1e-12f || !(maxDistance > 0)) return false;
    Sync();
    // The broadphase searches by bounding boxes, so stale ones could hide a collider that has
    // moved. This comes after Sync, which may itself move things; the flag spares further casts
    // the cost.
    if (aabbsStale) {
        world->updateAabbs();
        aabbsStale = false;
    }
    const Vec3 dir = direction / len;
    const float reach = std::min(maxDistance, 1e6f);  // an endless ray still needs an end point
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * reach);
    RayQuery query(*this, from, to, layerMask);
    broadphase->rayTest(from, to, query);
    Collider* c = query.hits.best;
    if (!c) return false;
    // The fraction is of the shortened ray: 0.25 of a reach of 20 is a distance of 5.
    hit.distance = reach * query.hits.m_closestHitFraction;
    hit.point = origin + dir * hit.distance;
    hit.normal = FromBt(query.hits.normal).Normalized();
    hit.collider = c;
    hit.rigidbody = c->state_->body;
    hit.gameObject = c->gameObject();
    hit.transform = hit.rigidbody ? hit.rigidbody->transform() : c->transform();
    return true;
}

}  // namespace engine::physics_detail

#pragma once
// The physics world: a runtime service that owns the Bullet world, steps it once per fixed step of
// the frame loop, keeps bodies and transforms in step, and answers ray casts.

#include <cstdint>
#include <limits>
#include <memory>

#include "engine/layers.h"
#include "engine/runtime.h"

namespace engine {

class Collider;
class RigidBody;

namespace physics_detail {
class WorldImpl;
}

namespace Physics {
/// Every layer but "Ignore Raycast".
inline constexpr uint32_t kDefaultRaycastLayers = ~Layers::Bit(2);
}  // namespace Physics

/// The nearest thing a ray met.
struct RaycastHit {
    Vec3 point{};
    /// Surface normal at the point, facing the ray's origin side of the surface.
    Vec3 normal{};
    /// From the ray's origin to the point.
    float distance = 0;
    Collider* collider = nullptr;
    /// The body the collider moves with; null for a fixed collider.
    RigidBody* rigidbody = nullptr;
    GameObject* gameObject = nullptr;  ///< the collider's object
    Transform* transform = nullptr;    ///< the body's transform, or the collider's when fixed
};

/// Obtained with Runtime::Get().Service<PhysicsWorld>() (or PhysicsWorld::Get()); components find it
/// themselves. Each fixed step of the frame loop (FramePhase::FixedUpdate, Time::FixedDeltaTime()
/// seconds) it first applies what game code changed (new or changed colliders, bodies and hinges,
/// layers, moved transforms, forces), then steps, then writes dynamic bodies' poses to their
/// transforms. Ray casts apply those changes first too, so they see the scene as the code left it.
class PhysicsWorld final : public RuntimeService {
  public:
    PhysicsWorld();
    ~PhysicsWorld() override;

    /// The current runtime's world, created on first use.
    static PhysicsWorld& Get();

    void OnFrame(FramePhase phase) override;

    // ---- stepping ----
    /// Step with the frame loop's fixed steps (default on); off, only Simulate steps.
    bool AutoSimulation() const;
    void SetAutoSimulation(bool on);
    /// One step of dt seconds, now.
    void Simulate(float dt);
    /// Apply pending changes of colliders, bodies, hinges, layers and transforms without stepping.
    void SyncTransforms();
    /// Steps taken so far.
    int64_t StepCount() const;
    /// Constraint solver passes per step; default 10. More makes hinges stiffer under large forces.
    int SolverIterations() const;
    void SetSolverIterations(int iterations);

    Vec3 Gravity() const;
    /// Default (0, -9.81, 0).
    void SetGravity(Vec3 gravity);

    // ---- layer collision matrix ----
    /// Every pair of layers collides unless told otherwise. Symmetric; takes effect at the next step.
    void IgnoreLayerCollision(int layerA, int layerB, bool ignore = true);
    bool GetIgnoreLayerCollision(int layerA, int layerB) const;
    /// The layers that collide with this one.
    uint32_t LayerCollisionMask(int layer) const;

    // ---- queries ----
    /// Nearest collider on a layer in layerMask along the ray from origin in direction (need not be
    /// unit length), within maxDistance. Colliders outside the mask neither answer nor block.
    bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit,
                 float maxDistance = std::numeric_limits<float>::infinity(),
                 uint32_t layerMask = Physics::kDefaultRaycastLayers);

    physics_detail::WorldImpl& Impl() { return *impl_; }

  private:
    std::unique_ptr<physics_detail::WorldImpl> impl_;
};

}  // namespace engine

#pragma once
// Colliders: the shapes of bodies and of the fixed world. A collider belongs to the nearest
// RigidBody on its object or above it and moves with it; without one it is a fixed obstacle.
// Shapes take the object's world scale. Rays see every collider by its own object's layer;
// collisions between bodies use the layer of the body's object.

#include <memory>
#include <vector>

#include "engine/object.h"

namespace engine {

class RigidBody;

namespace physics_detail {
struct ColliderState;
struct ShapeBuild;
class WorldImpl;
}  // namespace physics_detail

/// Base of every collider. Disable it (or its object) to take the shape out of the world.
class Collider : public Behaviour {
  public:
    Collider();
    ~Collider() override;

    /// The body this collider moves with, or null for a fixed collider.
    RigidBody* AttachedRigidbody() const;

    void OnEnable() override;
    void OnDisable() override;

  protected:
    /// Subclasses call this when a setting changed the shape; it is rebuilt before the next step or ray.
    void ShapeChanged();
    /// Build the Bullet shape in the collider's frame (its object's origin and axes) at this world scale.
    /// With convexOnly the shape must suit a dynamic body (no triangle soup).
    virtual void BuildShape(physics_detail::ShapeBuild& out, Vec3 scale, bool convexOnly) const = 0;

  private:
    friend class physics_detail::WorldImpl;
    std::unique_ptr<physics_detail::ColliderState> state_;
};

/// A box around `center`, `size` along the object's axes.
class BoxCollider final : public Collider {
  public:
    Vec3 Center() const { return center_; }
    void SetCenter(Vec3 center);
    /// Full edge lengths; default (1, 1, 1).
    Vec3 Size() const { return size_; }
    void SetSize(Vec3 size);

    /// Fields: center [x, y, z], size [x, y, z].
    void Load(const Json& fields, TemplateContext& context) override;
    void Save(Json& fields) const override;

  protected:
    void BuildShape(physics_detail::ShapeBuild& out, Vec3 scale, bool convexOnly) const override;

  private:
    Vec3 center_{};
    Vec3 size_{1, 1, 1};
};

/// Many boxes as one collider: how a concave piece is approximated. Boxes of equal size share one
/// shape, so a few hundred boxes cost little memory; rays and contacts go through a box tree.
class BoxCompoundCollider final : public Collider {
  public:
    struct Box {
        Vec3 center{};
        Vec3 size{1, 1, 1};
        Quat rotation{};
        bool operator==(const Box&) const = default;
    };

    const std::vector<Box>& Boxes() const { return boxes_; }
    void SetBoxes(std::vector<Box> boxes);
    void AddBox(const Box& box);
    void ClearBoxes();

    /// Fields: boxes [{center, size, rotation (Euler degrees)}, ...].
    void Load(const Json& fields, TemplateContext& context) override;
    void Save(Json& fields) const override;

  protected:
    void BuildShape(physics_detail::ShapeBuild& out, Vec3 scale, bool convexOnly) const override;

  private:
    std::vector<Box> boxes_;
};

/// A triangle mesh. Non-convex meshes are exact but only for fixed and kinematic bodies; on a
/// dynamic body (or with `convex` set) the mesh's convex hull is used instead.
class MeshCollider final : public Collider {
  public:
    /// Vertices in the object's space; three indices per triangle, counter-clockwise seen from outside.
    void SetMesh(std::vector<Vec3> vertices, std::vector<int> triangles);
    const std::vector<Vec3>& Vertices() const { return vertices_; }
    const std::vector<int>& Triangles() const { return triangles_; }
    bool Convex() const { return convex_; }
    void SetConvex(bool convex);

    /// Fields: vertices [[x, y, z], ...], triangles [i, ...], convex.
    void Load(const Json& fields, TemplateContext& context) override;
    void Save(Json& fields) const override;

  protected:
    void BuildShape(physics_detail::ShapeBuild& out, Vec3 scale, bool convexOnly) const override;

  private:
    std::vector<Vec3> vertices_;
    std::vector<int> triangles_;
    bool convex_ = false;
};

}  // namespace engine

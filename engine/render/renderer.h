#pragma once
// Renderer components: what draws an object. MeshRenderer draws a mesh with one material per
// submesh; ParticleSystem and TextRenderer (their own headers) are renderers too. A renderer
// draws while it is enabled and its object active; its object's layer must be in the camera's
// culling mask.

#include <memory>
#include <vector>

#include "engine/object.h"
#include "engine/render/geometry.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace engine {

class DrawList;

class Renderer : public Behaviour {
  public:
    /// Casting on means the object darkens shadow receivers behind it (default on).
    bool CastsShadows() const { return castShadows_; }
    void SetShadowCasting(bool on) { castShadows_ = on; }
    /// Whether shadows of other renderers fall on this one (default on; the shader must receive).
    bool ReceivesShadows() const { return receiveShadows_; }
    void SetReceiveShadows(bool on) { receiveShadows_ = on; }
    /// Within the same render queue, lower orders draw first (transparent ones before depth sorting).
    int SortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }

    /// World-space box around what this renderer draws.
    virtual Bounds WorldBounds() const = 0;

    void OnEnable() override;
    void OnDisable() override;

    /// Used by the graphics service: add this renderer's draws for one camera.
    virtual void Collect(DrawList& list) = 0;

  private:
    bool castShadows_ = true;
    bool receiveShadows_ = true;
    int sortingOrder_ = 0;
};

class MeshRenderer : public Renderer {
  public:
    const std::shared_ptr<Mesh>& GetMesh() const { return mesh_; }
    void SetMesh(std::shared_ptr<Mesh> mesh) { mesh_ = std::move(mesh); }

    /// The first material, shared with whoever else holds it.
    std::shared_ptr<Material> SharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
    void SetSharedMaterial(std::shared_ptr<Material> m);
    /// One material per submesh; when there are fewer than submeshes, the last one covers the rest.
    const std::vector<std::shared_ptr<Material>>& SharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
        materials_ = std::move(materials);
    }
    /// This renderer's own copy of its first material, made on first use (recolouring it leaves
    /// the other holders of the shared one alone).
    std::shared_ptr<Material> GetMaterial();

    Bounds WorldBounds() const override;
    void Collect(DrawList& list) override;

  private:
    std::shared_ptr<Mesh> mesh_;
    std::vector<std::shared_ptr<Material>> materials_;
    bool ownsFirstMaterial_ = false;
};

}  // namespace engine

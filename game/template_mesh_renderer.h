#pragma once
// The MeshRenderer that level and prefab templates name ("MeshRenderer"): a mesh description
// (mesh_description.h) and a material path (materials.h). It keeps both, so a described level
// saves back the same.

#include <string>

#include "engine/render/renderer.h"

namespace pinwood {

class TemplateMeshRenderer final : public engine::MeshRenderer {
  public:
    /// Build the mesh and, when the path is not empty, take the shared material.
    void Describe(engine::Json mesh, std::string materialPath);
    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    void Save(engine::Json& fields) const override;
    const std::string& MaterialPath() const { return _materialPath; }
    const engine::Json& MeshDescription() const { return _mesh; }

  private:
    engine::Json _mesh;
    std::string _materialPath;
};

}  // namespace pinwood

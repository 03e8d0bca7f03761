#pragma once
// Authored content the gameplay loads by path: shared materials ("Materials/Wood"), and the
// template forms of the engine's renderers, so level and prefab templates can name
// "MeshRenderer" and "ParticleSystem" with a mesh description and a material path.
//
// Mesh descriptions ("mesh" field of a MeshRenderer):
//   {"primitive": "Quad", "size": [w, h]}
//   {"primitive": "RoundedQuad", "size": [w, h], "radius": r, "depth": d}
//   {"primitive": "Cylinder", "radius": r, "height": h, "segments": n}      (axis z)
//   {"polygon": [[x, y], ...], "depth": d}     an extruded outline (pieces, fixed parts)
//   {"paths": [[[x, y], ...], ...]}            flat rings, holes by even-odd (the outline)

#include <memory>
#include <string>

#include "engine/render/mesh.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/runtime.h"

namespace pinwood {

/// The shared material at a resource path, loaded once per runtime; null (and an error line)
/// when it is missing.
std::shared_ptr<engine::Material> LoadMaterial(const std::string& path);

/// A mesh from a description as above; null when it can't be built.
std::shared_ptr<engine::Mesh> BuildMesh(const engine::Json& description);

/// A MeshRenderer that templates can describe. Keeps its description so it saves back the same.
class TemplateMeshRenderer final : public engine::MeshRenderer {
  public:
    void Describe(engine::Json mesh, std::string materialPath);
    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    void Save(engine::Json& fields) const override;
    const std::string& MaterialPath() const { return materialPath_; }
    const engine::Json& MeshDescription() const { return mesh_; }

  private:
    engine::Json mesh_;
    std::string materialPath_;
};

class TemplateParticleSystem final : public engine::ParticleSystem {
  public:
    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    void Save(engine::Json& fields) const override;
    void Awake() override;

  private:
    engine::Json fields_;
    bool playOnAwake_ = false;
};

/// Register every component the game's templates name. Idempotent.
void RegisterGameComponents();

}  // namespace pinwood

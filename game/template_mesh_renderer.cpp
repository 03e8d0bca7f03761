/*
 * Turns a template's mesh description and material path into a mesh and a shared material, and
 * keeps both inputs because Save writes them back rather than anything derived from the built
 * mesh.
 */
#include "game/template_mesh_renderer.h"

#include <nlohmann/json.hpp>

#include "game/materials.h"
#include "game/mesh_description.h"

namespace pinwood {

using engine::Json;

// An empty path replaces the stored one but leaves the renderer's current material in place.
void TemplateMeshRenderer::Describe(Json mesh, std::string materialPath) {
    _mesh = std::move(mesh);
    _materialPath = std::move(materialPath);
    SetMesh(BuildMesh(_mesh));
    if (!_materialPath.empty()) SetSharedMaterial(LoadMaterial(_materialPath));
}

// The fields must be a JSON object, since value() throws on other kinds.
void TemplateMeshRenderer::Load(const Json& fields, engine::TemplateContext&) {
    Describe(fields.value("mesh", Json()), fields.value("material", std::string()));
    SetShadowCasting(fields.value("castShadows", true));
    SetReceiveShadows(fields.value("receiveShadows", true));
}

void TemplateMeshRenderer::Save(Json& fields) const {
    fields["mesh"] = _mesh;
    fields["material"] = _materialPath;
    fields["castShadows"] = CastsShadows();
    fields["receiveShadows"] = ReceivesShadows();
}

}  // namespace pinwood

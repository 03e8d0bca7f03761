/*
 * Property values for materials, kept as short name/value lists that hold only what was explicitly
 * set and are searched linearly. A lookup tries its list first and then falls back to the shader's
 * default, which dereferences shader_ without a check; that is why the constructor replaces a null
 * shader and SetShader refuses one.
 */
#include "engine/render/material.h"

#include "engine/log.h"

namespace engine {

Material::Material(const Shader* shader) : shader_(shader ? shader : Shader::Find(Shaders::Unlit)) {}

std::shared_ptr<Material> Material::Create(std::string_view shaderName) {
    const Shader* s = Shader::Find(shaderName);
    auto m = std::make_shared<Material>(s);
    m->name = std::string(shaderName);
    return m;
}

// The texture pointer is shared with the source, while the property lists are copied, so later
// edits to either stay separate. The copy's revision starts afresh.
std::shared_ptr<Material> Material::Clone() const {
    auto m = std::make_shared<Material>(shader_);
    m->name = name;
    m->colors_ = colors_;
    m->floats_ = floats_;
    m->mainTexture_ = mainTexture_;
    m->textureScale_ = textureScale_;
    m->textureOffset_ = textureOffset_;
    m->renderQueue_ = renderQueue_;
    return m;
}

void Material::SetShader(const Shader* shader) {
    if (!shader) {
        Debug::LogError("Material::SetShader: null shader ignored for material '" + name + "'");
        return;
    }
    // Values already set stay in the lists and carry over by name; unset ones now read the new
    // shader's defaults.
    shader_ = shader;
    Touch();
}

Color Material::GetColor(std::string_view property) const {
    for (const auto& [k, v] : colors_)
        if (k == property) return v;
    return shader_->DefaultColor(property);
}

void Material::SetColor(std::string_view property, Color c) {
    // Bumped before the search because the loop may return early; setting an equal value counts as
    // a change too.
    Touch();
    for (auto& [k, v] : colors_)
        if (k == property) {
            v = c;
            return;
        }
    colors_.emplace_back(std::string(property), c);
}

bool Material::HasColor(std::string_view property) const {
    for (const auto& [k, v] : colors_)
        if (k == property) return true;
    for (const auto& [k, v] : shader_->Desc().colorDefaults)
        if (k == property) return true;
    return false;
}

float Material::GetFloat(std::string_view property) const {
    for (const auto& [k, v] : floats_)
        if (k == property) return v;
    return shader_->DefaultFloat(property);
}

void Material::SetFloat(std::string_view property, float f) {
    Touch();
    for (auto& [k, v] : floats_)
        if (k == property) {
            v = f;
            return;
        }
    floats_.emplace_back(std::string(property), f);
}

}  // namespace engine

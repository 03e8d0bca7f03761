#pragma once
// Materials: a shader plus named colour and float properties and a main texture with tiling and
// offset. Materials are shared (std::shared_ptr): every renderer holding one draws with its
// current values, so recolouring a shared material recolours all of them. A renderer's own copy
// comes from MeshRenderer::GetMaterial() or Material::Clone().

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math.h"
#include "engine/render/shader.h"
#include "engine/resources.h"

namespace engine {

class Material {
  public:
    /// A material on a shader (null means "Engine/Unlit").
    explicit Material(const Shader* shader = nullptr);
    /// A shared material on the named shader; falls back to "Engine/Unlit" (with an error line).
    static std::shared_ptr<Material> Create(std::string_view shaderName);
    /// A copy with the same shader, properties and texture.
    std::shared_ptr<Material> Clone() const;

    std::string name;

    const Shader* GetShader() const { return shader_; }
    void SetShader(const Shader* shader);

    // ---- colours ----
    /// The main colour "_Color".
    Color GetColor() const { return GetColor("_Color"); }
    void SetColor(Color c) { SetColor("_Color", c); }
    /// A named colour; the shader's default when never set.
    Color GetColor(std::string_view property) const;
    void SetColor(std::string_view property, Color c);
    bool HasColor(std::string_view property) const;

    // ---- floats ----
    float GetFloat(std::string_view property) const;
    void SetFloat(std::string_view property, float v);

    // ---- main texture ----
    const std::shared_ptr<Texture>& MainTexture() const { return mainTexture_; }
    /// Null removes the texture (the shader then reads white).
    void SetMainTexture(std::shared_ptr<Texture> texture) {
        mainTexture_ = std::move(texture);
        Touch();
    }
    /// Repeats per UV unit (meshes' UVs are in world units, so this is repeats per world unit).
    Vec2 MainTextureScale() const { return textureScale_; }
    void SetMainTextureScale(Vec2 s) {
        textureScale_ = s;
        Touch();
    }
    Vec2 MainTextureOffset() const { return textureOffset_; }
    void SetMainTextureOffset(Vec2 o) {
        textureOffset_ = o;
        Touch();
    }

    /// Draw order bucket (see RenderQueue); the shader's own unless set.
    int GetRenderQueue() const { return renderQueue_ >= 0 ? renderQueue_ : shader_->RenderQueueDefault(); }
    void SetRenderQueue(int queue) {
        renderQueue_ = queue;
        Touch();
    }

    uint32_t Revision() const { return revision_; }

    // Read by the renderer.
    const std::vector<std::pair<std::string, Color>>& Colors() const { return colors_; }
    const std::vector<std::pair<std::string, float>>& Floats() const { return floats_; }

  private:
    void Touch() { ++revision_; }

    const Shader* shader_;
    std::vector<std::pair<std::string, Color>> colors_;
    std::vector<std::pair<std::string, float>> floats_;
    std::shared_ptr<Texture> mainTexture_;
    Vec2 textureScale_{1, 1};
    Vec2 textureOffset_{0, 0};
    int renderQueue_ = -1;
    uint32_t revision_ = 1;
};

}  // namespace engine

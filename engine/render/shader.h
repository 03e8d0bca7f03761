#pragma once
// Shaders: GLSL 3.30 programs known by name, with the render queue, blending and the defaults of
// the material properties they read. Built-in ones:
//   "Pinwood/Wood"             lit wood: _Color x _MainTex, toon ramp from _SColor (shadow) to
//                              _HColor (highlight); floats _RampThreshold, _RampSmooth; receives shadows
//   "Pinwood/Unlit"            _Color x _MainTex x vertex colour, alpha blended, transparent queue
//   "Pinwood/Gradient"         vertical gradient _BottomColor -> _TopColor along v; background queue
//   "Pinwood/EmissivePicture"  _MainTex x _Color + _Emission (white: a white flash, black: the
//                              picture's own colours); texels with alpha under 0.5 are discarded;
//                              float _ShadowStrength darkens shadowed parts
//   "Pinwood/Mask"             writes _StencilRef into the stencil buffer where it covers, nothing
//                              else (no colour, no depth, no depth test); drawn before the geometry
//
// Any other material with a float _StencilRef above 0 draws only where the stencil holds that
// value: a reveal mask. The stencil is cleared with the depth buffer.
//
// Material properties are uniforms whose names start with '_': vec4 for colours, float for floats,
// sampler2D _MainTex with vec4 _MainTex_ST (tiling xy, offset zw). Engine uniforms start with "u_".
// Shaders live for the whole process; pointers to them never dangle.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/math.h"

namespace engine {

/// Draw order buckets: lower first. Transparent draws sort back to front within their queue.
namespace RenderQueue {
inline constexpr int Background = 1000;
inline constexpr int Geometry = 2000;
inline constexpr int AlphaTest = 2450;
inline constexpr int Transparent = 3000;
inline constexpr int Overlay = 4000;
}  // namespace RenderQueue

enum class BlendMode { Opaque, Alpha, Additive };

struct ShaderDesc {
    std::string name;
    std::string vertexSource;    ///< GLSL body after "#version 330 core"
    std::string fragmentSource;  ///< idem
    int renderQueue = RenderQueue::Geometry;
    BlendMode blend = BlendMode::Opaque;
    bool depthWrite = true;
    bool depthTest = true;
    bool colorWrite = true;
    bool writesStencil = false;  ///< writes the material's _StencilRef wherever it covers
    bool cullBackFaces = true;
    bool receivesShadows = false;
    std::vector<std::pair<std::string, Color>> colorDefaults;
    std::vector<std::pair<std::string, float>> floatDefaults;
};

class Shader {
  public:
    /// A registered shader by name (built-ins included); null plus an error line when unknown.
    static const Shader* Find(std::string_view name);
    /// Register (or replace the description of) a shader. Compiled lazily by each context.
    static const Shader* Register(ShaderDesc desc);

    const std::string& Name() const { return desc_.name; }
    const ShaderDesc& Desc() const { return desc_; }
    int RenderQueueDefault() const { return desc_.renderQueue; }
    /// Default of a colour property; white when the shader doesn't name it.
    Color DefaultColor(std::string_view property) const;
    float DefaultFloat(std::string_view property) const;
    /// Bumped when Register replaces the description, so contexts recompile.
    uint32_t Revision() const { return revision_; }

    explicit Shader(ShaderDesc desc) : desc_(std::move(desc)) {}

  private:
    ShaderDesc desc_;
    uint32_t revision_ = 1;
};

/// Names of the built-in shaders.
namespace Shaders {
inline constexpr const char* Wood = "Pinwood/Wood";
inline constexpr const char* Unlit = "Pinwood/Unlit";
inline constexpr const char* Gradient = "Pinwood/Gradient";
inline constexpr const char* EmissivePicture = "Pinwood/EmissivePicture";
inline constexpr const char* Mask = "Pinwood/Mask";
}  // namespace Shaders

}  // namespace engine

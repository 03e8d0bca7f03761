#pragma once
// Shaders the rendering tests register for themselves, since the engine's built-ins are only the
// generic ones: a toon-lit surface that receives shadows, and an opaque picture with alpha test
// and emission. Content registers its own in the same way (Shader::Register before a material
// names it); the golden picture was drawn with these exact programs.

#include <mutex>

#include "engine/render/shader.h"

namespace render_test {

inline constexpr const char* kLitShader = "Test/ToonLit";
inline constexpr const char* kPictureShader = "Test/Picture";

/// Register both, once per process.
inline void RegisterTestShaders() {
    static std::once_flag once;
    std::call_once(once, [] {
        using engine::Color;
        engine::ShaderDesc lit;
        lit.name = kLitShader;
        lit.vertexSource = engine::Shaders::StandardVertexSource();
        lit.fragmentSource = R"(
in vec3 v_Normal;
in vec2 v_UV;
in vec4 v_Color;
in vec4 v_ShadowPos;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _HColor;
uniform vec4 _SColor;
uniform float _RampThreshold;
uniform float _RampSmooth;
void main() {
    vec4 albedo = _Color * texture(_MainTex, v_UV) * v_Color;
    vec3 n = normalize(v_Normal);
    float ndl = dot(n, u_LightDir) * 0.5 + 0.5;
    float h = max(_RampSmooth * 0.5, 1e-4);
    float ramp = smoothstep(_RampThreshold - h, _RampThreshold + h, ndl);
    ramp *= ShadowVisibility(v_ShadowPos);
    vec3 light = mix(_SColor.rgb, _HColor.rgb, ramp) + u_Ambient;
    o_Color = vec4(albedo.rgb * light, albedo.a);
}
)";
        lit.receivesShadows = true;
        lit.colorDefaults = {{"_Color", Color::White()},
                             {"_HColor", Color(1.0f, 0.97f, 0.92f)},
                             {"_SColor", Color(0.62f, 0.50f, 0.45f)}};
        lit.floatDefaults = {{"_RampThreshold", 0.5f}, {"_RampSmooth", 0.2f}};
        engine::Shader::Register(std::move(lit));

        engine::ShaderDesc picture;
        picture.name = kPictureShader;
        picture.vertexSource = engine::Shaders::StandardVertexSource();
        picture.fragmentSource = R"(
in vec2 v_UV;
in vec4 v_Color;
in vec4 v_ShadowPos;
uniform sampler2D _MainTex;
uniform vec4 _Color;
uniform vec4 _Emission;
uniform float _ShadowStrength;
void main() {
    vec4 t = texture(_MainTex, v_UV) * v_Color;
    float a = t.a * _Color.a;
    if (a < 0.5) discard;
    float lit = mix(1.0, ShadowVisibility(v_ShadowPos), _ShadowStrength);
    o_Color = vec4(min(t.rgb * _Color.rgb * lit + _Emission.rgb, vec3(1.0)), a);
}
)";
        picture.receivesShadows = true;
        picture.colorDefaults = {{"_Color", Color::White()}, {"_Emission", Color::Black()}};
        picture.floatDefaults = {{"_ShadowStrength", 0.35f}};
        engine::Shader::Register(std::move(picture));
    });
}

}  // namespace render_test

/*
 * Holds the GLSL of two fragment shaders, pairs each with the engine's standard vertex source and
 * default uniform values, and registers both with the engine. The texts use u_LightDir, u_Ambient,
 * o_Color and ShadowVisibility without declaring them, so they depend on the engine to supply
 * these when it builds the shader.
 */
#include "game/shaders.h"

#include <mutex>

#include "engine/render/shader.h"

namespace pinwood {

namespace {

// With the default threshold 0.5 and smoothness 0.2, h is 0.1 and the ramp climbs while ndl goes
// from 0.4 to 0.6; a surface side-on to the light has ndl 0.5 and lands halfway. The 1e-4 floor
// keeps the two smoothstep edges apart when _RampSmooth is 0, since equal edges give an undefined
// result. Shadow scales the ramp, so shadowed wood falls to _SColor instead of black.
const char* const kWoodFragment = R"(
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
    float ndl = dot(n, u_LightDir) * 0.5 + 0.5;  // half-Lambert keeps the dark side readable
    float h = max(_RampSmooth * 0.5, 1e-4);
    float ramp = smoothstep(_RampThreshold - h, _RampThreshold + h, ndl);
    ramp *= ShadowVisibility(v_ShadowPos);
    vec3 light = mix(_SColor.rgb, _HColor.rgb, ramp) + u_Ambient;
    o_Color = vec4(albedo.rgb * light, albedo.a);
}
)";

// Emission is added after the shadow factor, so a flash is not dimmed by shadow, and min caps the
// sum at 1. At the default strength 0.35, a visibility of 0 still leaves 0.65 of the picture's
// brightness.
const char* const kEmissivePictureFragment = R"(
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

// The names in the default lists must match the uniforms declared in the GLSL text.
engine::ShaderDesc Wood() {
    engine::ShaderDesc d;
    d.name = kWoodShader;
    d.vertexSource = engine::Shaders::StandardVertexSource();
    d.fragmentSource = kWoodFragment;
    d.receivesShadows = true;
    d.colorDefaults = {{"_Color", engine::Color::White()},
                       {"_HColor", engine::Color(1.0f, 0.97f, 0.92f)},
                       {"_SColor", engine::Color(0.62f, 0.50f, 0.45f)}};
    d.floatDefaults = {{"_RampThreshold", 0.5f}, {"_RampSmooth", 0.2f}};
    return d;
}

engine::ShaderDesc EmissivePicture() {
    engine::ShaderDesc d;
    d.name = kEmissivePictureShader;
    d.vertexSource = engine::Shaders::StandardVertexSource();
    d.fragmentSource = kEmissivePictureFragment;
    d.receivesShadows = true;
    d.colorDefaults = {{"_Color", engine::Color::White()}, {"_Emission", engine::Color::Black()}};
    d.floatDefaults = {{"_ShadowStrength", 0.35f}};
    return d;
}

}  // namespace

void RegisterGameShaders() {
    // Registering again would replace the descriptions and make every context recompile.
    static std::once_flag once;
    std::call_once(once, [] {
        engine::Shader::Register(Wood());
        engine::Shader::Register(EmissivePicture());
    });
}

}  // namespace pinwood

#pragma once
// GLSL of the built-in shaders and of the renderer's own programs (not a public header).

#include <vector>

#include "engine/render/shader.h"

namespace engine::shader_sources {

/// Put before every vertex shader: version, attribute slots, engine uniforms.
extern const char* const kVertexPrelude;
/// Put before every fragment shader: version and ShadowVisibility(v_ShadowPos).
extern const char* const kFragmentPrelude;

/// The built-ins' vertex body: world position, normal, tiled UV, vertex colour, shadow position.
extern const char* const kStandardVertex;

/// The public built-ins, in registration order.
std::vector<ShaderDesc> BuiltIns();

// The renderer's own programs (full sources, prelude included by the renderer).
extern const char* const kSpriteVertex;
extern const char* const kSpriteFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;

}  // namespace engine::shader_sources

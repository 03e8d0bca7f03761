#pragma once
// engine/render: what the scene looks like. Meshes (extruded polygons, quads, data), materials
// (a shader, named colours and floats, a tiled main texture), cameras with the world / viewport /
// screen conversions, mesh, particle and text renderers, FreeType text with a CJK font, screen
// overlay drawing for the UI toolkit, screenshots, and the graphics service that owns the OpenGL
// 3.3 context, in an SDL2 window or headless through EGL. It calls only the engine core, SDL2,
// OpenGL/EGL (glvnd), FreeType and stb.

#include "engine/render/camera.h"
#include "engine/render/font.h"
#include "engine/render/geometry.h"
#include "engine/render/graphics.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_texture.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/render/screen_batch.h"
#include "engine/render/shader.h"
#include "engine/render/text_renderer.h"
#include "engine/render/window_input.h"

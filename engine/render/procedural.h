#pragma once
// Generated pictures for materials when no authored one exists yet: a tileable wood grain.

#include <cstdint>
#include <memory>

#include "engine/resources.h"

namespace engine {

struct WoodGrainOptions {
    int size = 256;          ///< square, tiles seamlessly in both directions
    int rings = 9;           ///< grain lines across the tile
    float waviness = 0.22f;  ///< how far lines wander, in ring widths
    uint32_t seed = 1;
    Color light = Color::FromBytes(255, 240, 214);
    Color dark = Color::FromBytes(200, 150, 100);
};

/// Light warm wood with grain lines along x, meant to be tinted by a material's _Color.
std::shared_ptr<Texture> MakeWoodGrainTexture(const WoodGrainOptions& options = {});

}  // namespace engine

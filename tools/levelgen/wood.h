#pragma once
// Piece textures: wood grain from our own tileable noise, painted wood with the grain showing
// through, and patterned (painted motif) wood. Every texture tiles without seams.

#include <cstdint>
#include <vector>

#include "tools/levelgen/canvas.h"
#include "tools/levelgen/materials.h"

namespace levelgen {

struct Grain {
    Rgb light, dark;
    double rings = 9, warp = 0.9, curl = 0;
    int knots = 1;
};

/// Straight RGBA grain, size x size, seeded.
std::vector<uint8_t> WoodPixels(const Grain& g, int size, uint64_t seed);
/// The texture "PieceTextures/{id}" of a material.
void PaintMaterial(Canvas& c, const Material& m);
/// "PieceTextures/WoodInner": the darker inside of the wood, used for outlines in wood mode.
void PaintWoodInner(Canvas& c);
/// A mid-tone of the texture (for theme colours).
Rgb MaterialTone(const Material& m);

}  // namespace levelgen

#pragma once
// Seeded, tileable value noise for wood grain and paper: every function repeats exactly over
// u, v in [0, 1), so textures made from it have no seams when tiled.

#include <cstdint>

namespace levelgen {

/// Smooth noise in [-1, 1] on a lattice of periodX x periodY cells over the unit square.
double TileNoise(uint64_t seed, double u, double v, int periodX, int periodY);
/// Sum of octaves, each twice the lattice of the one before; result roughly in [-1, 1].
double TileFbm(uint64_t seed, double u, double v, int periodX, int periodY, int octaves, double gain = 0.5);

}  // namespace levelgen

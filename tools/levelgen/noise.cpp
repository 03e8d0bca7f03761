/*
 * Hashes lattice corners to fixed values and blends the four around a point; the fractal version
 * sums such layers at doubling frequencies.
 */
#include "tools/levelgen/noise.h"

#include <cmath>

#include "tools/levelgen/rng.h"

namespace levelgen {

namespace {
double Lattice(uint64_t seed, int x, int y) {
    const uint64_t h =
        Mix(seed ^ Mix(uint64_t(uint32_t(x)) * 0x9E3779B1ull + uint64_t(uint32_t(y)) * 0x85EBCA77ull));
    // The top 53 bits fit a double exactly; scaling by 2/2^53 gives [0, 2), and the shift makes it
    // [-1, 1).
    return double(h >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}
double Smooth(double t) {
    return t * t * t * (t * (t * 6 - 15) + 10);
}
// The % operator keeps the sign, so -1 with period 4 gives -1, then 3.
int Wrap(int i, int p) {
    return ((i % p) + p) % p;
}
}  // namespace

double TileNoise(uint64_t seed, double u, double v, int periodX, int periodY) {
    const double x = u * periodX, y = v * periodY;
    const double fx = std::floor(x), fy = std::floor(y);
    const int x0 = int(fx), y0 = int(fy);
    const double tx = Smooth(x - fx), ty = Smooth(y - fy);
    // The last cell blends towards column 0, which closes the seam.
    const int xa = Wrap(x0, periodX), xb = Wrap(x0 + 1, periodX);
    const int ya = Wrap(y0, periodY), yb = Wrap(y0 + 1, periodY);
    const double a = Lattice(seed, xa, ya), b = Lattice(seed, xb, ya);
    const double c = Lattice(seed, xa, yb), d = Lattice(seed, xb, yb);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

double TileFbm(uint64_t seed, double u, double v, int periodX, int periodY, int octaves, double gain) {
    double sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * TileNoise(seed + uint64_t(o) * 1013, u, v, periodX << o, periodY << o);
        norm += amp;
        amp *= gain;
    }
    // Divides by the total weight, 1.75 for three octaves at gain 0.5.
    return sum / norm;
}

}  // namespace levelgen

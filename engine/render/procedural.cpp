#include "engine/render/procedural.h"

#include <cmath>
#include <vector>

namespace engine {

namespace {

// Value noise on a lattice of px x py cells that wraps, so a tile sampled across exactly one
// period in each direction repeats without a seam.
struct PeriodicNoise {
    int px, py;
    std::vector<float> values;
    PeriodicNoise(int periodX, int periodY, uint32_t seed)
        : px(periodX), py(periodY), values(static_cast<size_t>(periodX) * static_cast<size_t>(periodY)) {
        uint32_t s = seed * 2654435761u + 1u;
        for (float& v : values) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            v = float(s >> 8) / float(1u << 24);
        }
    }
    float At(int x, int y) const {
        x = ((x % px) + px) % px;
        y = ((y % py) + py) % py;
        return values[static_cast<size_t>(y) * static_cast<size_t>(px) + static_cast<size_t>(x)];
    }
    // u, v in 0..1 across the tile.
    float Sample(float u, float v) const {
        u *= float(px);
        v *= float(py);
        const int x = static_cast<int>(std::floor(u)), y = static_cast<int>(std::floor(v));
        float fx = u - float(x), fy = v - float(y);
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        const float a = At(x, y), b = At(x + 1, y), c = At(x, y + 1), d = At(x + 1, y + 1);
        return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
    }
};

}  // namespace

std::shared_ptr<Texture> MakeWoodGrainTexture(const WoodGrainOptions& o) {
    const int n = std::max(o.size, 8);
    // Fibres are long along x and thin across: few cells in x, many in y.
    const PeriodicNoise coarse(4, 4, o.seed), fine(32, 32, o.seed + 7), fibre(4, 64, o.seed + 13),
        fibre2(8, 48, o.seed + 21);
    std::vector<uint8_t> px(static_cast<size_t>(n) * n * 4);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float u = float(x) / float(n), v = float(y) / float(n);
            // Lines along x, bent by slow noise and roughened by faster noise.
            const float bend =
                (coarse.Sample(u, v) - 0.5f) * 2.0f * o.waviness + (fine.Sample(u, v) - 0.5f) * 0.12f;
            const float t = v * float(o.rings) + bend;
            const float ring = t - std::floor(t);
            // Late wood: a narrow dark band with a soft leading edge.
            float g = std::pow(std::sin(ring * kPi), 10.0f);
            g = 0.7f * g + 0.3f * fibre.Sample(u, v) * fibre2.Sample(u, v);
            const Color c = Color::Lerp(o.light, o.dark, std::min(1.0f, g));
            uint8_t* p = &px[(static_cast<size_t>(y) * n + x) * 4];
            p[0] = static_cast<uint8_t>(std::lround(c.r * 255));
            p[1] = static_cast<uint8_t>(std::lround(c.g * 255));
            p[2] = static_cast<uint8_t>(std::lround(c.b * 255));
            p[3] = 255;
        }
    return Texture::FromPixels(n, n, std::move(px));
}

}  // namespace engine

/*
 * Computes wood grain pixel by pixel and turns it into piece textures. PaintMaterial gets its
 * grain from WoodPixels, then stores it as it is, uses its brightness to shade a flat paint, or
 * covers it with DrawMotifs and multiplies the grain back in. PaintWoodInner takes the plain route
 * with fixed colours. The grain repeats at the edges because ring and wave counts are whole
 * numbers and knot distances wrap. Canvases must be square, since only the width is passed on as
 * the size.
 */
#include "tools/levelgen/wood.h"

#include <algorithm>
#include <cmath>

#include "tools/levelgen/noise.h"
#include "tools/levelgen/rng.h"

namespace levelgen {

namespace {

constexpr double kTau = 6.283185307179586;
constexpr uint64_t kWoodSeed = 0x574F4F44ull;  // "WOOD"

// Shortest wrapped difference on the unit torus.
double WrapDelta(double d) {
    // The result lies between -0.5 and 0.5: a gap of 0.9 becomes -0.1, the shorter way round over
    // the edge.
    return d - std::round(d);
}

// Expects a channel where 1.0 is full. Clamping matters for painted wood, whose shade can pass 1:
// 1.12 gives 286, stored as 255.
uint8_t Byte(double v) {
    return uint8_t(std::clamp(std::lround(v * 255.0), 0L, 255L));
}

// Expects the wood to be on the canvas already: the base coat is only 90% opaque, so a little of
// it still shows.
void DrawMotifs(Canvas& c, const Material& m) {
    cairo_t* cr = c.cr();
    const double s = c.width();
    cairo_identity_matrix(cr);
    // Motifs are drawn at each wrapped copy so the pattern tiles.
    auto wrapped = [&](auto&& draw) {
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy) {
                cairo_save(cr);
                cairo_translate(cr, dx * s, dy * s);
                draw();
                cairo_restore(cr);
            }
    };
    SetColour(cr, WithAlpha(m.paint, 0.9));
    cairo_paint(cr);
    switch (m.pattern) {
        case 0:  // diagonal candy stripes
            SetColour(cr, WithAlpha(m.accent, 0.92));
            // The lean of s equals four stripe repeats of s / 4, so the top and bottom edges line
            // up.
            for (int i = -8; i < 8; ++i) {
                cairo_move_to(cr, i * s / 4, 0);
                cairo_line_to(cr, i * s / 4 + s / 8, 0);
                cairo_line_to(cr, i * s / 4 + s / 8 + s, s);
                cairo_line_to(cr, i * s / 4 + s, s);
                cairo_close_path(cr);
            }
            cairo_fill(cr);
            break;
        case 1:  // polka dots on a staggered grid
            wrapped([&] {
                SetColour(cr, WithAlpha(m.accent, 0.95));
                for (int y = 0; y < 4; ++y)
                    for (int x = 0; x < 4; ++x) {
                        cairo_new_sub_path(cr);
                        cairo_arc(cr, (x + (y % 2) * 0.5) * s / 4, (y + 0.5) * s / 4, s / 22, 0, kTau);
                    }
                cairo_fill(cr);
            });
            break;
        case 2:  // gingham
            SetColour(cr, WithAlpha(m.accent, 0.45));
            for (int i = 0; i < 8; i += 2) {
                cairo_rectangle(cr, i * s / 8, 0, s / 8, s);
                cairo_rectangle(cr, 0, i * s / 8, s, s / 8);
            }
            cairo_fill(cr);
            // The fill above covers each crossing only once, however many rectangles overlap
            // there. This second coat darkens just the crossings, to about 70% accent (1 - 0.55 *
            // 0.55) against 45% elsewhere.
            SetColour(cr, WithAlpha(m.accent, 0.45));
            for (int x = 0; x < 8; x += 2)
                for (int y = 0; y < 8; y += 2) cairo_rectangle(cr, x * s / 8, y * s / 8, s / 8, s / 8);
            cairo_fill(cr);
            break;
        case 3: {  // stars
            // The seed is fixed, so every material with this pattern has the same star layout.
            Rng rng(SeedFor(kWoodSeed, 77));
            std::vector<std::pair<Pt, double>> stars;
            for (int i = 0; i < 18; ++i)
                stars.push_back({{rng.Uniform(0, s), rng.Uniform(0, s)}, rng.Uniform(s / 40, s / 18)});
            wrapped([&] {
                SetColour(cr, WithAlpha(m.accent, 0.95));
                for (const auto& [p, r] : stars) {
                    AddRing(cr, Star(p.x, p.y, r, r * 0.45, 5, -90));
                }
                cairo_fill(cr);
                SetColour(cr, Hex(0xFFFFFF, 0.8));
                for (int i = 0; i < 40; ++i) {
                    cairo_new_sub_path(cr);
                    // The dots use no rng, so computing them inside the callback still gives equal
                    // copies. On a 512 pixel canvas, dot 6 has x = 583.86 - 512 = 71.86.
                    cairo_arc(cr, std::fmod(i * 97.31, s), std::fmod(i * 211.7, s), 1.6, 0, kTau);
                }
                cairo_fill(cr);
            });
            break;
        }
        default: {  // rainbow bands
            const uint32_t bands[] = {0xFF5A5F, 0xFF9F43, 0xFFD93B, 0x5CC27A, 0x4FA8F7, 0xA98BF0};
            for (int i = 0; i < 12; ++i) {
                SetColour(cr, WithAlpha(Hex(bands[i % 6]), 0.92));
                cairo_rectangle(cr, 0, i * s / 12, s, s / 12);
                cairo_fill(cr);
            }
            break;
        }
    }
}

}  // namespace

// Returns rows from the top, four bytes per pixel, fully opaque. Knots are drawn from rng before
// the curl values, so changing g.knots also changes the curl.
std::vector<uint8_t> WoodPixels(const Grain& g, int size, uint64_t seed) {
    std::vector<uint8_t> px(size_t(size) * size_t(size) * 4);
    Rng rng(seed);
    struct Knot {
        double u, v, r, strength;
    };
    std::vector<Knot> knots;
    for (int k = 0; k < g.knots; ++k)
        knots.push_back({rng.Unit(), rng.Unit(), rng.Uniform(0.035, 0.06),
                         rng.Uniform(0.6, 1.1) * (rng.Chance(0.5) ? 1 : -1)});
    // A whole number of rings makes the top and bottom edges meet in phase, so 9.4 is treated as 9
    // and anything lower than 1 as 1.
    const double rings = std::max(1.0, std::round(g.rings));
    const int curlFreq = 2 + int(rng.Int(0, 2));
    const double curlPhase = rng.Uniform(0, kTau);
    for (int y = 0; y < size; ++y) {
        const double v = (y + 0.5) / size;
        for (int x = 0; x < size; ++x) {
            const double u = (x + 0.5) / size;
            // Grain runs along u: ring lines are levels of v, bent by low noise, flame and knots.
            double t = v * rings + g.warp * TileFbm(seed + 1, u, v, 2, 3, 4);
            // curlFreq * 3 is a whole number of waves, so the bend agrees at the left and right
            // edges. A curl of 0 removes this term.
            t += g.curl * 0.35 * std::sin(kTau * u * curlFreq * 3 + curlPhase) *
                 (0.5 + 0.5 * TileNoise(seed + 9, u, v, 3, 2));
            double knotDark = 0;
            for (const Knot& k : knots) {
                // Scaling du by 0.6 stretches knots along the grain to about 1.7 times their
                // height.
                const double du = WrapDelta(u - k.u) * 0.6, dv = WrapDelta(v - k.v);
                const double d2 = (du * du + dv * dv) / (k.r * k.r);
                // Bending reaches further than darkening: at distance r it still has 70% of its
                // strength, while the dark spot is down to 20%. The sign of strength decides which
                // way the rings bend.
                t += k.strength * 2.2 * std::exp(-d2 * 0.35);
                knotDark = std::max(knotDark, std::exp(-d2 * 1.6));
            }
            const double ring = std::pow(0.5 + 0.5 * std::cos(kTau * t), 3.0);
            // The sixth power keeps this near zero for most of a ring, 0.02 halfway and 0.53 at
            // 0.9, before it drops back at the next whole t.
            const double late = std::pow(std::fmod(t - std::floor(t), 1.0), 6.0);  // the sharp late-wood edge
            const double fibre = 0.5 + 0.5 * TileNoise(seed + 2, u, v, 5, 160);
            const double fine = 0.5 + 0.5 * TileNoise(seed + 3, u, v, 48, 384);
            const double mottle = 0.5 + 0.5 * TileFbm(seed + 4, u, v, 3, 3, 3);
            double k = 0.42 * ring + 0.22 * late + 0.2 * fibre + 0.1 * fine + 0.16 * (mottle - 0.5);
            // A dark ring inside a knot can add up to more than 1, so the sum is limited before it
            // mixes the two colours.
            k = std::clamp(k + 0.55 * knotDark, 0.0, 1.0);
            const Rgb c = Mix(g.light, g.dark, k);
            uint8_t* o = &px[(size_t(y) * size_t(size) + size_t(x)) * 4];
            o[0] = Byte(c.r);
            o[1] = Byte(c.g);
            o[2] = Byte(c.b);
            o[3] = 255;
        }
    }
    return px;
}

void PaintMaterial(Canvas& c, const Material& m) {
    const Grain g{m.light, m.dark, m.rings, m.warp, m.curl, m.knots};
    std::vector<uint8_t> px = WoodPixels(g, c.width(), SeedFor(kWoodSeed, uint64_t(m.id)));
    if (m.finish == Finish::Natural) {
        c.SetRgba(px);
        return;
    }
    if (m.finish == Finish::Painted) {
        // Paint soaks in: the grain darkens it, and thin wear spots let the wood through.
        for (size_t i = 0; i < px.size(); i += 4) {
            const double wood = (px[i] * 0.3 + px[i + 1] * 0.55 + px[i + 2] * 0.15) / 255.0;
            // Shade runs from 0.72 on black wood to 1.12 on white, so pale grain lifts the paint
            // slightly above its own colour.
            const double shade = 0.72 + 0.4 * wood;
            px[i] = Byte(m.paint.r * shade);
            px[i + 1] = Byte(m.paint.g * shade);
            px[i + 2] = Byte(m.paint.b * shade);
        }
        c.SetRgba(px);
        return;
    }
    // Patterned: motifs painted over the wood, then the grain multiplied back in.
    Canvas grain(c.width(), c.height());
    grain.SetRgba(px);
    c.SetRgba(px);
    DrawMotifs(c, m);
    cairo_t* cr = c.cr();
    cairo_identity_matrix(cr);
    // The motifs have hidden most of the wood, hence the separate grain copy. At 0.35 strength, a
    // grain channel of 0.5 scales the paint by 0.825. The operator stays on the context, so it is
    // set back to OVER afterwards.
    cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
    cairo_set_source_surface(cr, grain.surface(), 0, 0);
    cairo_paint_with_alpha(cr, 0.35);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
}

// Shares its seeding scheme with PaintMaterial, so a material with id 999 would start from the
// same seed.
void PaintWoodInner(Canvas& c) {
    const Grain g{Hex(0xB07A48), Hex(0x6E4424), 14, 1.0, 0.2, 0};
    c.SetRgba(WoodPixels(g, c.width(), SeedFor(kWoodSeed, 999)));
}

// Works from the material's colours alone, without rendering the texture, so grain shading is not
// reflected in the result.
Rgb MaterialTone(const Material& m) {
    if (m.finish == Finish::Natural) return Mix(m.light, m.dark, 0.4);
    if (m.finish == Finish::Painted) return m.paint;
    return Mix(m.paint, m.accent, 0.4);
}

}  // namespace levelgen

/*
 * Paints background textures from a fixed table of names, colours and pattern kinds.
 * PaintWallpaper looks up the row for an id and hands it to one of three painters: Planks and
 * Parquet start from generated wood grain, while Pattern lays down a flat colour and draws vector
 * shapes over it. Random choices are seeded from kWallSeed, the id and sometimes a small stream
 * number, so they depend on the id and not on earlier calls. Scattered motifs go through Wrapped,
 * which repeats them around the edges. The canvas width also serves as the height throughout.
 */
#include "tools/levelgen/wallpaper.h"

#include <algorithm>
#include <cmath>

#include "tools/levelgen/materials.h"
#include "tools/levelgen/rng.h"
#include "tools/levelgen/wood.h"

namespace levelgen {

namespace {

constexpr double kTau = 6.283185307179586;
constexpr uint64_t kWallSeed = 0x57414C4Cull;  // "WALL"

// kind picks the painter (0 planks, 1 parquet) and, from 2 up, the case in Pattern; 15 has no case
// of its own and reaches the bubbles through default. extra is read only by kinds that need a
// third colour, so the other rows leave it as {}.
struct Wall {
    const char* name;
    int kind;
    Rgb back, fore, extra;
};

// Ids index this table, so moving a row gives existing ids another look. kWallpaperCount fixes the
// size: with fewer rows, the rest would be zeroed and WallpaperName would build a string from a
// null pointer.
const Wall kWalls[kWallpaperCount] = {
    {"Honey Planks", 0, Hex(0xF2C488), Hex(0xC7884A), {}},
    {"Walnut Planks", 0, Hex(0xAE7A4E), Hex(0x643E24), {}},
    {"Whitewash Planks", 0, Hex(0xF7EFE2), Hex(0xD8C7AE), {}},
    {"Parquet", 1, Hex(0xE7B57A), Hex(0xA86E3C), {}},
    {"Polka Dots", 2, Hex(0xFFE3EC), Hex(0xFFB3CB), {}},
    {"Candy Stripes", 3, Hex(0xE7F6FF), Hex(0xB9E1FA), {}},
    {"Gingham", 4, Hex(0xFFFFFF), Hex(0x9FD8A8), {}},
    {"Starry", 5, Hex(0x37477F), Hex(0xFFE27A), Hex(0xFFFFFF)},
    {"Hearts", 6, Hex(0xFFF0F3), Hex(0xFF8FAB), {}},
    {"Waves", 7, Hex(0xDDF4FA), Hex(0x9ADCEB), Hex(0xFFFFFF)},
    {"Honeycomb", 8, Hex(0xFFF1C4), Hex(0xF5C542), {}},
    {"Leaves", 9, Hex(0xEAF7DF), Hex(0x8ACB78), Hex(0x5FAF62)},
    {"Clouds", 10, Hex(0xBFE3FF), Hex(0xFFFFFF), {}},
    {"Confetti", 11, Hex(0xFFFDF6), Hex(0xFF6B6B), Hex(0x4FA8F7)},
    {"Plaid", 12, Hex(0xF4E1C8), Hex(0xC9574A), Hex(0x3F6F9A)},
    {"Argyle", 13, Hex(0xE9E2F7), Hex(0xB7A4E8), Hex(0xFFFFFF)},
    {"Chevron", 14, Hex(0xFFF4E6), Hex(0xFFB98A), {}},
    {"Bubbles", 15, Hex(0xE4F8F3), Hex(0x9FE3D2), Hex(0xFFFFFF)},
};

// Calls draw at the 9 wrapped copies so shapes crossing an edge reappear on the other side.
template <class F>
void Wrapped(cairo_t* cr, double s, F&& draw) {
    // A shape at x = s - 3 with radius 10 is cut by the right edge; the dx = -1 copy puts its
    // centre at -3, which supplies the missing part on the left. draw runs nine times, so it must
    // make no random choices of its own, and it must use up its path, because cairo_save does not
    // cover the current path.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            cairo_save(cr);
            cairo_translate(cr, dx * s, dy * s);
            draw();
            cairo_restore(cr);
        }
}

// Adds a closed outline from the bottom tip up the left side to the notch at y - 0.35r, then back
// down as a mirror image. It neither fills nor sets a colour, so the caller can gather many hearts
// into one fill.
void Heart(cairo_t* cr, double x, double y, double r) {
    cairo_move_to(cr, x, y + r * 0.9);
    cairo_curve_to(cr, x - r * 1.4, y - r * 0.1, x - r * 0.6, y - r * 1.1, x, y - r * 0.35);
    cairo_curve_to(cr, x + r * 0.6, y - r * 1.1, x + r * 1.4, y - r * 0.1, x, y + r * 0.9);
    cairo_close_path(cr);
}

// Edits raw grain pixels first, then draws grooves and joints on the canvas, so those lines are
// neither shifted nor tinted. The integer s / 4 means a width divisible by 4 lets the four planks
// cover each row.
void Planks(Canvas& c, const Wall& w, int id) {
    const int s = c.width();
    const Grain g{w.back, w.fore, 10, 1.0, 0, 1};
    std::vector<uint8_t> px = WoodPixels(g, s, SeedFor(kWallSeed, uint64_t(id)));
    const int plank = s / 4;
    Rng rng(SeedFor(kWallSeed, uint64_t(id), 1));
    for (int p = 0; p < 4; ++p) {
        const double tint = rng.Uniform(-0.06, 0.06);
        const int shift = rng.Int(0, s - 1);  // each plank shows another part of the grain
        // Rotating the line in place would read pixels already overwritten, so the shifted copy is
        // built here first. Wrapping at s adds no seam because the grain itself tiles sideways.
        std::vector<uint8_t> row(size_t(s) * 4);
        for (int y = p * plank; y < (p + 1) * plank; ++y) {
            uint8_t* line = &px[size_t(y) * size_t(s) * 4];
            for (int x = 0; x < s; ++x)
                for (int k = 0; k < 4; ++k)
                    row[size_t(x) * 4 + size_t(k)] = line[size_t((x + shift) % s) * 4 + size_t(k)];
            for (int x = 0; x < s; ++x)
                for (int k = 0; k < 3; ++k) {
                    // The tint scales the three colour bytes and leaves alpha alone. At a tint of
                    // 0.05, a byte of 250 becomes 262.5, which would not fit in uint8_t without
                    // the clamp.
                    const double v = row[size_t(x) * 4 + size_t(k)] * (1 + tint);
                    line[size_t(x) * 4 + size_t(k)] = uint8_t(std::clamp(v, 0.0, 255.0));
                }
        }
    }
    c.SetRgba(px);
    cairo_t* cr = c.cr();
    for (int p = 0; p < 4; ++p) {
        // A dark groove with a light lip under it, and a butt joint somewhere along each plank.
        SetColour(cr, Hex(0x3A2414, 0.45));
        // The groove of plank 0 lies on the top edge, where it parts this plank from the last one
        // of the tile above.
        cairo_rectangle(cr, 0, p * plank, s, 3);
        cairo_fill(cr);
        SetColour(cr, Hex(0xFFFFFF, 0.18));
        cairo_rectangle(cr, 0, p * plank + 3, s, 2);
        cairo_fill(cr);
        // The same rng carries on from the tints and shifts, so an extra draw in the first loop
        // would move the joints. Stopping at s - 4 keeps the 3 pixel joint inside the canvas.
        const double jx = rng.Uniform(0, s - 4);
        SetColour(cr, Hex(0x3A2414, 0.35));
        cairo_rectangle(cr, jx, p * plank, 3, plank);
        cairo_fill(cr);
    }
}

// Cuts 16 square cells out of one grain image, turning every other cell a quarter so that the
// grain runs across its neighbours.
void Parquet(Canvas& c, const Wall& w, int id) {
    const int s = c.width();
    Canvas grain(s, s);
    grain.SetRgba(WoodPixels({w.back, w.fore, 12, 0.8, 0, 0}, s, SeedFor(kWallSeed, uint64_t(id))));
    cairo_t* cr = c.cr();
    const double cell = s / 4.0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            cairo_save(cr);
            cairo_rectangle(cr, x * cell, y * cell, cell, cell);
            cairo_clip(cr);
            cairo_translate(cr, x * cell + cell / 2, y * cell + cell / 2);
            if ((x + y) % 2) cairo_rotate(cr, kTau / 4);
            // Each cell shows a different part of the grain by sliding the image 37 pixels per
            // column and 53 per row. The largest slide, 3 * 53 = 159, must not exceed 3/8 of s, or
            // the image no longer reaches across the cell; that needs a width of at least 424.
            cairo_set_source_surface(cr, grain.surface(), -s / 2.0 + x * 37, -s / 2.0 + y * 53);
            cairo_paint(cr);
            cairo_restore(cr);
            SetColour(cr, Hex(0x3A2414, 0.35));
            cairo_set_line_width(cr, 2);
            // The clip and rotation are gone by now, so these are plain canvas coordinates.
            // Insetting by 1 keeps the 2 pixel stroke within its own cell.
            cairo_rectangle(cr, x * cell + 1, y * cell + 1, cell - 2, cell - 2);
            cairo_stroke(cr);
            // Two lines split the cell into three slats, running the same way as its grain:
            // upright in the turned cells, level in the others.
            for (int k = 1; k < 3; ++k) {
                SetColour(cr, Hex(0x3A2414, 0.18));
                if ((x + y) % 2)
                    cairo_rectangle(cr, x * cell + k * cell / 3, y * cell, 1.5, cell);
                else
                    cairo_rectangle(cr, x * cell, y * cell + k * cell / 3, cell, 1.5);
                cairo_fill(cr);
            }
        }
}

// Fills the canvas with back, draws the motif for w.kind, then speckles the result. Positions are
// drawn from rng before Wrapped is called, so all nine copies agree.
void Pattern(Canvas& c, const Wall& w, int id) {
    cairo_t* cr = c.cr();
    const double s = c.width();
    SetColour(cr, w.back);
    cairo_paint(cr);
    Rng rng(SeedFor(kWallSeed, uint64_t(id), 2));
    switch (w.kind) {
        case 2:
            SetColour(cr, w.fore);
            for (int y = 0; y < 6; ++y)
                for (int x = 0; x < 6; ++x) {
                    // Without a new sub-path, cairo_arc would join each dot to the previous one
                    // with a straight line.
                    cairo_new_sub_path(cr);
                    cairo_arc(cr, (x + (y % 2) * 0.5) * s / 6, (y + 0.5) * s / 6, s / 40, 0, kTau);
                }
            cairo_fill(cr);
            break;
        case 3:
            SetColour(cr, w.fore);
            // Stripes repeat every s / 8 and lean by s, which is eight whole repeats, so the top
            // and bottom edges match. Starting at -8 fills the lower left corner, which stripes
            // from 0 onwards would miss.
            for (int i = -8; i < 8; ++i) {
                cairo_move_to(cr, i * s / 8, 0);
                cairo_line_to(cr, i * s / 8 + s / 16, 0);
                cairo_line_to(cr, i * s / 8 + s / 16 + s, s);
                cairo_line_to(cr, i * s / 8 + s, s);
                cairo_close_path(cr);
            }
            cairo_fill(cr);
            break;
        case 4:
            SetColour(cr, WithAlpha(w.fore, 0.5));
            for (int i = 0; i < 16; i += 2) {
                cairo_rectangle(cr, i * s / 16, 0, s / 16, s);
                cairo_rectangle(cr, 0, i * s / 16, s, s / 16);
            }
            cairo_fill(cr);
            break;
        case 5: {
            std::vector<Pt> big, small;
            for (int i = 0; i < 14; ++i) big.push_back({rng.Uniform(0, s), rng.Uniform(0, s)});
            for (int i = 0; i < 60; ++i) small.push_back({rng.Uniform(0, s), rng.Uniform(0, s)});
            Wrapped(cr, s, [&] {
                SetColour(cr, w.fore);
                for (const Pt& p : big) AddRing(cr, Star(p.x, p.y, s / 34, s / 80, 5));
                cairo_fill(cr);
                SetColour(cr, WithAlpha(w.extra, 0.8));
                for (const Pt& p : small) {
                    cairo_new_sub_path(cr);
                    cairo_arc(cr, p.x, p.y, 1.5, 0, kTau);
                }
                cairo_fill(cr);
            });
            break;
        }
        case 6:
            Wrapped(cr, s, [&] {
                SetColour(cr, w.fore);
                for (int y = 0; y < 5; ++y)
                    for (int x = 0; x < 5; ++x)
                        Heart(cr, (x + (y % 2) * 0.5) * s / 5, (y + 0.5) * s / 5, s / 20);
                cairo_fill(cr);
            });
            break;
        case 7:
            for (int row = 0; row < 8; ++row) {
                const double y0 = row * s / 8;
                cairo_move_to(cr, 0, y0);
                // Four whole sine periods fit the width, so each band leaves the right edge at the
                // height where it enters on the left. The second loop runs backwards to close the
                // band along its lower side.
                for (int x = 0; x <= 64; ++x)
                    cairo_line_to(cr, x * s / 64, y0 + s / 40 * std::sin(x / 64.0 * kTau * 4));
                cairo_line_to(cr, s, y0 + s / 16);
                for (int x = 64; x >= 0; --x)
                    cairo_line_to(cr, x * s / 64, y0 + s / 16 + s / 40 * std::sin(x / 64.0 * kTau * 4));
                cairo_close_path(cr);
                SetColour(cr, row % 2 ? w.fore : WithAlpha(w.extra, 0.7));
                cairo_fill(cr);
            }
            break;
        case 8: {
            // Staggered rows of hexagons; 4 across and 6 down repeat exactly over the tile.
            Wrapped(cr, s, [&] {
                for (int y = 0; y < 6; ++y)
                    for (int x = 0; x < 4; ++x) {
                        const double cx = (x + (y % 2) * 0.5) * s / 4, cy = y * s / 6;
                        cairo_new_sub_path(cr);
                        for (int k = 0; k < 6; ++k) {
                            const double a = kTau * (k + 0.5) / 6;
                            // Rows are s / 6 apart, 1.5 times the s / 9 corner radius, which is
                            // the spacing of pointed-top hexagons. The 0.92 narrows them to leave
                            // a gap between neighbours.
                            cairo_line_to(cr, cx + s / 8 * 0.92 * std::cos(a), cy + s / 9 * std::sin(a));
                        }
                        cairo_close_path(cr);
                    }
                SetColour(cr, w.fore);
                cairo_set_line_width(cr, 5);
                cairo_stroke(cr);
            });
            break;
        }
        case 9: {
            std::vector<std::pair<Pt, double>> leaves;
            for (int i = 0; i < 22; ++i)
                leaves.push_back({{rng.Uniform(0, s), rng.Uniform(0, s)}, rng.Uniform(0, 360)});
            Wrapped(cr, s, [&] {
                for (size_t i = 0; i < leaves.size(); ++i) {
                    const auto& [p, a] = leaves[i];
                    AddRing(cr, Ellipse(p.x, p.y, s / 22, s / 55, a));
                    SetColour(cr, i % 2 ? w.fore : w.extra);
                    cairo_fill(cr);
                }
            });
            break;
        }
        case 10: {
            std::vector<Pt> clouds;
            for (int i = 0; i < 7; ++i) clouds.push_back({rng.Uniform(0, s), rng.Uniform(0, s)});
            Wrapped(cr, s, [&] {
                SetColour(cr, WithAlpha(w.fore, 0.9));
                for (const Pt& p : clouds) {
                    // Each cloud is four overlapping circles, with offsets and radii in units of s
                    // / 24. They share a single fill, so the overlaps do not become more opaque
                    // than the rest.
                    for (const auto& [dx, dy, r] :
                         {std::tuple{0.0, 0.0, 1.0}, {-1.1, 0.3, 0.7}, {1.1, 0.3, 0.75}, {0.5, -0.5, 0.8}}) {
                        cairo_new_sub_path(cr);
                        cairo_arc(cr, p.x + dx * s / 24, p.y + dy * s / 24, r * s / 24, 0, kTau);
                    }
                }
                cairo_fill(cr);
            });
            break;
        }
        case 11: {
            // The bound 4 in rng.Int below is the last index of this array, so the two must change
            // together.
            const Rgb colours[] = {w.fore, w.extra, Hex(0xFFD23F), Hex(0x5CC27A), Hex(0xA98BF0)};
            std::vector<std::tuple<Pt, double, int>> bits;
            for (int i = 0; i < 70; ++i)
                bits.push_back({{rng.Uniform(0, s), rng.Uniform(0, s)}, rng.Uniform(0, kTau), rng.Int(0, 4)});
            Wrapped(cr, s, [&] {
                for (const auto& [p, a, k] : bits) {
                    cairo_save(cr);
                    cairo_translate(cr, p.x, p.y);
                    cairo_rotate(cr, a);
                    cairo_rectangle(cr, -6, -2.5, 12, 5);
                    SetColour(cr, colours[k]);
                    cairo_fill(cr);
                    cairo_restore(cr);
                }
            });
            break;
        }
        case 12:
            for (int i = 0; i < 8; ++i) {
                // Filling at each step, not once at the end, lets bands from different steps blend
                // where they cross.
                SetColour(cr, WithAlpha(i % 2 ? w.extra : w.fore, 0.28));
                cairo_rectangle(cr, i * s / 8, 0, s / 16, s);
                cairo_rectangle(cr, 0, i * s / 8, s, s / 16);
                cairo_fill(cr);
            }
            SetColour(cr, Hex(0xFFFFFF, 0.5));
            for (int i = 0; i < 8; ++i) {
                cairo_rectangle(cr, i * s / 8 + s / 32, 0, 2, s);
                cairo_rectangle(cr, 0, i * s / 8 + s / 32, s, 2);
            }
            cairo_fill(cr);
            break;
        case 13:
            SetColour(cr, w.fore);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x) {
                    const double cx = (x + 0.5) * s / 4, cy = (y + 0.5) * s / 4;
                    if ((x + y) % 2) continue;
                    cairo_move_to(cr, cx, cy - s / 8);
                    cairo_line_to(cr, cx + s / 8, cy);
                    cairo_line_to(cr, cx, cy + s / 8);
                    cairo_line_to(cr, cx - s / 8, cy);
                    cairo_close_path(cr);
                }
            cairo_fill(cr);
            SetColour(cr, WithAlpha(w.extra, 0.8));
            cairo_set_line_width(cr, 2);
            cairo_set_dash(cr, std::vector<double>{8, 6}.data(), 2, 0);
            // Both sets of diagonals pass through the centres of the s / 4 cells, so they cross in
            // the middle of the diamonds.
            for (int i = -4; i <= 4; ++i) {
                cairo_move_to(cr, i * s / 4, 0);
                cairo_line_to(cr, i * s / 4 + s, s);
                cairo_move_to(cr, i * s / 4 + s, 0);
                cairo_line_to(cr, i * s / 4, s);
            }
            cairo_stroke(cr);
            // Dashes are context state, so later strokes on this canvas would be broken up without
            // this reset.
            cairo_set_dash(cr, nullptr, 0, 0);
            break;
        case 14:
            SetColour(cr, w.fore);
            cairo_set_line_width(cr, s / 24);
            cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
            for (int row = 0; row < 8; ++row) {
                const double y = row * s / 8 + s / 16;
                cairo_move_to(cr, -s / 16, y + s / 32);
                // Points 0 and 8 both lie at y + s / 32, so the zigzag ends at the height where it
                // began. Even with the stroke width, the first and last rows stay inside the
                // canvas and need no vertical wrapping.
                for (int k = 0; k <= 8; ++k) cairo_line_to(cr, k * s / 8, y + (k % 2 ? -s / 32 : s / 32));
                cairo_stroke(cr);
            }
            break;
        default: {
            std::vector<std::pair<Pt, double>> bubbles;
            for (int i = 0; i < 26; ++i)
                bubbles.push_back({{rng.Uniform(0, s), rng.Uniform(0, s)}, rng.Uniform(s / 70, s / 22)});
            Wrapped(cr, s, [&] {
                for (const auto& [p, r] : bubbles) {
                    cairo_new_path(cr);
                    cairo_arc(cr, p.x, p.y, r, 0, kTau);
                    SetColour(cr, WithAlpha(w.fore, 0.55));
                    // Keeping the path lets the rim be stroked on the same circle. The highlight
                    // further down reuses the rim colour, which is still set.
                    cairo_fill_preserve(cr);
                    SetColour(cr, WithAlpha(w.extra, 0.9));
                    cairo_set_line_width(cr, 2);
                    cairo_stroke(cr);
                    cairo_new_path(cr);
                    cairo_arc(cr, p.x - r * 0.35, p.y - r * 0.35, r * 0.25, 0, kTau);
                    cairo_fill(cr);
                }
            });
            break;
        }
    }
    // A faint paper grain keeps flat colours from looking digital.
    Rng grain(SeedFor(kWallSeed, uint64_t(id), 3));
    // The speckles have a seed of their own, so changing how many draws a pattern makes does not
    // move them.
    for (int i = 0; i < 900; ++i) {
        SetColour(cr, grain.Chance(0.5) ? Hex(0xFFFFFF, 0.06) : Hex(0x000000, 0.03));
        cairo_rectangle(cr, grain.Uniform(0, s), grain.Uniform(0, s), 2, 2);
        cairo_fill(cr);
    }
}

}  // namespace

// Ids past the end start over: with 18 rows, id 18 gives "Honey Planks" again. A negative id would
// index before the table.
std::string WallpaperName(int id) {
    return kWalls[id % kWallpaperCount].name;
}

Rgb WallpaperTone(int id) {
    const Wall& w = kWalls[id % kWallpaperCount];
    return Mix(w.back, w.fore, 0.4);
}

void PaintWallpaper(Canvas& c, int id) {
    const Wall& w = kWalls[id % kWallpaperCount];
    // The painters work in canvas pixels, so any scale or offset left on the context has to go
    // first. They receive the unwrapped id for seeding, so ids 0 and 18 share colours but are
    // seeded differently.
    cairo_identity_matrix(c.cr());
    if (w.kind == 0)
        Planks(c, w, id);
    else if (w.kind == 1)
        Parquet(c, w, id);
    else
        Pattern(c, w, id);
}

}  // namespace levelgen

/*
 * Draws the final picture, the wooden pieces and the pins in world units with y up. Each routine
 * layers a drop shadow, a face and shading, with the light coming from the upper left. Line widths
 * and the pin radius have a world size but grow when that would be too few pixels. The picture
 * reads its pixel size from the canvas, so the view must be set before it; the piece and pin
 * routines take the pixel size from the caller.
 */
#include "tools/levelgen/illustration.h"

#include <algorithm>
#include <cmath>

namespace levelgen {

namespace {
constexpr double kTau = 6.283185307179586;

// Returns the even mix of that layer's top and bottom colours. On equal areas the earlier layer
// wins, and without a body layer the grey remains.
Rgb MainColour(const Shape& s) {
    // The biggest body layer decides the outline colour.
    double best = -1;
    Rgb c = Hex(0x888888);
    for (const Layer& l : s.layers)
        if (l.body)
            if (const double a = Area(l.region); a > best) best = a, c = Mix(l.top, l.bottom, 0.5);
    return c;
}
}  // namespace

// A size of 5.4 centred on the origin gives -2.7 to 2.7. With BuildLevel's 5-unit fit that leaves
// 0.2 around the silhouette, enough for the shadow, which reaches 0.15 below it.
Bounds SpriteSquare(const Level& level) {
    const double h = level.finalSpriteSize / 2;
    return {level.finalSpriteOffset.x - h, level.finalSpriteOffset.y - h, level.finalSpriteOffset.x + h,
            level.finalSpriteOffset.y + h};
}

void DrawIllustration(Canvas& c, const Level& level) {
    cairo_t* cr = c.cr();
    const double px = 1.0 / c.PixelScale();  // one pixel in world units
    const Region& sil = level.outline;
    const Bounds b = BoundsOf(sil);
    const Rgb main = MainColour(level.shape);

    // A soft shadow under the picture lifts it off the board.
    cairo_save(cr);
    cairo_translate(cr, 0.04, -0.07);
    // Four fills grown by 0.08 down to 0.02 overlap, so the alpha builds up from 0.045 at the rim
    // to about 0.17 in the middle, which imitates a blur.
    for (int i = 4; i >= 1; --i) {
        cairo_new_path(cr);
        AddRegion(cr, Offset(sil, 0.02 * i));
        SetColour(cr, Hex(0x000000, 0.045));
        cairo_fill(cr);
    }
    cairo_restore(cr);

    cairo_save(cr);
    cairo_new_path(cr);
    AddRegion(cr, sil);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    // Layers, light and rim shading are cut to the silhouette from here until the restore.
    cairo_clip(cr);
    // The base coat keeps gaps between layers from showing through as transparent.
    FillRegion(cr, sil, main);
    for (const Layer& l : level.shape.layers) FillRegionGradient(cr, l.region, l.top, l.bottom);

    // Light from the upper left: a broad soft highlight and a darker lower right.
    const double r = std::max(b.Width(), b.Height());
    // For a 5 by 5 picture centred on the origin the light sits at (-1, 1.25) with radius 4.5: the
    // white fades out by 2.475, then a dark tint grows towards the far corner.
    cairo_pattern_t* light =
        cairo_pattern_create_radial(b.minX + 0.3 * b.Width(), b.maxY - 0.25 * b.Height(), 0,
                                    b.minX + 0.3 * b.Width(), b.maxY - 0.25 * b.Height(), r * 0.9);
    cairo_pattern_add_color_stop_rgba(light, 0, 1, 1, 1, 0.26);
    cairo_pattern_add_color_stop_rgba(light, 0.55, 1, 1, 1, 0.0);
    cairo_pattern_add_color_stop_rgba(light, 1, 0, 0, 0.1, 0.16);
    cairo_set_source(cr, light);
    cairo_paint(cr);
    cairo_pattern_destroy(light);

    // Rim shading inside the edge gives the flat shapes some roundness.
    cairo_new_path(cr);
    AddRegion(cr, sil);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SetColour(cr, WithAlpha(Shade(main, -0.5), 0.16));
    // The clip hides the outer half, leaving a band 0.11 wide.
    cairo_set_line_width(cr, 0.22);
    cairo_stroke(cr);
    cairo_restore(cr);

    // Crisp outline in a deep tone of the subject's colour.
    cairo_new_path(cr);
    AddRegion(cr, sil);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SetColour(cr, Shade(main, -0.55));
    // At 100 pixels per unit the width is 0.035; at 50, three pixels are wider and give 0.06.
    cairo_set_line_width(cr, std::max(3.0 * px, 0.035));
    cairo_stroke(cr);
}

// The wood pattern stays the caller's and is not released here. The outer save and restore pair
// returns the context's settings as they were.
void DrawWoodPiece(cairo_t* cr, const Ring& ring, cairo_pattern_t* wood, double pixel, bool snapped) {
    cairo_save(cr);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // Drop shadow.
    cairo_save(cr);
    cairo_translate(cr, 0.035, -0.06);
    cairo_new_path(cr);
    AddRing(cr, ring);
    SetColour(cr, Hex(0x2A1A0E, 0.28));
    cairo_fill(cr);
    cairo_restore(cr);
    // Face.
    cairo_new_path(cr);
    AddRing(cr, ring);
    cairo_set_source(cr, wood);
    // The path is preserved for the snapped tint and then for the clip, which consumes it; the
    // bevel therefore starts from an empty path.
    cairo_fill_preserve(cr);
    if (snapped) {
        SetColour(cr, Hex(0x000000, 0.08));
        cairo_fill_preserve(cr);
    }
    // Bevel: light on the upper-left edges, shadow on the lower-right ones.
    cairo_clip(cr);
    cairo_save(cr);
    // A ring moved to the upper left brings its lower-right edges inside the clip, so the dark
    // stroke shows mostly there. The light stroke below uses the opposite shift.
    cairo_translate(cr, -0.03, 0.03);
    AddRing(cr, ring);
    cairo_restore(cr);
    cairo_set_line_width(cr, 0.07);
    SetColour(cr, Hex(0x3A2210, 0.32));
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, 0.03, -0.03);
    AddRing(cr, ring);
    cairo_restore(cr);
    SetColour(cr, Hex(0xFFF4DC, 0.35));
    cairo_stroke(cr);
    // Lifts the clip so that both halves of the outline stroke show. This also drops a clip set by
    // the caller, until the final restore brings it back.
    cairo_reset_clip(cr);
    cairo_new_path(cr);
    AddRing(cr, ring);
    cairo_set_line_width(cr, std::max(1.2 * pixel, 0.012));
    SetColour(cr, Hex(0x4A2C14, 0.75));
    cairo_stroke(cr);
    cairo_restore(cr);
}

void DrawPin(cairo_t* cr, Pt p, Rgb colour, double pixel) {
    // At 20 pixels per unit, pixel is 0.05 and the radius becomes 0.15.
    const double r = std::max(0.085, 3 * pixel);
    // Without an empty path, the arc would be joined by a line to the previous current point.
    cairo_new_path(cr);
    cairo_arc(cr, p.x + 0.02, p.y - 0.03, r, 0, kTau);
    SetColour(cr, Hex(0x000000, 0.3));
    cairo_fill(cr);
    // The small bright circle sits off centre towards the light but inside the rim, so the head
    // looks domed.
    cairo_pattern_t* g = cairo_pattern_create_radial(p.x - r * 0.35, p.y + r * 0.35, r * 0.1, p.x, p.y, r);
    const Rgb hi = Shade(colour, 0.55), lo = Shade(colour, -0.3);
    cairo_pattern_add_color_stop_rgb(g, 0, hi.r, hi.g, hi.b);
    cairo_pattern_add_color_stop_rgb(g, 1, lo.r, lo.g, lo.b);
    cairo_new_path(cr);
    cairo_arc(cr, p.x, p.y, r, 0, kTau);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

}  // namespace levelgen

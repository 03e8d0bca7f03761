/*
 * Paints icons back to front with Cairo, each step covering the one before. The material icon
 * works in a view of -1 to 1 on both axes and reuses one jigsaw region for shadow, face, bevel and
 * outline, so these stay aligned. The wallpaper icon resets the matrix and works in pixels, as
 * fractions of the canvas width. Both change the canvas's context directly, and what they set
 * outside a save and restore pair stays set afterwards.
 */
#include "tools/levelgen/icons.h"

#include <cmath>

namespace levelgen {

namespace {

constexpr double kTau = 6.283185307179586;

// Tabs are joined at the top and right, sockets cut at the left and bottom. Each circle must
// straddle the body edge at 0.56: the top tab spans y 0.5 to 0.9 and so fuses with the body, and
// the left socket spans x -0.6 to -0.24 and so opens to the outside instead of becoming a hole.
Region JigsawPiece() {
    Region r{RoundRect(-0.56, -0.56, 0.56, 0.56, 0.1)};
    r = Union(r, Region{Circle(0, 0.7, 0.2)});
    r = Union(r, Region{Circle(0.7, 0, 0.2)});
    r = Difference(r, Region{Circle(-0.42, 0, 0.18)});
    r = Difference(r, Region{Circle(0, -0.42, 0.18)});
    return r;
}

// Appends a four-pointed star to the path without painting it, so several can share one fill. Both
// control points of a curve coincide near the centre, which pulls the sides inward.
void Sparkle(cairo_t* cr, double x, double y, double r) {
    cairo_move_to(cr, x, y + r);
    cairo_curve_to(cr, x + r * 0.15, y + r * 0.15, x + r * 0.15, y + r * 0.15, x + r, y);
    cairo_curve_to(cr, x + r * 0.15, y - r * 0.15, x + r * 0.15, y - r * 0.15, x, y - r);
    cairo_curve_to(cr, x - r * 0.15, y - r * 0.15, x - r * 0.15, y - r * 0.15, x - r, y);
    cairo_curve_to(cr, x - r * 0.15, y + r * 0.15, x - r * 0.15, y + r * 0.15, x, y + r);
    cairo_close_path(cr);
}

}  // namespace

void PaintMaterialIcon(Canvas& c, const Canvas& texture, IconKind kind) {
    cairo_t* cr = c.cr();
    c.View({-1, -1, 1, 1});
    const Region piece = JigsawPiece();
    if (kind == IconKind::Full) {
        cairo_pattern_t* glow = cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
        cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.95, 0.7, 0.95);
        cairo_pattern_add_color_stop_rgba(glow, 0.6, 1, 0.85, 0.5, 0.35);
        // Alpha reaches zero at radius 1, where the view ends, so no square edge shows.
        cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.8, 0.4, 0);
        cairo_set_source(cr, glow);
        cairo_paint(cr);
        cairo_pattern_destroy(glow);
        SetColour(cr, Hex(0xFFFFFF, 0.95));
        Sparkle(cr, -0.72, 0.66, 0.13);
        Sparkle(cr, 0.74, -0.7, 0.1);
        Sparkle(cr, 0.8, 0.72, 0.07);
        cairo_fill(cr);
        // The tilt comes after the glow and sparkles, which stay upright. Fill and Base skip it
        // and keep identical geometry.
        cairo_rotate(cr, -8 * kTau / 360);
        cairo_scale(cr, 0.92, 0.92);
    }
    // Drop shadow.
    cairo_save(cr);
    cairo_translate(cr, 0.03, -0.06);
    FillRegion(cr, piece, Hex(0x3A2414, kind == IconKind::Base ? 0.15 : 0.3));
    cairo_restore(cr);
    cairo_new_path(cr);
    AddRegion(cr, piece);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    if (kind == IconKind::Base) {
        SetColour(cr, Hex(0xC9C1B8));
        cairo_fill(cr);
    } else {
        cairo_pattern_t* p = TexturePattern(texture, 1.4, 0);
        cairo_set_source(cr, p);
        cairo_fill(cr);
        // The context holds its own reference to the source, so the pattern can be released here.
        cairo_pattern_destroy(p);
    }
    // Bevel and gloss.
    cairo_save(cr);
    cairo_new_path(cr);
    AddRegion(cr, piece);
    // The clip keeps the bevel strokes and the gloss inside the piece.
    cairo_clip(cr);
    cairo_save(cr);
    // Cairo keeps path points already transformed, so the shift survives the restore. The right
    // edge moves from 0.56 to 0.52 and its 0.12 stroke darkens 0.46 to 0.56; on the left just 0.02
    // remains inside.
    cairo_translate(cr, -0.04, 0.04);
    AddRegion(cr, piece);
    cairo_restore(cr);
    cairo_set_line_width(cr, 0.12);
    SetColour(cr, Hex(0x2A1A0E, 0.3));
    cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, 0.04, -0.04);
    AddRegion(cr, piece);
    cairo_restore(cr);
    SetColour(cr, Hex(0xFFFFFF, 0.4));
    cairo_stroke(cr);
    cairo_pattern_t* gloss = cairo_pattern_create_linear(0, 0.9, 0, -0.2);
    cairo_pattern_add_color_stop_rgba(gloss, 0, 1, 1, 1, 0.28);
    cairo_pattern_add_color_stop_rgba(gloss, 1, 1, 1, 1, 0);
    cairo_set_source(cr, gloss);
    cairo_paint(cr);
    cairo_pattern_destroy(gloss);
    cairo_restore(cr);
    // The clip is gone by now, so the outline keeps its full width across the edge.
    cairo_new_path(cr);
    AddRegion(cr, piece);
    cairo_set_line_width(cr, 0.035);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    SetColour(cr, kind == IconKind::Base ? Hex(0x8E867E) : Hex(0x4A2C14, 0.85));
    cairo_stroke(cr);
}

void PaintWallpaperIcon(Canvas& c, const Canvas& texture) {
    cairo_t* cr = c.cr();
    const double s = c.width();
    // With the identity matrix y points down, so the shadow's larger y offset places it lower.
    cairo_identity_matrix(cr);
    AddRoundRect(cr, s * 0.08, s * 0.1, s * 0.84, s * 0.84, s * 0.12);
    SetColour(cr, Hex(0x3A2414, 0.25));
    cairo_fill(cr);
    AddRoundRect(cr, s * 0.06, s * 0.06, s * 0.84, s * 0.84, s * 0.12);
    SetColour(cr, Hex(0xFFFFFF));
    cairo_fill(cr);
    cairo_save(cr);
    AddRoundRect(cr, s * 0.1, s * 0.1, s * 0.76, s * 0.76, s * 0.09);
    cairo_clip(cr);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(texture.surface());
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t m;
    // A pattern matrix maps user space to texture space, so 2.0 halves the texture: a 512-pixel
    // tile repeats every 256 icon pixels.
    cairo_matrix_init_scale(&m, 2.0, 2.0);
    cairo_pattern_set_matrix(p, &m);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
    cairo_pattern_t* gloss = cairo_pattern_create_linear(0, s * 0.1, 0, s * 0.6);
    cairo_pattern_add_color_stop_rgba(gloss, 0, 1, 1, 1, 0.3);
    cairo_pattern_add_color_stop_rgba(gloss, 1, 1, 1, 1, 0);
    cairo_set_source(cr, gloss);
    cairo_paint(cr);
    cairo_pattern_destroy(gloss);
    cairo_restore(cr);
}

}  // namespace levelgen

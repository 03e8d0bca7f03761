/*
 * Paints the user interface sprites as cairo vector shapes and lists them in one table of name,
 * size and painter. The table is built once, and each painter runs later on a canvas of its
 * entry's size. Path helpers add shapes, Glyph draws white symbols, and the sprite functions stack
 * fills from back to front, so the order of calls is the layering. The cairo context keeps its
 * source, line and fill settings between calls, while cairo_fill and cairo_stroke use up the path,
 * which is why a shape is often built again for its next layer.
 */
#include "tools/levelgen/ui_sprites.h"

#include <cmath>

namespace levelgen {

namespace {

constexpr double kTau = 6.283185307179586;

// ---- helpers (pixel space, y down) ----

void Vertical(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom) {
    // The gradient is fixed to the user space in force at this call, so an active rotation turns
    // it too. Beyond y0 and y1 cairo continues the end colours.
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(g, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(g, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_set_source(cr, g);
    // The context holds its own reference to the pattern, so dropping this one does not end it.
    cairo_pattern_destroy(g);
}

// A glossy rounded slab: the base of buttons, tabs and frames.
void Slab(cairo_t* cr, double x, double y, double w, double h, double r, Rgb c, double lip = 0.1) {
    // Shadow, dark lip and lit face are stacked, each ending higher than the one beneath. On a
    // 144-pixel-high button h is 136 and l is 13.6, so they end 136, 126.5 and 118.3 below y,
    // which leaves about 8 pixels of lip and 9.5 of shadow in view.
    const double l = h * lip;
    AddRoundRect(cr, x, y + l * 0.6, w, h - l * 0.6, r);
    SetColour(cr, Hex(0x000000, 0.18));
    cairo_fill(cr);
    AddRoundRect(cr, x, y + l * 0.3, w, h - l, r);
    SetColour(cr, Shade(c, -0.3));
    cairo_fill(cr);
    AddRoundRect(cr, x, y, w, h - l * 1.3, r);
    Vertical(cr, y, y + h - l, Shade(c, 0.18), c);
    cairo_fill(cr);
    AddRoundRect(cr, x + w * 0.06, y + h * 0.07, w * 0.88, (h - l) * 0.38, r * 0.7);
    SetColour(cr, Hex(0xFFFFFF, 0.28));
    cairo_fill(cr);
}

// Adds a full circle to the current path without painting it. The new sub-path stops cairo from
// drawing a line from the previous point to the arc, so several circles can share one fill.
void Circle(cairo_t* cr, double x, double y, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x, y, r, 0, kTau);
}

// Adds a star of ten corners 36 degrees apart, the odd ones pulled in to r * inner. It starts a
// quarter turn back from zero, which is straight up because y grows downwards. With r = 100 and
// the default inner, corners alternate between 100 and 45 from the centre.
void StarPath(cairo_t* cr, double x, double y, double r, double inner = 0.45) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < 10; ++i) {
        const double a = -kTau / 4 + i * kTau / 10, rad = i % 2 ? r * inner : r;
        cairo_line_to(cr, x + rad * std::cos(a), y + rad * std::sin(a));
    }
    cairo_close_path(cr);
}

// Strokes and fills glyphs in white with a soft dark shadow below.
template <class F>
void WhiteGlyph(cairo_t* cr, double shadow, F&& path) {
    // The callback runs twice because the fill empties the path and the shift only moves points
    // added while it is active. It must set any fill rule it needs on each run, since
    // cairo_restore undoes the first setting.
    cairo_save(cr);
    cairo_translate(cr, 0, shadow);
    path();
    SetColour(cr, Hex(0x000000, 0.22));
    cairo_fill(cr);
    cairo_restore(cr);
    path();
    SetColour(cr, Hex(0xFFFFFF));
    cairo_fill(cr);
}

void Thick(cairo_t* cr, double w) {
    cairo_set_line_width(cr, w);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

// ---- glyphs, drawn into a s x s square ----

void GlyphPath(cairo_t* cr, const std::string& name, double s) {
    // Leaves the outline of the named glyph as the current path for WhiteGlyph to fill. A name
    // that matches no branch leaves the path empty and paints nothing.
    const double c = s / 2;
    cairo_new_path(cr);
    if (name == "Close") {
        const double d = s * 0.22, w = s * 0.08;
        // The bars cross at 45 and 135 degrees. The path survives cairo_restore, so both are
        // filled together, and the winding rule keeps their crossing solid where even-odd would
        // open a hole.
        for (int k = 0; k < 2; ++k) {
            cairo_save(cr);
            cairo_translate(cr, c, c);
            cairo_rotate(cr, kTau / 8 + k * kTau / 4);
            cairo_rectangle(cr, -d * 1.3, -w, d * 2.6, w * 2);
            cairo_restore(cr);
        }
    } else if (name == "Play") {
        cairo_move_to(cr, s * 0.36, s * 0.24);
        cairo_line_to(cr, s * 0.76, c);
        cairo_line_to(cr, s * 0.36, s * 0.76);
        cairo_close_path(cr);
    } else if (name == "Skip") {
        // The second triangle starts at 0.22 + 0.28 = 0.5, exactly where the tip of the first one
        // ends.
        for (int k = 0; k < 2; ++k) {
            const double x = s * (0.22 + k * 0.28);
            cairo_move_to(cr, x, s * 0.28);
            cairo_line_to(cr, x + s * 0.28, c);
            cairo_line_to(cr, x, s * 0.72);
            cairo_close_path(cr);
        }
    } else if (name == "Back") {
        cairo_move_to(cr, s * 0.22, c);
        cairo_line_to(cr, s * 0.5, s * 0.24);
        cairo_line_to(cr, s * 0.5, s * 0.4);
        cairo_line_to(cr, s * 0.78, s * 0.4);
        cairo_line_to(cr, s * 0.78, s * 0.6);
        cairo_line_to(cr, s * 0.5, s * 0.6);
        cairo_line_to(cr, s * 0.5, s * 0.76);
        cairo_close_path(cr);
    } else if (name == "Check") {
        cairo_move_to(cr, s * 0.2, s * 0.52);
        cairo_line_to(cr, s * 0.32, s * 0.4);
        cairo_line_to(cr, s * 0.44, s * 0.54);
        cairo_line_to(cr, s * 0.7, s * 0.26);
        cairo_line_to(cr, s * 0.82, s * 0.38);
        cairo_line_to(cr, s * 0.44, s * 0.76);
        cairo_close_path(cr);
    } else if (name == "Video") {
        AddRoundRect(cr, s * 0.16, s * 0.3, s * 0.48, s * 0.4, s * 0.08);
        cairo_move_to(cr, s * 0.62, c);
        cairo_line_to(cr, s * 0.86, s * 0.32);
        cairo_line_to(cr, s * 0.86, s * 0.68);
        cairo_close_path(cr);
    } else if (name == "Settings") {
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        // Sixteen steps alternate between the outer and inner radius, giving eight teeth. Each
        // step adds two corners at one radius, 22.5 - 9 = 13.5 degrees apart; the remaining 9
        // degrees form the slanted flank. The circle after the loop becomes the hole under
        // even-odd.
        for (int i = 0; i < 16; ++i) {
            const double a = i * kTau / 16, r = i % 2 ? s * 0.3 : s * 0.38;
            const double a2 = a + kTau / 16;
            cairo_line_to(cr, c + r * std::cos(a), c + r * std::sin(a));
            cairo_line_to(cr, c + r * std::cos(a2 - kTau / 40), c + r * std::sin(a2 - kTau / 40));
        }
        cairo_close_path(cr);
        Circle(cr, c, c, s * 0.13);
    } else if (name == "Shop") {
        // A shopping bag with handles.
        AddRoundRect(cr, s * 0.2, s * 0.36, s * 0.6, s * 0.46, s * 0.06);
        cairo_new_sub_path(cr);
        // Counting down from 0 to half a turn passes over the top, because y grows downwards. The
        // second arc returns over the top at the smaller radius, so closing the path gives an
        // arched band 0.06 s thick. The lock's shackle is traced the same way.
        cairo_arc_negative(cr, c, s * 0.38, s * 0.16, 0, kTau / 2);
        cairo_arc(cr, c, s * 0.38, s * 0.1, kTau / 2, 0);
        cairo_close_path(cr);
    } else if (name == "Lock") {
        AddRoundRect(cr, s * 0.26, s * 0.44, s * 0.48, s * 0.38, s * 0.06);
        cairo_new_sub_path(cr);
        cairo_arc_negative(cr, c, s * 0.44, s * 0.18, 0, kTau / 2);
        cairo_arc(cr, c, s * 0.44, s * 0.11, kTau / 2, 0);
        cairo_close_path(cr);
    } else if (name == "Puzzle") {
        AddRoundRect(cr, s * 0.24, s * 0.3, s * 0.44, s * 0.44, s * 0.05);
        // Both tabs are centred 0.03 s outside an edge of the square, so they stand out by 0.03 +
        // 0.09 = 0.12 s and stay joined to it.
        Circle(cr, s * 0.46, s * 0.27, s * 0.09);
        Circle(cr, s * 0.71, s * 0.52, s * 0.09);
    } else if (name == "Picture") {
        // Under even-odd the outer rectangle is filled, the inner one cut out, and the hills and
        // sun filled again as a third layer. This holds only while those two stay inside the inner
        // rectangle and clear of each other.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        AddRoundRect(cr, s * 0.18, s * 0.24, s * 0.64, s * 0.52, s * 0.06);
        AddRoundRect(cr, s * 0.25, s * 0.31, s * 0.5, s * 0.38, s * 0.03);
        cairo_move_to(cr, s * 0.28, s * 0.66);
        cairo_line_to(cr, s * 0.44, s * 0.45);
        cairo_line_to(cr, s * 0.56, s * 0.58);
        cairo_line_to(cr, s * 0.62, s * 0.52);
        cairo_line_to(cr, s * 0.72, s * 0.66);
        cairo_close_path(cr);
        Circle(cr, s * 0.63, s * 0.4, s * 0.05);
    }
}

// Draws from the canvas origin at a scale set by the width, so the canvas should be square, and
// callers that want a small glyph elsewhere draw it on a canvas of its own. Restart has its own
// branch because its ring is an open arc that must be stroked, while WhiteGlyph only fills.
void Glyph(Canvas& c, const std::string& name) {
    cairo_t* cr = c.cr();
    const double s = c.width();
    if (name == "Restart") {
        cairo_save(cr);
        cairo_translate(cr, 0, s * 0.03);
        SetColour(cr, Hex(0x000000, 0.22));
        Thick(cr, s * 0.13);
        cairo_arc(cr, s / 2, s / 2, s * 0.28, kTau * 0.1, kTau * 0.82);
        cairo_stroke(cr);
        cairo_restore(cr);
        SetColour(cr, Hex(0xFFFFFF));
        cairo_arc(cr, s / 2, s / 2, s * 0.28, kTau * 0.1, kTau * 0.82);
        cairo_stroke(cr);
        const double a = kTau * 0.85, ex = s / 2 + s * 0.28 * std::cos(a),
                     ey = s / 2 + s * 0.28 * std::sin(a);
        WhiteGlyph(cr, s * 0.03, [&] {
            cairo_new_path(cr);
            cairo_move_to(cr, ex + s * 0.16, ey + s * 0.02);
            cairo_line_to(cr, ex - s * 0.12, ey - s * 0.1);
            cairo_line_to(cr, ex - s * 0.02, ey + s * 0.2);
            cairo_close_path(cr);
        });
        return;
    }
    WhiteGlyph(cr, s * 0.03, [&] { GlyphPath(cr, name, s); });
}

// ---- sprites ----

void Button(Canvas& c, Rgb colour) {
    Slab(c.cr(), 4, 4, c.width() - 8, c.height() - 8, (c.height() - 8) * 0.42, colour);
}

void Coin(Canvas& c) {
    cairo_t* cr = c.cr();
    const double s = c.width(), m = s / 2;
    Circle(cr, m, m + s * 0.04, s * 0.44);
    SetColour(cr, Hex(0xC7841A));
    cairo_fill(cr);
    Circle(cr, m, m, s * 0.44);
    Vertical(cr, 0, s, Hex(0xFFE27A), Hex(0xF5A623));
    cairo_fill(cr);
    // This darker disc shows only as a crescent behind the next one, which is smaller and sits
    // lower. The gap is 0.33 - 0.29 = 0.04 s at the top and 0.33 - 0.33 = 0 at the bottom, so the
    // centre looks pressed in.
    Circle(cr, m, m, s * 0.33);
    SetColour(cr, Hex(0xE8961E));
    cairo_fill(cr);
    Circle(cr, m, m + s * 0.02, s * 0.31);
    Vertical(cr, s * 0.2, s * 0.8, Hex(0xFFD54A), Hex(0xFFB02E));
    cairo_fill(cr);
    StarPath(cr, m, m + s * 0.01, s * 0.19);
    SetColour(cr, Hex(0xFFF3B0));
    cairo_fill(cr);
    cairo_new_path(cr);
    // The gleam runs from 198 to 252 degrees, which is the upper left, as 270 degrees points up
    // here.
    cairo_arc(cr, m, m, s * 0.4, kTau * 0.55, kTau * 0.7);
    Thick(cr, s * 0.04);
    SetColour(cr, Hex(0xFFFFFF, 0.7));
    cairo_stroke(cr);
}

void Key(Canvas& c, bool full) {
    cairo_t* cr = c.cr();
    const double s = c.width();
    cairo_save(cr);
    cairo_translate(cr, s / 2, s / 2);
    // The key is laid out along the x axis, and this turn of -45 degrees lifts its toothed end to
    // the upper right.
    cairo_rotate(cr, -kTau / 8);
    auto path = [&] {
        cairo_new_path(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        Circle(cr, -s * 0.22, 0, s * 0.18);
        Circle(cr, -s * 0.22, 0, s * 0.08);
        cairo_rectangle(cr, -s * 0.06, -s * 0.05, s * 0.48, s * 0.1);
        cairo_rectangle(cr, s * 0.26, s * 0.04, s * 0.07, s * 0.12);
        cairo_rectangle(cr, s * 0.36, s * 0.04, s * 0.06, s * 0.09);
    };
    if (full) {
        cairo_save(cr);
        // The offset is measured in the turned frame: (0.02, 0.03) s comes out on screen as about
        // (0.035, 0.007) s, mostly to the right.
        cairo_translate(cr, s * 0.02, s * 0.03);
        path();
        SetColour(cr, Hex(0xA8650E, 0.9));
        cairo_fill(cr);
        cairo_restore(cr);
        path();
        Vertical(cr, -s * 0.2, s * 0.2, Hex(0xFFE27A), Hex(0xF0A020));
        cairo_fill(cr);
    } else {
        path();
        SetColour(cr, Hex(0x000000, 0.18));
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, s * 0.025);
        SetColour(cr, Hex(0xFFFFFF, 0.7));
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

void Chest(Canvas& c, bool open) {
    cairo_t* cr = c.cr();
    const double s = c.width();
    const Rgb wood = Hex(0xC7793A), band = Hex(0xFFC23E);
    // Shadow.
    cairo_save(cr);
    // The circle is flattened as it is added, and the path outlives the restore. A radius of 0.42
    // s becomes a half-height of 0.42 * 0.18, about 0.076 s.
    cairo_translate(cr, s / 2, s * 0.88);
    cairo_scale(cr, 1, 0.18);
    Circle(cr, 0, 0, s * 0.42);
    cairo_restore(cr);
    SetColour(cr, Hex(0x000000, 0.16));
    cairo_fill(cr);
    if (open) {
        // Lid tipped back, glowing inside.
        AddRoundRect(cr, s * 0.12, s * 0.12, s * 0.76, s * 0.28, s * 0.06);
        Vertical(cr, s * 0.12, s * 0.4, Shade(wood, -0.15), Shade(wood, -0.35));
        cairo_fill(cr);
        cairo_rectangle(cr, s * 0.14, s * 0.36, s * 0.72, s * 0.12);
        SetColour(cr, Hex(0x5A2E12));
        cairo_fill(cr);
        cairo_pattern_t* glow = cairo_pattern_create_radial(s / 2, s * 0.42, 0, s / 2, s * 0.42, s * 0.4);
        cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.95, 0.6, 0.95);
        cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.9, 0.5, 0);
        cairo_set_source(cr, glow);
        // This paints the whole canvas, but the glow fades to zero alpha 0.4 s from its centre and
        // stays transparent beyond. The chest body is drawn afterwards and covers the part below
        // its rim.
        cairo_paint(cr);
        cairo_pattern_destroy(glow);
    } else {
        cairo_new_path(cr);
        cairo_move_to(cr, s * 0.12, s * 0.48);
        cairo_curve_to(cr, s * 0.12, s * 0.2, s * 0.88, s * 0.2, s * 0.88, s * 0.48);
        cairo_close_path(cr);
        Vertical(cr, s * 0.25, s * 0.48, Shade(wood, 0.15), wood);
        cairo_fill(cr);
        cairo_rectangle(cr, s * 0.44, s * 0.26, s * 0.12, s * 0.22);
        SetColour(cr, band);
        cairo_fill(cr);
    }
    AddRoundRect(cr, s * 0.12, s * 0.46, s * 0.76, s * 0.38, s * 0.04);
    Vertical(cr, s * 0.46, s * 0.84, wood, Shade(wood, -0.25));
    cairo_fill(cr);
    // The straps and the rim are collected into one path and filled together. They overlap, which
    // the winding rule fills solid and even-odd would not.
    for (double x : {0.16, 0.8}) {
        cairo_rectangle(cr, s * x, s * 0.46, s * 0.05, s * 0.38);
    }
    cairo_rectangle(cr, s * 0.12, s * 0.46, s * 0.76, s * 0.05);
    SetColour(cr, band);
    cairo_fill(cr);
    AddRoundRect(cr, s * 0.43, s * 0.48, s * 0.14, s * 0.16, s * 0.03);
    SetColour(cr, Hex(0xFFE27A));
    cairo_fill(cr);
    Circle(cr, s / 2, s * 0.55, s * 0.025);
    SetColour(cr, Hex(0x5A2E12));
    cairo_fill(cr);
    for (int i = 0; i < 3; ++i) {
        cairo_rectangle(cr, s * 0.22, s * (0.6 + i * 0.08), s * 0.56, s * 0.008);
    }
    SetColour(cr, Hex(0x000000, 0.12));
    cairo_fill(cr);
    if (open) {
        StarPath(cr, s * 0.3, s * 0.24, s * 0.05);
        StarPath(cr, s * 0.7, s * 0.2, s * 0.04);
        StarPath(cr, s * 0.52, s * 0.08, s * 0.035);
        SetColour(cr, Hex(0xFFFFFF));
        cairo_fill(cr);
    }
}

void Banner(Canvas& c, Rgb colour) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    // Folded tails behind the band.
    for (int side = 0; side < 2; ++side) {
        cairo_save(cr);
        // The second pass maps x to w - x, so the left tail's numbers also draw the right one:
        // 0.02 w lands at 0.98 w.
        if (side) {
            cairo_translate(cr, w, 0);
            cairo_scale(cr, -1, 1);
        }
        cairo_move_to(cr, w * 0.02, h * 0.3);
        cairo_line_to(cr, w * 0.16, h * 0.3);
        cairo_line_to(cr, w * 0.16, h * 0.88);
        cairo_line_to(cr, w * 0.02, h * 0.88);
        cairo_line_to(cr, w * 0.07, h * 0.59);
        cairo_close_path(cr);
        SetColour(cr, Shade(colour, -0.3));
        cairo_fill(cr);
        // This darker triangle reads as the fold. The band is painted later and ends at 0.74 h, so
        // it hides the triangle's upper edge at 0.72 h.
        cairo_move_to(cr, w * 0.12, h * 0.72);
        cairo_line_to(cr, w * 0.16, h * 0.88);
        cairo_line_to(cr, w * 0.16, h * 0.72);
        cairo_close_path(cr);
        SetColour(cr, Shade(colour, -0.5));
        cairo_fill(cr);
        cairo_restore(cr);
    }
    AddRoundRect(cr, w * 0.12, h * 0.1, w * 0.76, h * 0.64, h * 0.12);
    Vertical(cr, h * 0.1, h * 0.74, Shade(colour, 0.2), colour);
    cairo_fill(cr);
    AddRoundRect(cr, w * 0.14, h * 0.14, w * 0.72, h * 0.2, h * 0.1);
    SetColour(cr, Hex(0xFFFFFF, 0.25));
    cairo_fill(cr);
    cairo_set_line_width(cr, 3);
    // cairo copies the dash lengths during the call, so the temporary vector may end with the
    // statement. The pattern stays set until it is cleared after the stroke.
    cairo_set_dash(cr, std::vector<double>{10, 8}.data(), 2, 0);
    AddRoundRect(cr, w * 0.14, h * 0.16, w * 0.72, h * 0.52, h * 0.1);
    SetColour(cr, Hex(0xFFFFFF, 0.5));
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
}

void SadFace(Canvas& c) {
    cairo_t* cr = c.cr();
    const double s = c.width(), m = s / 2;
    Circle(cr, m, m + s * 0.03, s * 0.42);
    SetColour(cr, Hex(0xE0A020));
    cairo_fill(cr);
    Circle(cr, m, m, s * 0.42);
    Vertical(cr, 0, s, Hex(0xFFE27A), Hex(0xFFC23E));
    cairo_fill(cr);
    Circle(cr, m - s * 0.14, m - s * 0.06, s * 0.05);
    Circle(cr, m + s * 0.14, m - s * 0.06, s * 0.05);
    SetColour(cr, Hex(0x5A3A22));
    cairo_fill(cr);
    cairo_new_path(cr);
    // Going down from -36 to -144 degrees passes the top of the circle, so the mouth arches up:
    // its middle is 0.11 s below the face centre and its corners about 0.17 s. The stroke reuses
    // the eye colour, which is still the source.
    cairo_arc_negative(cr, m, m + s * 0.26, s * 0.15, -kTau * 0.1, -kTau * 0.4);
    Thick(cr, s * 0.04);
    cairo_stroke(cr);
    // A tear.
    cairo_move_to(cr, m + s * 0.18, m + s * 0.0);
    // The two curves mirror each other about x = m + 0.18 s, with control points at 0.26 and 0.24
    // answering those at 0.10 and 0.12.
    cairo_curve_to(cr, m + s * 0.26, m + s * 0.12, m + s * 0.24, m + s * 0.17, m + s * 0.18, m + s * 0.17);
    cairo_curve_to(cr, m + s * 0.12, m + s * 0.17, m + s * 0.1, m + s * 0.12, m + s * 0.18, m + s * 0.0);
    SetColour(cr, Hex(0x4FC3F7));
    cairo_fill(cr);
}

void Coupon(Canvas& c) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    auto ticket = [&] {
        cairo_new_path(cr);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        AddRoundRect(cr, w * 0.05, h * 0.1, w * 0.9, h * 0.78, h * 0.1);
        Circle(cr, w * 0.05, h * 0.49, h * 0.12);
        Circle(cr, w * 0.95, h * 0.49, h * 0.12);
    };
    cairo_save(cr);
    cairo_translate(cr, 0, h * 0.04);
    ticket();
    SetColour(cr, Hex(0x000000, 0.18));
    cairo_fill(cr);
    cairo_restore(cr);
    ticket();
    Vertical(cr, h * 0.1, h * 0.88, Hex(0xFF8FB1), Hex(0xF2517E));
    cairo_fill(cr);
    cairo_set_line_width(cr, 3);
    cairo_set_dash(cr, std::vector<double>{8, 6}.data(), 2, 0);
    // The dashed line separates the large star from a stub whose middle, (0.68 + 0.95) / 2 = 0.815
    // w, is where the small star sits.
    cairo_move_to(cr, w * 0.68, h * 0.16);
    cairo_line_to(cr, w * 0.68, h * 0.82);
    SetColour(cr, Hex(0xFFFFFF, 0.8));
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    StarPath(cr, w * 0.36, h * 0.49, h * 0.26);
    SetColour(cr, Hex(0xFFE27A));
    cairo_fill(cr);
    StarPath(cr, w * 0.82, h * 0.49, h * 0.12);
    SetColour(cr, Hex(0xFFFFFF, 0.9));
    cairo_fill(cr);
}

void StarSprite(Canvas& c, bool full) {
    cairo_t* cr = c.cr();
    const double s = c.width();
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    if (full) {
        StarPath(cr, s / 2, s * 0.54, s * 0.44, 0.48);
        SetColour(cr, Hex(0xD98A10));
        cairo_fill(cr);
        StarPath(cr, s / 2, s * 0.5, s * 0.44, 0.48);
        Vertical(cr, 0, s, Hex(0xFFE680), Hex(0xFFB020));
        cairo_fill(cr);
        StarPath(cr, s / 2, s * 0.5, s * 0.26, 0.48);
        SetColour(cr, Hex(0xFFFFFF, 0.25));
        cairo_fill(cr);
    } else {
        // The radius is smaller than the full star's because half the stroke is added outside it:
        // 0.42 + 0.02 = 0.44 s, so both variants reach equally far.
        StarPath(cr, s / 2, s * 0.5, s * 0.42, 0.48);
        SetColour(cr, Hex(0x000000, 0.15));
        cairo_fill_preserve(cr);
        cairo_set_line_width(cr, s * 0.04);
        SetColour(cr, Hex(0xFFFFFF, 0.6));
        cairo_stroke(cr);
    }
}

void Dot(Canvas& c, bool on) {
    cairo_t* cr = c.cr();
    const double s = c.width();
    Circle(cr, s / 2, s / 2, s * 0.4);
    SetColour(cr, on ? Hex(0xFF9F2E) : Hex(0xFFFFFF, 0.55));
    cairo_fill(cr);
    if (on) {
        Circle(cr, s * 0.42, s * 0.4, s * 0.12);
        SetColour(cr, Hex(0xFFFFFF, 0.5));
        cairo_fill(cr);
    }
}

void Hand(Canvas& c, bool pressed) {
    cairo_t* cr = c.cr();
    const double s = c.width();
    if (pressed) {
        // The rings have radii 0.09 s and 0.16 s, the outer one fainter, and are drawn first so
        // that the hand lies over them.
        for (int i = 0; i < 2; ++i) {
            Circle(cr, s * 0.3, s * 0.2, s * (0.09 + i * 0.07));
            cairo_set_line_width(cr, s * 0.025);
            SetColour(cr, Hex(0xFFFFFF, 0.8 - i * 0.3));
            cairo_stroke(cr);
        }
    }
    cairo_save(cr);
    if (pressed) {
        // Scaling between two opposite shifts keeps the fingertip at (0.3, 0.2) s in place while
        // the rest shrinks towards it: x = 0.8 s moves to 0.3 + 0.5 * 0.94 = 0.77 s.
        cairo_translate(cr, s * 0.3, s * 0.2);
        cairo_scale(cr, 0.94, 0.94);
        cairo_translate(cr, -s * 0.3, -s * 0.2);
    }
    auto path = [&] {
        cairo_new_path(cr);
        // Pointing finger, then the fist.
        AddRoundRect(cr, s * 0.24, s * 0.14, s * 0.13, s * 0.44, s * 0.065);
        AddRoundRect(cr, s * 0.24, s * 0.44, s * 0.5, s * 0.42, s * 0.14);
        AddRoundRect(cr, s * 0.36, s * 0.4, s * 0.12, s * 0.2, s * 0.06);
        AddRoundRect(cr, s * 0.47, s * 0.42, s * 0.12, s * 0.2, s * 0.06);
        AddRoundRect(cr, s * 0.58, s * 0.45, s * 0.12, s * 0.2, s * 0.06);
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    };
    cairo_save(cr);
    cairo_translate(cr, s * 0.02, s * 0.03);
    path();
    SetColour(cr, Hex(0x000000, 0.22));
    cairo_fill(cr);
    cairo_restore(cr);
    path();
    Vertical(cr, s * 0.1, s * 0.9, Hex(0xFFFFFF), Hex(0xE8E2F0));
    // The fill merges the overlapping pieces under the winding rule, but the stroke follows each
    // piece's own outline, and that is what draws the lines between the fingers.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, s * 0.025);
    SetColour(cr, Hex(0x4A3A5A));
    cairo_stroke(cr);
    cairo_restore(cr);
}

void Toggle(Canvas& c, bool on) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    // A radius of half the height makes the ends semicircles; a 160 by 80 sprite gets a 152 by 72
    // track with radius 36. The knob is a separate sprite.
    AddRoundRect(cr, 4, 4, w - 8, h - 8, (h - 8) / 2);
    SetColour(cr, on ? Hex(0x5CC27A) : Hex(0xBDB6C9));
    cairo_fill(cr);
    AddRoundRect(cr, 8, 8, w - 16, (h - 16) * 0.4, (h - 16) * 0.2);
    SetColour(cr, Hex(0x000000, 0.08));
    cairo_fill(cr);
}

void Knob(Canvas& c) {
    cairo_t* cr = c.cr();
    const double s = c.width();
    Circle(cr, s / 2, s / 2 + s * 0.04, s * 0.42);
    SetColour(cr, Hex(0x000000, 0.2));
    cairo_fill(cr);
    Circle(cr, s / 2, s / 2, s * 0.42);
    Vertical(cr, 0, s, Hex(0xFFFFFF), Hex(0xE6E1EC));
    cairo_fill(cr);
}

void Tab(Canvas& c, Rgb colour, const std::string& glyph) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    Slab(cr, 4, 4, w - 8, h - 8, h * 0.3, colour, 0.08);
    if (glyph.empty()) return;
    // Glyph fills the canvas it is given, so the symbol is painted on a smaller one and then
    // copied into place, centred across the tab. An empty name has already returned with the bare
    // slab.
    Canvas g(int(h * 0.8), int(h * 0.8));
    Glyph(g, glyph);
    cairo_set_source_surface(cr, g.surface(), (w - g.width()) / 2, h * 0.06);
    cairo_paint(cr);
}

// Kind 0 is a filled slab with a lock, and kind 1 a green frame with the video badge. Every other
// value gives the orange frame with the check.
void ItemFrame(Canvas& c, int kind) {
    cairo_t* cr = c.cr();
    const double s = c.width();
    if (kind == 0) {  // locked base
        Slab(cr, 6, 6, s - 12, s - 12, s * 0.14, Hex(0xB9B1C2), 0.06);
        Canvas g(int(s * 0.5), int(s * 0.5));
        Glyph(g, "Lock");
        cairo_set_source_surface(cr, g.surface(), s * 0.25, s * 0.2);
        cairo_paint(cr);
        return;
    }
    const Rgb colour = kind == 1 ? Hex(0x5CC27A) : Hex(0xFFB62E);
    // The stroke is centred on the path, so at 200 pixels its 10-pixel width covers 3 to 13 pixels
    // from the edge. The inside is left unpainted.
    AddRoundRect(cr, 8, 8, s - 16, s - 16, s * 0.14);
    cairo_set_line_width(cr, s * 0.05);
    SetColour(cr, colour);
    cairo_stroke(cr);
    AddRoundRect(cr, 8, 8, s - 16, s - 16, s * 0.14);
    cairo_set_line_width(cr, s * 0.015);
    SetColour(cr, Hex(0xFFFFFF, 0.6));
    cairo_stroke(cr);
    // A badge in the corner: play for "watch to unlock", check for "equipped".
    Circle(cr, s * 0.8, s * 0.2, s * 0.15);
    SetColour(cr, Shade(colour, -0.1));
    cairo_fill(cr);
    Canvas g(int(s * 0.28), int(s * 0.28));
    Glyph(g, kind == 1 ? "Video" : "Check");
    // The badge glyph is 0.28 s wide, so placing it at 0.8 - 0.14 = 0.66 s and 0.2 - 0.14 = 0.06 s
    // centres it on the circle.
    cairo_set_source_surface(cr, g.surface(), s * 0.66, s * 0.06);
    cairo_paint(cr);
}

void Panel(Canvas& c) {
    cairo_t* cr = c.cr();
    const double s = c.width();
    // The shadow has the panel's size but starts 4 pixels lower, so only a strip along the bottom
    // shows. Both sides come from the width, which assumes a square canvas.
    AddRoundRect(cr, 6, 10, s - 12, s - 14, s * 0.12);
    SetColour(cr, Hex(0x000000, 0.15));
    cairo_fill(cr);
    AddRoundRect(cr, 6, 6, s - 12, s - 14, s * 0.12);
    Vertical(cr, 0, s, Hex(0xFFFCF6), Hex(0xF6E9D6));
    cairo_fill(cr);
}

void ProgressBar(Canvas& c, bool fill) {
    cairo_t* cr = c.cr();
    const double w = c.width(), h = c.height();
    // Track and fill use the same 2-pixel inset and rounded ends, so the two sprites line up when
    // laid over each other.
    AddRoundRect(cr, 2, 2, w - 4, h - 4, (h - 4) / 2);
    if (fill)
        Vertical(cr, 0, h, Hex(0x8CE07A), Hex(0x3FAE4F));
    else
        SetColour(cr, Hex(0x000000, 0.2));
    cairo_fill(cr);
    if (fill) {
        AddRoundRect(cr, 8, 5, w - 16, (h - 10) * 0.4, (h - 10) * 0.2);
        SetColour(cr, Hex(0xFFFFFF, 0.35));
        cairo_fill(cr);
    }
}

}  // namespace

// Returns the sprite table, built on the first call. AddUiSpriteJobs keeps references to its
// entries inside queued jobs, so the vector must stay alive and unchanged, which the static const
// provides. Names become output paths and should be unique.
const std::vector<UiSprite>& UiSprites() {
    static const std::vector<UiSprite> all = [] {
        std::vector<UiSprite> v;
        const std::pair<const char*, uint32_t> buttons[] = {
            {"ButtonGreen", 0x4CC46A}, {"ButtonBlue", 0x3C9BF0},   {"ButtonOrange", 0xFF9F2E},
            {"ButtonPink", 0xFF6FA5},  {"ButtonPurple", 0x9B6CF2}, {"ButtonGrey", 0xA9A3B5}};
        // Painters run long after this loop has ended, so the colour is captured by value, as the
        // glyph name is in the icon loop.
        for (const auto& [name, colour] : buttons)
            v.push_back({name, 360, 144, [c = Hex(colour)](Canvas& k) { Button(k, c); }});
        v.push_back(
            {"ButtonRound", 144, 144, [](Canvas& k) { Slab(k.cr(), 6, 6, 132, 132, 60, Hex(0xFF9F2E)); }});
        for (const char* g : {"Restart", "Shop", "Close", "Play", "Settings", "Skip", "Video", "Back",
                              "Check", "Lock", "Puzzle", "Picture"})
            v.push_back(
                {std::string("Icon") + g, 128, 128, [name = std::string(g)](Canvas& k) { Glyph(k, name); }});
        v.push_back({"Coin", 128, 128, Coin});
        v.push_back({"KeyFull", 160, 160, [](Canvas& k) { Key(k, true); }});
        v.push_back({"KeyEmpty", 160, 160, [](Canvas& k) { Key(k, false); }});
        v.push_back({"ChestClosed", 256, 256, [](Canvas& k) { Chest(k, false); }});
        v.push_back({"ChestOpen", 256, 256, [](Canvas& k) { Chest(k, true); }});
        v.push_back({"BannerEntry", 640, 180, [](Canvas& k) { Banner(k, Hex(0x9B6CF2)); }});
        v.push_back({"BannerWin", 640, 180, [](Canvas& k) { Banner(k, Hex(0xFFB62E)); }});
        v.push_back({"BannerLose", 640, 180, [](Canvas& k) { Banner(k, Hex(0x8C8FA8)); }});
        v.push_back({"SadFace", 160, 160, SadFace});
        v.push_back({"Coupon", 256, 160, Coupon});
        v.push_back({"StarFull", 128, 128, [](Canvas& k) { StarSprite(k, true); }});
        v.push_back({"StarEmpty", 128, 128, [](Canvas& k) { StarSprite(k, false); }});
        v.push_back({"PageDotOn", 32, 32, [](Canvas& k) { Dot(k, true); }});
        v.push_back({"PageDotOff", 32, 32, [](Canvas& k) { Dot(k, false); }});
        v.push_back({"Hand", 160, 160, [](Canvas& k) { Hand(k, false); }});
        v.push_back({"HandPressed", 160, 160, [](Canvas& k) { Hand(k, true); }});
        v.push_back({"ToggleKnob", 80, 80, Knob});
        v.push_back({"ToggleOn", 160, 80, [](Canvas& k) { Toggle(k, true); }});
        v.push_back({"ToggleOff", 160, 80, [](Canvas& k) { Toggle(k, false); }});
        v.push_back({"TabGray", 280, 112, [](Canvas& k) { Tab(k, Hex(0xB9B1C2), ""); }});
        v.push_back({"TabSkin", 280, 112, [](Canvas& k) { Tab(k, Hex(0xFF9F2E), "Puzzle"); }});
        v.push_back({"TabWallpaper", 280, 112, [](Canvas& k) { Tab(k, Hex(0x3C9BF0), "Picture"); }});
        v.push_back({"LockedBase", 200, 200, [](Canvas& k) { ItemFrame(k, 0); }});
        v.push_back({"BorderRewarded", 200, 200, [](Canvas& k) { ItemFrame(k, 1); }});
        v.push_back({"BorderClaimed", 200, 200, [](Canvas& k) { ItemFrame(k, 2); }});
        // These numbers match the locked base at 200 pixels: 200 - 12 = 188 for the side and 200 *
        // 0.14 = 28 for the radius. Change both together to keep the two slabs the same shape.
        v.push_back(
            {"ItemBase", 200, 200, [](Canvas& k) { Slab(k.cr(), 6, 6, 188, 188, 28, Hex(0xFFF3E0), 0.06); }});
        v.push_back({"Panel", 256, 256, Panel});
        v.push_back({"ProgressBack", 400, 48, [](Canvas& k) { ProgressBar(k, false); }});
        v.push_back({"ProgressFill", 400, 48, [](Canvas& k) { ProgressBar(k, true); }});
        return v;
    }();
    return all;
}

}  // namespace levelgen

/*
 * Paints two pictures with Cairo and queues one job for each. A job makes its own canvas, passes
 * it to its painter and hands the result to the shared Output. Both painters take the centre and
 * radius from the canvas, the radius being half the width, so they expect a square one.
 */
#include "tools/levelgen/chest_art.h"

#include <cmath>

namespace levelgen {

namespace {
constexpr double kTau = 6.283185307179586;
}  // namespace

void PaintChestSun(Canvas& c) {
    cairo_t* cr = c.cr();
    const double cx = c.width() / 2.0, cy = c.height() / 2.0, r = c.width() / 2.0;
    // The rays: wedges from the centre, brightest near it, gone at the rim.
    cairo_pattern_t* fade = cairo_pattern_create_radial(cx, cy, r * 0.05, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(fade, 0, 1, 1, 1, 0.95);
    cairo_pattern_add_color_stop_rgba(fade, 0.45, 1, 1, 1, 0.45);
    cairo_pattern_add_color_stop_rgba(fade, 1, 1, 1, 1, 0);
    constexpr int kRays = 12;
    for (int i = 0; i < kRays; ++i) {
        // Each ray spans 0.22 of its 30 degree step to either side, 6.6 degrees, so it is 13.2
        // degrees wide with a 16.8 degree gap at the rim.
        const double a = i * kTau / kRays, half = kTau / kRays * 0.22;
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + r * std::cos(a - half), cy + r * std::sin(a - half));
        cairo_line_to(cr, cx + r * std::cos(a + half), cy + r * std::sin(a + half));
        cairo_close_path(cr);
    }
    cairo_set_source(cr, fade);
    cairo_fill(cr);
    // The context holds its own reference to the source pattern, so this only gives up ours.
    cairo_pattern_destroy(fade);
    // A glow in the middle, under the chests.
    cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r * 0.5);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 1, 1, 0.8);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 1, 1, 0);
    cairo_arc(cr, cx, cy, r * 0.5, 0, kTau);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
}

void PaintChestSparkle(Canvas& c) {
    cairo_t* cr = c.cr();
    const double cx = c.width() / 2.0, cy = c.height() / 2.0, r = c.width() / 2.0;
    cairo_pattern_t* glow = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(glow, 0, 1, 0.95, 0.7, 0.7);
    cairo_pattern_add_color_stop_rgba(glow, 1, 1, 0.9, 0.5, 0);
    cairo_arc(cr, cx, cy, r, 0, kTau);
    cairo_set_source(cr, glow);
    cairo_fill(cr);
    cairo_pattern_destroy(glow);
    // Four long points with curved sides, drawn as one star.
    const double outer = r * 0.95, inner = r * 0.16;
    cairo_move_to(cr, cx, cy - outer);
    for (int i = 0; i < 4; ++i) {
        const double a = -kTau / 4 + i * kTau / 4;
        const double next = a + kTau / 4, mid = a + kTau / 8;
        // Both control points coincide on the diagonal close to the centre, which pulls each side
        // inwards; at width 128 the tips lie 60.8 from the centre and the control points 10.24.
        cairo_curve_to(cr, cx + inner * std::cos(mid), cy + inner * std::sin(mid), cx + inner * std::cos(mid),
                       cy + inner * std::sin(mid), cx + outer * std::cos(next), cy + outer * std::sin(next));
    }
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    // Keeps the path, which a plain fill would clear, so that the stroke can outline the same
    // star.
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 1, 0.85, 0.35, 0.9);
    cairo_set_line_width(cr, c.width() * 0.02);
    cairo_stroke(cr);
}

void AddChestArtJobs(Output& out, Jobs& jobs) {
    // Holds out by reference, so out must outlive the run of the jobs.
    jobs.push_back([&out] {
        Canvas c(512, 512);
        PaintChestSun(c);
        out.Png("UISprites/ChestSun", c);
    });
    jobs.push_back([&out] {
        Canvas c(128, 128);
        PaintChestSparkle(c);
        out.Png("UISprites/ChestSparkle", c);
    });
}

}  // namespace levelgen

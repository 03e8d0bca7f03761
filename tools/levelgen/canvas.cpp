/*
 * Draws regions, rounded rectangles and texture patterns with cairo, and moves pixels between
 * cairo's format and plain RGBA bytes. A Canvas owns a surface and its context; View sets the
 * mapping from world to pixels, and the free functions then work on the context's path in those
 * units. The fill functions start a fresh path, while the Add functions extend the one under way.
 */
#include "tools/levelgen/canvas.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace levelgen {

Canvas::Canvas(int width, int height)
    : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)),
      width_(width),
      height_(height) {
    cairo_set_antialias(cr_, CAIRO_ANTIALIAS_GOOD);
}

Canvas::~Canvas() {
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
}

// The last transform acts first: a point is centred on the world box, scaled with y flipped, then
// moved to the picture's middle. A 4 by 2 box on 512 by 512 pixels gets min(128, 256) = 128 pixels
// per unit. Neither side of the box may be zero.
void Canvas::View(const Bounds& w) {
    cairo_identity_matrix(cr_);
    pixelScale_ = std::min(width_ / w.Width(), height_ / w.Height());
    cairo_translate(cr_, width_ / 2.0, height_ / 2.0);
    cairo_scale(cr_, pixelScale_, -pixelScale_);
    cairo_translate(cr_, -w.Centre().x, -w.Centre().y);
}

bool Canvas::WritePng(const std::string& file) const {
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    cairo_surface_flush(surface_);
    return cairo_surface_write_to_png(surface_, file.c_str()) == CAIRO_STATUS_SUCCESS;
}

std::vector<uint8_t> Canvas::Rgba() const {
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    std::vector<uint8_t> out(size_t(width_) * size_t(height_) * 4);
    for (int y = 0; y < height_; ++y) {
        // Pixels are native-endian 32-bit words with alpha on top, so shifts find the channels
        // whatever the byte order.
        const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
        for (int x = 0; x < width_; ++x) {
            const uint32_t px = row[x];
            const uint32_t a = px >> 24;
            uint8_t* o = &out[(size_t(y) * size_t(width_) + size_t(x)) * 4];
            // Undoes the premultiplying with rounding: 64 at alpha 128 gives (16320 + 64) / 128 =
            // 128. Alpha 0 gives 0 and avoids the division.
            auto un = [&](uint32_t c) {
                return uint8_t(a ? std::min<uint32_t>(255, (c * 255 + a / 2) / a) : 0);
            };
            o[0] = un((px >> 16) & 255);
            o[1] = un((px >> 8) & 255);
            o[2] = un(px & 255);
            o[3] = uint8_t(a);
        }
    }
    return out;
}

// Needs at least width * height * 4 bytes.
void Canvas::SetRgba(const std::vector<uint8_t>& rgba) {
    cairo_surface_flush(surface_);
    unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_);
    for (int y = 0; y < height_; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(data + y * stride);
        for (int x = 0; x < width_; ++x) {
            const uint8_t* i = &rgba[(size_t(y) * size_t(width_) + size_t(x)) * 4];
            const uint32_t a = i[3];
            // The way back: 128 at alpha 128 gives 16511 / 255 = 64.
            auto pre = [&](uint32_t c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (pre(i[0]) << 16) | (pre(i[1]) << 8) | pre(i[2]);
        }
    }
    // Cairo must be told that its pixels were changed directly.
    cairo_surface_mark_dirty(surface_);
}

void SetColour(cairo_t* cr, Rgb c) {
    cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
}

void AddRing(cairo_t* cr, const Ring& r, bool closed) {
    if (r.empty()) return;
    cairo_move_to(cr, r[0].x, r[0].y);
    for (size_t i = 1; i < r.size(); ++i) cairo_line_to(cr, r[i].x, r[i].y);
    if (closed) cairo_close_path(cr);
}

void AddRegion(cairo_t* cr, const Region& r) {
    for (const Ring& ring : r) AddRing(cr, ring);
}

void FillRegion(cairo_t* cr, const Region& r, Rgb c) {
    cairo_new_path(cr);
    AddRegion(cr, r);
    // Overlapping rings of one direction fill as one, and a ring of the opposite direction stays
    // open as a hole.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    SetColour(cr, c);
    cairo_fill(cr);
}

void FillRegionGradient(cairo_t* cr, const Region& r, Rgb top, Rgb bottom) {
    const Bounds b = BoundsOf(r);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, b.maxY, 0, b.minY);
    cairo_pattern_add_color_stop_rgba(g, 0, top.r, top.g, top.b, top.a);
    cairo_pattern_add_color_stop_rgba(g, 1, bottom.r, bottom.g, bottom.b, bottom.a);
    cairo_new_path(cr);
    AddRegion(cr, r);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

void AddRoundRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    r = std::min({r, w / 2, h / 2});
    const double pi = 3.14159265358979323846;
    // Keeps cairo from drawing a line from the current point to the first arc.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -pi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, pi / 2);
    cairo_arc(cr, x + r, y + h - r, r, pi / 2, pi);
    cairo_arc(cr, x + r, y + r, r, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

// The caller must destroy the pattern. A point is shifted by origin, turned, then scaled to
// texture pixels: with a width of 256 and repeatSize 2, two units make one repeat. The y scale is
// negative because picture rows run downwards.
cairo_pattern_t* TexturePattern(const Canvas& tex, double repeatSize, double rotationDeg, Pt origin) {
    cairo_pattern_t* p = cairo_pattern_create_for_surface(tex.surface());
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(p, CAIRO_FILTER_GOOD);
    cairo_matrix_t m;
    // Pattern matrices map user space to pattern space.
    cairo_matrix_init_scale(&m, tex.width() / repeatSize, -tex.height() / repeatSize);
    cairo_matrix_rotate(&m, rotationDeg * 3.14159265358979323846 / 180);
    cairo_matrix_translate(&m, -origin.x, -origin.y);
    cairo_pattern_set_matrix(p, &m);
    return p;
}

}  // namespace levelgen

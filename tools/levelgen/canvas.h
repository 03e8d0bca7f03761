#pragma once
// Cairo drawing surfaces: an RGBA picture with a world-to-pixel view, region paths, gradients and
// deterministic PNG output (the same drawing always gives the same bytes).

#include <cairo.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tools/levelgen/color.h"
#include "tools/levelgen/geometry.h"

namespace levelgen {

class Canvas {
  public:
    Canvas(int width, int height);
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    cairo_t* cr() const { return cr_; }
    cairo_surface_t* surface() const { return surface_; }
    int width() const { return width_; }
    int height() const { return height_; }

    /// From now on user space is the given world rectangle (y up), fitted and centred.
    void View(const Bounds& world);
    /// Pixels per user unit of the current view.
    double PixelScale() const { return pixelScale_; }

    /// Writes the picture as PNG, making folders as needed; false on failure.
    bool WritePng(const std::string& file) const;
    /// Straight (not premultiplied) RGBA bytes, top row first.
    std::vector<uint8_t> Rgba() const;
    /// Replaces the pixels from straight RGBA bytes.
    void SetRgba(const std::vector<uint8_t>& rgba);

  private:
    cairo_surface_t* surface_;
    cairo_t* cr_;
    int width_, height_;
    double pixelScale_ = 1;
};

void SetColour(cairo_t* cr, Rgb c);
/// Adds the region's rings to the current path (fill with the winding rule).
void AddRegion(cairo_t* cr, const Region& r);
void AddRing(cairo_t* cr, const Ring& r, bool closed = true);
void FillRegion(cairo_t* cr, const Region& r, Rgb c);
/// Fills with a vertical gradient between the region's top and bottom.
void FillRegionGradient(cairo_t* cr, const Region& r, Rgb top, Rgb bottom);
/// A rounded rectangle path in the current user space.
void AddRoundRect(cairo_t* cr, double x, double y, double w, double h, double r);
/// A repeating pattern of a canvas, `repeatSize` user units per repeat, rotated by degrees.
cairo_pattern_t* TexturePattern(const Canvas& tex, double repeatSize, double rotationDeg = 0, Pt origin = {});

}  // namespace levelgen

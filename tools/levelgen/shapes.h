#pragma once
// The picture catalogue: every level is one of these drawings. A shape is a list of painted
// layers in a unit box (about -1..1, y up). Body layers make up the silhouette (their union is
// what gets cut into pieces); detail layers only paint the final picture and are clipped to the
// silhouette, so the revealed picture always matches the solved pieces exactly.

#include <string>
#include <vector>

#include "tools/levelgen/color.h"
#include "tools/levelgen/geometry.h"

namespace levelgen {

struct Layer {
    Region region;
    Rgb top;     ///< colour at the layer's top edge
    Rgb bottom;  ///< colour at its bottom edge (same as top for flat paint)
    bool body = false;
};

struct Shape {
    std::string name;
    /// Whether repeats of this shape may come in other colours (a toy car may be any colour; a
    /// carrot stays orange).
    bool tintable = false;
    std::vector<Layer> layers;

    /// Part of the silhouette, flat or with a vertical gradient.
    Shape& Body(const Ring& r, Rgb c) { return Body(r, Shade(c, 0.12), Shade(c, -0.1)); }
    Shape& Body(const Ring& r, Rgb top, Rgb bottom);
    Shape& Body(const Region& r, Rgb c);
    /// Painted inside the silhouette only.
    Shape& Paint(const Ring& r, Rgb c) { return Paint(Region{r}, c); }
    Shape& Paint(const Region& r, Rgb c);
    Shape& PaintGradient(const Ring& r, Rgb top, Rgb bottom);
    /// A thick line: a stem or a rope (body) or a painted stripe (detail).
    Shape& BodyLine(const std::vector<Pt>& pts, double width, Rgb c);
    Shape& Line(const std::vector<Pt>& pts, double width, Rgb c);
    /// A cartoon eye: white, pupil, glint.
    Shape& Eye(double x, double y, double r);
    /// Two eyes mirrored about x = cx, plus rosy cheeks when `cheeks`.
    Shape& Face(double cx, double y, double spacing, double r, bool cheeks = true);

    /// Union of the body layers.
    Region Silhouette() const;
    /// The same shape mirrored left to right.
    Shape Mirrored() const;
    /// Hues rotated by `degrees` (only colourful layers; greys and browns keep theirs).
    Shape Tinted(double degrees) const;
};

/// Every shape, in a fixed order; levels pick from it. At least 30 distinct drawings.
const std::vector<Shape>& Catalogue();

}  // namespace levelgen

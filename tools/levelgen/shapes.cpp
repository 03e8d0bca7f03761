/*
 * Builds drawings as an ordered list of layers through chained calls, then derives the silhouette
 * or a changed copy from that list. Lines, eyes and faces all reduce to the two basic kinds of
 * layer, body and detail. Mirroring and tinting work on a copy, so the original stays as it was.
 */
#include "tools/levelgen/shapes.h"

namespace levelgen {

Shape& Shape::Body(const Ring& r, Rgb top, Rgb bottom) {
    layers.push_back({Region{Ccw(r)}, top, bottom, true});
    return *this;
}

Shape& Shape::Body(const Region& r, Rgb c) {
    layers.push_back({r, Shade(c, 0.12), Shade(c, -0.1), true});
    return *this;
}

Shape& Shape::Paint(const Region& r, Rgb c) {
    layers.push_back({r, c, c, false});
    return *this;
}

Shape& Shape::PaintGradient(const Ring& r, Rgb top, Rgb bottom) {
    layers.push_back({Region{Ccw(r)}, top, bottom, false});
    return *this;
}

Shape& Shape::BodyLine(const std::vector<Pt>& pts, double width, Rgb c) {
    return Body(Thicken(Curve(pts, 8), width), c);
}

Shape& Shape::Line(const std::vector<Pt>& pts, double width, Rgb c) {
    return Paint(Thicken(Curve(pts, 8), width), c);
}

Shape& Shape::Eye(double x, double y, double r) {
    Paint(Circle(x, y, r), Hex(0xFFFFFF));
    // With y up, the pupil sits slightly right of and below the centre. The glint's centre is
    // about 0.38 r from the pupil's, and with its own 0.22 r radius it still fits inside the
    // pupil's 0.62 r.
    Paint(Circle(x + r * 0.15, y - r * 0.1, r * 0.62), Hex(0x2B2233));
    Paint(Circle(x + r * 0.35, y + r * 0.22, r * 0.22), Hex(0xFFFFFF));
    return *this;
}

Shape& Shape::Face(double cx, double y, double spacing, double r, bool cheeks) {
    Eye(cx - spacing, y, r);
    Eye(cx + spacing, y, r);
    if (cheeks) {
        Paint(Ellipse(cx - spacing * 1.55, y - r * 1.5, r * 0.7, r * 0.45), Hex(0xFF7A8A, 0.55));
        Paint(Ellipse(cx + spacing * 1.55, y - r * 1.5, r * 0.7, r * 0.45), Hex(0xFF7A8A, 0.55));
    }
    return *this;
}

Region Shape::Silhouette() const {
    Region all;
    for (const Layer& l : layers)
        if (l.body) all.insert(all.end(), l.region.begin(), l.region.end());
    // Small enclosed gaps (between a bow's loops, a cluster of grapes) become part of the picture:
    // pieces cannot have holes.
    Region solid;
    // Holes come out of the union with negative area, so keeping only positive rings fills them.
    for (Ring& r : Union(all))
        if (SignedArea(r) > 0) solid.push_back(std::move(r));
    return solid;
}

Shape Shape::Mirrored() const {
    Shape s = *this;
    for (Layer& l : s.layers)
        for (Ring& r : l.region) r = MirrorX(r);
    return s;
}

Shape Shape::Tinted(double degrees) const {
    Shape s = *this;
    auto tint = [&](Rgb c) {
        double h, sat, v;
        ToHsv(c, h, sat, v);
        // Leave near-greys, browns and greens of stems and leaves alone: only the "main" colours move.
        const bool brownish = h > 15 && h < 45 && v < 0.6;
        const bool leafy = h > 80 && h < 160;
        // Hue 30 at value 0.5 counts as brownish and stays; the same hue at value 0.8 is turned if
        // it is saturated enough.
        if (sat < 0.25 || brownish || leafy) return c;
        return HueShift(c, degrees);
    };
    for (Layer& l : s.layers) {
        // Each end is tested separately, so a gradient can have one end turned and the other kept.
        l.top = tint(l.top);
        l.bottom = tint(l.bottom);
    }
    return s;
}

}  // namespace levelgen

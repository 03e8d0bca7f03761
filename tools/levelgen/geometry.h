#pragma once
// Plane geometry for silhouettes and pieces: rings (closed polylines), regions (rings under the
// non-zero rule: outer rings counter-clockwise, holes clockwise), boolean operations through
// Clipper, and the measures the cutter and the tests need (area, inside test, distance to the
// boundary, the point deepest inside). y points up everywhere in this module.

#include <vector>

namespace levelgen {

struct Pt {
    double x = 0, y = 0;
    Pt operator+(Pt o) const { return {x + o.x, y + o.y}; }
    Pt operator-(Pt o) const { return {x - o.x, y - o.y}; }
    Pt operator*(double s) const { return {x * s, y * s}; }
};

using Ring = std::vector<Pt>;
using Region = std::vector<Ring>;

struct Bounds {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    double Width() const { return maxX - minX; }
    double Height() const { return maxY - minY; }
    Pt Centre() const { return {(minX + maxX) / 2, (minY + maxY) / 2}; }
};

// ---- measures ----
/// Positive for counter-clockwise rings.
double SignedArea(const Ring& ring);
/// Sum of signed ring areas: the covered area of a well-formed region.
double Area(const Region& region);
Pt Centroid(const Region& region);
Bounds BoundsOf(const Region& region);
Bounds BoundsOf(const Ring& ring);
/// Even-odd inside test over all rings.
bool Contains(const Region& region, Pt p);
/// Distance from p to the nearest boundary edge.
double BoundaryDistance(const Region& region, Pt p);
/// The inside point farthest from the boundary (found to within `precision`); its distance is the
/// radius of the largest circle that fits, a measure of how thick a piece is.
Pt DeepestPoint(const Region& region, double precision, double* radius = nullptr);
/// Total length of all ring edges.
double Perimeter(const Region& region);

// ---- boolean operations (exact to 1e-6 units) ----
Region Union(const Region& a);
Region Union(const Region& a, const Region& b);
Region Intersect(const Region& a, const Region& b);
Region Difference(const Region& a, const Region& b);
/// Grows (delta > 0) or shrinks the region with round joins.
Region Offset(const Region& a, double delta);
/// An open polyline thickened to `width`, with round ends.
Region Thicken(const Ring& polyline, double width);
/// Separate connected parts: each an outer ring followed by its holes.
std::vector<Region> Components(const Region& a);
/// Drops vertices closer than `distance` to their neighbours or nearly collinear.
Region Clean(const Region& a, double distance);

// ---- transforms ----
Region Translate(Region r, Pt d);
Region Scale(Region r, double s);
/// Rotates about a centre by degrees (counter-clockwise).
Region Rotate(Region r, Pt centre, double degrees);
Pt Rotate(Pt p, Pt centre, double degrees);
/// Mirrors across the vertical line x = 0, keeping winding.
Ring MirrorX(Ring r);

// ---- primitives (counter-clockwise) ----
Ring Ellipse(double cx, double cy, double rx, double ry, double rotationDeg = 0, int segments = 0);
inline Ring Circle(double cx, double cy, double r) {
    return Ellipse(cx, cy, r, r);
}
Ring RoundRect(double x0, double y0, double x1, double y1, double radius);
/// Straight polygon through the points (made counter-clockwise).
Ring Poly(std::vector<Pt> points);
/// Smooth closed curve through the points (Catmull-Rom), made counter-clockwise.
Ring Blob(const std::vector<Pt>& points, int perSegment = 12);
/// Smooth open curve through the points.
Ring Curve(const std::vector<Pt>& points, int perSegment = 12);
Ring Star(double cx, double cy, double outer, double inner, int points, double rotationDeg = 90);
/// Circular arc band: from angle a0 to a1 (degrees) between radii r0 and r1.
Ring Arc(double cx, double cy, double r0, double r1, double a0, double a1);
/// Makes a ring counter-clockwise.
Ring Ccw(Ring r);

}  // namespace levelgen

// Filling outlines with triangles: ear clipping, with each hole first joined to its outline by a
// bridge to a corner the hole can see (after Eberly, "Triangulation by Ear Clipping").
#include <algorithm>
#include <cmath>

#include "engine/physics/polygon_collider_2d.h"

namespace engine {

namespace {

float Cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

double SignedArea(const std::vector<Vec2>& p) {
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vec2 u = p[i], v = p[(i + 1) % p.size()];
        a += double(u.x) * v.y - double(v.x) * u.y;
    }
    return a * 0.5;
}

// Inside or on the edge: a corner touching a candidate ear's diagonal makes it no ear. Copies of
// the ear's own corners (where a hole is joined) don't count.
bool InsideOrOn(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    if (p == a || p == b || p == c) return false;
    return Cross(b - a, p - a) >= 0 && Cross(c - b, p - b) >= 0 && Cross(a - c, p - c) >= 0;
}

bool Contains(const std::vector<Vec2>& polygon, Vec2 p) {
    bool in = false;
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const Vec2 a = polygon[i], b = polygon[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    return in;
}

/// The path without repeated neighbours or a closing copy of its first point.
std::vector<Vec2> Clean(const std::vector<Vec2>& path) {
    std::vector<Vec2> out;
    for (Vec2 p : path)
        if (out.empty() || !(p == out.back())) out.push_back(p);
    if (out.size() > 1 && out.front() == out.back()) out.pop_back();
    return out;
}

/// Ear clipping of a counter-clockwise polygon whose points start at `base` in the output.
void Clip(const std::vector<Vec2>& points, int base, std::vector<int>& out) {
    std::vector<int> idx(points.size());
    for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<int>(i);
    const float eps = static_cast<float>(std::fabs(SignedArea(points))) * 1e-7f;
    auto at = [&](int i) { return points[size_t(i)]; };
    auto emit = [&](int a, int b, int c) { out.insert(out.end(), {base + a, base + b, base + c}); };
    while (idx.size() > 3) {
        const size_t n = idx.size();
        bool clipped = false;
        for (size_t i = 0; i < n && !clipped; ++i) {
            const int ia = idx[(i + n - 1) % n], ib = idx[i], ic = idx[(i + 1) % n];
            const Vec2 a = at(ia), b = at(ib), c = at(ic);
            const float turn = Cross(b - a, c - b);
            if (std::fabs(turn) <= eps && Vec2::Dot(b - a, c - b) >= 0) {  // collinear: drop the corner
                idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
                clipped = true;
                break;
            }
            if (turn <= 0) continue;
            bool empty = true;
            for (int j : idx)
                if (j != ia && j != ib && j != ic && InsideOrOn(at(j), a, b, c)) {
                    empty = false;
                    break;
                }
            if (!empty) continue;
            emit(ia, ib, ic);
            idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
        }
        if (!clipped) {
            // Self-crossing outline: no ear left, so fan what remains rather than leave a gap.
            for (size_t k = 1; k + 1 < idx.size(); ++k) emit(idx[0], idx[k], idx[k + 1]);
            return;
        }
    }
    if (idx.size() == 3 && Cross(at(idx[1]) - at(idx[0]), at(idx[2]) - at(idx[1])) > eps)
        emit(idx[0], idx[1], idx[2]);
}

bool SegmentsCross(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
    const float d1 = Cross(b - a, c - a), d2 = Cross(b - a, d - a);
    const float d3 = Cross(d - c, a - c), d4 = Cross(d - c, b - c);
    return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

/// Whether direction d from corner i points into the polygon (counter-clockwise outline).
bool IntoPolygon(const std::vector<Vec2>& poly, size_t i, Vec2 d) {
    const size_t n = poly.size();
    const Vec2 v = poly[i];
    const Vec2 out = poly[(i + 1) % n] - v, in = poly[(i + n - 1) % n] - v;
    if (Cross(out, in) > 0) return Cross(out, d) > 0 && Cross(d, in) > 0;  // convex corner
    return Cross(out, d) > 0 || Cross(d, in) > 0;
}

/// Join a clockwise hole into a counter-clockwise outline through a bridge from the hole's rightmost
/// point to the nearest outline corner it can see, entering that corner from inside (a corner
/// repeated by an earlier bridge has two copies; only one opens toward the hole). False when no
/// corner can be seen: the hole isn't inside.
bool Bridge(std::vector<Vec2>& outline, const std::vector<Vec2>& hole) {
    size_t mi = 0;
    for (size_t i = 1; i < hole.size(); ++i)
        if (hole[i].x > hole[mi].x) mi = i;
    const Vec2 m = hole[mi];
    const size_t n = outline.size();
    auto blocked = [&](Vec2 v) {
        for (size_t k = 0; k < n; ++k)
            if (SegmentsCross(m, v, outline[k], outline[(k + 1) % n])) return true;
        for (size_t k = 0; k < hole.size(); ++k)
            if (SegmentsCross(m, v, hole[k], hole[(k + 1) % hole.size()])) return true;
        return false;
    };
    size_t best = n;
    float bestDistance = INFINITY;
    for (size_t i = 0; i < n; ++i) {
        const float d = Vec2::Distance(outline[i], m);
        if (d >= bestDistance || !IntoPolygon(outline, i, m - outline[i]) || blocked(outline[i])) continue;
        best = i;
        bestDistance = d;
    }
    if (best == n) return false;
    std::vector<Vec2> joined(outline.begin(), outline.begin() + static_cast<std::ptrdiff_t>(best) + 1);
    for (size_t k = 0; k <= hole.size(); ++k) joined.push_back(hole[(mi + k) % hole.size()]);
    joined.push_back(outline[best]);
    joined.insert(joined.end(), outline.begin() + static_cast<std::ptrdiff_t>(best) + 1, outline.end());
    outline = std::move(joined);
    return true;
}

}  // namespace

std::vector<int> Physics::TriangulatePolygon(const std::vector<Vec2>& points) {
    std::vector<Vec2> ignored;
    std::vector<int> tris;
    TriangulatePaths({points}, ignored, tris);
    // Indices into the cleaned copy: map back to the caller's points.
    std::vector<int> out;
    out.reserve(tris.size());
    for (int t : tris)
        for (size_t i = 0; i < points.size(); ++i)
            if (points[i] == ignored[size_t(t)]) {
                out.push_back(static_cast<int>(i));
                break;
            }
    return out;
}

void Physics::TriangulatePaths(const std::vector<std::vector<Vec2>>& paths, std::vector<Vec2>& points,
                               std::vector<int>& triangles) {
    points.clear();
    triangles.clear();
    struct Loop {
        std::vector<Vec2> pts;
        double area;
        int depth = 0;
    };
    std::vector<Loop> loops;
    for (const auto& path : paths) {
        Loop l{Clean(path), 0};
        if (l.pts.size() < 3) continue;
        l.area = SignedArea(l.pts);
        if (std::fabs(l.area) < 1e-12) continue;
        loops.push_back(std::move(l));
    }
    for (Loop& l : loops)
        for (const Loop& other : loops)
            if (&other != &l && Contains(other.pts, l.pts[0])) ++l.depth;
    for (Loop& l : loops) {
        const bool solid = l.depth % 2 == 0;
        if ((l.area > 0) != solid) std::reverse(l.pts.begin(), l.pts.end());  // solid CCW, holes CW
    }
    for (const Loop& outer : loops) {
        if (outer.depth % 2) continue;
        // Its holes: one level deeper and inside it. Rightmost first, so bridges don't cross.
        std::vector<const Loop*> holes;
        for (const Loop& h : loops)
            if (h.depth == outer.depth + 1 && Contains(outer.pts, h.pts[0])) holes.push_back(&h);
        auto maxX = [](const Loop* l) {
            float x = -INFINITY;
            for (Vec2 p : l->pts) x = std::max(x, p.x);
            return x;
        };
        std::sort(holes.begin(), holes.end(),
                  [&](const Loop* a, const Loop* b) { return maxX(a) > maxX(b); });
        std::vector<Vec2> polygon = outer.pts;
        for (const Loop* h : holes) Bridge(polygon, h->pts);
        const int base = static_cast<int>(points.size());
        points.insert(points.end(), polygon.begin(), polygon.end());
        Clip(polygon, base, triangles);
    }
}

}  // namespace engine

/*
 * Stores mesh data, turns outlines into triangles and builds ready-made shapes. The data setters
 * replace whole arrays and bump the revision, and SetTriangles checks its indices against the
 * current positions, so vertices have to be set before triangles. TriangulatePolygon clips ears
 * off a counter-clockwise ring of indices. ExtrudedPolygon cleans its outline, reuses that one
 * triangulation for both caps, adds a wall per edge and passes the result through the same
 * setters.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/log.h"

namespace engine {

// ---- data ----

void Mesh::SetVertices(std::vector<Vec3> positions) {
    positions_ = std::move(positions);
    RecalculateBounds();
    Touch();
}
void Mesh::SetNormals(std::vector<Vec3> normals) {
    normals_ = std::move(normals);
    Touch();
}
void Mesh::SetUVs(std::vector<Vec2> uvs) {
    uvs_ = std::move(uvs);
    Touch();
}
void Mesh::SetColors(std::vector<Color> colors) {
    colors_ = std::move(colors);
    Touch();
}

void Mesh::SetSubMeshCount(int count) {
    // At least one submesh remains. Shrinking discards the triangles of the removed ones; growing
    // adds empty ones.
    submeshes_.resize(static_cast<size_t>(std::max(count, 1)));
    Touch();
}

void Mesh::SetTriangles(std::vector<uint32_t> indices, int submesh) {
    if (submesh < 0) return;
    if (indices.size() % 3 != 0) {
        Debug::LogError("Mesh '" + name + "': triangle index count must be a multiple of 3");
        return;
    }
    // All checks run before anything is stored, so a rejected call leaves the old triangles in
    // place.
    for (uint32_t i : indices)
        if (i >= positions_.size()) {
            Debug::LogError("Mesh '" + name + "': triangle index out of range; set the vertices first");
            return;
        }
    // Grows on demand: setting submesh 2 on a mesh with one submesh leaves submesh 1 empty.
    if (static_cast<size_t>(submesh) >= submeshes_.size())
        submeshes_.resize(static_cast<size_t>(submesh) + 1);
    submeshes_[static_cast<size_t>(submesh)] = std::move(indices);
    Touch();
}

const std::vector<uint32_t>& Mesh::Triangles(int submesh) const {
    // A static empty list gives out-of-range requests something that outlives the call to refer
    // to.
    static const std::vector<uint32_t> kNone;
    return submesh >= 0 && static_cast<size_t>(submesh) < submeshes_.size()
               ? submeshes_[static_cast<size_t>(submesh)]
               : kNone;
}

size_t Mesh::TriangleCount() const {
    size_t n = 0;
    for (const auto& s : submeshes_) n += s.size() / 3;
    return n;
}

void Mesh::RecalculateNormals() {
    std::vector<Vec3> n(positions_.size());
    for (const auto& s : submeshes_)
        for (size_t i = 0; i + 2 < s.size(); i += 3) {
            const Vec3 a = positions_[s[i]], b = positions_[s[i + 1]], c = positions_[s[i + 2]];
            const Vec3 face = Vec3::Cross(b - a, c - a);  // length = twice the area: area weighting
            n[s[i]] += face;
            n[s[i + 1]] += face;
            n[s[i + 2]] += face;
        }
    // A vertex shared by several faces ends up with their blended direction, so a hard edge needs
    // separate vertices per face.
    for (Vec3& v : n) v = v.Normalized();
    normals_ = std::move(n);
    Touch();
}

void Mesh::RecalculateBounds() {
    if (positions_.empty()) {
        bounds_ = {};
        return;
    }
    // Seeded from the first point rather than zero, so the box doesn't stretch to the origin.
    Vec3 lo = positions_[0], hi = positions_[0];
    for (const Vec3& p : positions_) {
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    }
    bounds_ = Bounds::FromMinMax(lo, hi);
}

// ---- triangulation ----

float SignedArea2(std::span<const Vec2> p) {
    // Shoelace sum over the edges, wrapping from last to first. The unit square (0,0), (1,0),
    // (1,1), (0,1) gives 0 + 1 + 1 + 0 = 2.
    float a = 0;
    for (size_t i = 0, n = p.size(); i < n; ++i) {
        const Vec2 u = p[i], v = p[(i + 1) % n];
        a += u.x * v.y - v.x * u.y;
    }
    return a;
}

namespace {

// Positive when b lies to the left of the line from o to a, negative to the right, zero when the
// three are in line.
float Cross2(Vec2 o, Vec2 a, Vec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Inside or on the edge of the counter-clockwise triangle abc.
bool InTriangle(Vec2 p, Vec2 a, Vec2 b, Vec2 c) {
    return Cross2(a, b, p) >= 0 && Cross2(b, c, p) >= 0 && Cross2(c, a, p) >= 0;
}

}  // namespace

// An ear is a convex corner whose triangle with its two neighbours holds no other ring point. Each
// one found is emitted and its tip removed, until three corners remain; five corners with no flat
// ones give three triangles.
std::vector<uint32_t> TriangulatePolygon(std::span<const Vec2> polygon) {
    std::vector<uint32_t> out;
    const size_t n = polygon.size();
    if (n < 3) return out;
    // Work on a counter-clockwise ring of indices, without repeated points.
    std::vector<uint32_t> ring;
    ring.reserve(n);
    for (uint32_t i = 0; i < n; ++i)
        if (ring.empty() || (polygon[i] - polygon[ring.back()]).SqrLength() > 1e-12f) ring.push_back(i);
    // An outline that repeats its first point at the end would otherwise keep a zero-length
    // closing edge.
    while (ring.size() > 1 && (polygon[ring.front()] - polygon[ring.back()]).SqrLength() <= 1e-12f)
        ring.pop_back();
    if (ring.size() < 3) return out;
    // Only the index ring is reversed, so the output still refers to the caller's point order.
    if (SignedArea2(polygon) < 0) std::reverse(ring.begin(), ring.end());

    // Scale the "degenerate" threshold to the polygon so tiny and huge shapes behave alike.
    float extent = 0;
    for (uint32_t i : ring) extent = std::max({extent, std::fabs(polygon[i].x), std::fabs(polygon[i].y)});
    // A turn is twice an area, so the threshold grows with the square of the largest coordinate:
    // an extent of 10 gives 1e-5.
    const float eps = 1e-7f * std::max(extent * extent, 1e-12f);

    out.reserve((ring.size() - 2) * 3);
    // Counts corners passed over since the last removal; two full laps without one end the loop.
    size_t guard = 0;
    size_t i = 0;
    while (ring.size() > 3 && guard < ring.size() * 2) {
        const size_t m = ring.size();
        // Adding m before subtracting keeps the unsigned index from wrapping below zero when i is
        // 0.
        const uint32_t ia = ring[(i + m - 1) % m], ib = ring[i % m], ic = ring[(i + 1) % m];
        const Vec2 a = polygon[ia], b = polygon[ib], c = polygon[ic];
        const float turn = Cross2(a, b, c);
        bool ear = turn > eps;
        if (ear) {
            for (uint32_t j : ring) {
                if (j == ia || j == ib || j == ic) continue;
                const Vec2 p = polygon[j];
                // Points sitting exactly on a corner of the candidate (a pinch) don't block it.
                if ((p - a).SqrLength() <= 1e-12f || (p - c).SqrLength() <= 1e-12f) continue;
                if (InTriangle(p, a, b, c)) {
                    ear = false;
                    break;
                }
            }
        }
        if (ear) {
            out.insert(out.end(), {ia, ib, ic});
            // The next corner slides into this position, so i is not advanced.
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i % m));
            guard = 0;
        } else if (std::fabs(turn) <= eps) {
            // A collinear (or spike) corner adds no area: drop it.
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i % m));
            guard = 0;
        } else {
            ++i;
            ++guard;
        }
        // Removing the last ring entry leaves i one past the end; this takes it back to the start.
        if (!ring.empty()) i %= ring.size();
    }
    if (ring.size() == 3) {
        if (Cross2(polygon[ring[0]], polygon[ring[1]], polygon[ring[2]]) > 0)
            out.insert(out.end(), {ring[0], ring[1], ring[2]});
    } else if (ring.size() > 3) {
        // Self-crossing input: finish as a fan so something sensible still draws.
        Debug::LogWarning("TriangulatePolygon: the outline crosses itself; the fill is approximate");
        for (size_t k = 1; k + 1 < ring.size(); ++k) out.insert(out.end(), {ring[0], ring[k], ring[k + 1]});
    }
    return out;
}

// ---- builders ----

std::shared_ptr<Mesh> Mesh::Quad(float width, float height) {
    auto m = std::make_shared<Mesh>();
    m->name = "Quad";
    const float w = width * 0.5f, h = height * 0.5f;
    m->SetVertices({{-w, -h, 0}, {w, -h, 0}, {w, h, 0}, {-w, h, 0}});
    m->SetNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
    m->SetUVs({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    // For 0, 2, 1 the cross product is (0, 0, -width * height), matching the -z normals.
    m->SetTriangles({0, 2, 1, 0, 3, 2});  // clockwise seen from -z
    return m;
}

std::shared_ptr<Mesh> Mesh::ExtrudedPolygon(std::span<const Vec2> outline, ExtrudeOptions o) {
    // Clean ring, counter-clockwise.
    std::vector<Vec2> ring;
    ring.reserve(outline.size());
    for (Vec2 p : outline)
        if (ring.empty() || (p - ring.back()).SqrLength() > 1e-12f) ring.push_back(p);
    while (ring.size() > 1 && (ring.front() - ring.back()).SqrLength() <= 1e-12f) ring.pop_back();
    // Points that all lie on one line pass the count but enclose no area, hence the second test.
    if (ring.size() < 3 || std::fabs(SignedArea2(ring)) < 1e-12f) {
        Debug::LogError("Mesh::ExtrudedPolygon: the outline needs at least three points enclosing an area");
        return nullptr;
    }
    // The wall normals and the cap winding below both assume a counter-clockwise ring.
    if (SignedArea2(ring) < 0) std::reverse(ring.begin(), ring.end());
    const std::vector<uint32_t> cap = TriangulatePolygon(ring);
    if (cap.empty()) {
        Debug::LogError("Mesh::ExtrudedPolygon: the outline could not be triangulated");
        return nullptr;
    }

    const size_t n = ring.size();
    const float zf = -o.depth * 0.5f, zb = o.depth * 0.5f, s = o.uvScale;
    std::vector<Vec3> pos, nrm;
    std::vector<Vec2> uv;
    // Each outline point needs one front, one back and four wall vertices, since normals differ
    // between faces; a square takes 24.
    pos.reserve(n * 6);
    nrm.reserve(n * 6);
    uv.reserve(n * 6);
    std::vector<uint32_t> front, rest;
    front.reserve(cap.size());
    rest.reserve(cap.size() + n * 6);

    // Front (-z): the cap's counter-clockwise triangles reversed, so they run clockwise from -z.
    for (Vec2 p : ring) {
        pos.push_back({p.x, p.y, zf});
        nrm.push_back({0, 0, -1});
        uv.push_back(p * s);
    }
    // Swapping the last two indices of each triple flips its winding.
    for (size_t t = 0; t < cap.size(); t += 3) front.insert(front.end(), {cap[t], cap[t + 2], cap[t + 1]});
    // Back (+z): as triangulated.
    const auto back0 = static_cast<uint32_t>(pos.size());
    for (Vec2 p : ring) {
        pos.push_back({p.x, p.y, zb});
        nrm.push_back({0, 0, 1});
        uv.push_back({-p.x * s, p.y * s});  // mirrored so grain reads the right way round from behind
    }
    for (size_t t = 0; t < cap.size(); t += 3)
        rest.insert(rest.end(), {back0 + cap[t], back0 + cap[t + 1], back0 + cap[t + 2]});
    // Sides: a quad per edge with its own outward normal (right of the counter-clockwise edge).
    float along = 0;
    // On a counter-clockwise square the bottom edge runs along (1, 0), so its normal comes out as
    // (0, -1), pointing away from the interior.
    for (size_t i = 0; i < n; ++i) {
        const Vec2 a = ring[i], b = ring[(i + 1) % n];
        const Vec2 e = b - a;
        const float len = e.Length();
        const Vec3 out = Vec3{e.y, -e.x, 0}.Normalized();
        const auto v0 = static_cast<uint32_t>(pos.size());
        pos.insert(pos.end(), {{a.x, a.y, zf}, {b.x, b.y, zf}, {b.x, b.y, zb}, {a.x, a.y, zb}});
        nrm.insert(nrm.end(), {out, out, out, out});
        // The running length continues u from one wall to the next. A unit square's walls cover 0
        // to 4 before scaling, with the seam at the first point.
        uv.insert(uv.end(), {Vec2{along, zf} * s, Vec2{along + len, zf} * s, Vec2{along + len, zb} * s,
                             Vec2{along, zb} * s});
        // Both triangles run so that their cross product points along the wall's outward normal
        // when depth is positive.
        rest.insert(rest.end(), {v0, v0 + 1, v0 + 3, v0 + 1, v0 + 2, v0 + 3});
        along += len;
    }

    auto m = std::make_shared<Mesh>();
    m->name = "ExtrudedPolygon";
    // Positions go in first because SetTriangles rejects indices beyond the current vertex count.
    m->SetVertices(std::move(pos));
    m->SetNormals(std::move(nrm));
    m->SetUVs(std::move(uv));
    m->SetSubMeshCount(2);
    m->SetTriangles(std::move(front), 0);
    m->SetTriangles(std::move(rest), 1);
    return m;
}

}  // namespace engine

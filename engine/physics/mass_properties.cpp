// Volume integrals of boxes and closed meshes, so a body's centre of mass and inertia come from its
// colliders the way a uniform wooden piece would have them.
#include "engine/physics/internal.h"

namespace engine::physics_detail {

namespace {

using Vec3d = std::array<double, 3>;
using Mat3d = std::array<std::array<double, 3>, 3>;

Vec3d D(Vec3 v) {
    return {v.x, v.y, v.z};
}
Vec3d D(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}

void AddOuter(Mat3d& m, const Vec3d& a, const Vec3d& b, double s) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) m[i][j] += s * a[i] * b[j];
}

}  // namespace

void MassProps::AddBox(Vec3 center, Quat rotation, Vec3 size) {
    const double v = double(size.x) * size.y * size.z;
    // A box with a zero edge has no volume and adds nothing.
    if (v <= 0) return;
    const btMatrix3x3 r(ToBt(rotation));
    // s²/12 is the mean squared distance from the centre along an edge of length s: an edge of 2
    // gives 4/12 = 1/3.
    const Vec3d half2{double(size.x) * size.x / 12, double(size.y) * size.y / 12,
                      double(size.z) * size.z / 12};
    // R diag(V s²/12) Rᵀ about the box centre, then moved to `center`.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k) sum += double(r[i][k]) * r[j][k] * half2[k];
            second[i][j] += v * sum;
        }
    const Vec3d c = D(center);
    // Moving the box off the origin adds V c cᵀ. No cross terms appear, because the first moment
    // about the box's own centre is zero.
    AddOuter(second, c, c, v);
    for (int i = 0; i < 3; ++i) first[i] += v * c[i];
    volume += v;
}

void MassProps::AddClosedMesh(const std::vector<Vec3>& vertices, const std::vector<int>& triangles) {
    // Each triangle with the origin spans a signed tetrahedron; their sum is the solid.
    const int n = static_cast<int>(vertices.size());
    for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
        const int ia = triangles[t], ib = triangles[t + 1], ic = triangles[t + 2];
        // A triangle with an index out of range is skipped whole, which leaves the mesh open
        // there.
        if (ia < 0 || ib < 0 || ic < 0 || ia >= n || ib >= n || ic >= n) continue;
        const Vec3d a = D(vertices[size_t(ia)]), b = D(vertices[size_t(ib)]), c = D(vertices[size_t(ic)]);
        // This is a·(b×c)/6, positive when the triangle is counter-clockwise seen from outside and
        // the origin lies behind it. Triangles facing the origin count negative and cancel the
        // excess. The unit corners (1,0,0), (0,1,0), (0,0,1) give 1/6.
        const double v = (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) +
                          a[2] * (b[0] * c[1] - b[1] * c[0])) /
                         6.0;
        const Vec3d s{a[0] + b[0] + c[0], a[1] + b[1] + c[1], a[2] + b[2] + c[2]};
        volume += v;
        // The tetrahedron's fourth corner is the origin, so its centroid is s/4.
        for (int i = 0; i < 3; ++i) first[i] += v * s[i] / 4.0;
        // These four terms are the exact second moment of a tetrahedron with one corner at the
        // origin. For the unit corners, xx is (1/6)/20 · (1 + 1) = 1/60.
        AddOuter(second, a, a, v / 20.0);
        AddOuter(second, b, b, v / 20.0);
        AddOuter(second, c, c, v / 20.0);
        AddOuter(second, s, s, v / 20.0);
    }
}

// The pose must be rigid: the other volume is added unchanged, so a scale in the basis would make
// volume and moments disagree.
void MassProps::Add(const MassProps& o, const btTransform& pose) {
    const btMatrix3x3& r = pose.getBasis();
    const Vec3d t = D(pose.getOrigin());
    Vec3d rf{};
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k) rf[i] += double(r[i][k]) * o.first[k];
    // x' = R x + t:  ∫x'x'ᵀ = R S Rᵀ + (R f) tᵀ + t (R f)ᵀ + V t tᵀ
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double sum = 0;
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) sum += double(r[i][k]) * o.second[k][l] * r[j][l];
            second[i][j] += sum;
        }
    AddOuter(second, rf, t, 1);
    AddOuter(second, t, rf, 1);
    AddOuter(second, t, t, o.volume);
    for (int i = 0; i < 3; ++i) first[i] += rf[i] + o.volume * t[i];
    volume += o.volume;
}

Vec3 MassProps::Centroid() const {
    if (volume <= 0) return {};
    return {float(first[0] / volume), float(first[1] / volume), float(first[2] / volume)};
}

Vec3 MassProps::InertiaPerKgAbout(Vec3 p) const {
    // Without volume there is nothing to divide by, so a unit inertia stands in for a zero or
    // infinite one.
    if (volume <= 0) return {1, 1, 1};
    const Vec3d q = D(p);
    Mat3d s = second;  // ∫ (r - p)(r - p)ᵀ
    AddOuter(s, first, q, -1);
    AddOuter(s, q, first, -1);
    AddOuter(s, q, q, volume);
    // The moment about x integrates y² + z², which is the trace minus the xx term. A unit cube
    // about its centre has 1/12 on each diagonal entry, so each moment is 3/12 - 1/12 = 1/6.
    const double trace = s[0][0] + s[1][1] + s[2][2];
    return {float((trace - s[0][0]) / volume), float((trace - s[1][1]) / volume),
            float((trace - s[2][2]) / volume)};
}

void RelativePose(const Transform* t, const Transform* root, Vec3& pos, Quat& rot) {
    if (t == root || !t->Parent()) {
        pos = {};
        rot = {};
        return;
    }
    const Transform* parent = t->Parent();
    // The parent's world scale is applied here, so the offset is in world lengths while the root's
    // own position and rotation stay out. A child at (1, 0, 0) under a root scaled by 2 lands at
    // (2, 0, 0).
    const Vec3 local = Vec3::Scale(parent->LossyScale(), t->LocalPosition());
    if (parent == root) {
        pos = local;
        rot = t->LocalRotation();
        return;
    }
    Vec3 pp;
    Quat pr;
    RelativePose(parent, root, pp, pr);
    pos = pp + pr * local;
    // Normalizing stops rounding errors from building up down a deep chain.
    rot = (pr * t->LocalRotation()).Normalized();
}

void ShapeBuild::Clear() {
    // The root is freed first because it points into the parts and the mesh.
    root.reset();
    parts.clear();
    mesh.reset();
    offset.setIdentity();
    mass = {};
}

}  // namespace engine::physics_detail

/*
 * Holds the longer rotation and matrix routines behind the value types. Quaternions are combined
 * as unit values, so the interpolating and aligning functions normalize what they return. Matrices
 * are stored as m[column][row] and multiply column vectors, so in a product the right-hand matrix
 * acts first. The projection and view builders share one convention: the camera looks down
 * negative z, and clip depth runs from -1 to 1.
 */
#include "engine/math.h"

namespace engine {

Vec3 Quat::EulerAngles() const {
    // Rotation matrix of q = Ry * Rx * Rz; read the angles back in that order.
    const Quat q = Normalized();
    const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
    const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
    const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
    // m12 = 2(yz - wx) = -sin(x)
    const float m12 = 2.0f * (yz - wx);
    float ex, ey, ez;
    // Rounding can push the sine slightly past 1, where asin would return NaN.
    const float sx = std::clamp(-m12, -1.0f, 1.0f);
    ex = std::asin(sx);
    // Within about 0.8 degrees of x = 90 or -90, both arguments of the y and z atan2 calls
    // approach zero and the angles stop being separable.
    if (std::fabs(sx) < 0.9999f) {
        const float m02 = 2.0f * (xz + wy), m22 = 1.0f - 2.0f * (xx + yy);
        const float m10 = 2.0f * (xy + wz), m11 = 1.0f - 2.0f * (xx + zz);
        ey = std::atan2(m02, m22);
        ez = std::atan2(m10, m11);
    } else {
        // Gimbal lock: fold z into y.
        const float m01 = 2.0f * (xy - wz), m00 = 1.0f - 2.0f * (yy + zz);
        // y becomes 0 and z carries the whole remaining turn: Euler(90, 30, 0) reads back as about
        // (90, 0, 330), the same rotation.
        ey = 0.0f;
        ez = std::atan2(-m01, m00);
    }
    auto wrap = [](float rad) {
        float d = std::fmod(rad * kRad2Deg, 360.0f);
        if (d < 0) d += 360.0f;
        // A tiny negative angle would wrap to just under 360; report it as 0 instead.
        if (d >= 360.0f - 1e-4f) d = 0.0f;
        return d;
    };
    return {wrap(ex), wrap(ey), wrap(ez)};
}

Quat Quat::Slerp(Quat a, Quat b, float t) {
    return SlerpUnclamped(a, b, std::clamp(t, 0.0f, 1.0f));
}

Quat Quat::SlerpUnclamped(Quat a, Quat b, float t) {
    float d = Dot(a, b);
    // q and -q are the same rotation; flipping one operand takes the shorter arc.
    if (d < 0) {
        b = {-b.x, -b.y, -b.z, -b.w};
        d = -d;
    }
    // For nearly equal rotations sin(th) is close to 0 and the division below loses precision, so
    // blend linearly.
    if (d > 0.9995f) {
        return Quat{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t,
                    a.w + (b.w - a.w) * t}
            .Normalized();
    }
    const float th = std::acos(d);
    const float s = std::sin(th);
    // Halfway between rotations 90 degrees apart, th is 45 degrees and both weights are 0.383 /
    // 0.707 = 0.541.
    const float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
    return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}
        .Normalized();
}

Quat Quat::FromToRotation(Vec3 from, Vec3 to) {
    const Vec3 f = from.Normalized(), t = to.Normalized();
    const float d = Vec3::Dot(f, t);
    if (d > 0.999999f) return {};
    // Opposite vectors have a zero cross product, so any perpendicular axis serves for the half
    // turn. The y axis steps in when f lies along x.
    if (d < -0.999999f) {
        Vec3 axis = Vec3::Cross({1, 0, 0}, f);
        if (axis.SqrLength() < 1e-6f) axis = Vec3::Cross({0, 1, 0}, f);
        return AngleAxis(180.0f, axis);
    }
    const Vec3 c = Vec3::Cross(f, t);
    // (sin, 1 + cos) of the full angle is proportional to (sin, cos) of the half angle, so
    // normalizing is enough. Turning x onto y gives (0, 0, 1, 1), then (0, 0, 0.707, 0.707).
    return Quat{c.x, c.y, c.z, 1.0f + d}.Normalized();
}

Mat4 Mat4::TRS(Vec3 t, Quat r, Vec3 s) {
    Mat4 o;
    // The columns are the rotated axes times their scale, so a point is scaled first, then
    // rotated, then moved.
    const Vec3 ax = r * Vec3{1, 0, 0} * s.x, ay = r * Vec3{0, 1, 0} * s.y, az = r * Vec3{0, 0, 1} * s.z;
    o.m[0][0] = ax.x;
    o.m[0][1] = ax.y;
    o.m[0][2] = ax.z;
    o.m[0][3] = 0;
    o.m[1][0] = ay.x;
    o.m[1][1] = ay.y;
    o.m[1][2] = ay.z;
    o.m[1][3] = 0;
    o.m[2][0] = az.x;
    o.m[2][1] = az.y;
    o.m[2][2] = az.z;
    o.m[2][3] = 0;
    o.m[3][0] = t.x;
    o.m[3][1] = t.y;
    o.m[3][2] = t.z;
    o.m[3][3] = 1;
    return o;
}

Mat4 Mat4::Perspective(float fovYDeg, float aspect, float zNear, float zFar) {
    Mat4 o;
    // fovYDeg is the full vertical angle; 60 degrees gives 1 / tan(30) = 1.732.
    const float f = 1.0f / std::tan(fovYDeg * kDeg2Rad * 0.5f);
    o.m[0][0] = f / aspect;
    o.m[1][1] = f;
    o.m[2][2] = (zFar + zNear) / (zNear - zFar);
    // Puts -z into w, so the later divide by w shrinks distant points. The identity's 1 in m[3][3]
    // must be cleared for that.
    o.m[2][3] = -1;
    o.m[3][2] = 2 * zFar * zNear / (zNear - zFar);
    o.m[3][3] = 0;
    return o;
}

Mat4 Mat4::Ortho(float l, float r, float b, float t, float n, float f) {
    Mat4 o;
    o.m[0][0] = 2 / (r - l);
    o.m[1][1] = 2 / (t - b);
    o.m[2][2] = -2 / (f - n);
    o.m[3][0] = -(r + l) / (r - l);
    o.m[3][1] = -(t + b) / (t - b);
    o.m[3][2] = -(f + n) / (f - n);
    return o;
}

Mat4 Mat4::LookAt(Vec3 eye, Vec3 target, Vec3 up) {
    // up must not be parallel to the view direction, or s and u come out as zero vectors.
    const Vec3 f = (target - eye).Normalized();
    const Vec3 s = Vec3::Cross(f, up).Normalized();
    const Vec3 u = Vec3::Cross(s, f);
    Mat4 o;
    o.m[0][0] = s.x;
    o.m[1][0] = s.y;
    o.m[2][0] = s.z;
    o.m[0][1] = u.x;
    o.m[1][1] = u.y;
    o.m[2][1] = u.z;
    o.m[0][2] = -f.x;
    o.m[1][2] = -f.y;
    o.m[2][2] = -f.z;
    o.m[3][0] = -Vec3::Dot(s, eye);
    o.m[3][1] = -Vec3::Dot(u, eye);
    o.m[3][2] = Vec3::Dot(f, eye);
    return o;
}

Mat4 Mat4::operator*(const Mat4& o) const {
    Mat4 r;
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += m[k][row] * o.m[c][k];
            r.m[c][row] = s;
        }
    return r;
}

Vec4 Mat4::operator*(Vec4 v) const {
    return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z + m[3][0] * v.w,
            m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z + m[3][1] * v.w,
            m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z + m[3][2] * v.w,
            m[0][3] * v.x + m[1][3] * v.y + m[2][3] * v.z + m[3][3] * v.w};
}

Vec3 Mat4::MultiplyPoint(Vec3 p) const {
    const Vec4 r = *this * Vec4{p.x, p.y, p.z, 1};
    // Divides by w for projective matrices; when w is nearly 0 the undivided coordinates are
    // returned.
    if (std::fabs(r.w) > 1e-12f && r.w != 1.0f) return {r.x / r.w, r.y / r.w, r.z / r.w};
    return {r.x, r.y, r.z};
}

Vec3 Mat4::MultiplyVector(Vec3 v) const {
    // With w = 0 the translation column drops out.
    const Vec4 r = *this * Vec4{v.x, v.y, v.z, 0};
    return {r.x, r.y, r.z};
}

Mat4 Mat4::Inverse() const {
    // Gauss-Jordan on a row-major copy.
    float a[4][8];
    // The left half holds the matrix and the right half the identity; the row operations that
    // reduce the left to the identity turn the right into the inverse.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            a[r][c] = m[c][r];
            a[r][c + 4] = r == c ? 1.0f : 0.0f;
        }
    for (int col = 0; col < 4; ++col) {
        int pivot = col;
        // Take the largest entry as pivot: it avoids dividing by a zero on the diagonal and limits
        // rounding error.
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        // A singular matrix yields the identity, so callers get no separate failure signal.
        if (std::fabs(a[pivot][col]) < 1e-12f) return Identity();
        if (pivot != col)
            for (int c = 0; c < 8; ++c) std::swap(a[col][c], a[pivot][c]);
        const float inv = 1.0f / a[col][col];
        for (int c = 0; c < 8; ++c) a[col][c] *= inv;
        // Clearing the column above the pivot as well as below makes back substitution
        // unnecessary.
        for (int r = 0; r < 4; ++r)
            if (r != col) {
                const float f = a[r][col];
                for (int c = 0; c < 8; ++c) a[r][c] -= f * a[col][c];
            }
    }
    Mat4 o;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) o.m[c][r] = a[r][c + 4];
    return o;
}

}  // namespace engine

/*
 * Defines plain value types that are passed and returned by copy, with the short operations inline
 * and the longer ones declared for a source file. Rotations are built from axis and angle,
 * combined as quaternions and turned into matrices by Mat4::TRS. Degenerate input gets a fixed
 * answer instead of a division by zero: normalizing a near-zero vector gives zero, and a near-zero
 * quaternion gives the identity. Interpolation on vectors and colours isn't clamped, while
 * Mathf::Lerp and Quat::Slerp are.
 */
#pragma once
// Small value types the engine speaks in: vectors, quaternions, colours and 4x4 matrices.
// Angles in the public API are degrees. Euler angles follow the engine convention: a rotation
// Euler(x, y, z) turns z degrees about z, then x about x, then y about y.

#include <algorithm>
#include <cmath>

namespace engine {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kDeg2Rad = kPi / 180.0f;
inline constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
    float x = 0, y = 0;
    constexpr Vec2() = default;
    constexpr Vec2(float x_, float y_) : x(x_), y(y_) {}
    constexpr Vec2 operator+(Vec2 o) const { return {x + o.x, y + o.y}; }
    constexpr Vec2 operator-(Vec2 o) const { return {x - o.x, y - o.y}; }
    constexpr Vec2 operator-() const { return {-x, -y}; }
    constexpr Vec2 operator*(float s) const { return {x * s, y * s}; }
    constexpr Vec2 operator/(float s) const { return {x / s, y / s}; }
    Vec2& operator+=(Vec2 o) { return *this = *this + o; }
    Vec2& operator-=(Vec2 o) { return *this = *this - o; }
    // Exact comparison of components; results of arithmetic can miss by a rounding error.
    constexpr bool operator==(const Vec2&) const = default;
    float Length() const { return std::sqrt(x * x + y * y); }
    // Saves the square root when lengths are only compared, against a squared limit.
    float SqrLength() const { return x * x + y * y; }
    Vec2 Normalized() const {
        float l = Length();
        // A vector too short to have a usable direction becomes zero, so the result isn't
        // guaranteed to have length 1.
        return l > 1e-12f ? *this / l : Vec2{};
    }
    static float Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
    static float Distance(Vec2 a, Vec2 b) { return (a - b).Length(); }
    // t outside 0..1 extrapolates: from 0 to 10, t = 1.5 gives 15.
    static Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }
};
constexpr Vec2 operator*(float s, Vec2 v) {
    return v * s;
}

struct Vec3 {
    float x = 0, y = 0, z = 0;
    constexpr Vec3() = default;
    constexpr Vec3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
    // Not explicit, so a Vec2 can be passed wherever a Vec3 is expected and lands at z = 0.
    constexpr Vec3(Vec2 v, float z_ = 0) : x(v.x), y(v.y), z(z_) {}
    constexpr Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
    constexpr Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
    constexpr Vec3 operator-() const { return {-x, -y, -z}; }
    constexpr Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
    constexpr Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
    Vec3& operator+=(Vec3 o) { return *this = *this + o; }
    Vec3& operator-=(Vec3 o) { return *this = *this - o; }
    Vec3& operator*=(float s) { return *this = *this * s; }
    constexpr bool operator==(const Vec3&) const = default;
    constexpr Vec2 xy() const { return {x, y}; }
    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    float SqrLength() const { return x * x + y * y + z * z; }
    Vec3 Normalized() const {
        float l = Length();
        return l > 1e-12f ? *this / l : Vec3{};
    }
    static constexpr Vec3 Zero() { return {0, 0, 0}; }
    static constexpr Vec3 One() { return {1, 1, 1}; }
    static constexpr Vec3 Up() { return {0, 1, 0}; }
    static constexpr Vec3 Right() { return {1, 0, 0}; }
    static constexpr Vec3 Forward() { return {0, 0, 1}; }
    static float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // The order of the operands sets the sign: x cross y is +z, y cross x is -z.
    static Vec3 Cross(Vec3 a, Vec3 b) {
        return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
    }
    // Multiplies component by component, unlike Dot, which sums the products.
    static Vec3 Scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
    static float Distance(Vec3 a, Vec3 b) { return (a - b).Length(); }
    static Vec3 Lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
};
constexpr Vec3 operator*(float s, Vec3 v) {
    return v * s;
}

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    constexpr bool operator==(const Vec4&) const = default;
};

/// RGBA colour, components 0..1.
struct Color {
    // A default colour is opaque white, not transparent black.
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color&) const = default;
    // The arithmetic covers alpha too and doesn't clamp, so sums can leave 0..1.
    constexpr Color operator+(Color o) const { return {r + o.r, g + o.g, b + o.b, a + o.a}; }
    constexpr Color operator-(Color o) const { return {r - o.r, g - o.g, b - o.b, a - o.a}; }
    constexpr Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
    static Color Lerp(Color x, Color y, float t) { return x + (y - x) * t; }
    /// From 0..255 components.
    static constexpr Color FromBytes(int r, int g, int b, int a = 255) {
        // 255 maps to exactly 1 and 51 to 0.2; values outside 0..255 aren't clamped.
        return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
    }
    static constexpr Color White() { return {1, 1, 1, 1}; }
    static constexpr Color Black() { return {0, 0, 0, 1}; }
    static constexpr Color Clear() { return {0, 0, 0, 0}; }
};

// A rotation as a quaternion, the identity by default. Rotating vectors, Conjugate as an inverse
// and the angle formulas rely on unit length, so normalize after long chains of products, where
// rounding builds up.
struct Quat {
    float x = 0, y = 0, z = 0, w = 1;
    constexpr Quat() = default;
    constexpr Quat(float x_, float y_, float z_, float w_) : x(x_), y(y_), z(z_), w(w_) {}
    // Compares components, so q and -q count as different although they rotate alike; use Angle to
    // compare rotations.
    constexpr bool operator==(const Quat&) const = default;
    static constexpr Quat Identity() { return {}; }

    // The right operand is applied first: (a * b) * v equals a * (b * v) for unit quaternions.
    constexpr Quat operator*(Quat q) const {
        return {w * q.x + x * q.w + y * q.z - z * q.y, w * q.y - x * q.z + y * q.w + z * q.x,
                w * q.z + x * q.y - y * q.x + z * q.w, w * q.w - x * q.x - y * q.y - z * q.z};
    }
    // Rotates without building a matrix, for unit quaternions only. With 90 degrees about z, (0,
    // 0, 0.707, 0.707), and v = (1, 0, 0): t is (0, 1.414, 0), t * w adds (0, 1, 0), the last
    // cross product adds (-1, 0, 0), and the sum is (0, 1, 0).
    Vec3 operator*(Vec3 v) const {
        const Vec3 u{x, y, z};
        const Vec3 t = Vec3::Cross(u, v) * 2.0f;
        return v + t * w + Vec3::Cross(u, t);
    }
    // Equals the inverse only at unit length; Inverse() also divides by the squared length.
    constexpr Quat Conjugate() const { return {-x, -y, -z, w}; }
    Quat Inverse() const {
        float n = x * x + y * y + z * z + w * w;
        // A zero quaternion has no inverse and gives the identity.
        return n > 0 ? Quat{-x / n, -y / n, -z / n, w / n} : Quat{};
    }
    Quat Normalized() const {
        float n = std::sqrt(x * x + y * y + z * z + w * w);
        return n > 1e-12f ? Quat{x / n, y / n, z / n, w / n} : Quat{};
    }
    static float Dot(Quat a, Quat b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

    // The axis may have any length above zero. A quaternion stores half the angle, so 90 degrees
    // about z becomes (0, 0, sin 45, cos 45).
    static Quat AngleAxis(float degrees, Vec3 axis) {
        const Vec3 n = axis.Normalized();
        const float h = degrees * kDeg2Rad * 0.5f;
        const float s = std::sin(h);
        return {n.x * s, n.y * s, n.z * s, std::cos(h)};
    }
    /// z first, then x, then y (all about the fixed axes).
    static Quat Euler(float xDeg, float yDeg, float zDeg) {
        // Products apply from right to left, which puts z first. EulerAngles undoes exactly this
        // order, so the two must change together.
        return AngleAxis(yDeg, {0, 1, 0}) * AngleAxis(xDeg, {1, 0, 0}) * AngleAxis(zDeg, {0, 0, 1});
    }
    static Quat Euler(Vec3 e) { return Euler(e.x, e.y, e.z); }
    /// Euler angles in degrees, each in [0, 360), such that Euler(result) == *this.
    Vec3 EulerAngles() const;
    /// Angle in degrees between two rotations (0..180).
    static float Angle(Quat a, Quat b) {
        // The absolute value treats q and -q as the same rotation, and the cap at 1 keeps rounding
        // from making acos return NaN.
        const float d = std::min(std::fabs(Dot(a.Normalized(), b.Normalized())), 1.0f);
        // The dot product is the cosine of half the angle: rotations 90 degrees apart give 0.707,
        // acos gives 45, doubled to 90.
        return 2.0f * std::acos(d) * kRad2Deg;
    }
    // t is clamped to 0..1, and the shorter way round is taken.
    static Quat Slerp(Quat a, Quat b, float t);
    /// Slerp that goes on past 0 and 1 (overshooting eases).
    static Quat SlerpUnclamped(Quat a, Quat b, float t);
    /// The rotation that turns `from` onto `to`.
    static Quat FromToRotation(Vec3 from, Vec3 to);
};

/// Column-major 4x4 matrix (m[column][row]) as OpenGL expects it.
struct Mat4 {
    // Each inner brace is a column, so the translation sits in m[3][0..2]. The matrix builders
    // start from this identity and some set only the entries that differ.
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    static Mat4 Identity() { return {}; }
    static Mat4 TRS(Vec3 t, Quat r, Vec3 s);
    static Mat4 Perspective(float fovYDeg, float aspect, float zNear, float zFar);
    static Mat4 Ortho(float left, float right, float bottom, float top, float zNear, float zFar);
    static Mat4 LookAt(Vec3 eye, Vec3 target, Vec3 up);
    // The product applies o first, then this matrix, as in projection * view * model.
    Mat4 operator*(const Mat4& o) const;
    // Treats p as a position: translation applies, and so does the divide by w.
    Vec3 MultiplyPoint(Vec3 p) const;
    // For directions and offsets: translation is ignored, but scale still changes the length.
    Vec3 MultiplyVector(Vec3 v) const;
    Vec4 operator*(Vec4 v) const;
    Mat4 Inverse() const;
};

namespace Mathf {
inline float Clamp(float v, float lo, float hi) {
    // If lo is greater than hi, the result is lo.
    return std::max(lo, std::min(hi, v));
}
inline float Clamp01(float v) {
    return Clamp(v, 0.0f, 1.0f);
}
inline float Lerp(float a, float b, float t) {
    return a + (b - a) * Clamp01(t);
}
inline float LerpUnclamped(float a, float b, float t) {
    return a + (b - a) * t;
}
// The tolerance is a millionth of the larger magnitude, but at least 0.000008, so values near zero
// can still match. Around 100 it is 0.0001.
inline bool Approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f * 8);
}
/// Shortest signed difference between two angles in degrees, in (-180, 180].
inline float DeltaAngle(float current, float target) {
    // fmod keeps the sign of the difference, so both ends need folding. From 350 to 10: -340 is
    // below -180 and becomes 20. A half turn in either direction gives +180.
    float d = std::fmod(target - current, 360.0f);
    if (d > 180.0f) d -= 360.0f;
    if (d <= -180.0f) d += 360.0f;
    return d;
}
/// Rounds half to even, as banker's rounding does.
inline int RoundToInt(float v) {
    // nearbyint follows the current rounding mode, half to even by default: 2.5 gives 2 and 3.5
    // gives 4. The rounded value must fit in an int.
    return static_cast<int>(std::nearbyint(v));
}
}  // namespace Mathf

}  // namespace engine

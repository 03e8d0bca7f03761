/*
 * Blends, shades and hue-shifts RGBA colours held as doubles, then writes them as JSON. Shade
 * works through Mix, and HueShift makes a round trip through ToHsv and FromHsv. Mix doesn't limit
 * its result, so channels can leave 0 to 1 until ToJson clamps them.
 */
#include "tools/levelgen/color.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

namespace levelgen {

namespace {
double Clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}
double Round4(double v) {
    return std::round(v * 10000.0) / 10000.0;
}
}  // namespace

Rgb Mix(Rgb x, Rgb y, double t) {
    return {x.r + (y.r - x.r) * t, x.g + (y.g - x.g) * t, x.b + (y.b - x.b) * t, x.a + (y.a - x.a) * t};
}

Rgb Shade(Rgb c, double t) {
    // The target keeps c's alpha, so the blend changes only r, g and b; t = -0.25 scales them by
    // 0.75.
    const Rgb target = t >= 0 ? Rgb{1, 1, 1, c.a} : Rgb{0, 0, 0, c.a};
    return Mix(c, target, std::fabs(t));
}

Rgb WithAlpha(Rgb c, double a) {
    return {c.r, c.g, c.b, a};
}

Rgb FromHsv(double h, double s, double v, double a) {
    // The second fmod brings the hue into [0, 360) even for negative input: -30 becomes 330, then
    // 5.5, so sector 5.
    h = std::fmod(std::fmod(h, 360.0) + 360.0, 360.0) / 60.0;
    s = Clamp01(s);
    v = Clamp01(v);
    const int i = int(h) % 6;
    const double f = h - std::floor(h);
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
        case 0:
            return {v, t, p, a};
        case 1:
            return {q, v, p, a};
        case 2:
            return {p, v, t, a};
        case 3:
            return {p, q, v, a};
        case 4:
            return {t, p, v, a};
        default:
            return {v, p, q, a};
    }
}

void ToHsv(Rgb c, double& h, double& s, double& v) {
    const double mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    v = mx;
    const double d = mx - mn;
    s = mx > 0 ? d / mx : 0;
    // Greys have no hue, and returning here avoids dividing by zero below.
    if (d <= 1e-12) {
        h = 0;
        return;
    }
    // Adding 6 keeps reds that lean to blue from going negative: -0.5 becomes 5.5, or 330 degrees.
    if (mx == c.r)
        h = 60 * std::fmod((c.g - c.b) / d + 6, 6.0);
    else if (mx == c.g)
        h = 60 * ((c.b - c.r) / d + 2);
    else
        h = 60 * ((c.r - c.g) / d + 4);
}

Rgb HueShift(Rgb c, double degrees, double saturationScale) {
    double h, s, v;
    ToHsv(c, h, s, v);
    return FromHsv(h + degrees, s * saturationScale, v, c.a);
}

engine::Json ToJson(Rgb c) {
    return engine::Json::array(
        {Round4(Clamp01(c.r)), Round4(Clamp01(c.g)), Round4(Clamp01(c.b)), Round4(Clamp01(c.a))});
}

}  // namespace levelgen

#pragma once
// Colours for content: hex literals, HSV tweaks and mixing, in 0..1 floats.

#include <cstdint>

#include "engine/json.h"

namespace levelgen {

struct Rgb {
    double r = 1, g = 1, b = 1, a = 1;
};

/// 0xRRGGBB.
constexpr Rgb Hex(uint32_t v, double a = 1) {
    return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0, a};
}
Rgb Mix(Rgb x, Rgb y, double t);
/// Towards white (t > 0) or black (t < 0) by |t|.
Rgb Shade(Rgb c, double t);
Rgb WithAlpha(Rgb c, double a);
/// Hue in degrees, saturation and value 0..1.
Rgb FromHsv(double h, double s, double v, double a = 1);
void ToHsv(Rgb c, double& h, double& s, double& v);
/// Rotates the hue and scales saturation, keeping value.
Rgb HueShift(Rgb c, double degrees, double saturationScale = 1);
/// JSON form used by every colour field we write: [r, g, b, a], four decimals.
engine::Json ToJson(Rgb c);

}  // namespace levelgen

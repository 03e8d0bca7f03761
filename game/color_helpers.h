#pragma once
// Utility's colour helper: a colour made lighter or darker.

#include "engine/math.h"

namespace pinwood::Utility {

/// Each channel c (0-255) moved toward white by factor ≥ 0 (c + (255 - c) × factor) or toward
/// black by factor < 0 (c × (1 + factor)); alpha 1.
engine::Color ChangeColorBrightness(engine::Color color, float factor);

}  // namespace pinwood::Utility

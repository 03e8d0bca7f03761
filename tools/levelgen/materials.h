#pragma once
// The piece materials (skins) and wallpapers the shop offers, by id. Ids are content: the
// player's progress stores them, so an id keeps its look forever; new ones are appended.

#include <string>
#include <vector>

#include "tools/levelgen/color.h"

namespace levelgen {

enum class Finish { Natural, Painted, Pattern };

struct Material {
    int id = 0;
    std::string name;
    Finish finish = Finish::Natural;
    Rgb light, dark;    ///< wood: between grain lines, on them
    Rgb paint;          ///< painted and patterned finishes: the paint (pattern background)
    Rgb accent;         ///< patterned: the motif colour
    double rings = 9;   ///< grain lines across the texture
    double warp = 0.9;  ///< how much the grain wanders
    double curl = 0;    ///< flame figure strength
    int knots = 1;
    int pattern = 0;  ///< patterned: 0 stripes, 1 dots, 2 checks, 3 stars, 4 rainbow
};

/// Every piece material, id = index.
const std::vector<Material>& Materials();
/// Unlocked one per progress segment, in order (the game needs one more than it has segments).
std::vector<int> ProgressSkinIds();
/// Only won from chests.
std::vector<int> ChestSkinIds();

inline constexpr int kWallpaperCount = 18;
inline constexpr int kTextureSize = 512;

}  // namespace levelgen

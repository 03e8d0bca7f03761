#pragma once
// Colour themes and unlockable themes: the data assets the game configuration applies to its
// shared materials before each level.
//
//   "ColorThemes/{i}", "SecondColorThemes/{i}" (i = 0..): `ColorTheme` assets
//       {"BackgroundTop", "BackgroundBottom", "Pin", "Board", "Outline"}, colours [r, g, b, a].
//   "UnlockableThemes/{id}" (piece materials) and "UnlockableBackgrounds/{id}" (wallpapers):
//       `UnlockableTheme` assets {"Id", "Name", "Tex" (texture resource path), "Tile" [x, y]
//       (repeats per world unit: mesh UVs are world units), "BaseColor", "BaseHighlightColor",
//       "BaseShadowColor", "SelectedColor", ..., "SnappedShadowColor"}.

#include <string>
#include <vector>

#include "engine/json.h"
#include "tools/levelgen/color.h"

namespace levelgen {

struct ColorTheme {
    std::string name;
    Rgb backgroundTop, backgroundBottom, pin, board, outline;
};

const std::vector<ColorTheme>& ColorThemes();
const std::vector<ColorTheme>& SecondColorThemes();
engine::Json ColorThemeJson(const ColorTheme& t);
/// The `UnlockableTheme` of a piece material.
engine::Json MaterialThemeJson(int materialId);
/// The `UnlockableTheme` of a wallpaper.
engine::Json WallpaperThemeJson(int wallpaperId);

inline constexpr double kPieceTile = 0.4;       // a piece texture repeats every 2.5 units
inline constexpr double kWallpaperTile = 0.25;  // a wallpaper repeats every 4 units

}  // namespace levelgen

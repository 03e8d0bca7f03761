#pragma once
// Wallpapers: 18 seamless background textures ("BackgroundTextures/{id}"), wood planks and soft
// patterns, shown behind the board in wood mode.

#include <string>

#include "tools/levelgen/canvas.h"

namespace levelgen {

std::string WallpaperName(int id);
/// A representative colour of the wallpaper (theme shading).
Rgb WallpaperTone(int id);
/// Paints wallpaper `id` over the whole (square) canvas.
void PaintWallpaper(Canvas& c, int id);

}  // namespace levelgen

#pragma once
// Shop and progress icons. For every piece material id:
//   "UnlockSprites/{id}"      the material's icon: a jigsaw piece of it on a soft glow (shop item,
//                             chest reward, the reveal on the level-end screen);
//   "UnlockSprites/{id}fill"  the piece alone, the coloured part of the progress bar;
//   "UnlockSprites/{id}base"  the same piece in grey, the empty bar under the fill picture.
// base and fill line up pixel for pixel. Wallpapers get "WallpaperIcons/{id}" for their shop
// pages. All 256 x 256.

#include "tools/levelgen/canvas.h"

namespace levelgen {

inline constexpr int kIconSize = 256;

enum class IconKind { Full, Fill, Base };

void PaintMaterialIcon(Canvas& c, const Canvas& texture, IconKind kind);
void PaintWallpaperIcon(Canvas& c, const Canvas& texture);

}  // namespace levelgen

#pragma once
// UI sprites for the screens, "UISprites/{Name}": buttons, glyphs, coin, keys, chests, banners,
// stars, page dots, hand cursor, toggle, tabs and shop item frames. Drawn as vectors at 2x the
// size they are shown at, with transparent backgrounds.

#include <functional>
#include <string>
#include <vector>

#include "tools/levelgen/canvas.h"

namespace levelgen {

struct UiSprite {
    std::string name;
    int width, height;
    std::function<void(Canvas&)> paint;
};

/// Every UI sprite, in a fixed order.
const std::vector<UiSprite>& UiSprites();

}  // namespace levelgen

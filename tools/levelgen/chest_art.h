#pragma once
// The chest screen's own pictures, beside the shared UI sprites (chests, keys, banners, sad face
// and coupon are there): "UISprites/ChestSun", the soft rays that turn behind the chests when the
// screen opens, and "UISprites/ChestSparkle", the star the right chest throws out. Transparent
// backgrounds; white-based so the screen can tint them.

#include "tools/levelgen/output.h"

namespace levelgen {

/// Sun rays: 512 x 512, twelve tapering rays fading out from a bright centre.
void PaintChestSun(Canvas& c);
/// A four-pointed sparkle: 128 x 128, with a soft glow.
void PaintChestSparkle(Canvas& c);

/// One job per picture above.
void AddChestArtJobs(Output& out, Jobs& jobs);

}  // namespace levelgen

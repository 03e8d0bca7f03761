#pragma once
// The pictures of the HUD and the level end for `pinwood --scene screens`.

namespace pinwood {

/// The HUD before and after the first touch, hard mode's two result pictures, the skip button
/// slid in, and the level end's plain, multiply and unlock variants.
void AddHudScreenShots();

}  // namespace pinwood

#pragma once
// The screens' pictures: each screen registers the states worth a look (a variant, a step of its
// flow) as shots, and `pinwood --scene screens --screenshots DIR` plays the game scene headless,
// puts each shot's state on screen in turn and writes DIR/<name>-<W>x<H>.png:
//
//   AddScreenShot({"level-end-plain", [] { ...set the progress...;
//   UIContext::GetElement<UIGameEnd>()->Activate(); }, 1.2});
//
// A shot's Prepare runs with the game scene built and its first level loaded; the previous shot's
// screens are closed first through Reset (when given). Main thread only.

#include <functional>
#include <string>
#include <vector>

namespace pinwood {

struct ScreenShot {
    std::string Name;               ///< file name without extension or size
    std::function<void()> Prepare;  ///< puts the state on screen
    double SettleSeconds = 1.0;     ///< game time between Prepare and the picture
    std::function<void()> Reset;    ///< after the picture: back to a plain level in play
};

void AddScreenShot(ScreenShot shot);
/// Every registered shot, in registration order.
const std::vector<ScreenShot>& ScreenShots();

}  // namespace pinwood

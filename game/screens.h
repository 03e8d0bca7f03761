#pragma once
// The screens the gameplay hands over to, as the gameplay sees them. The screens themselves live in
// game/ui, which builds on this layer; the gameplay finds them through the screen registry:
//
//   if (IngameScreen* hud = UIContext::GetElement<IngameScreen>()) hud->OnLevelStart();
//
// A scene without one of them (a test scene, a build without its layout) plays on without it.

#include "game/ui_element.h"

namespace pinwood {

/// The HUD of a level in play (UIIngame).
class IngameScreen : public UIElement {
  public:
    /// After each level is made.
    virtual void OnLevelStart() = 0;
    /// At the level's first touch.
    virtual void OnFirstInput() = 0;
    /// The confetti burst of a win.
    virtual void PlayConfetti() = 0;
};

/// The screen after a won level when no chest is due (UIGameEnd); Activate() opens it.
class LevelEndScreen : public UIElement {};

/// The chest reward screen (UIChest); Activate() opens it.
class ChestScreen : public UIElement {
  public:
    /// Where a player would tap next, in screen pixels: a closed chest while a key is held, the
    /// decline text once it shows; false while there is nothing to tap (the autoplay bot plays
    /// the screen through it).
    virtual bool NextTap(engine::Vec2& /*screenPoint*/) const { return false; }
};

}  // namespace pinwood

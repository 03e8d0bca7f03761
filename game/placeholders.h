#pragma once
// The stand-ins still in the game, one file each, named for the class each stands in for: the
// HUD, the level-end and chest screens (until game/ui has them). Each
// keeps the gameplay's calls in place and counts them; when the real class arrives, its stand-in's
// file goes and so does its line in ResetPlaceholders.

#include "game/ui_chest.h"
#include "game/ui_game_end.h"
#include "game/ui_ingame.h"

namespace pinwood {

/// Forget the stand-ins' counts (between tests, and at every game scene start).
void ResetPlaceholders();

}  // namespace pinwood

#pragma once
// game/ui: the game's screens and economy, on the screen registry (UIContext) and the screen
// base (UIElement) of the game layer. This layer's base: the shop's pager (UIPagedScroll with
// UIPageData), the pulsing offer button (UIShinyButton) and the logo fade (LogoAnim). It calls
// the engine's UI toolkit, tweens and the game layer.

#include "game/ui/game_screens.h"
#include "game/ui/logo_anim.h"
#include "game/ui/screen_ads.h"
#include "game/ui/screen_shots.h"
#include "game/ui/ui_page_data.h"
#include "game/ui/ui_paged_scroll.h"
#include "game/ui/ui_shiny_button.h"
#include "game/ui_context.h"
#include "game/ui_element.h"

namespace pinwood {

/// Register this layer's behaviours for layouts (idempotent).
void RegisterUIComponents();

}  // namespace pinwood

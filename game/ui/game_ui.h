#pragma once
// game/ui: the game's screens and economy. This layer's base: the screen registry (UIContext),
// the screen base (UIElement), the shop's pager (UIPagedScroll with UIPageData), the pulsing
// offer button (UIShinyButton) and the logo fade (LogoAnim). It calls the engine's UI toolkit,
// tweens and the game layer.

#include "game/ui/logo_anim.h"
#include "game/ui/ui_context.h"
#include "game/ui/ui_element.h"
#include "game/ui/ui_page_data.h"
#include "game/ui/ui_paged_scroll.h"
#include "game/ui/ui_shiny_button.h"

namespace pinwood {

/// Register this layer's behaviours for layouts (idempotent).
void RegisterUIComponents();

}  // namespace pinwood

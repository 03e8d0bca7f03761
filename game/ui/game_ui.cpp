/*
 * Ties the component names that layouts use to the C++ behaviours behind them, for the engine's UI
 * toolkit first and then for this game's screens. AddGameScreens calls it just before loading the
 * layouts, because a layout can only create components whose names are already known.
 */
#include "game/ui/game_ui.h"

#include "engine/resources.h"
#include "engine/ui/ui.h"
#include "game/ui/ui_chest.h"
#include "game/ui/ui_game_end.h"
#include "game/ui/ui_ingame.h"
#include "game/ui/ui_level_progress.h"
#include "game/ui/ui_rate_us.h"
#include "game/ui/ui_settings.h"
#include "game/ui/ui_shop.h"

namespace pinwood {

void RegisterUIComponents() {
    // The flag is raised before any registration, so a second call, even one made from within the
    // first, returns at once.
    static bool done = false;
    if (done) return;
    done = true;
    engine::UI::RegisterComponents();
    // The string is the registered name, separate from the class name: changing it here means
    // changing the layouts that use it too.
    engine::ComponentRegistry::Register<UIElement>("UIElement");
    engine::ComponentRegistry::Register<UIPagedScroll>("UIPagedScroll");
    engine::ComponentRegistry::Register<UIShinyButton>("UIShinyButton");
    engine::ComponentRegistry::Register<LogoAnim>("LogoAnim");
    engine::ComponentRegistry::Register<UIChest>("UIChest");
    engine::ComponentRegistry::Register<UIChestAnimator>("UIChestAnimator");
    engine::ComponentRegistry::Register<UIBurst>("UIBurst");
    engine::ComponentRegistry::Register<UIShop>("UIShop");
    engine::ComponentRegistry::Register<UIMaterialPage>("UIMaterialPage");
    engine::ComponentRegistry::Register<UIBackgroundPage>("UIBackgroundPage");
    engine::ComponentRegistry::Register<UIMaterialItemRefHolder>("UIMaterialItemRefHolder");
    engine::ComponentRegistry::Register<UIBackgroundItemRefHolder>("UIBackgroundItemRefHolder");
    engine::ComponentRegistry::Register<UISettings>("UISettings");
    engine::ComponentRegistry::Register<UIRateUs>("UIRateUs");
    engine::ComponentRegistry::Register<UIIngame>("UIIngame");
    engine::ComponentRegistry::Register<UIGameEnd>("UIGameEnd");
    engine::ComponentRegistry::Register<UILevelProgress>("UILevelProgress");
}

}  // namespace pinwood

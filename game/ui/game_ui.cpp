#include "game/ui/game_ui.h"

#include "engine/resources.h"
#include "engine/ui/ui.h"
#include "game/ui/ui_game_end.h"
#include "game/ui/ui_ingame.h"
#include "game/ui/ui_level_progress.h"

namespace pinwood {

void RegisterUIComponents() {
    static bool done = false;
    if (done) return;
    done = true;
    engine::UI::RegisterComponents();
    engine::ComponentRegistry::Register<UIElement>("UIElement");
    engine::ComponentRegistry::Register<UIPagedScroll>("UIPagedScroll");
    engine::ComponentRegistry::Register<UIShinyButton>("UIShinyButton");
    engine::ComponentRegistry::Register<LogoAnim>("LogoAnim");
    engine::ComponentRegistry::Register<UIIngame>("UIIngame");
    engine::ComponentRegistry::Register<UIGameEnd>("UIGameEnd");
    engine::ComponentRegistry::Register<UILevelProgress>("UILevelProgress");
}

}  // namespace pinwood

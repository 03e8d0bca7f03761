#include "game/ui/game_ui.h"

#include "engine/resources.h"
#include "engine/ui/ui.h"
#include "game/ui/ui_rate_us.h"
#include "game/ui/ui_settings.h"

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
    engine::ComponentRegistry::Register<UISettings>("UISettings");
    engine::ComponentRegistry::Register<UIRateUs>("UIRateUs");
}

}  // namespace pinwood

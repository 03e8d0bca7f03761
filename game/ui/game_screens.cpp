#include "game/ui/game_screens.h"

#include "engine/ui/ui.h"
#include "game/ui/game_ui.h"
#include "game/ui/hud_shots.h"
#include "game/ui/screen_shots.h"
#include "game/ui/ui_chest.h"
#include "game/ui/ui_settings.h"
#include "game/ui/ui_shop.h"
#include "game/ui_context.h"

namespace pinwood {

// One line per screen; each screen's layout is a file of its own.
const char* const kGameScreenLayouts[] = {
    nullptr,  // keeps the array non-empty while screens are added
    "UI/Chest", "UI/Shop", "UI/Settings", "UI/Ingame", "UI/GameEnd",
};
const int kGameScreenLayoutCount = int(sizeof kGameScreenLayouts / sizeof kGameScreenLayouts[0]);

void AddGameScreens() {
    RegisterUIComponents();
    for (const char* path : kGameScreenLayouts)
        if (path) engine::UI::LoadLayout(path);
    UIContext::UpdateElements();
}

}  // namespace pinwood

namespace pinwood {

void RegisterScreenShots() {
    AddScreenShot({"level", nullptr, 0.5, nullptr});
    // Each screen adds its own below, one call per screen.
    AddChestScreenShots();
    AddShopScreenShots();
    AddSettingsScreenShots();
    AddHudScreenShots();
    AddConsentScreenShots();
}

}  // namespace pinwood

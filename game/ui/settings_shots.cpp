// Shots of the settings screen and of the rating screen opened from it.
#include "game/game_igniter.h"
#include "game/ui/screen_shots.h"
#include "game/ui/ui_rate_us.h"
#include "game/ui/ui_settings.h"
#include "game/ui_context.h"

namespace pinwood {

namespace {

// Looks the screen up by its type at the moment the shot runs, not at registration. Without such a
// screen in the registry the shot does nothing.
template <class T>
void Open() {
    if (T* screen = UIContext::GetElement<T>()) screen->Activate();
}

template <class T>
void Close() {
    if (T* screen = UIContext::GetElement<T>()) screen->Deactivate();
}

}  // namespace

void AddSettingsScreenShots() {
    AddScreenShot({"settings", [] { Open<UISettings>(); }, 0.5, [] { Close<UISettings>(); }});
    // The switch off, shown from the record in memory: nothing is stored.
    AddScreenShot({"settings-vibration-off",
                   [] {
                       // The record is changed before the screen opens, so that the screen comes
                       // up with the switch already off.
                       if (GameIgniter* igniter = GameIgniter::Instance())
                           igniter->PlayerData->Model.VibrationDisabled = true;
                       Open<UISettings>();
                   },
                   0.5,
                   [] {
                       // Closed before the flag is cleared, so the open screen is not left showing
                       // a value that has changed under it.
                       Close<UISettings>();
                       if (GameIgniter* igniter = GameIgniter::Instance())
                           igniter->PlayerData->Model.VibrationDisabled = false;
                   }});
    AddScreenShot({"rating",
                   [] {
                       // Settings is opened first and the rating screen over it, as in play; the
                       // reset closes them in the opposite order.
                       Open<UISettings>();
                       Open<UIRateUs>();
                   },
                   0.5,
                   [] {
                       Close<UIRateUs>();
                       Close<UISettings>();
                   }});
}

}  // namespace pinwood

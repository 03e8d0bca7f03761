/*
 * Checks the player's switch first, then the tuning's, before asking the platform to vibrate; the
 * short overload takes both records from the igniter. VibrationDisabled also stops the fallback,
 * while AndroidVibrationEnabled governs only the fixed pulse.
 */
#include "game/haptic.h"

#include "game/game_config.h"
#include "game/game_igniter.h"
#include "game/player_data.h"
#include "platform/haptics.h"

namespace pinwood {

void HapticRequest(const PlayerDataModel& player, const GameConfigModel& config, HapticType /*type*/,
                   bool fallbackToDefault) {
    if (player.VibrationDisabled) return;
    if (fallbackToDefault) {
        platform::HapticsService().VibrateDefault();
        return;
    }
    if (!config.AndroidVibrationEnabled) return;
    platform::HapticsService().Vibrate(kHapticMilliseconds, kHapticAmplitude);
}

void HapticRequest(HapticType type, bool fallbackToDefault) {
    GameIgniter* igniter = GameIgniter::Instance();
    if (!igniter) return;
    HapticRequest(igniter->PlayerData->Model, igniter->Config->Model, type, fallbackToDefault);
}

}  // namespace pinwood

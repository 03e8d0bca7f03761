#pragma once
// The one entry point for vibrations: applies the player's switch and the tuning's switch, then
// asks the platform's haptics for 20 ms at amplitude 40. The kind is passed for the record only.

namespace pinwood {

struct GameConfigModel;
struct PlayerDataModel;

enum class HapticType { LightImpact, MediumImpact };

inline constexpr int kHapticMilliseconds = 20;
inline constexpr int kHapticAmplitude = 40;

/// With the player's and the tuning's switches given. `fallbackToDefault` asks for the device's
/// ordinary vibration and skips the tuning switch (every game caller passes false).
void HapticRequest(const PlayerDataModel& player, const GameConfigModel& config, HapticType type,
                   bool fallbackToDefault = false);
/// With the switches of the game scene's igniter; nothing when there is no igniter.
void HapticRequest(HapticType type, bool fallbackToDefault = false);

}  // namespace pinwood

#pragma once
// The game scene's screens: their layouts under resources/UI/, loaded into the scene with the
// gameplay's objects, before the igniter (which registers them), then gathered by the registry.
// A screen's creation hooks therefore run before the igniter exists: configuration and progress
// are read from Start on, or when the screen opens.
//
//   rt.RegisterScene(3, {"Game", [] { BuildGameSceneWithScreens(AddGameScreens); }});

namespace pinwood {

/// The layouts of the game's screens, in the order they are loaded (later ones draw on top when
/// their canvases share a sorting order).
extern const char* const kGameScreenLayouts[];
extern const int kGameScreenLayoutCount;

/// Registers this layer's components, loads every screen layout into the current scene (a missing
/// one is logged and skipped) and refreshes the screen registry.
void AddGameScreens();

/// Registers the shots of every screen (screen_shots.h), the plain level in play first.
void RegisterScreenShots();
/// The shots of the SDK's consent screens, each in English and in Chinese.
void AddConsentScreenShots();

}  // namespace pinwood

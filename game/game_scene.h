#pragma once
// The game scene as its author would lay it out: the main camera (with its framing controller
// and the background), the invisible hit plane the finger is projected on, the screens, and the
// igniter that starts everything else.

#include <functional>

namespace pinwood {

/// Build the game scene's objects in the active scene (a scene builder for Runtime::RegisterScene).
/// `addScreens` puts the screens in the scene (game/ui's AddGameScreens); it runs before the
/// igniter is made, so the igniter's registry and the configuration's hand cursor find the HUD,
/// as in a scene authored with its screens in place.
void BuildGameSceneWithScreens(const std::function<void()>& addScreens);
/// The same without screens (gameplay tests and benchmarks).
void BuildGameScene();

}  // namespace pinwood

#pragma once
// The game scene as its author would lay it out: the main camera (with its framing controller
// and the background), the invisible hit plane the finger is projected on, and the igniter that
// starts everything else.

namespace pinwood {

/// Build the game scene's objects in the active scene (a scene builder for Runtime::RegisterScene).
void BuildGameScene();

}  // namespace pinwood

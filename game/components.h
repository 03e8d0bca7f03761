#pragma once
// The components the game's templates name ("PieceActor", "MeshRenderer", ...), registered with
// the engine's component registry together with the physics and UI components they build on.

namespace pinwood {

/// Register every component the game's templates name. Idempotent.
void RegisterGameComponents();

}  // namespace pinwood

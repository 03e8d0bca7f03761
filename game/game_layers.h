#pragma once
// The game's physics layers: loose pieces ("Piece", what a touch ray grabs), snapped pieces and
// fixed parts ("Snapped"), and the plane touches are projected on ("HitPlane").

namespace pinwood {

/// Define the layers at fixed indices (8, 9, 10), so templates and masks agree. Idempotent.
void DefineGameLayers();

}  // namespace pinwood

#pragma once
// The board demo: wooden pieces hanging on pins under real physics. Each piece is a rigid body on
// a world hinge at its pin; a small tag hangs from the star on a second hinge. A touch grabs the
// piece under it (a ray on the "Piece" layer) and pulls the grabbed point toward the finger, so
// the piece swings about its pin. A gradient sky, a Chinese caption and confetti complete it.

namespace demo {

struct BoardReport {
    float starTurn = 0;  ///< degrees the star turned from its rest angle, at most, while dragged
    float tagTurn = 0;   ///< degrees the hinged tag turned relative to the world, at most
    float pinDrift = 0;  ///< largest distance of a piece's origin from its pin
    int grabs = 0;       ///< touches that hit a piece
};

/// Register the board scene at this index in the current runtime (needs Graphics initialised).
void RegisterBoardScene(int index);
const BoardReport& Board();

}  // namespace demo

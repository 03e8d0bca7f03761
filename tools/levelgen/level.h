#pragma once
// Levels: which picture, how it is cut, where the pins go, how the pieces start, and the level
// data file the game's authoring step turns into "Levels/{id}" templates.
//
// Level data file: "LevelData/{id}.json", one per level id 0..kLevelCount-1. Units are world
// units in the board plane: x right, y up, origin at the board centre (the silhouette's bounding
// box is centred on it). Rotations are degrees about +z (counter-clockwise seen from the camera),
// in [0, 360). Colours are [r, g, b, a] floats. Keys, in this order:
//   "Format": 1
//   "LevelName": the id as decimal text ("12"); also names the final picture "LevelSprites/12".
//   "Shape": the picture's subject ("cat"), for tools and logs only.
//   "Bounds": [minX, minY, maxX, maxY] of the silhouette.
//   "Thickness": suggested extrusion depth of piece meshes.
//   "Outline": the silhouette as rings [[x, y], ...]; outer rings counter-clockwise, holes
//      clockwise. The pieces and fixed parts tile exactly this area. `OutlineActor`'s mesh.
//   "Pieces": in `PieceTransforms` order (index = `Id`), each:
//      "Id": index.
//      "Polygon": the piece in its solved place, one counter-clockwise ring [[x, y], ...] without
//         holes. The piece object's origin is its pin: mesh vertices are Polygon - Pin.
//      "Pin": [x, y] where the pin and the hinge sit, deep inside the piece.
//      "PinClearance": distance from the pin to the piece's edge.
//      "Depth": draw order while scattered, 0 = farthest from the camera; "Z": the piece's z (the
//         camera looks along +z, so nearer pieces have smaller z).
//      "CorrectTransform" and "StartTransform": {"Position": [x, y, z], "Rotation": [0, 0, deg]},
//         the `TransformModel`s of the solved and the scattered place. A free piece starts at its
//         own pin turned by the start angle; at least 45 degrees from solved, so none starts snapped.
//      "DependentPiece": id of the piece that must snap first, or -1. A dependent piece's hinge is
//         connected to that piece's body (it rides on it), so its start place is its parent's
//         start turn applied to it, then its own turn "StartRelativeRotation" about its pin;
//         both its own turn and its resulting world turn are at least 45 degrees from solved.
//   "FixedParts": parts that never move (`StaticActor`), each {"Polygon": [[x, y], ...], "Z": z}.
//   "PieceColors": flat colours for marketing mode: entry 0 for fixed parts, entry i + 1 for
//      piece i.
//   "FinalSpriteSize": side of the square final picture in world units (the "Prefabs/LevelSprite"
//      quad is 1 x 1). "FinalSpriteOffset": [x, y], the picture's centre in the board plane.
//      "FinalSpriteRotation": degrees about the picture's own normal. The game places the picture
//      at level-local (x, 0.4, y): a level root whose local y axis points at the camera (root
//      turned -90 degrees about x, the board parented under a +90 degree child) puts it 0.4 in
//      front of the pieces.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/json.h"
#include "tools/levelgen/color.h"
#include "tools/levelgen/geometry.h"
#include "tools/levelgen/shapes.h"

namespace levelgen {

inline constexpr int kLevelCount = 244;

struct Piece {
    Ring polygon;
    Pt pin;
    double pinClearance = 0;
    int depth = 0;
    double z = 0;
    int dependsOn = -1;
    /// World turn at the start, and for dependents their own turn relative to the parent.
    double startRotation = 0;
    double startRelativeRotation = 0;
    /// Where the pin (the piece's origin) is at the start.
    Pt startPosition;
};

struct Level {
    int id = 0;
    /// The picture, already placed in world units.
    Shape shape;
    Region outline;
    std::vector<Piece> pieces;
    std::vector<Ring> fixedParts;
    std::vector<Rgb> pieceColors;
    double finalSpriteSize = 1;
    Pt finalSpriteOffset;
    double finalSpriteRotation = 0;
    double thickness = 0.2;
    /// False when the cutter had to merge pieces to satisfy its rules.
    bool cleanCut = true;
};

/// How many movable pieces a level has: 3 on the first levels, 14 on the last.
int PieceCountFor(int id);
Level BuildLevel(int id);
engine::Json LevelToJson(const Level& level);
/// Where a point of piece i lies when the level is scattered (follows dependency chains).
Pt StartPlace(const Level& level, int piece, Pt solvedPoint);

}  // namespace levelgen

#pragma once
// Final pictures ("LevelSprites/{id}") and the wooden look of pieces, both drawn with Cairo in
// world units so that the picture lines up with the solved pieces.

#include "tools/levelgen/canvas.h"
#include "tools/levelgen/level.h"

namespace levelgen {

/// The colourful picture of the level's subject; transparent outside the silhouette. The canvas
/// view must already be set (the final picture uses the level's sprite square).
void DrawIllustration(Canvas& c, const Level& level);
/// The square the final picture covers, in world units.
Bounds SpriteSquare(const Level& level);
/// Draws one wooden piece (or fixed part) ring: textured, bevelled, with a soft drop shadow.
void DrawWoodPiece(cairo_t* cr, const Ring& ring, cairo_pattern_t* wood, double pixel, bool snapped);
/// A pin head at p.
void DrawPin(cairo_t* cr, Pt p, Rgb colour, double pixel);

}  // namespace levelgen

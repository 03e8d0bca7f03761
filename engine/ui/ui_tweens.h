#pragma once
// Tween shortcuts for UI, made with the tween layer's PropertyTo: anchored position (all of it,
// or x or y alone), size, colour, alpha and fill amount. Each targets its component
// (Tweens::KillTarget(image) stops its tweens) and is linked to its object, so it dies with it.
// Scale tweens are the transform's own (ScaleTo in engine/tween/shortcuts.h): a UI element's
// scale is its Transform's local scale.

#include "engine/tween/shortcuts.h"
#include "engine/tween/tween.h"

namespace engine {

class Graphic;
class Image;
class RectTransform;

Tween AnchorPosTo(RectTransform* rect, Vec2 end, float duration);
Tween AnchorPos3DTo(RectTransform* rect, Vec3 end, float duration);
/// Only x moves; y (and z) stay whatever they are while it plays.
Tween AnchorPosXTo(RectTransform* rect, float endX, float duration);
Tween AnchorPosYTo(RectTransform* rect, float endY, float duration);
Tween SizeTo(RectTransform* rect, Vec2 end, float duration);
Tween ColorTo(Graphic* graphic, Color end, float duration);
/// Alpha only; the colour's other channels are left to whoever else sets them.
Tween FadeTo(Graphic* graphic, float endAlpha, float duration);
Tween FillTo(Image* image, float endAmount, float duration);

}  // namespace engine

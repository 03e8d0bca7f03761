#pragma once
// Tween shortcuts over engine types, on the current runtime's scheduler. Each one targets its
// transform (Tweens::KillTarget(transform) stops them) and is linked to the transform's object,
// so it is killed, without writing, once that object is destroyed.
//
// Other layers add their own the same way, over Tweens::To:
//   Tween FillTo(Image* image, float end, float duration) {
//       Ref<Image> ref(image);
//       return To([ref] { return ref ? ref->FillAmount() : 0.0f; },
//                 [ref](float v) { if (ref) ref->SetFillAmount(v); }, end, duration)
//           .SetTarget(image).SetLink(image->gameObject());
//   }

#include "engine/math.h"
#include "engine/tween/tween.h"

namespace engine {

class Transform;

/// Local scale.
Tween ScaleTo(Transform* transform, Vec3 end, float duration);
Tween ScaleTo(Transform* transform, float uniformEnd, float duration);
/// World position.
Tween MoveTo(Transform* transform, Vec3 end, float duration);
Tween LocalMoveTo(Transform* transform, Vec3 end, float duration);
/// World rotation, slerped (Back and Elastic eases overshoot it too).
Tween RotateTo(Transform* transform, Quat end, float duration);
Tween LocalRotateTo(Transform* transform, Quat end, float duration);

/// Blendable: each adds its change per frame to whatever the value is, so several stack.
Tween BlendableScaleBy(Transform* transform, Vec3 by, float duration);
Tween BlendableMoveBy(Transform* transform, Vec3 by, float duration);
Tween BlendableLocalMoveBy(Transform* transform, Vec3 by, float duration);

}  // namespace engine

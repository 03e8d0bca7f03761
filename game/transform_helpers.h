#pragma once
// Utility's scene-object helpers: destroying an object at once, and scaling about a pivot.

#include "engine/math.h"

namespace engine {
class Component;
class Transform;
}  // namespace engine

namespace pinwood::Utility {

/// Destroy the component's whole object now (not at the end of the frame); nothing for null.
void SafeDestroy(engine::Component* component);
/// Scale about a pivot in the parent's space.
void ScaleAround(engine::Transform* target, engine::Vec3 pivot, engine::Vec3 newScale);

}  // namespace pinwood::Utility

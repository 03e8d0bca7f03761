/*
 * Destroys a component's owning object on the spot, and rescales a transform while moving it so
 * that the pivot point stays put.
 */
#include "game/transform_helpers.h"

#include "engine/object.h"

namespace pinwood::Utility {

void SafeDestroy(engine::Component* component) {
    if (component && component->gameObject()) engine::DestroyImmediate(component->gameObject());
}

void ScaleAround(engine::Transform* target, engine::Vec3 pivot, engine::Vec3 newScale) {
    const float current = target->LocalScale().x;
    // Only x sets the ratio: 2 to 3 gives 1.5, and a current scale of 0 leaves the position alone.
    const float ratio = current != 0 ? newScale.x / current : 1.0f;
    target->SetLocalPosition(pivot + (target->LocalPosition() - pivot) * ratio);
    target->SetLocalScale(newScale);
}

}  // namespace pinwood::Utility

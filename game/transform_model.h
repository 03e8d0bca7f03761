#pragma once
// The place record of a piece (its correct place and its start place): a world position and a
// world rotation as Euler degrees, each angle in [0, 360).

#include "engine/object.h"

namespace pinwood {

struct TransformModel {
    engine::Vec3 Position;
    engine::Vec3 Rotation;

    static TransformModel CreateFrom(const engine::Transform* transform);
    engine::Quat RotationQuat() const { return engine::Quat::Euler(Rotation); }
    /// {"Position": [x, y, z], "Rotation": [x, y, z]}.
    engine::Json ToJson() const;
    /// Missing or malformed vectors read as zero.
    static TransformModel FromJson(const engine::Json& j);
};

}  // namespace pinwood

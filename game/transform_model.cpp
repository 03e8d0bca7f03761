/*
 * Captures a transform's world position and Euler angles as a plain record and carries it to and
 * from JSON; angles are wrapped only on capture, so FromJson keeps the numbers it reads.
 */
#include "game/transform_model.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "game/json_values.h"

namespace pinwood {

using engine::Json;
using engine::Vec3;

namespace {
Json V3(Vec3 v) {
    return Json::array({v.x, v.y, v.z});
}
Vec3 V3From(const Json& j) {
    if (!IsNumberArray(j, 3)) return {};
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}
float Wrap360(float a) {
    // fmod keeps the sign of its input, so -90 stays -90 here and the next line lifts it to 270.
    a = std::fmod(a, 360.0f);
    return a < 0 ? a + 360.0f : a;
}
}  // namespace

TransformModel TransformModel::CreateFrom(const engine::Transform* transform) {
    const Vec3 e = transform->EulerAngles();
    return {transform->Position(), {Wrap360(e.x), Wrap360(e.y), Wrap360(e.z)}};
}

Json TransformModel::ToJson() const {
    return Json{{"Position", V3(Position)}, {"Rotation", V3(Rotation)}};
}

TransformModel TransformModel::FromJson(const Json& j) {
    if (!j.is_object()) return {};
    return {V3From(j.value("Position", Json())), V3From(j.value("Rotation", Json()))};
}

}  // namespace pinwood

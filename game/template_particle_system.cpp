/*
 * Maps a template's fields onto the engine's particle settings, with the current settings as
 * fallback for most of them, and starts the burst in Awake if the template asked for it. Load must
 * therefore run before Awake.
 */
#include "game/template_particle_system.h"

#include <nlohmann/json.hpp>

#include "game/json_values.h"

namespace pinwood {

using engine::Json;
using engine::Vec2;

void TemplateParticleSystem::Load(const Json& fields, engine::TemplateContext&) {
    _fields = fields;
    engine::ParticleSettings& s = Settings();
    _playOnAwake = fields.value("playOnAwake", false);
    s.burstCount = fields.value("burstCount", s.burstCount);
    // One number fills both ends of the range, so the lifetime does not vary.
    s.lifetimeMin = s.lifetimeMax = fields.value("lifetime", s.lifetimeMin);
    const Vec2 speed = Vec2FromJson(fields.value("speed", Json()), {s.speedMin, s.speedMax});
    s.speedMin = speed.x;
    s.speedMax = speed.y;
    const Vec2 size = Vec2FromJson(fields.value("size", Json()), {s.sizeMin, s.sizeMax});
    s.sizeMin = size.x;
    s.sizeMax = size.y;
    // A positive field pulls down: 9.81 becomes y = -9.81.
    s.gravity = {0, -fields.value("gravity", 9.81f), 0};
    s.spreadAngle = 180;
    if (auto it = fields.find("colors"); it != fields.end() && it->is_array()) {
        // Cleared only when a list is given, so without one the existing colours stay.
        s.colors.clear();
        for (const auto& c : *it) s.colors.push_back(ColorFromJson(c, engine::Color::White()));
    }
}

// Writes the fields as loaded, so later changes to the settings are not saved; before any Load the
// result is an empty object.
void TemplateParticleSystem::Save(Json& fields) const {
    fields = _fields.is_object() ? _fields : Json::object();
}

void TemplateParticleSystem::Awake() {
    if (_playOnAwake) Play();
}

}  // namespace pinwood

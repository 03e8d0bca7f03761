#pragma once
// The ParticleSystem that templates name ("ParticleSystem"): a burst described by its fields
// ("burstCount", "lifetime", "speed": [min, max], "size": [min, max], "gravity", "colors",
// "playOnAwake"). The fields are kept as loaded, so the template saves back the same.

#include "engine/render/particle_system.h"

namespace pinwood {

class TemplateParticleSystem final : public engine::ParticleSystem {
  public:
    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    void Save(engine::Json& fields) const override;
    void Awake() override;

  private:
    engine::Json _fields;
    bool _playOnAwake = false;
};

}  // namespace pinwood

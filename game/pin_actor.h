#pragma once
// A piece's pin. When its piece snaps it is launched: thrown off the board (particle mode 0) or
// grown, whitened and shrunk away with its particle burst.

#include "engine/object.h"

namespace engine {
class ParticleSystem;
}

namespace pinwood {

class PinActor : public engine::Behaviour {
  public:
    engine::Ref<engine::ParticleSystem> LaunchParticle;
    /// Once per pin; later calls do nothing.
    void Launch();
    bool Launched() const { return _launched; }
    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    void Save(engine::Json& fields) const override;

  private:
    bool _launched = false;
};

}  // namespace pinwood

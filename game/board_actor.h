#pragma once
// The board behind the pieces, scaled to each level's widest extent; it also tells the camera's
// framing where the level's left edge is.

#include <vector>

#include "engine/object.h"

namespace pinwood {

class OutlineActor;
class PieceActor;

class BoardActor : public engine::Behaviour {
  public:
    float xMultiplier = 1;
    float yOffset = 0;

    /// Scale the board to the level's widest extent and tell the camera where the level's left
    /// edge is.
    void SetupScale(const std::vector<engine::Ref<PieceActor>>& pieces, OutlineActor* outline);
    /// The last extent SetupScale measured.
    float Extent() const { return _extent; }

    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    void Save(engine::Json& fields) const override;

  private:
    engine::Vec3 _targetPosition;
    float _extent = 0;
};

}  // namespace pinwood

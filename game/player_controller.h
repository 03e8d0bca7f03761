#pragma once
// Touch to grab: a ray through the touch picks a piece, the driven body is hinged to the touched
// point and pulled toward the finger on the hit plane with a force of constant size.

#include "engine/object.h"
#include "game/scene_singleton.h"

namespace pinwood {

class MoverActor;
class PieceActor;

class PlayerController : public SceneSingleton<PlayerController> {
  public:
    engine::Ref<MoverActor> Mover;
    engine::Ref<PieceActor> SelectedPiece;
    engine::Vec2 _lastInputPos, SelectedPieceHitPos;

    static constexpr float kRayLength = 100.0f;

    void Awake() override;
    void OnEnable() override;
    void Clear() { SelectedPiece = nullptr; }

    void OnTouchDown(engine::Vec2 pos);
    void OnTouchMove(engine::Vec2 pos);
    void OnTouchUp(engine::Vec2 pos);

  private:
    uint32_t _pieceLayerMask = 0;
    uint32_t _planeLayerMask = 0;
    bool _subscribed = false;
};

}  // namespace pinwood

#pragma once
// Keeps the board centred and the level's left edge a fixed fraction of the screen width from
// the left, whatever the screen's shape. Lives on the main camera.

#include "engine/object.h"
#include "game/scene_singleton.h"

namespace engine {
class Camera;
}

namespace pinwood {

class CameraController : public SceneSingleton<CameraController> {
  public:
    engine::Ref<engine::Camera> MainCam;
    engine::Vec3 BottomPos{0, -1.1f, 0};
    float Speed = 1;
    float xMulti = 5;

    /// The farthest the camera may come toward the board plane, and the longest step per frame.
    static constexpr float kMaxZ = -4.0f;
    static constexpr float kMaxStep = 4.0f;

    static float XMultiFor(float aspect);

    void Awake() override;
    void Start() override;
    void LateUpdate() override;
    /// One framing step with the board at `boardPosition` (what LateUpdate does).
    void Frame(engine::Vec3 boardPosition, float fieldOfView);
    /// Take the framing steps until the camera rests, at once: a level that has just loaded is
    /// shown framed from its first frame; the per-frame easing is for changes during play.
    void Settle();
};

}  // namespace pinwood

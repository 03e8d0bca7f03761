#include "game/camera_controller.h"

#include <algorithm>
#include <cmath>

#include "engine/render/camera.h"
#include "engine/render/screen.h"
#include "game/game_igniter.h"
#include "game/level_manager.h"

namespace pinwood {

float CameraController::XMultiFor(float aspect) {
    if (aspect > 0.57f) return 5;
    if (aspect > 0.5f) return 7;
    return 9.5f;
}

namespace {
float Aspect() {
    return engine::Screen::Height() > 0 ? float(engine::Screen::Width()) / float(engine::Screen::Height())
                                        : 1.0f;
}
}  // namespace

void CameraController::Awake() {
    MainCam = GetComponent<engine::Camera>();
}

void CameraController::Start() {
    xMulti = XMultiFor(Aspect());
}

void CameraController::LateUpdate() {
    LevelManager* lm = LevelManager::Instance();
    BoardActor* board = lm ? lm->Board.Get() : nullptr;
    GameIgniter* igniter = GameIgniter::Instance();
    if (!board || !igniter) return;
    Frame(board->transform()->Position(), igniter->Config->Model.CameraFOV);
}

void CameraController::Settle() {
    LevelManager* lm = LevelManager::Instance();
    BoardActor* board = lm ? lm->Board.Get() : nullptr;
    GameIgniter* igniter = GameIgniter::Instance();
    if (!board || !igniter || !MainCam) return;
    // The screen's shape may not have been read yet when the first level loads.
    xMulti = XMultiFor(Aspect());
    const engine::Vec3 boardPosition = board->transform()->Position();
    // Each step closes a fixed share of the remaining distance; a few hundred reach rest from any
    // framing, and the loop ends as soon as a step no longer moves the camera.
    constexpr int kMaxSteps = 500;
    constexpr float kRest = 1e-5f;
    for (int i = 0; i < kMaxSteps; ++i) {
        const engine::Vec3 before = transform()->Position();
        Frame(boardPosition, igniter->Config->Model.CameraFOV);
        if ((transform()->Position() - before).Length() < kRest) break;
    }
}

void CameraController::Frame(engine::Vec3 boardPosition, float fieldOfView) {
    engine::Camera* cam = MainCam.Get();
    if (!cam) return;
    engine::Transform* t = transform();
    const engine::Vec3 c = t->Position();
    cam->SetFieldOfView(fieldOfView);
    const engine::Vec3 left{BottomPos.x - std::fabs(boardPosition.x), BottomPos.y, BottomPos.z};
    const float ax = cam->WorldToViewportPoint(left).x;
    const engine::Vec3 b = cam->WorldToViewportPoint(boardPosition);
    engine::Vec3 target{c.x - (0.5f - b.x) * Speed, c.y - (0.5f - b.y) * Speed,
                        std::min(kMaxZ, c.z - (Aspect() / xMulti - ax) * Speed)};
    engine::Vec3 step = target - c;
    if (step.Length() > kMaxStep) step = step.Normalized() * kMaxStep;
    engine::Vec3 next = c + t->TransformDirection(step);
    // The step is taken in the camera's axes; a tilted camera must still keep its distance.
    next.z = std::min(next.z, kMaxZ);
    t->SetPosition(next);
}

}  // namespace pinwood

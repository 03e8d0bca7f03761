/*
 * Registers cameras with the Graphics service while they are enabled, picks among them, and
 * converts points between world, viewport and screen space. The conversions start from the
 * transform, the lens fields and PixelRect, and are worked out afresh on each call, so a moved
 * camera or resized target shows up at once. World to screen and back go through viewport space,
 * and picking rays reuse ViewportToWorldPoint.
 */
#include "engine/render/camera.h"

#include <algorithm>

#include "engine/render/graphics.h"
#include "engine/render/screen.h"

namespace engine {

Camera* Camera::Main() {
    Runtime* rt = Runtime::Current();
    Graphics* g = rt ? rt->FindService<Graphics>() : nullptr;
    if (!g) return nullptr;
    // Holds the fallback while the loop goes on, so a tagged camera later in the list still beats
    // an untagged one before it. The list's own order decides, not Depth().
    Camera* first = nullptr;
    for (Camera* c : g->Cameras()) {
        if (!c->IsActiveAndEnabled()) continue;
        if (c->gameObject()->Tag() == "MainCamera") return c;
        if (!first) first = c;
    }
    return first;
}

std::vector<Camera*> Camera::AllCameras() {
    std::vector<Camera*> out;
    Runtime* rt = Runtime::Current();
    if (Graphics* g = rt ? rt->FindService<Graphics>() : nullptr)
        for (Camera* c : g->Cameras())
            if (c->IsActiveAndEnabled()) out.push_back(c);
    // Stable, so cameras of equal depth keep their order in the Graphics list and don't swap draw
    // order between calls.
    std::stable_sort(out.begin(), out.end(), [](Camera* a, Camera* b) { return a->Depth() < b->Depth(); });
    return out;
}

void Camera::OnEnable() {
    Graphics::Get().AddCamera(this);
}

void Camera::OnDisable() {
    // Looked up with null checks, since the runtime or its Graphics may already be gone when a
    // camera is disabled.
    if (Runtime* rt = Runtime::Current())
        if (Graphics* g = rt->FindService<Graphics>()) g->RemoveCamera(this);
}

Rect Camera::PixelRect() const {
    // A target texture replaces the screen as the source of size: rect (0.5, 0, 0.5, 1) on an
    // 800x600 target gives (400, 0, 400, 600).
    const float w = target_ ? float(target_->Width()) : float(Screen::Width());
    const float h = target_ ? float(target_->Height()) : float(Screen::Height());
    return {rect_.x * w, rect_.y * h, rect_.width * w, rect_.height * h};
}

int Camera::PixelWidth() const {
    return static_cast<int>(std::lround(PixelRect().width));
}
int Camera::PixelHeight() const {
    return static_cast<int>(std::lround(PixelRect().height));
}

float Camera::Aspect() const {
    const Rect r = PixelRect();
    // An empty rect gives 1, avoiding a division by zero in the projection.
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Mat4 Camera::WorldToCameraMatrix() const {
    // The inverse of the camera's pose, then z negated: GL's view space looks down -z.
    Mat4 v = Mat4::TRS(transform()->Position(), transform()->Rotation(), Vec3::One()).Inverse();
    // Negates the third row, the one that yields z: a point 5 units ahead goes from z = 5 to z =
    // -5.
    for (int c = 0; c < 4; ++c) v.m[c][2] = -v.m[c][2];
    return v;
}

Mat4 Camera::ProjectionMatrix() const {
    return Mat4::Perspective(fov_, Aspect(), near_, far_);
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    const Mat4 vp = ProjectionMatrix() * WorldToCameraMatrix();
    const Vec4 clip = vp * Vec4{world.x, world.y, world.z, 1};
    // Keeps the divide finite for points in the camera's own plane, where clip.w is 0.
    const float w = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
    const float depth = Vec3::Dot(world - transform()->Position(), transform()->Forward());
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, depth};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 v) const {
    // A point at depth v.z along the forward axis, through the viewport point.
    const float t = std::tan(fov_ * kDeg2Rad * 0.5f);
    // With a 60 degree view, aspect 1 and v = (1, 0.5, 10), t is about 0.577, so the local point
    // is about (5.77, 0, 10).
    const Vec3 local{(v.x * 2 - 1) * t * Aspect() * v.z, (v.y * 2 - 1) * t * v.z, v.z};
    return transform()->Position() + transform()->Rotation() * local;
}

Vec3 Camera::ViewportToScreenPoint(Vec3 v) const {
    const Rect r = PixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vec3 Camera::ScreenToViewportPoint(Vec3 s) const {
    const Rect r = PixelRect();
    return {r.width > 0 ? (s.x - r.x) / r.width : 0, r.height > 0 ? (s.y - r.y) / r.height : 0, s.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    return ViewportToScreenPoint(WorldToViewportPoint(world));
}
Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(Vec2 v) const {
    const Vec3 onNear = ViewportToWorldPoint({v.x, v.y, near_});
    // The direction runs from the camera through the near-plane point, so near_ must not be 0:
    // both points would coincide.
    return Ray(onNear, onNear - transform()->Position());
}

Ray Camera::ScreenPointToRay(Vec2 s) const {
    const Vec3 v = ScreenToViewportPoint({s.x, s.y, 0});
    return ViewportPointToRay({v.x, v.y});
}

}  // namespace engine

#pragma once
// Cameras: perspective views of the scene. A camera looks along its transform's forward (+z) with
// its up as screen up. Coordinates it converts between:
//   world     scene units
//   viewport  x, y in 0..1 across the camera's rect (origin bottom-left); z = distance in front
//             of the camera along its forward
//   screen    pixels of the target (origin bottom-left, as touches are); z as for viewport
// Every enabled camera draws each frame, lowest Depth() first, into its target texture or the
// screen.

#include <memory>
#include <vector>

#include "engine/object.h"
#include "engine/render/geometry.h"
#include "engine/render/material.h"
#include "engine/render/render_texture.h"

namespace engine {

enum class CameraClearFlags { SolidColor, DepthOnly, Nothing };

class Camera : public Behaviour {
  public:
    /// The enabled camera tagged "MainCamera", else the first enabled camera; null when none.
    static Camera* Main();
    /// Enabled cameras in draw order.
    static std::vector<Camera*> AllCameras();

    /// Vertical field of view in degrees.
    float FieldOfView() const { return fov_; }
    void SetFieldOfView(float degrees) { fov_ = degrees; }
    float NearClipPlane() const { return near_; }
    void SetNearClipPlane(float d) { near_ = d; }
    float FarClipPlane() const { return far_; }
    void SetFarClipPlane(float d) { far_ = d; }

    Color BackgroundColor() const { return background_; }
    void SetBackgroundColor(Color c) { background_ = c; }
    CameraClearFlags ClearFlags() const { return clear_; }
    void SetClearFlags(CameraClearFlags f) { clear_ = f; }
    /// Drawn across the whole view before anything else (e.g. an "Engine/Gradient" material:
    /// v runs 0 at the bottom to 1 at the top). Null: just the background colour.
    const std::shared_ptr<Material>& BackgroundMaterial() const { return backgroundMaterial_; }
    void SetBackgroundMaterial(std::shared_ptr<Material> m) { backgroundMaterial_ = std::move(m); }

    /// Cameras draw in increasing depth; later ones draw over earlier ones.
    float Depth() const { return depth_; }
    void SetDepth(float d) { depth_ = d; }
    /// Layers this camera sees (bit per layer).
    uint32_t CullingMask() const { return cullingMask_; }
    void SetCullingMask(uint32_t mask) { cullingMask_ = mask; }
    /// Part of the target drawn into, in viewport units (0, 0, 1, 1 = all of it).
    Rect ViewportRect() const { return rect_; }
    void SetViewportRect(Rect r) { rect_ = r; }
    /// Draw into this texture instead of the screen (null: the screen).
    const std::shared_ptr<RenderTexture>& TargetTexture() const { return target_; }
    void SetTargetTexture(std::shared_ptr<RenderTexture> t) { target_ = std::move(t); }

    /// The camera's rect in target pixels.
    Rect PixelRect() const;
    int PixelWidth() const;
    int PixelHeight() const;
    float Aspect() const;

    /// World to the renderer's view space (OpenGL convention: looking down -z).
    Mat4 WorldToCameraMatrix() const;
    Mat4 ProjectionMatrix() const;

    Vec3 WorldToViewportPoint(Vec3 world) const;
    Vec3 ViewportToWorldPoint(Vec3 viewport) const;
    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 ScreenToWorldPoint(Vec3 screen) const;
    Vec3 ViewportToScreenPoint(Vec3 viewport) const;
    Vec3 ScreenToViewportPoint(Vec3 screen) const;
    /// A ray from the near plane through a screen point (pixels, origin bottom-left).
    Ray ScreenPointToRay(Vec2 screen) const;
    Ray ViewportPointToRay(Vec2 viewport) const;

    void OnEnable() override;
    void OnDisable() override;

  private:
    float fov_ = 60.0f;
    float near_ = 0.3f;
    float far_ = 1000.0f;
    Color background_{0.19f, 0.30f, 0.47f, 1.0f};
    CameraClearFlags clear_ = CameraClearFlags::SolidColor;
    std::shared_ptr<Material> backgroundMaterial_;
    float depth_ = 0;
    uint32_t cullingMask_ = 0xFFFFFFFFu;
    Rect rect_{0, 0, 1, 1};
    std::shared_ptr<RenderTexture> target_;
};

}  // namespace engine

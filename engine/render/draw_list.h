#pragma once
// What renderers hand the graphics service for one view (not a public header): mesh draws, and
// world-space sprite triangles (particles, 3D text) built for that view's camera.

#include <memory>
#include <vector>

#include "engine/math.h"
#include "engine/render/font.h"
#include "engine/render/geometry.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/shader.h"

namespace engine {

class Renderer;

struct SpriteVertex {
    Vec3 position;
    Vec2 uv;
    Color color;
};

/// Sprite modes, as the sprite shader's u_Mode reads them.
enum class SpriteMode : int { Texture = 0, Glyphs = 1, Dot = 2, Solid = 3 };

struct DrawItem {
    enum class Kind : uint8_t { Mesh, Sprites };
    Kind kind = Kind::Mesh;
    Renderer* renderer = nullptr;
    // mesh draws
    const std::shared_ptr<Mesh>* mesh = nullptr;
    int submesh = 0;
    const std::shared_ptr<Material>* material = nullptr;
    Mat4 model;
    // sprite draws
    SpriteMode mode = SpriteMode::Solid;
    BlendMode blend = BlendMode::Alpha;
    const std::shared_ptr<GlyphPage>* page = nullptr;
    size_t first = 0, count = 0;
    // ordering
    int queue = RenderQueue::Geometry;
    int order = 0;
    float depth = 0;  // distance along the view direction
};

class DrawList {
  public:
    // The view being collected for.
    bool shadowPass = false;
    uint32_t cullingMask = 0xFFFFFFFFu;
    Vec3 eye, forward{0, 0, 1}, right{1, 0, 0}, up{0, 1, 0};
    Vec4 planes[6];  // frustum, inward normals (xyz) and offsets (w); none tested in shadow passes

    std::vector<DrawItem> items;
    std::vector<SpriteVertex> sprites;
    // Shadow passes: the box around everything that casts or receives.
    Bounds shadowBounds;
    bool hasShadowBounds = false;
    void AddShadowBounds(const Bounds& b) {
        if (hasShadowBounds)
            shadowBounds.Encapsulate(b);
        else
            shadowBounds = b;
        hasShadowBounds = true;
    }

    void Reset() {
        items.clear();
        sprites.clear();
    }
    /// True when a world box may be seen by this view.
    bool Visible(const Bounds& b) const {
        if (shadowPass) return true;
        for (const Vec4& p : planes) {
            const float r =
                b.extents.x * std::fabs(p.x) + b.extents.y * std::fabs(p.y) + b.extents.z * std::fabs(p.z);
            if (p.x * b.center.x + p.y * b.center.y + p.z * b.center.z + p.w < -r) return false;
        }
        return true;
    }
    float DepthOf(Vec3 p) const { return Vec3::Dot(p - eye, forward); }
};

}  // namespace engine

#pragma once
// Screen-space drawing in pixels (origin bottom-left): coloured and textured quads, triangles and
// text, drawn over every camera in the order added. It is the base the UI toolkit draws on.
// The graphics service clears its overlay batch at the start of every frame, so whatever is
// added during a frame is what that frame's picture (and a screenshot after it) shows.

#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "engine/math.h"
#include "engine/render/font.h"
#include "engine/render/geometry.h"
#include "engine/resources.h"

namespace engine {

struct ScreenVertex {
    Vec2 position;  ///< pixels
    Vec2 uv;        ///< texture coordinates, v = 0 at the image's bottom row (as mesh UVs)
    Color color;
};

class ScreenBatch {
  public:
    void Clear();

    /// Clip what follows to a pixel rectangle (intersected with the current clip) until the
    /// matching PopClipRect.
    void PushClipRect(Rect r);
    void PopClipRect();

    /// A solid rectangle.
    void AddRect(Rect r, Color color);
    /// A textured rectangle; uv = part of the texture (v = 0 at the bottom of the image).
    void AddImage(Rect r, const std::shared_ptr<Texture>& texture, Color tint = Color::White(),
                  Rect uv = {0, 0, 1, 1});
    /// Triangles (three vertices each) with an optional texture: filled and sliced images.
    void AddTriangles(std::span<const ScreenVertex> vertices,
                      const std::shared_ptr<Texture>& texture = nullptr);
    /// Glyphs of a layout, moved by offset.
    void AddText(const TextLayout& layout, Color color, Vec2 offset = {});
    /// Lay out and draw in one go with the default font; returns the laid-out block.
    Rect AddText(std::string_view utf8, const TextStyle& style, Rect box, Color color);

    // ---- read by the renderer ----
    enum class Mode { Texture, Glyphs, Solid };
    struct Command {
        Mode mode;
        std::shared_ptr<Texture> texture;
        std::shared_ptr<GlyphPage> page;
        size_t first, count;  // vertices
        Rect clip;
        bool clipped;
    };
    const std::vector<ScreenVertex>& Vertices() const { return vertices_; }
    const std::vector<Command>& Commands() const { return commands_; }
    bool Empty() const { return commands_.empty(); }

  private:
    Command& Open(Mode mode, const std::shared_ptr<Texture>* texture, const std::shared_ptr<GlyphPage>* page);
    void PushQuad(Rect r, Rect uv, Color c);

    std::vector<ScreenVertex> vertices_;
    std::vector<Command> commands_;
    std::vector<Rect> clips_;
    TextLayout scratch_;
};

}  // namespace engine

#pragma once
// Text in the world: a line (or lines) of text standing in the object's x-y plane, read from a
// camera that looks along +z. Its anchor is the object's position; size is the em height in world
// units. It draws in the transparent queue.

#include <memory>
#include <string>

#include "engine/render/font.h"
#include "engine/render/renderer.h"

namespace engine {

class TextRenderer : public Renderer {
  public:
    const std::string& Text() const { return text_; }
    void SetText(std::string text) {
        text_ = std::move(text);
        dirty_ = true;
    }
    /// Em height in world units.
    float Size() const { return size_; }
    void SetSize(float worldUnits) {
        size_ = worldUnits;
        dirty_ = true;
    }
    Color GetColor() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    TextAnchor Alignment() const { return anchor_; }
    void SetAlignment(TextAnchor a) {
        anchor_ = a;
        dirty_ = true;
    }
    void SetBold(bool bold) {
        bold_ = bold;
        dirty_ = true;
    }
    const std::shared_ptr<Font>& GetFont() const { return font_; }
    void SetFont(std::shared_ptr<Font> f) {
        font_ = std::move(f);
        dirty_ = true;
    }

    /// The glyph quads in the object's local units (rebuilt after a change).
    const TextLayout& Layout();

    Bounds WorldBounds() const override;
    void Collect(DrawList& list) override;

  private:
    static constexpr float kRasterSize = 64;  // glyph pixels per em: sharp up to a large on-screen size
    std::string text_;
    float size_ = 1.0f;
    Color color_ = Color::White();
    TextAnchor anchor_ = TextAnchor::MiddleCenter;
    bool bold_ = false;
    std::shared_ptr<Font> font_;
    TextLayout layout_;
    bool dirty_ = true;
};

}  // namespace engine

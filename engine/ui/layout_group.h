#pragma once
// Layout groups place the active children of their object each pass, overriding the children's
// anchors and anchored positions (their sizes are their own): in a row, in a column, or in a grid
// of fixed cells. Page dots sit in a row; shop items in a 3-column grid.

#include "engine/object.h"
#include "engine/render/font.h"

namespace engine {

class RectTransform;

class LayoutGroup : public Behaviour {
  public:
    /// Space kept inside the edges: left, bottom, right, top.
    Vec4 padding{};
    float spacing = 0;
    /// Where the block of children sits when it is smaller than the rectangle.
    TextAnchor childAlignment = TextAnchor::MiddleCenter;

    /// Place the children inside a rectangle of this size (called by the canvas pass).
    virtual void Arrange(RectTransform& self, Rect rect) = 0;
    void Load(const Json& fields, TemplateContext& context) override;
};

/// Children left to right (or top to bottom for the vertical one), each at its own size.
class HorizontalLayoutGroup final : public LayoutGroup {
  public:
    void Arrange(RectTransform& self, Rect rect) override;
};
class VerticalLayoutGroup final : public LayoutGroup {
  public:
    void Arrange(RectTransform& self, Rect rect) override;
};

/// Children in rows of `columns` cells of cellSize, filled left to right, top to bottom.
class GridLayoutGroup final : public LayoutGroup {
  public:
    Vec2 cellSize{100, 100};
    Vec2 cellSpacing{};
    int columns = 3;
    void Arrange(RectTransform& self, Rect rect) override;
    void Load(const Json& fields, TemplateContext& context) override;
};

}  // namespace engine

/*
 * Positions the active child rectangles of a parent in a row, a column or a grid. Each Arrange
 * collects the children, shrinks the rectangle by the padding, measures the whole block, aligns it
 * with Along and hands each child's bottom-left corner to PlaceChild. Coordinates are in the
 * parent's own space with y growing upward, so columns and grids start at the top edge and
 * subtract.
 */
#include "engine/ui/layout_group.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/ui/fields.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {

constexpr std::pair<const char*, TextAnchor> kAlignments[] = {
    {"UpperLeft", TextAnchor::UpperLeft},       {"UpperCenter", TextAnchor::UpperCenter},
    {"UpperRight", TextAnchor::UpperRight},     {"MiddleLeft", TextAnchor::MiddleLeft},
    {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
    {"LowerLeft", TextAnchor::LowerLeft},       {"LowerCenter", TextAnchor::LowerCenter},
    {"LowerRight", TextAnchor::LowerRight}};

// Active children with rectangles, in sibling order (reused; the pass runs on the main thread).
std::vector<RectTransform*>& Children(const RectTransform& self) {
    // One list serves every group: the next call clears it, so a caller must be done with the
    // reference before another group is arranged.
    static std::vector<RectTransform*> out;
    out.clear();
    for (Transform* c : self.transform()->Children())
        if (c->gameObject()->ActiveSelf())
            if (auto* rt = c->gameObject()->GetComponent<RectTransform>()) out.push_back(rt);
    return out;
}

// Put a child's pivot at a point of the parent's own space (children anchor to the centre).
void PlaceChild(RectTransform& child, Rect parent, Vec2 bottomLeft, Vec2 size) {
    // With both anchors at one point the anchor box has no size, so the child's size equals its
    // size delta and its anchored position is an offset from the parent's centre. Callers must
    // therefore pass the full parent rectangle, not the padded one.
    child.SetAnchors({0.5f, 0.5f}, {0.5f, 0.5f});
    const Vec2 pivot = child.Pivot();
    const Vec2 at{bottomLeft.x + size.x * pivot.x, bottomLeft.y + size.y * pivot.y};
    child.SetAnchoredPosition(at - parent.Center());
}

Rect Inner(Rect r, Vec4 pad) {
    return {r.x + pad.x, r.y + pad.y, r.width - pad.x - pad.z, r.height - pad.y - pad.w};
}

// where picks the low end (0), the middle (1) or the high end (2). A block larger than the space
// overflows: 140 units in a space of 100 starting at 0 begin at 0, -20 or -40.
float Along(float start, float space, float used, int where) {
    return where == 0 ? start : where == 1 ? start + (space - used) * 0.5f : start + space - used;
}

}  // namespace

void LayoutGroup::Load(const Json& fields, TemplateContext& context) {
    FieldReader f(fields, context, this);
    f.Read("padding", padding);
    f.Read("spacing", spacing);
    f.ReadEnum("childAlignment", childAlignment, kAlignments);
}

void HorizontalLayoutGroup::Arrange(RectTransform& self, Rect rect) {
    auto& kids = Children(self);
    // Besides skipping work, this keeps the unsigned size() - 1 below from wrapping round.
    if (kids.empty()) return;
    const Rect in = Inner(rect, padding);
    float total = spacing * float(kids.size() - 1);
    for (RectTransform* k : kids) total += k->SizeDelta().x;
    const int col = static_cast<int>(childAlignment) % 3, row = static_cast<int>(childAlignment) / 3;
    float x = Along(in.x, in.width, total, col);
    for (RectTransform* k : kids) {
        const Vec2 size = k->SizeDelta();
        // Rows count from the top: 0 upper, 1 middle, 2 lower.
        const float y = Along(in.y, in.height, size.y, 2 - row);
        PlaceChild(*k, rect, {x, y}, size);
        x += size.x + spacing;
    }
}

void VerticalLayoutGroup::Arrange(RectTransform& self, Rect rect) {
    auto& kids = Children(self);
    if (kids.empty()) return;
    const Rect in = Inner(rect, padding);
    float total = spacing * float(kids.size() - 1);
    for (RectTransform* k : kids) total += k->SizeDelta().y;
    const int col = static_cast<int>(childAlignment) % 3, row = static_cast<int>(childAlignment) / 3;
    // Top edge of the block. With an inner height of 400 from 0 and two children of 100 spaced by
    // 20, total is 220 and the middle row gives 90 + 220 = 310, so the children's bottoms land at
    // 210 and 90.
    float top = Along(in.y, in.height, total, 2 - row) + total;
    for (RectTransform* k : kids) {
        const Vec2 size = k->SizeDelta();
        const float x = Along(in.x, in.width, size.x, col);
        PlaceChild(*k, rect, {x, top - size.y}, size);
        top -= size.y + spacing;
    }
}

void GridLayoutGroup::Arrange(RectTransform& self, Rect rect) {
    auto& kids = Children(self);
    if (kids.empty() || columns < 1) return;
    const Rect in = Inner(rect, padding);
    const int n = static_cast<int>(kids.size());
    // A grid with fewer children than columns is aligned by the columns it really fills; the row
    // count rounds up, so 7 children in 3 columns take 3 rows.
    const int cols = std::min(columns, n);
    const int rows = (n + columns - 1) / columns;
    const float w = float(cols) * cellSize.x + float(cols - 1) * cellSpacing.x;
    const float h = float(rows) * cellSize.y + float(rows - 1) * cellSpacing.y;
    const int col = static_cast<int>(childAlignment) % 3, row = static_cast<int>(childAlignment) / 3;
    const float left = Along(in.x, in.width, w, col);
    const float top = Along(in.y, in.height, h, 2 - row) + h;
    for (int i = 0; i < n; ++i) {
        const int c = i % columns, r = i / columns;
        // PlaceChild only moves a child, so the cell size has to be written here; it replaces the
        // child's own size delta.
        kids[static_cast<size_t>(i)]->SetSizeDelta(cellSize);
        const Vec2 bl{left + float(c) * (cellSize.x + cellSpacing.x),
                      top - float(r) * (cellSize.y + cellSpacing.y) - cellSize.y};
        PlaceChild(*kids[static_cast<size_t>(i)], rect, bl, cellSize);
    }
}

void GridLayoutGroup::Load(const Json& fields, TemplateContext& context) {
    LayoutGroup::Load(fields, context);
    FieldReader f(fields, context, this);
    f.Read("cellSize", cellSize);
    f.Read("cellSpacing", cellSpacing);
    f.Read("columns", columns);
}

}  // namespace engine

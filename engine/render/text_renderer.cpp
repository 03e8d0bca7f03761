/*
 * Turns a string into glyph quads in the object's local plane and submits them to the draw list as
 * textured triangles. Changing the text, font or style only marks the layout dirty; the next
 * Layout() call rebuilds it and caches the result in local units. Collect therefore lays out
 * first, then culls with bounds read from that cache, then emits vertices in world space.
 */
#include "engine/render/text_renderer.h"

#include "engine/render/draw_list.h"
#include "engine/render/shader.h"

namespace engine {

const TextLayout& TextRenderer::Layout() {
    // If no default font is available either, dirty_ stays set and a later call tries again.
    if (!font_) font_ = Font::Default();
    if (dirty_ && font_) {
        TextStyle s;
        s.size = kRasterSize;
        s.alignment = anchor_;
        s.bold = bold_;
        font_->Layout(text_, s, {0, 0, 0, 0}, layout_);
        // Into local units: em = size_.
        const float k = size_ / kRasterSize;
        // Only the rectangles scale; atlas UVs stay as they are. With size_ 0.5, a glyph 32 pixels
        // wide becomes 32 * 0.5 / 64 = 0.25 units.
        for (GlyphQuad& q : layout_.glyphs)
            q.rect = {q.rect.x * k, q.rect.y * k, q.rect.width * k, q.rect.height * k};
        layout_.bounds = {layout_.bounds.x * k, layout_.bounds.y * k, layout_.bounds.width * k,
                          layout_.bounds.height * k};
        dirty_ = false;
    }
    return layout_;
}

// Being const, this can't refresh the layout and measures layout_ as it stands.
Bounds TextRenderer::WorldBounds() const {
    const Rect& b = layout_.bounds;
    const Bounds local = Bounds::FromMinMax({b.x, b.y, 0}, {b.x + b.width, b.y + b.height, 0});
    return local.Transformed(transform()->LocalToWorldMatrix());
}

void TextRenderer::Collect(DrawList& list) {
    if (list.shadowPass || text_.empty()) return;
    const TextLayout& l = Layout();
    if (!font_ || l.glyphs.empty()) return;
    const Mat4 m = transform()->LocalToWorldMatrix();
    const Bounds wb = WorldBounds();
    if (!list.Visible(wb)) return;
    const auto& pages = font_->Pages();
    const float depth = list.DepthOf(wb.center);
    for (size_t i = 0; i < l.glyphs.size();) {
        // One draw per run of glyphs on the same page.
        const int page = l.glyphs[i].page;
        // The reference holds for the whole run because the inner loop grows list.sprites, not
        // list.items.
        DrawItem& item = list.items.emplace_back();
        item.kind = DrawItem::Kind::Sprites;
        item.renderer = this;
        item.mode = SpriteMode::Glyphs;
        item.blend = BlendMode::Alpha;
        item.page = &pages[static_cast<size_t>(page)];
        item.first = list.sprites.size();
        item.queue = RenderQueue::Transparent;
        item.order = SortingOrder();
        item.depth = depth;
        // Advances the outer index, so the next run starts at the first glyph on another page.
        // Pages 0, 0, 1 give two draws, of 12 and 6 vertices.
        for (; i < l.glyphs.size() && l.glyphs[i].page == page; ++i) {
            const GlyphQuad& q = l.glyphs[i];
            const Vec3 bl = m.MultiplyPoint({q.rect.x, q.rect.y, 0});
            const Vec3 br = m.MultiplyPoint({q.rect.x + q.rect.width, q.rect.y, 0});
            const Vec3 tr = m.MultiplyPoint({q.rect.x + q.rect.width, q.rect.y + q.rect.height, 0});
            const Vec3 tl = m.MultiplyPoint({q.rect.x, q.rect.y + q.rect.height, 0});
            // uv.y is the glyph's top edge in the atlas, so the upper corners take vt and the
            // lower ones vb.
            const float u0 = q.uv.x, u1 = q.uv.x + q.uv.width, vt = q.uv.y, vb = q.uv.y + q.uv.height;
            list.sprites.insert(list.sprites.end(), {{bl, {u0, vb}, color_},
                                                     {br, {u1, vb}, color_},
                                                     {tr, {u1, vt}, color_},
                                                     {bl, {u0, vb}, color_},
                                                     {tr, {u1, vt}, color_},
                                                     {tl, {u0, vt}, color_}});
        }
        item.count = list.sprites.size() - item.first;
    }
}

}  // namespace engine

/*
 * Collects 2D drawing as one vertex array plus commands that each cover a run of it. Each Add call
 * gets a command from Open, appends its vertices and raises the command's count, in that order,
 * because Open records the current end of the array as the start of a new run. Clip rectangles
 * form a stack whose top is copied into each new command.
 */
#include "engine/render/screen_batch.h"

#include <algorithm>

namespace engine {

void ScreenBatch::Clear() {
    // The clip stack is emptied as well, so a push left unpopped does not carry over.
    vertices_.clear();
    commands_.clear();
    clips_.clear();
}

void ScreenBatch::PushClipRect(Rect r) {
    if (!clips_.empty()) {
        const Rect& c = clips_.back();
        const float x0 = std::max(r.x, c.x), y0 = std::max(r.y, c.y);
        const float x1 = std::min(r.x + r.width, c.x + c.width),
                    y1 = std::min(r.y + r.height, c.y + c.height);
        // Rectangles that don't overlap give a zero size, not a negative one: a clip spanning x 0
        // to 100 and a new one starting at 120 leave width 0.
        r = {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
    }
    clips_.push_back(r);
}

void ScreenBatch::PopClipRect() {
    if (!clips_.empty()) clips_.pop_back();
}

// Reuses the last command when mode, clip and texture or page match, which saves draws. Only the
// last one is considered, since joining an earlier one would break the drawing order. The returned
// reference holds until the next Open, which may reallocate the commands.
ScreenBatch::Command& ScreenBatch::Open(Mode mode, const std::shared_ptr<Texture>* texture,
                                        const std::shared_ptr<GlyphPage>* page) {
    const bool clipped = !clips_.empty();
    const Rect clip = clipped ? clips_.back() : Rect{};
    if (!commands_.empty()) {
        Command& last = commands_.back();
        if (last.mode == mode && last.clipped == clipped && (!clipped || last.clip == clip) &&
            (!texture || last.texture == *texture) && (!page || last.page == *page))
            return last;
    }
    Command& c = commands_.emplace_back();
    c.mode = mode;
    if (texture) c.texture = *texture;
    if (page) c.page = *page;
    c.first = vertices_.size();
    c.count = 0;
    c.clip = clip;
    c.clipped = clipped;
    return c;
}

void ScreenBatch::PushQuad(Rect r, Rect uv, Color c) {
    const ScreenVertex bl{{r.x, r.y}, {uv.x, uv.y}, c};
    const ScreenVertex br{{r.x + r.width, r.y}, {uv.x + uv.width, uv.y}, c};
    const ScreenVertex tr{{r.x + r.width, r.y + r.height}, {uv.x + uv.width, uv.y + uv.height}, c};
    const ScreenVertex tl{{r.x, r.y + r.height}, {uv.x, uv.y + uv.height}, c};
    vertices_.insert(vertices_.end(), {bl, br, tr, bl, tr, tl});
}

void ScreenBatch::AddRect(Rect r, Color color) {
    Command& c = Open(Mode::Solid, nullptr, nullptr);
    PushQuad(r, {0, 0, 1, 1}, color);
    c.count += 6;
}

void ScreenBatch::AddImage(Rect r, const std::shared_ptr<Texture>& texture, Color tint, Rect uv) {
    if (!texture) {
        AddRect(r, tint);
        return;
    }
    Command& c = Open(Mode::Texture, &texture, nullptr);
    PushQuad(r, uv, tint);
    c.count += 6;
}

void ScreenBatch::AddTriangles(std::span<const ScreenVertex> vertices,
                               const std::shared_ptr<Texture>& texture) {
    // An incomplete last triangle is dropped: 8 vertices become 6.
    const size_t n = vertices.size() - vertices.size() % 3;
    if (n == 0) return;
    Command& c = texture ? Open(Mode::Texture, &texture, nullptr) : Open(Mode::Solid, nullptr, nullptr);
    vertices_.insert(vertices_.end(), vertices.begin(), vertices.begin() + static_cast<ptrdiff_t>(n));
    c.count += n;
}

void ScreenBatch::AddText(const TextLayout& layout, Color color, Vec2 offset) {
    if (!layout.font) return;
    const auto& pages = layout.font->Pages();
    for (const GlyphQuad& q : layout.glyphs) {
        if (q.page < 0 || static_cast<size_t>(q.page) >= pages.size()) continue;
        // Opened per glyph because neighbouring glyphs may lie on different pages; those on the
        // same page still merge into one command.
        Command& c = Open(Mode::Glyphs, nullptr, &pages[static_cast<size_t>(q.page)]);
        // Page rows run downwards: the quad's bottom edge samples the glyph's last row.
        const Rect r{q.rect.x + offset.x, q.rect.y + offset.y, q.rect.width, q.rect.height};
        // Starting at the far edge with a negative height flips v: uv.y 0.2 and height 0.1 give
        // 0.3 at the bottom and 0.2 at the top.
        PushQuad(r, {q.uv.x, q.uv.y + q.uv.height, q.uv.width, -q.uv.height}, color);
        c.count += 6;
    }
}

Rect ScreenBatch::AddText(std::string_view utf8, const TextStyle& style, Rect box, Color color) {
    const auto font = Font::Default();
    if (!font) return {};
    font->Layout(utf8, style, box, scratch_);
    AddText(scratch_, color);
    return scratch_.bounds;
}

}  // namespace engine

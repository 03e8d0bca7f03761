/*
 * Turns UTF-8 text into positioned quads over glyph atlas pages. Layout decodes the text, asks
 * GetGlyph for each character, places pens line by line, then aligns the block in its box and
 * emits quads. GetGlyph rasterises on a cache miss and Place packs the bitmap into the newest
 * page, so even const calls grow the mutable caches and may add pages. Measure is Layout without
 * wrapping. All faces come from one FreeType library, created on first use.
 */
#include "engine/render/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/log.h"

namespace engine {

namespace {

// A failed start is logged once and leaves a null handle for the rest of the run, so later Load
// calls return null without trying again.
FT_Library Library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) Debug::LogError("FreeType failed to start; text will not draw");
        return l;
    }();
    return lib;
}

FT_Face Face(void* f) {
    return static_cast<FT_Face>(f);
}

// Packs the cache key as code point in bits 0-31, size from bit 32 and bold at bit 48. Sizes must
// stay below 65536 or they would run into the bold bit. Bold 'A' at 32 pixels gives
// 0x0001002000000041.
uint64_t Key(char32_t cp, int size, bool bold) {
    return uint64_t(cp) | (uint64_t(size) << 32) | (uint64_t(bold) << 48);
}

bool IsWide(char32_t c) {
    // CJK text has no spaces: a line may break before any of these.
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x3000 && c <= 0x303F);
}

}  // namespace

// Requires i < s.size(). The lead byte's high bits give the number of continuation bytes. A bad
// lead, a cut-off sequence or a wrong continuation byte moves i by one byte only, so decoding
// picks up again at the next byte and a caller's loop ends.
char32_t DecodeUtf8(std::string_view s, size_t& i) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (extra < 0 || i + static_cast<size_t>(extra) >= s.size() + (extra == 0 ? 1 : 0)) {
        ++i;
        return 0xFFFD;
    }
    // The lead byte gives its low bits and each continuation byte adds six. E5 AE 8C starts at 5,
    // becomes 0x16E, then 0x5B8C.
    char32_t cp = extra == 0 ? c : extra == 1 ? (c & 0x1F) : extra == 2 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k <= extra; ++k) {
        const unsigned char cc = b(i + static_cast<size_t>(k));
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += static_cast<size_t>(extra) + 1;
    return cp;
}

std::shared_ptr<Font> Font::Load(const std::string& file, int faceIndex) {
    FT_Library lib = Library();
    if (!lib) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Face(lib, file.c_str(), faceIndex, &face) != 0) {
        Debug::LogError("Font " + file + " can't be read by FreeType");
        return nullptr;
    }
    std::shared_ptr<Font> f(new Font());
    f->file_ = file;
    f->face_ = face;
    return f;
}

std::shared_ptr<Font> Font::Default() {
    // The first result is kept, null included, so changing PINWOOD_FONT after the first call has
    // no effect.
    static std::shared_ptr<Font> font = [] {
        std::vector<std::string> candidates;
        if (const char* env = std::getenv("PINWOOD_FONT"); env && *env) candidates.emplace_back(env);
        candidates.insert(candidates.end(), {"/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                                             "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
                                             "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
        for (const std::string& c : candidates) {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(c, ec)) continue;
            if (auto f = Load(c)) return f;
        }
        Debug::LogError(
            "No font for text: install fonts-wqy-microhei (scripts/setup does) or set PINWOOD_FONT");
        return std::shared_ptr<Font>();
    }();
    return font;
}

Font::~Font() {
    if (face_) FT_Done_Face(Face(face_));
}

bool Font::HasGlyph(char32_t cp) const {
    return FT_Get_Char_Index(Face(face_), cp) != 0;
}

// Font units are scaled by size over units per em: a height of 2400 on a 2048-unit em at size 32
// gives 37.5 pixels.
float Font::LineHeight(float size) const {
    const FT_Face f = Face(face_);
    return float(f->height) / float(f->units_per_EM) * size;
}

float Font::Ascender(float size) const {
    const FT_Face f = Face(face_);
    return float(f->ascender) / float(f->units_per_EM) * size;
}

float Font::Descender(float size) const {
    const FT_Face f = Face(face_);
    return float(f->descender) / float(f->units_per_EM) * size;
}

// Packs bitmaps left to right on shelves with a one-pixel gap, so linear filtering doesn't pick up
// a neighbour. Only the last page is tried. An empty or oversized bitmap leaves g.page at -1,
// which Layout skips when drawing.
void Font::Place(Glyph& g, int w, int h, const uint8_t* src, int pitch) const {
    constexpr int K = GlyphPage::kSize;
    if (w <= 0 || h <= 0) return;
    if (w + 2 > K || h + 2 > K) return;  // larger than a page: not drawn
    GlyphPage* page = pages_.empty() ? nullptr : pages_.back().get();
    // With 1024-pixel pages, a 30-wide glyph at shelfX 1000 needs 1031 and moves to the next
    // shelf.
    if (page && page->shelfX + w + 1 > K) {  // next shelf
        page->shelfY += page->shelfHeight + 1;
        page->shelfX = 1;
        page->shelfHeight = 0;
    }
    if (!page || page->shelfY + h + 1 > K) {
        pages_.push_back(std::make_shared<GlyphPage>());
        page = pages_.back().get();
    }
    g.page = static_cast<int>(pages_.size()) - 1;
    g.x = page->shelfX;
    g.y = page->shelfY;
    g.w = w;
    g.h = h;
    for (int row = 0; row < h; ++row)
        std::copy_n(src + static_cast<ptrdiff_t>(row) * pitch, w,
                    page->pixels.begin() + static_cast<ptrdiff_t>(g.y + row) * K + g.x);
    page->shelfX += w + 1;
    page->shelfHeight = std::max(page->shelfHeight, h);
    // The renderer compares this number with the one it uploaded, so pixels changed without it
    // would not reach the GPU.
    ++page->revision;
}

const Font::Glyph& Font::GetGlyph(char32_t cp, int px, bool bold) const {
    const uint64_t key = Key(cp, px, bold);
    auto it = glyphs_.find(key);
    if (it != glyphs_.end()) return it->second;
    // The entry is stored before rasterising, so a glyph that fails stays cached with page -1 and
    // no advance and is not retried. References into an unordered_map survive rehashing, which
    // lets Layout hold pointers while more glyphs are added.
    Glyph& g = glyphs_[key];
    FT_Face f = Face(face_);
    if (sizeSet_ != px) {
        FT_Set_Pixel_Sizes(f, 0, static_cast<FT_UInt>(px));
        sizeSet_ = px;
    }
    g.glyphIndex = FT_Get_Char_Index(f, cp);
    if (FT_Load_Glyph(f, g.glyphIndex, FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_LIGHT) != 0) return g;
    FT_GlyphSlot slot = f->glyph;
    float extra = 0;
    if (bold && slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // One twentieth of the em, at least half a pixel. At 32 pixels this is 102 units, about
        // 1.6 pixels, which the advance also gains so that bold letters don't crowd.
        const FT_Pos strength = std::max<FT_Pos>(32, px * 64 / 20);  // 26.6 units
        FT_Outline_Embolden(&slot->outline, strength);
        extra = float(strength) / 64.0f;
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return g;
    g.advance = float(slot->advance.x) / 64.0f + extra;
    g.bearingX = float(slot->bitmap_left);
    g.bearingY = float(slot->bitmap_top);
    const FT_Bitmap& bm = slot->bitmap;
    Place(g, static_cast<int>(bm.width), static_cast<int>(bm.rows), bm.buffer, bm.pitch);
    return g;
}

void Font::Layout(std::string_view text, const TextStyle& style, Rect box, TextLayout& out) const {
    out.Clear();
    out.font = this;
    if (!face_) return;
    // Glyphs are rasterised at whole pixel sizes and stretched to the exact one: 12.4 uses
    // 12-pixel bitmaps with a scale of about 1.033.
    const int px = std::max(1, static_cast<int>(std::lround(style.size)));
    const float scale = style.size / float(px);  // exact sizes between whole pixels
    const float lineHeight = LineHeight(style.size) * style.lineSpacing;
    const float ascender = Ascender(style.size);
    const FT_Face f = Face(face_);
    const bool kerning = FT_HAS_KERNING(f);

    // Pass 1: pen positions on unaligned lines (y = line index).
    struct Placed {
        const Glyph* g;
        float x;
        int line;
        uint32_t source;
    };
    thread_local std::vector<Placed> placed;
    thread_local std::vector<float> lineWidths;
    placed.clear();
    lineWidths.assign(1, 0.0f);
    float pen = 0;
    int line = 0;
    size_t lineStart = 0;       // first placed glyph of this line
    size_t breakAt = SIZE_MAX;  // placed index after the last break opportunity
    float breakPen = 0;
    uint32_t prev = 0;
    for (size_t i = 0; i < text.size();) {
        const auto source = static_cast<uint32_t>(i);
        const char32_t cp = DecodeUtf8(text, i);
        if (cp == '\n') {
            lineWidths[static_cast<size_t>(line)] = pen;
            ++line;
            lineWidths.push_back(0);
            pen = 0;
            prev = 0;
            lineStart = placed.size();
            breakAt = SIZE_MAX;
            continue;
        }
        if (cp == '\r') continue;
        const Glyph& g = GetGlyph(cp, px, style.bold);
        if (kerning && prev && g.glyphIndex) {
            FT_Vector k;
            if (FT_Get_Kerning(f, prev, g.glyphIndex, FT_KERNING_DEFAULT, &k) == 0)
                pen += float(k.x) / 64.0f * scale;
        }
        const float adv = g.advance * scale;
        // A line keeps at least one glyph, so a box narrower than a character still makes
        // progress. Spaces never start a line break; they hang past the edge.
        if (style.wrap && box.width > 0 && pen + adv > box.width && placed.size() > lineStart && cp != ' ') {
            // Break at the last space or before a wide character; else just here.
            size_t from = breakAt != SIZE_MAX && breakAt > lineStart ? breakAt : placed.size();
            // Glyphs after the break move to the new line. With 10-pixel advances and a 45-pixel
            // box, "ab cd" overflows at d: the first line gets width 20, c moves from 30 to 0, and
            // d goes at 10.
            float shift = from < placed.size() ? placed[from].x : pen;
            lineWidths[static_cast<size_t>(line)] = from == breakAt ? breakPen : pen;
            ++line;
            lineWidths.push_back(0);
            for (size_t k = from; k < placed.size(); ++k) {
                placed[k].x -= shift;
                placed[k].line = line;
            }
            pen -= shift;
            lineStart = from;
            breakAt = SIZE_MAX;
        }
        // The break lies after the space, but the recorded width stops before it, so centred and
        // right-aligned lines ignore that space.
        if (cp == ' ') {
            breakPen = pen;
            breakAt = placed.size() + 1;
        } else if (IsWide(cp)) {
            breakPen = pen;
            breakAt = placed.size();
        }
        placed.push_back({&g, pen, line, source});
        pen += adv;
        prev = g.glyphIndex;
    }
    lineWidths[static_cast<size_t>(line)] = pen;
    const int lines = line + 1;

    // Pass 2: align the block in the box, snap baselines to pixels, emit quads.
    const float blockH = float(lines - 1) * lineHeight + (ascender - Descender(style.size));
    // TextAnchor runs in rows of three, so MiddleRight (5) gives column 2, row 1.
    const int a = static_cast<int>(style.alignment);
    const int col = a % 3, row = a / 3;
    float top = row == 0   ? box.y + box.height
                : row == 1 ? box.y + (box.height + blockH) * 0.5f
                           : box.y + blockH;
    float blockW = 0;
    for (float w : lineWidths) blockW = std::max(blockW, w);
    out.lineCount = lines;
    float minX = 1e30f;
    for (int l = 0; l < lines; ++l) {
        const float w = lineWidths[static_cast<size_t>(l)];
        const float x0 = col == 0 ? box.x : col == 1 ? box.x + (box.width - w) * 0.5f : box.x + box.width - w;
        minX = std::min(minX, x0);
    }
    out.bounds = {minX, top - blockH, blockW, blockH};
    for (const Placed& p : placed) {
        const Glyph& g = *p.g;
        if (g.page < 0) continue;
        const float w = lineWidths[static_cast<size_t>(p.line)];
        const float x0 = col == 0 ? box.x : col == 1 ? box.x + (box.width - w) * 0.5f : box.x + box.width - w;
        // Whole-pixel baselines and pens keep unscaled glyphs sharp, since their bearings are
        // whole pixels too.
        const float baseline = std::round(top - ascender - float(p.line) * lineHeight);
        const float gx = std::round(x0 + p.x) + g.bearingX * scale;
        const float gy = baseline + g.bearingY * scale;
        constexpr float inv = 1.0f / float(GlyphPage::kSize);
        GlyphQuad q;
        q.rect = {gx, gy - float(g.h) * scale, float(g.w) * scale, float(g.h) * scale};
        q.uv = {float(g.x) * inv, float(g.y) * inv, float(g.w) * inv, float(g.h) * inv};
        q.page = g.page;
        q.source = p.source;
        out.glyphs.push_back(q);
    }
}

// With no wrapping the empty box has no effect on the size. Newlines still add lines, and empty
// text measures one line high with zero width.
Vec2 Font::Measure(std::string_view text, const TextStyle& style) const {
    TextLayout l;
    TextStyle s = style;
    s.wrap = false;
    s.alignment = TextAnchor::UpperLeft;
    Layout(text, s, {0, 0, 0, 0}, l);
    return {l.bounds.width, l.bounds.height};
}

}  // namespace engine

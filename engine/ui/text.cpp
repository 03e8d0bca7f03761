/*
 * Turns a tagged string into positioned glyph quads and draws them, with a shadow, coloured runs
 * and underlined links. The data passes through three cached stages: tags are parsed into plain
 * text plus byte spans, the plain text is laid out in canvas pixels, and that layout is mapped to
 * the screen. Parsing waits for a dirty flag and layout for a changed input, while the mapping is
 * redone on each call. Drawing and link hit-testing share these stages and match glyphs to spans
 * by the byte offset in GlyphQuad::source, so spans and layout must come from the same plain text.
 */
#include "engine/ui/text.h"

#include <algorithm>
#include <cmath>

#include "engine/render/screen_batch.h"
#include "engine/ui/canvas.h"
#include "engine/ui/fields.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {

// Save() indexes this table with the enum's integer value, so the rows must stay in the enum's
// numeric order; Load() looks values up by name.
constexpr std::pair<const char*, TextAnchor> kAnchors[] = {
    {"UpperLeft", TextAnchor::UpperLeft},       {"UpperCenter", TextAnchor::UpperCenter},
    {"UpperRight", TextAnchor::UpperRight},     {"MiddleLeft", TextAnchor::MiddleLeft},
    {"MiddleCenter", TextAnchor::MiddleCenter}, {"MiddleRight", TextAnchor::MiddleRight},
    {"LowerLeft", TextAnchor::LowerLeft},       {"LowerCenter", TextAnchor::LowerCenter},
    {"LowerRight", TextAnchor::LowerRight}};

// Strips one pair of matching quotes. The size test keeps a lone quote character from counting as
// both ends, and mismatched quotes stay in the value.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.substr(1, v.size() - 2);
    return v;
}

Color Multiply(Color a, Color b) {
    return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

}  // namespace

// ---- rich text ----

void RichText::Parse(std::string_view s) {
    plain.clear();
    spans.clear();
    links.clear();
    int link = -1;
    Color colors[8];
    int colorDepth = 0;
    uint32_t start = 0;
    // Ends the run begun at start, using the state that was in force for it. It therefore has to
    // run before link or the colour stack changes, or the text already copied would get the new
    // state.
    const auto close = [&] {
        const auto end = static_cast<uint32_t>(plain.size());
        if (end > start && (link >= 0 || colorDepth > 0))
            spans.push_back(
                {start, end, link, colorDepth > 0, colorDepth > 0 ? colors[colorDepth - 1] : Color()});
        start = end;
    };
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '<') {
            const size_t j = s.find('>', i + 1);
            // A '<' with no '>' after it falls through and is copied as an ordinary character.
            if (j != std::string_view::npos) {
                const std::string_view tag = s.substr(i + 1, j - i - 1);
                bool known = true;
                if (tag.rfind("link=", 0) == 0) {
                    close();
                    links.emplace_back(Unquote(tag.substr(5)));
                    // A link holds one index, not a stack: opening another link replaces the
                    // current one, and "/link" leaves no link at all.
                    link = static_cast<int>(links.size()) - 1;
                } else if (tag == "/link") {
                    close();
                    link = -1;
                } else if (tag.rfind("color=", 0) == 0) {
                    Color c;
                    // A colour that does not parse, or a ninth nested one, makes the tag unknown,
                    // so it shows up as written. The state is untouched in that case.
                    if (ParseColor(Unquote(tag.substr(6)), c) && colorDepth < 8) {
                        close();
                        colors[colorDepth++] = c;
                    } else {
                        known = false;
                    }
                } else if (tag == "/color") {
                    close();
                    // A stray "/color" is dropped from the text without going below an empty
                    // stack.
                    if (colorDepth > 0) --colorDepth;
                } else if (tag == "b" || tag == "/b" || tag == "u" || tag == "/u") {
                    // One weight per text; links are underlined anyway.
                } else {
                    known = false;
                }
                if (known) {
                    i = j + 1;
                    continue;
                }
            }
        }
        // For an unknown tag just the '<' is copied, and scanning resumes right behind it, so a
        // tag further inside is still found: "<x <b>" yields "<x ".
        plain += s[i++];
    }
    // Tags left open at the end of the string still get their span, running to the last byte.
    close();
}

// ---- Text ----

void Text::SetText(std::string text) {
    // Setting the same string again keeps the parsed result, so callers may do it every frame at
    // the cost of a comparison.
    if (text == text_) return;
    text_ = std::move(text);
    richDirty_ = true;
}

const std::string& Text::PlainText() const {
    if (richDirty_) {
        // Parsing is put off until somebody asks, which can be through a const accessor; the cast
        // lets it fill the cache.
        auto* self = const_cast<Text*>(this);
        if (rich_)
            self->parsed_.Parse(text_);
        else {
            // With rich text off the string is taken literally, and spans and links from an
            // earlier parse must go, since their offsets belong to other text.
            self->parsed_.plain = text_;
            self->parsed_.spans.clear();
            self->parsed_.links.clear();
        }
        self->richDirty_ = false;
    }
    return parsed_.plain;
}

const std::vector<std::string>& Text::Links() const {
    // Called for its side effect of bringing parsed_ up to date.
    PlainText();
    return parsed_.links;
}

// Brings layout_ up to date if an input changed, then maps it into screen_. Sizes are in canvas
// pixels: a font size of 48 at a canvas scale of 0.51 gives 24.48, rounded to 24.
void Text::Relayout(const Mat4& toScreen, Rect rect) {
    const std::string& plain = PlainText();
    Canvas* canvas = GetCanvas();
    const float k = canvas ? canvas->ScaleFactor() : 1.0f;
    // Round the pixel size so that resizes settle on a few glyph sizes.
    const float px = std::max(1.0f, std::round(fontSize_ * k));
    const Vec2 box{rect.width * k, rect.height * k};
    // Everything that feeds Font::Layout has to be compared here and stored below; an input left
    // out would keep showing the old layout. The transform is left out on purpose, as it affects
    // the mapping alone.
    const bool same = hasLayout_ && px == layoutPx_ && box == layoutBox_ && bold_ == layoutBold_ &&
                      alignment_ == layoutAlign_ && wrap_ == layoutWrap_ && lineSpacing_ == layoutSpacing_ &&
                      plain == layoutPlain_;
    if (!same) {
        TextStyle st;
        st.size = px;
        st.alignment = alignment_;
        st.wrap = wrap_;
        st.bold = bold_;
        st.lineSpacing = lineSpacing_;
        layout_.Clear();
        if (auto font = Font::Default()) font->Layout(plain, st, {0, 0, box.x, box.y}, layout_);
        layoutPx_ = px;
        layoutBox_ = box;
        layoutBold_ = bold_;
        layoutAlign_ = alignment_;
        layoutWrap_ = wrap_;
        layoutSpacing_ = lineSpacing_;
        layoutPlain_ = plain;
        hasLayout_ = true;
    }
    // Runs even when the layout was reused, because the element may have moved or been scaled
    // since the last call.
    MapToScreen(toScreen, rect);
    (void)k;
}

void Text::MapToScreen(const Mat4& toScreen, Rect rect) {
    Canvas* canvas = GetCanvas();
    const float k = canvas ? canvas->ScaleFactor() : 1.0f;
    // Layout pixels -> own space -> screen; rotation is not followed (glyph quads stay upright).
    const auto map = [&](Vec2 p) {
        // Dividing by k undoes the scaling of the layout box. With rect.x = -100 and k = 2, a
        // glyph at layout x 50 lands at -75 in the element's own space.
        const Vec2 local{rect.x + p.x / k, rect.y + p.y / k};
        return toScreen.MultiplyPoint({local.x, local.y, 0}).xy();
    };
    const auto mapRect = [&](Rect r) {
        // Two opposite corners are mapped and then sorted, so a mirrored element still gets
        // rectangles with non-negative sizes.
        const Vec2 a = map(r.Min()), b = map(r.Max());
        return Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
    };
    screen_.font = layout_.font;
    screen_.lineCount = layout_.lineCount;
    screen_.bounds = mapRect(layout_.bounds);
    screen_.glyphs.resize(layout_.glyphs.size());
    for (size_t i = 0; i < layout_.glyphs.size(); ++i) {
        screen_.glyphs[i] = layout_.glyphs[i];
        screen_.glyphs[i].rect = mapRect(layout_.glyphs[i].rect);
    }
    lastToScreen_ = toScreen;
    lastRect_ = rect;
}

// Draws in layers: shadow, then glyphs outside any span, then the spans one after another. Nothing
// is laid out when the text is empty or fully transparent.
void Text::Populate(ScreenBatch& batch, const Mat4& toScreen, Rect rect) {
    const Color base = DrawColor();
    if (base.a <= 0 || text_.empty()) return;
    Relayout(toScreen, rect);
    if (!screen_.font || screen_.glyphs.empty()) return;
    // Screen pixels per canvas unit along x, for offsets given in canvas units.
    const float unit = Vec2{toScreen.m[0][0], toScreen.m[0][1]}.Length();
    if (shadowColor_.a > 0) {
        Color sc = shadowColor_;
        // The shadow fades with the text: a shadow alpha of 0.5 under a text alpha of 0.5 is drawn
        // at 0.25.
        sc.a *= base.a;
        batch.AddText(screen_, sc, shadowOffset_ * unit);
    }
    if (parsed_.spans.empty()) {
        batch.AddText(screen_, base);
        return;
    }
    // One draw per colour: the plain glyphs, then each span's.
    const auto spanOf = [&](uint32_t src) -> const RichText::Span* {
        for (const RichText::Span& s : parsed_.spans)
            if (src >= s.begin && src < s.end) return &s;
        return nullptr;
    };
    scratch_.font = screen_.font;
    scratch_.glyphs.clear();
    for (const GlyphQuad& q : screen_.glyphs)
        if (!spanOf(q.source)) scratch_.glyphs.push_back(q);
    batch.AddText(scratch_, base);
    for (const RichText::Span& s : parsed_.spans) {
        // A link takes the link colour even if a colour tag is also open around it. Both cases get
        // the state tint, and the text's own alpha is multiplied in below so that fading the text
        // fades its spans too.
        const Color c =
            s.link >= 0 ? Multiply(linkColor_, StateTint()) * 1.0f : Multiply(s.color, StateTint());
        Color drawn = c;
        drawn.a *= GetColor().a;
        scratch_.glyphs.clear();
        float lo = 1e30f, hi = -1e30f, bottom = 1e30f, lastX = -1e30f;
        // About 6% of the pixel size, at least one pixel: at 48 pixels, 2.88 rounds to 3.
        const float thick = std::max(1.0f, std::round(layoutPx_ * 0.06f));
        // Draws the line for the glyphs gathered so far and resets the extents for the next line.
        // With bottom at 100 and a thickness of 3 it covers 95.5 to 98.5. The hi > lo test skips
        // it when no glyph was gathered.
        const auto underline = [&] {
            if (s.link >= 0 && hi > lo) batch.AddRect({lo, bottom - thick * 1.5f, hi - lo, thick}, drawn);
            lo = 1e30f;
            hi = -1e30f;
            bottom = 1e30f;
        };
        for (const GlyphQuad& q : screen_.glyphs) {
            if (q.source < s.begin || q.source >= s.end) continue;
            scratch_.glyphs.push_back(q);
            // An x smaller than the previous glyph's means a new line. The finished line must be
            // underlined before this glyph widens the extents.
            if (q.rect.x < lastX) underline();  // wrapped onto the next line
            lastX = q.rect.x;
            lo = std::min(lo, q.rect.x);
            hi = std::max(hi, q.rect.x + q.rect.width);
            bottom = std::min(bottom, q.rect.y);
        }
        underline();
        batch.AddText(scratch_, drawn);
    }
}

std::vector<Rect> Text::LinkRects(const std::string& id) {
    std::vector<Rect> out;
    PlainText();
    int index = -1;
    for (size_t i = 0; i < parsed_.links.size(); ++i)
        if (parsed_.links[i] == id) index = static_cast<int>(i);
    if (index < 0) return out;
    RectTransform* rt = rectTransform();
    // Without a RectTransform there is no rectangle to lay out in, so the result is empty, as it
    // is for an unknown id.
    if (!rt) return out;
    // Lay out where it is now (the last drawn pass may be a frame old, or there may be none).
    Relayout(rt->LocalToScreen(), rt->GetRect());
    // A colour change inside a link splits it into several spans with the same index. Each
    // contributes its own boxes, so one line may yield more than one.
    for (const RichText::Span& s : parsed_.spans) {
        if (s.link != index) continue;
        Rect cur;
        bool open = false;
        float lastX = -1e30f;
        for (const GlyphQuad& q : screen_.glyphs) {
            if (q.source < s.begin || q.source >= s.end) continue;
            if (open && q.rect.x < lastX) {
                out.push_back(cur);
                open = false;
            }
            lastX = q.rect.x;
            if (!open) {
                cur = q.rect;
                open = true;
                continue;
            }
            // Grows the box through its edges: {0, 0, 10, 12} joined with {10, -2, 8, 12} becomes
            // {0, -2, 18, 14}.
            const float x0 = std::min(cur.x, q.rect.x), y0 = std::min(cur.y, q.rect.y);
            const float x1 = std::max(cur.x + cur.width, q.rect.x + q.rect.width);
            const float y1 = std::max(cur.y + cur.height, q.rect.y + q.rect.height);
            cur = {x0, y0, x1 - x0, y1 - y0};
        }
        if (open) out.push_back(cur);
    }
    return out;
}

// Tests links in order of appearance, so where padded boxes overlap the earlier link wins.
std::string Text::LinkAt(Vec2 p) {
    // The loop holds a reference into parsed_.links while LinkRects() runs; that works because
    // Links() has just parsed, which leaves nothing to rebuild the vector.
    for (const std::string& id : Links()) {
        // A finger is wider than a glyph's ink: allow a few pixels around each line of the link.
        const float pad = std::max(4.0f, layoutPx_ * 0.25f);
        for (const Rect& r : LinkRects(id))
            if (p.x >= r.x - pad && p.x <= r.x + r.width + pad && p.y >= r.y - pad &&
                p.y <= r.y + r.height + pad)
                return id;
    }
    return {};
}

void Text::Load(const Json& fields, TemplateContext& context) {
    Graphic::Load(fields, context);
    FieldReader f(fields, context, this);
    // Starts from the current text, so if the read leaves t alone, SetText() sees no change.
    std::string t = text_;
    f.Read("text", t);
    SetText(std::move(t));
    f.Read("fontSize", fontSize_);
    f.ReadEnum("alignment", alignment_, kAnchors);
    f.Read("wrap", wrap_);
    f.Read("bold", bold_);
    f.Read("richText", rich_);
    f.Read("lineSpacing", lineSpacing_);
    f.Read("linkColor", linkColor_);
    f.Read("shadowColor", shadowColor_);
    f.Read("shadowOffset", shadowOffset_);
    // SetText() marks the parse stale just for a different string, but the richText field may have
    // changed while the text did not.
    richDirty_ = true;
}

void Text::Save(Json& fields) const {
    Graphic::Save(fields);
    fields["text"] = text_;
    fields["fontSize"] = fontSize_;
    // The cast relies on the row order of kAnchors.
    fields["alignment"] = kAnchors[static_cast<int>(alignment_)].first;
    fields["wrap"] = wrap_;
    fields["bold"] = bold_;
    fields["richText"] = rich_;
    fields["lineSpacing"] = lineSpacing_;
    fields["linkColor"] = Json::array({linkColor_.r, linkColor_.g, linkColor_.b, linkColor_.a});
    fields["shadowColor"] = Json::array({shadowColor_.r, shadowColor_.g, shadowColor_.b, shadowColor_.a});
    fields["shadowOffset"] = Json::array({shadowOffset_.x, shadowOffset_.y});
}

// ---- TextLinks ----

void TextLinks::OnPointerClick(PointerEventData& data) {
    Text* text = GetComponent<Text>();
    if (!text) return;
    const std::string id = text->LinkAt(data.position);
    // An empty id is LinkAt()'s answer for a miss, so such clicks raise no event.
    if (!id.empty()) onLinkClicked.Invoke(id);
}

void TextLinks::Load(const Json& fields, TemplateContext& context) {
    FieldReader f(fields, context, this);
    f.ReadEvent("onLinkClicked", onLinkClicked);
}

}  // namespace engine

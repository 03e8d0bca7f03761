#pragma once
// Text: a string laid out in the element's rectangle with the default font (Latin and CJK),
// a size in canvas units, a colour, an alignment, wrapping, and an optional drop shadow.
//
// Rich text (on by default) understands three tags; anything else is drawn as written:
//   <link="id">words</link>   a link: drawn in the link colour and underlined; LinkAt() and
//                             TextLinks report its id when a pointer hits it
//   <color=#RRGGBB>words</color>   (also #RRGGBBAA and a few names)
//   <b>words</b>              accepted and dropped (one weight per text)
//
// The text follows its element's scale (glyphs are laid out at the canvas scale and then scaled,
// so a scale tween does not rasterise new sizes) but not its rotation.

#include <memory>
#include <string>
#include <vector>

#include "engine/render/font.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/handlers.h"

namespace engine {

/// The plain text of a rich string with its coloured and linked byte ranges.
struct RichText {
    struct Span {
        uint32_t begin, end;  ///< byte range in plain
        int link = -1;        ///< index into links, or -1
        bool hasColor = false;
        Color color;
    };
    std::string plain;
    std::vector<Span> spans;
    std::vector<std::string> links;

    /// Parse tags out of text (clears the previous contents, reuses memory).
    void Parse(std::string_view text);
};

class Text final : public Graphic {
  public:
    const std::string& Content() const { return text_; }
    void SetText(std::string text);
    float FontSize() const { return fontSize_; }
    void SetFontSize(float size) { fontSize_ = size; }
    TextAnchor Alignment() const { return alignment_; }
    void SetAlignment(TextAnchor a) { alignment_ = a; }
    bool Wrap() const { return wrap_; }
    void SetWrap(bool wrap) { wrap_ = wrap; }
    void SetLineSpacing(float spacing) { lineSpacing_ = spacing; }
    void SetBold(bool bold) { bold_ = bold; }
    bool RichTextEnabled() const { return rich_; }
    void SetRichText(bool on) { rich_ = on; }
    Color LinkColor() const { return linkColor_; }
    void SetLinkColor(Color c) { linkColor_ = c; }
    /// A copy drawn under the text, offset in canvas units; alpha 0 turns it off.
    void SetShadow(Color color, Vec2 offset) {
        shadowColor_ = color;
        shadowOffset_ = offset;
    }

    /// The text without tags.
    const std::string& PlainText() const;
    /// Link ids in the order they appear.
    const std::vector<std::string>& Links() const;
    /// Id of the link under a screen point, or "" (uses the last layout; lays out when there is none).
    std::string LinkAt(Vec2 screenPoint);
    /// Screen boxes of one link's glyphs, one per line it spans.
    std::vector<Rect> LinkRects(const std::string& id);

    void Load(const Json& fields, TemplateContext& context) override;
    void Save(Json& fields) const override;
    void Populate(ScreenBatch& batch, const Mat4& toScreen, Rect rect) override;

  private:
    void Relayout(const Mat4& toScreen, Rect rect);
    void MapToScreen(const Mat4& toScreen, Rect rect);

    std::string text_;
    float fontSize_ = 48;
    TextAnchor alignment_ = TextAnchor::MiddleCenter;
    bool wrap_ = true;
    bool bold_ = false;
    bool rich_ = true;
    float lineSpacing_ = 1;
    Color linkColor_ = Color::FromBytes(60, 140, 235);
    Color shadowColor_ = Color::Clear();
    Vec2 shadowOffset_{0, -4};

    // Layout cache: laid out in "canvas pixels" (rect x canvas scale), mapped to the screen per draw.
    RichText parsed_;
    bool richDirty_ = true;
    TextLayout layout_;
    TextLayout screen_;  // layout_ mapped to the screen
    TextLayout scratch_;
    float layoutPx_ = -1;
    Vec2 layoutBox_{-1, -1};
    bool layoutBold_ = false;
    TextAnchor layoutAlign_ = TextAnchor::MiddleCenter;
    bool layoutWrap_ = true;
    float layoutSpacing_ = 1;
    std::string layoutPlain_;
    Mat4 lastToScreen_;
    Rect lastRect_;
    bool hasLayout_ = false;
};

/// Put on a Text's object: a click that lands on a link calls onLinkClicked with the link's id
/// (a click elsewhere on the text does nothing).
class TextLinks final : public Behaviour, public IPointerClickHandler {
  public:
    UIEvent<std::string> onLinkClicked;

    void OnPointerClick(PointerEventData& data) override;
    void Load(const Json& fields, TemplateContext& context) override;
};

}  // namespace engine

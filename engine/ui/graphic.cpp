/*
 * Turns UI graphics into coloured, textured triangles and carries their settings to and from JSON.
 * Populate takes a rectangle in the graphic's own space, works out corner positions and texture
 * coordinates, and hands the ScreenBatch vertices already mapped by the matrix. Image first picks
 * a sprite and fits the rectangle, then goes on to a plain quad, nine patches or a partial fill;
 * RawImage is a single quad. Both draw with the stored colour times the state tint, and stop
 * before adding anything when the resulting alpha is zero or less.
 */
#include "engine/ui/graphic.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/log.h"
#include "engine/render/screen_batch.h"
#include "engine/ui/canvas.h"
#include "engine/ui/fields.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {

ScreenVertex Vertex(const Mat4& m, Vec2 p, Vec2 uv, Color c) {
    return {m.MultiplyPoint({p.x, p.y, 0}).xy(), uv, c};
}

Json ColorJson(Color c) {
    return Json::array({c.r, c.g, c.b, c.a});
}

// Both name tables are indexed by enum value in Image::Save and searched by name in Image::Load,
// so their rows must stay in the order the enums are declared.
constexpr std::pair<const char*, ImageType> kImageTypes[] = {
    {"Simple", ImageType::Simple}, {"Sliced", ImageType::Sliced}, {"Filled", ImageType::Filled}};
constexpr std::pair<const char*, FillMethod> kFillMethods[] = {{"Horizontal", FillMethod::Horizontal},
                                                               {"Vertical", FillMethod::Vertical},
                                                               {"Radial360", FillMethod::Radial360}};

}  // namespace

namespace ui_detail {
// The smaller y takes the smaller v, which fits v = 0 being the bottom row. The two triangles
// share the bl-tr diagonal and wind the same way.
void AddQuad(ScreenBatch& batch, const Mat4& m, Rect r, Rect uv, Color c,
             const std::shared_ptr<Texture>& tex) {
    const ScreenVertex bl = Vertex(m, {r.x, r.y}, {uv.x, uv.y}, c);
    const ScreenVertex br = Vertex(m, {r.x + r.width, r.y}, {uv.x + uv.width, uv.y}, c);
    const ScreenVertex tr =
        Vertex(m, {r.x + r.width, r.y + r.height}, {uv.x + uv.width, uv.y + uv.height}, c);
    const ScreenVertex tl = Vertex(m, {r.x, r.y + r.height}, {uv.x, uv.y + uv.height}, c);
    const std::array<ScreenVertex, 6> v{bl, br, tr, bl, tr, tl};
    batch.AddTriangles(v, tex);
}
}  // namespace ui_detail

// ---- Sprite ----

Vec2 Sprite::PixelSize() const {
    // Counts only the part shown: a texture 128 wide with uv.width 0.5 gives 64.
    if (!texture) return {};
    return {float(texture->width) * uv.width, float(texture->height) * uv.height};
}

std::shared_ptr<Sprite> Sprite::Load(const std::string& path) {
    auto tex = Resources::Get().LoadTexture(path);
    if (!tex) {
        Debug::LogWarning("Sprite '" + path + "' not found under any resource root");
        return nullptr;
    }
    auto s = std::make_shared<Sprite>();
    s->texture = std::move(tex);
    // Image::Save writes this path back, so a sprite without one is left out of the saved fields.
    s->path = path;
    return s;
}

// The name lands in path, so a non-empty one is saved by Image::Save as if it were a resource
// path.
std::shared_ptr<Sprite> Sprite::FromTexture(std::shared_ptr<Texture> texture, std::string name) {
    auto s = std::make_shared<Sprite>();
    s->texture = std::move(texture);
    s->path = std::move(name);
    return s;
}

std::shared_ptr<Sprite> Sprite::WithBorder(const std::shared_ptr<Sprite>& sprite, Vec4 border) {
    if (!sprite) return nullptr;
    // Works on a copy, so other images holding the same sprite keep their border. The texture is
    // shared and the path is kept, which lets Save write path and border separately.
    auto s = std::make_shared<Sprite>(*sprite);
    s->border = border;
    return s;
}

// ---- Graphic ----

RectTransform* Graphic::rectTransform() const {
    // Looked up on first use and kept in the mutable rect_; while nothing is found, each call
    // looks again.
    if (!rect_) rect_ = GetComponent<RectTransform>();
    return rect_.Get();
}

Canvas* Graphic::GetCanvas() const {
    return gameObject()->GetComponentInParent<Canvas>();
}

void Graphic::Awake() {
    if (!GetComponent<RectTransform>()) gameObject()->AddComponent<RectTransform>();
}

// Multiplies channel by channel, so alpha 0.5 under a tint alpha of 0.5 draws at 0.25. color_
// itself is untouched, and Save never writes the tint.
Color Graphic::DrawColor() const {
    return {color_.r * stateTint_.r, color_.g * stateTint_.g, color_.b * stateTint_.b,
            color_.a * stateTint_.a};
}

// All four edges count as inside, so a point on the border shared by two rectangles hits both.
bool Graphic::HitTest(Vec2 p, Rect r) const {
    return p.x >= r.x && p.x <= r.x + r.width && p.y >= r.y && p.y <= r.y + r.height;
}

void Graphic::Load(const Json& fields, TemplateContext& context) {
    FieldReader f(fields, context, this);
    f.Read("color", color_);
    // Read after "color" so that it wins: [1, 0, 0, 1] with "alpha" 0.5 ends at alpha 0.5. Save
    // needs no such key, as the colour array holds the alpha.
    if (const Json* a = f.Find("alpha"); a && a->is_number()) color_.a = a->get<float>();
    f.Read("raycastTarget", raycastTarget_);
}

void Graphic::Save(Json& fields) const {
    fields["color"] = ColorJson(color_);
    fields["raycastTarget"] = raycastTarget_;
}

// ---- Image ----

void Image::SetNativeSize() {
    RectTransform* rt = rectTransform();
    if (!rt || !sprite_) return;
    // 128 sprite pixels at 2 pixels per unit give 64. The floor keeps a zero or negative setting
    // from dividing by zero or flipping the size.
    rt->SetSizeDelta(sprite_->PixelSize() / std::max(pixelsPerUnit_, 1e-3f));
}

void Image::Load(const Json& fields, TemplateContext& context) {
    Graphic::Load(fields, context);
    FieldReader f(fields, context, this);
    f.ReadSprite("sprite", sprite_);
    f.ReadSprite("pressedSprite", pressedSprite_);
    // Must follow "sprite", since the border goes onto a copy of whatever sprite is set by now. A
    // border without a "type" implies Sliced; an explicit "type" is read afterwards and decides.
    if (f.Has("border")) {
        Vec4 b;
        f.Read("border", b);
        sprite_ = Sprite::WithBorder(sprite_, b);
        if (!f.Has("type")) type_ = ImageType::Sliced;
    }
    f.ReadEnum("type", type_, kImageTypes);
    f.ReadEnum("fillMethod", fillMethod_, kFillMethods);
    f.Read("fillOrigin", fillOrigin_);
    f.Read("fillClockwise", fillClockwise_);
    // Goes through a local and the setter so that the value is clamped: 1.5 becomes 1. A missing
    // key puts the present amount back.
    float fill = fillAmount_;
    f.Read("fillAmount", fill);
    SetFillAmount(fill);
    f.Read("preserveAspect", preserveAspect_);
    f.Read("pixelsPerUnit", pixelsPerUnit_);
    bool native = false;
    f.Read("nativeSize", native);
    // Comes last because the size depends on both the sprite and pixelsPerUnit_ read above.
    if (native) SetNativeSize();
}

void Image::Save(Json& fields) const {
    Graphic::Save(fields);
    if (sprite_ && !sprite_->path.empty()) fields["sprite"] = sprite_->path;
    if (pressedSprite_ && !pressedSprite_->path.empty()) fields["pressedSprite"] = pressedSprite_->path;
    if (sprite_ && (sprite_->border.x || sprite_->border.y || sprite_->border.z || sprite_->border.w))
        fields["border"] =
            Json::array({sprite_->border.x, sprite_->border.y, sprite_->border.z, sprite_->border.w});
    fields["type"] = kImageTypes[static_cast<int>(type_)].first;
    fields["fillMethod"] = kFillMethods[static_cast<int>(fillMethod_)].first;
    fields["fillOrigin"] = fillOrigin_;
    fields["fillClockwise"] = fillClockwise_;
    fields["fillAmount"] = fillAmount_;
    fields["preserveAspect"] = preserveAspect_;
    fields["pixelsPerUnit"] = pixelsPerUnit_;
}

void Image::Populate(ScreenBatch& batch, const Mat4& m, Rect rect) {
    const Sprite* s = pressed_ && pressedSprite_ ? pressedSprite_.get() : sprite_.get();
    const Color c = DrawColor();
    if (c.a <= 0) return;
    // Shrinks the longer side and centres the result: a square sprite in a 200 by 50 rectangle
    // gives w = 50 and moves x by 75. It happens before the switch, so sliced and filled images
    // are fitted too.
    if (preserveAspect_ && s && s->texture) {
        const Vec2 px = s->PixelSize();
        if (px.x > 0 && px.y > 0) {
            const float aspect = px.x / px.y;
            if (rect.width / rect.height > aspect) {
                const float w = rect.height * aspect;
                rect.x += (rect.width - w) * 0.5f;
                rect.width = w;
            } else {
                const float h = rect.width / aspect;
                rect.y += (rect.height - h) * 0.5f;
                rect.height = h;
            }
        }
    }
    static const std::shared_ptr<Texture> kNone;
    switch (type_) {
        case ImageType::Simple:
            ui_detail::AddQuad(batch, m, rect, s ? s->uv : Rect{0, 0, 1, 1}, c, s ? s->texture : kNone);
            break;
        case ImageType::Sliced:
            PopulateSliced(batch, m, rect, s, c);
            break;
        case ImageType::Filled:
            PopulateFilled(batch, m, rect, s, c);
            break;
    }
}

void Image::PopulateSliced(ScreenBatch& batch, const Mat4& m, Rect r, const Sprite* s, Color c) {
    static const std::shared_ptr<Texture> kNone;
    // Without a texture or a positive border there is nothing to slice, so one quad covers the
    // rectangle.
    if (!s || !s->texture || (s->border.x <= 0 && s->border.y <= 0 && s->border.z <= 0 && s->border.w <= 0)) {
        ui_detail::AddQuad(batch, m, r, s ? s->uv : Rect{0, 0, 1, 1}, c, s ? s->texture : kNone);
        return;
    }
    const float ppu = std::max(pixelsPerUnit_, 1e-3f);
    // Borders are texture pixels, turned into canvas units here for the positions; the texture
    // coordinates below divide the same pixels by the texture size instead.
    float l = s->border.x / ppu, b = s->border.y / ppu, rr = s->border.z / ppu, t = s->border.w / ppu;
    // Borders wider than the rectangle shrink together rather than overlap.
    if (l + rr > r.width && l + rr > 0) {
        // With borders 30 and 10 in a width of 20, k is 0.5 and they become 15 and 5. The texture
        // coordinates keep the full border, so corners are scaled down, not cropped.
        const float k = r.width / (l + rr);
        l *= k;
        rr *= k;
    }
    if (b + t > r.height && b + t > 0) {
        const float k = r.height / (b + t);
        b *= k;
        t *= k;
    }
    const float tw = float(s->texture->width), th = float(s->texture->height);
    // Four cuts along each axis bound three columns and three rows; us and vs must list the
    // matching cuts in the same order.
    const float xs[4] = {r.x, r.x + l, r.x + r.width - rr, r.x + r.width};
    const float ys[4] = {r.y, r.y + b, r.y + r.height - t, r.y + r.height};
    const Rect& uv = s->uv;
    const float us[4] = {uv.x, uv.x + s->border.x / tw, uv.x + uv.width - s->border.z / tw, uv.x + uv.width};
    const float vs[4] = {uv.y, uv.y + s->border.y / th, uv.y + uv.height - s->border.w / th,
                         uv.y + uv.height};
    // Room for nine patches of six vertices; n counts those really written.
    std::array<ScreenVertex, 54> v;
    size_t n = 0;
    for (int yi = 0; yi < 3; ++yi)
        for (int xi = 0; xi < 3; ++xi) {
            // A border of zero, or a middle squeezed out by the shrinking above, leaves an empty
            // patch that is skipped.
            if (xs[xi + 1] - xs[xi] <= 0 || ys[yi + 1] - ys[yi] <= 0) continue;
            const ScreenVertex bl = Vertex(m, {xs[xi], ys[yi]}, {us[xi], vs[yi]}, c);
            const ScreenVertex br = Vertex(m, {xs[xi + 1], ys[yi]}, {us[xi + 1], vs[yi]}, c);
            const ScreenVertex tr = Vertex(m, {xs[xi + 1], ys[yi + 1]}, {us[xi + 1], vs[yi + 1]}, c);
            const ScreenVertex tl = Vertex(m, {xs[xi], ys[yi + 1]}, {us[xi], vs[yi + 1]}, c);
            for (const ScreenVertex& q : {bl, br, tr, bl, tr, tl}) v[n++] = q;
        }
    batch.AddTriangles(std::span<const ScreenVertex>(v.data(), n), s->texture);
}

void Image::PopulateFilled(ScreenBatch& batch, const Mat4& m, Rect r, const Sprite* s, Color c) {
    static const std::shared_ptr<Texture> kNone;
    const std::shared_ptr<Texture>& tex = s ? s->texture : kNone;
    Rect uv = s ? s->uv : Rect{0, 0, 1, 1};
    const float f = fillAmount_;
    if (f <= 0) return;
    if (fillMethod_ == FillMethod::Horizontal || fillMethod_ == FillMethod::Vertical) {
        if (fillMethod_ == FillMethod::Horizontal) {
            // Rectangle and texture part are cut by the same fraction, so the picture is uncovered
            // rather than squeezed. At width 200, amount 0.25 and origin 1, w is 50 and x moves by
            // 150, leaving the right quarter.
            const float w = r.width * f, uw = uv.width * f;
            if (fillOrigin_ == 1) {
                r.x += r.width - w;
                uv.x += uv.width - uw;
            }
            r.width = w;
            uv.width = uw;
        } else {
            const float h = r.height * f, vh = uv.height * f;
            if (fillOrigin_ == 1) {
                r.y += r.height - h;
                uv.y += uv.height - vh;
            }
            r.height = h;
            uv.height = vh;
        }
        ui_detail::AddQuad(batch, m, r, uv, c, tex);
        return;
    }
    // Radial: a fan from the centre, through the rectangle's corners, swept from the origin side.
    constexpr float kTau = 2 * kPi;
    const Vec2 centre = r.Center();
    const float hw = r.width * 0.5f, hh = r.height * 0.5f;
    // The double modulo brings negative origins into 0..3, so -1 acts as 3, the left side.
    const float start = float(((fillOrigin_ % 4) + 4) % 4) * kPi * 0.5f;  // clockwise from the top
    const float sweep = f * kTau;
    const float dir = fillClockwise_ ? 1.0f : -1.0f;
    // Maps an angle swept from the start to the point where that ray leaves the rectangle: the
    // nearer of the vertical and horizontal sides. The huge distance stands in for a side the ray
    // runs parallel to.
    const auto pointAt = [&](float rel) {
        const float a = start + dir * rel;
        const Vec2 d{std::sin(a), std::cos(a)};
        const float tx = std::fabs(d.x) > 1e-6f ? hw / std::fabs(d.x) : 1e30f;
        const float ty = std::fabs(d.y) > 1e-6f ? hh / std::fabs(d.y) : 1e30f;
        return centre + d * std::min(tx, ty);
    };
    // At most six angles: the start, four corners and the end.
    std::array<float, 6> rel{};
    size_t n = 0;
    rel[n++] = 0;
    for (Vec2 k : {Vec2{hw, hh}, Vec2{hw, -hh}, Vec2{-hw, -hh}, Vec2{-hw, hh}}) {
        float a = std::atan2(k.x, k.y);  // clockwise from the top
        // Angle from the start to this corner in the sweep direction; adding two turns keeps the
        // fmod operand positive. A corner at either end of the sweep is dropped, as it would add a
        // triangle without area.
        float d = std::fmod(dir * (a - start) + 2 * kTau, kTau);
        if (d > 1e-6f && d < sweep - 1e-6f) rel[n++] = d;
    }
    // Corners are visited clockwise from the top right, which need not be sweep order: on a square
    // with origin 1, clockwise, they come as 315, 45, 135 and 225 degrees. Slot 0 holds the start
    // and stays put.
    for (size_t i = 2; i < n; ++i)  // at most four corners: insertion sort
        for (size_t j = i; j > 1 && rel[j] < rel[j - 1]; --j) std::swap(rel[j], rel[j - 1]);
    rel[n++] = sweep;
    const auto uvOf = [&](Vec2 p) {
        return Vec2{uv.x + (p.x - r.x) / r.width * uv.width, uv.y + (p.y - r.y) / r.height * uv.height};
    };
    // Six angles make five triangles at most, hence 15 vertices. A quarter fill of a square from
    // the top has angles 0, 45 and 90 degrees, so two triangles.
    std::array<ScreenVertex, 15> v;
    size_t count = 0;
    const ScreenVertex cv = Vertex(m, centre, uvOf(centre), c);
    for (size_t i = 0; i + 1 < n; ++i) {
        const Vec2 a = pointAt(rel[i]), b = pointAt(rel[i + 1]);
        v[count++] = cv;
        v[count++] = Vertex(m, a, uvOf(a), c);
        v[count++] = Vertex(m, b, uvOf(b), c);
    }
    batch.AddTriangles(std::span<const ScreenVertex>(v.data(), count), tex);
}

// ---- RawImage ----

void RawImage::Load(const Json& fields, TemplateContext& context) {
    Graphic::Load(fields, context);
    FieldReader f(fields, context, this);
    f.ReadTexture("texture", texture_);
    if (const Json* u = f.Find("uvRect"); u && u->is_array()) {
        // Carries x, y, width and height in that order, and starts from the present values so that
        // a failed read changes nothing.
        Vec4 r{uv_.x, uv_.y, uv_.width, uv_.height};
        f.Read("uvRect", r);
        uv_ = {r.x, r.y, r.z, r.w};
    }
}

void RawImage::Populate(ScreenBatch& batch, const Mat4& m, Rect rect) {
    const Color c = DrawColor();
    if (c.a <= 0) return;
    ui_detail::AddQuad(batch, m, rect, uv_, c, texture_);
}

}  // namespace engine

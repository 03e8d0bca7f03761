#pragma once
// What UI draws: Graphic is the base (a colour, whether it takes touches); Image draws a sprite
// (plain, nine-sliced, or filled by an amount 0..1), RawImage a texture as it is (video frames).
// A graphic needs a RectTransform on its object; one is added when missing.

#include <memory>
#include <string>

#include "engine/math.h"
#include "engine/object.h"
#include "engine/render/geometry.h"
#include "engine/resources.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class Canvas;
class RectTransform;
class ScreenBatch;

/// A picture for images: a texture, the part of it to show (uv, v = 0 at the bottom row) and the
/// nine-slice border in texture pixels (left, bottom, right, top).
class Sprite {
  public:
    std::shared_ptr<Texture> texture;
    Rect uv{0, 0, 1, 1};
    Vec4 border{};
    /// Resource path it came from ("" for sprites made in code); layouts and clones name it so.
    std::string path;

    Vec2 PixelSize() const;

    /// "UISprites/Coin": the texture at that path, cached; null (and a warning) when missing.
    static std::shared_ptr<Sprite> Load(const std::string& path);
    /// A sprite over a texture made in code.
    static std::shared_ptr<Sprite> FromTexture(std::shared_ptr<Texture> texture, std::string name = "");
    /// The same picture with another border (layouts give borders per image).
    static std::shared_ptr<Sprite> WithBorder(const std::shared_ptr<Sprite>& sprite, Vec4 border);
};

class Graphic : public Behaviour {
  public:
    Color GetColor() const { return color_; }
    void SetColor(Color c) { color_ = c; }
    float Alpha() const { return color_.a; }
    void SetAlpha(float a) { color_.a = a; }
    /// Whether touches stop here (false: they pass through to what lies below).
    bool RaycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool on) { raycastTarget_ = on; }
    /// Multiplied into the colour when drawn; buttons show their state through it.
    Color StateTint() const { return stateTint_; }
    void SetStateTint(Color c) { stateTint_ = c; }

    RectTransform* rectTransform() const;
    /// The nearest canvas on this object or above.
    Canvas* GetCanvas() const;

    void Awake() override;
    void Load(const Json& fields, TemplateContext& context) override;
    void Save(Json& fields) const override;

    /// Add this graphic's triangles; toScreen maps own space (rect) to pixels.
    virtual void Populate(ScreenBatch& batch, const Mat4& toScreen, Rect rect) = 0;
    /// Whether a screen point hits it (own-space point inside the rect by default).
    virtual bool HitTest(Vec2 localPoint, Rect rect) const;

  protected:
    Color DrawColor() const;

  private:
    Color color_ = Color::White();
    Color stateTint_ = Color::White();
    bool raycastTarget_ = true;
    mutable Ref<RectTransform> rect_;
};

enum class ImageType : uint8_t { Simple, Sliced, Filled };
enum class FillMethod : uint8_t { Horizontal, Vertical, Radial360 };

class Image final : public Graphic {
  public:
    const std::shared_ptr<Sprite>& GetSprite() const { return sprite_; }
    void SetSprite(std::shared_ptr<Sprite> sprite) { sprite_ = std::move(sprite); }
    /// Shown instead while a button on this object is held down, when set.
    const std::shared_ptr<Sprite>& PressedSprite() const { return pressedSprite_; }
    void SetPressedSprite(std::shared_ptr<Sprite> sprite) { pressedSprite_ = std::move(sprite); }
    bool Pressed() const { return pressed_; }
    void SetPressed(bool pressed) { pressed_ = pressed; }

    ImageType Type() const { return type_; }
    void SetType(ImageType t) { type_ = t; }
    FillMethod GetFillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod m) { fillMethod_ = m; }
    /// 0 starts at the left (horizontal), bottom (vertical) or top (radial); 1 at the other end.
    int FillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(int origin) { fillOrigin_ = origin; }
    bool FillClockwise() const { return fillClockwise_; }
    void SetFillClockwise(bool cw) { fillClockwise_ = cw; }
    float FillAmount() const { return fillAmount_; }
    /// Clamped to 0..1.
    void SetFillAmount(float amount) { fillAmount_ = Mathf::Clamp01(amount); }
    bool PreserveAspect() const { return preserveAspect_; }
    void SetPreserveAspect(bool on) { preserveAspect_ = on; }
    /// Sprite pixels per canvas unit for slice borders (sprites are drawn at twice their size).
    void SetPixelsPerUnit(float ppu) { pixelsPerUnit_ = ppu; }
    /// Size the rectangle to the sprite's pixels (over pixels per unit).
    void SetNativeSize();

    void Load(const Json& fields, TemplateContext& context) override;
    void Save(Json& fields) const override;
    void Populate(ScreenBatch& batch, const Mat4& toScreen, Rect rect) override;

  private:
    void PopulateSliced(ScreenBatch& batch, const Mat4& m, Rect rect, const Sprite* s, Color c);
    void PopulateFilled(ScreenBatch& batch, const Mat4& m, Rect rect, const Sprite* s, Color c);

    std::shared_ptr<Sprite> sprite_;
    std::shared_ptr<Sprite> pressedSprite_;
    ImageType type_ = ImageType::Simple;
    FillMethod fillMethod_ = FillMethod::Horizontal;
    int fillOrigin_ = 0;
    bool fillClockwise_ = true;
    float fillAmount_ = 1;
    bool preserveAspect_ = false;
    bool pressed_ = false;
    float pixelsPerUnit_ = 1;
};

/// A texture drawn as it is; the texture may change every frame (its revision re-uploads it).
class RawImage final : public Graphic {
  public:
    const std::shared_ptr<Texture>& GetTexture() const { return texture_; }
    void SetTexture(std::shared_ptr<Texture> texture) { texture_ = std::move(texture); }
    Rect UvRect() const { return uv_; }
    void SetUvRect(Rect uv) { uv_ = uv; }

    void Load(const Json& fields, TemplateContext& context) override;
    void Populate(ScreenBatch& batch, const Mat4& toScreen, Rect rect) override;

  private:
    std::shared_ptr<Texture> texture_;
    Rect uv_{0, 0, 1, 1};
};

namespace ui_detail {
/// A quad's four corners (bl, br, tr, tl) through a matrix, as two triangles.
void AddQuad(ScreenBatch& batch, const Mat4& m, Rect r, Rect uv, Color c,
             const std::shared_ptr<Texture>& tex);
}  // namespace ui_detail

}  // namespace engine

/*
 * Moves the hand to the pointer every frame and answers the primary button with a sprite swap and
 * a short scale tween. The position goes to the component's own rectangle, while sprite and scale
 * go to the _handImage element, which may be the same object or another one. Both rectangles are
 * looked up on first use and kept in Refs; Load and Save carry the image and sprites from and to
 * the template fields.
 */
#include "game/hand_cursor_view.h"

#include <nlohmann/json.hpp>

#include "engine/input.h"
#include "engine/render/camera.h"
#include "engine/tween/shortcuts.h"
#include "engine/tween/tween.h"
#include "engine/ui/fields.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/template_path.h"

namespace pinwood {

using engine::Json;

engine::RectTransform* HandCursorView::ParentRect() {
    if (!_parentCanvasRect)
        if (engine::RectTransform* own = OwnRect()) _parentCanvasRect = own->ParentRect();
    return _parentCanvasRect.Get();
}

engine::RectTransform* HandCursorView::OwnRect() {
    if (!_rectTransform) _rectTransform = GetComponent<engine::RectTransform>();
    return _rectTransform.Get();
}

void HandCursorView::Update() {
    engine::Camera* cam = engine::Camera::Main();
    engine::RectTransform* parent = ParentRect();
    engine::RectTransform* own = OwnRect();
    if (cam && parent && own) {
        // The camera sees the whole screen, so its viewport is the parent rectangle's own frame
        // centred on the anchor point.
        const engine::Vec2 mouse = engine::Input::MousePosition();
        const engine::Vec3 v = cam->ScreenToViewportPoint({mouse.x, mouse.y, 0});
        const engine::Vec2 size = parent->Size();
        // The viewport runs from 0 to 1, so subtracting 0.5 measures from the centre: at v.x =
        // 0.75 in a parent 1080 wide the hand sits 270 to the right, and at 0.5 it sits at 0.
        own->SetAnchoredPosition({size.x * (v.x - 0.5f), size.y * (v.y - 0.5f)});
    }

    engine::Image* image = _handImage.Get();
    // Without an image the hand still follows the pointer; only the press feedback is skipped.
    if (!image) return;
    if (engine::Input::GetMouseButtonDown(0)) {
        if (_handPressSprite) image->SetSprite(_handPressSprite);
        engine::ScaleTo(image->transform(), kPressedScale, kScaleSeconds);
    }
    if (engine::Input::GetMouseButtonUp(0)) {
        if (_handNormalSprite) image->SetSprite(_handNormalSprite);
        // The press may still be shrinking the hand: stop it where it is and grow back from there.
        engine::Tweens& tweens = engine::Tweens::Get();
        tweens.KillTarget(image->transform());
        tweens.KillTarget(image);
        engine::ScaleTo(image->transform(), 1.0f, kScaleSeconds);
    }
}

void HandCursorView::Load(const Json& fields, engine::TemplateContext& context) {
    engine::FieldReader f(fields, context, this);
    f.ReadRef("_handImage", _handImage);
    f.ReadSprite("_handNormalSprite", _handNormalSprite);
    f.ReadSprite("_handPressSprite", _handPressSprite);
}

// Paths are written relative to this object. An image that is neither on it nor reachable through
// PathBelow gets no field, and neither does an unset sprite.
void HandCursorView::Save(Json& fields) const {
    if (engine::Image* image = _handImage.Get()) {
        std::string path;
        if (image->gameObject() == gameObject())
            fields["_handImage"] = ".";
        else if (PathBelow(transform(), image->transform(), path))
            fields["_handImage"] = "./" + path;
    }
    if (_handNormalSprite) fields["_handNormalSprite"] = _handNormalSprite->path;
    if (_handPressSprite) fields["_handPressSprite"] = _handPressSprite->path;
}

}  // namespace pinwood

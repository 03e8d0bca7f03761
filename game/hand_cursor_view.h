#pragma once
// The on-screen hand that follows the mouse pointer (for recordings of play): it sits under a
// screen-space rectangle, shows the pressed picture and shrinks a little while the primary
// button is held. It takes no input itself. Created from the configuration's hand template when
// the configuration enables it (GameConfig::LoadData).
//
// Template fields: "_handImage" (path of the image element, "." for its own object),
// "_handNormalSprite" and "_handPressSprite" (sprite resource paths).

#include <memory>

#include "engine/object.h"

namespace engine {
class Image;
class RectTransform;
class Sprite;
}  // namespace engine

namespace pinwood {

class HandCursorView : public engine::Behaviour {
  public:
    /// Scale of the hand image while the button is held, and the time it takes to get there.
    static constexpr float kPressedScale = 0.75f;
    static constexpr float kScaleSeconds = 0.2f;

    engine::Ref<engine::Image> _handImage;
    std::shared_ptr<engine::Sprite> _handNormalSprite;
    std::shared_ptr<engine::Sprite> _handPressSprite;

    void Update() override;

    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    void Save(engine::Json& fields) const override;

  private:
    engine::RectTransform* ParentRect();
    engine::RectTransform* OwnRect();

    engine::Ref<engine::RectTransform> _parentCanvasRect;
    engine::Ref<engine::RectTransform> _rectTransform;
};

}  // namespace pinwood

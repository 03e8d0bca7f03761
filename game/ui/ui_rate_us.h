#pragma once
// The five-star rating screen: "Enjoying Pinwood?" and five stars. Five stars send the player to
// the store's page of the game and close the screen at once; fewer stars fill in, and the screen
// closes 0.4 s of real time later without opening anything.

#include <memory>
#include <string>
#include <vector>

#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "game/ui_element.h"

namespace pinwood {

class UIRateUs : public UIElement {
  public:
    static constexpr int kStarCount = 5;
    /// Real seconds between a rating below five stars and the screen closing.
    static constexpr float kCloseSeconds = 0.4f;

    /// The five star images, left to right.
    std::vector<engine::Ref<engine::Image>> StarImages;
    std::shared_ptr<engine::Sprite> FullStarSprite, EmptyStarSprite;
    /// The question caption.
    engine::Ref<engine::Text> RateText;

    /// "Enjoying " + the product name + "?", then shows the screen.
    void Activate() override;
    /// Star buttons, index 0 to 4: stars 0..index fill. Index 4 opens the store page and closes at
    /// once; any other closes 0.4 s later. An index outside 0..4 is logged and ignored.
    void OnStarPressed(int index);

    /// The caption Activate shows.
    static std::string RateCaption();

    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    /// Layouts may also call OnStarPressed(int).
    bool OnHandlerCall(engine::HandlerCall& call) override;

  private:
    /// The pending close after a rating below five stars.
    engine::Tween _closeTween;
};

}  // namespace pinwood

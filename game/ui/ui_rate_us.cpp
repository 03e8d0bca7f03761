/*
 * Shows the rating question and handles a tap on a star, either opening the store page or
 * scheduling a delayed close. Activate and OnStarPressed share _closeTween, and both kill it first
 * so that at most one close is pending.
 */
#include "game/ui/ui_rate_us.h"

#include "engine/application.h"
#include "engine/log.h"
#include "engine/ui/fields.h"
#include "game/ui/web_addresses.h"
#include "platform/url_opener.h"

namespace pinwood {

using namespace engine;

std::string UIRateUs::RateCaption() {
    return "Enjoying " + Application::ProductName() + "?";
}

void UIRateUs::Activate() {
    // A close still pending from an earlier rating must not shut the screen just opened.
    _closeTween.Kill();
    if (Text* text = RateText.Get()) text->SetText(RateCaption());
    SetEnabled(true);
    ActivateCanvas();
}

void UIRateUs::OnStarPressed(int index) {
    if (index < 0 || index >= kStarCount) {
        Debug::LogError("UIRateUs: no star " + std::to_string(index) + " (stars are 0 to 4)");
        return;
    }
    // Every star is repainted, so a lower rating after a higher one empties the rest: index 1
    // fills stars 0 and 1 and empties 2 to 4.
    for (size_t i = 0; i < StarImages.size(); ++i)
        if (Image* star = StarImages[i].Get())
            star->SetSprite(int(i) <= index ? FullStarSprite : EmptyStarSprite);
    _closeTween.Kill();
    if (index == kStarCount - 1) {
        platform::OpenUrl(StoreDetailsUrl(), platform::UrlSchemes::WebAndStore);
        Deactivate();
        return;
    }
    // A second tap restarts the wait. The callback holds a bare this, so the link ties the pending
    // call to the game object's life.
    _closeTween = DelayedCall(kCloseSeconds, [this] { Deactivate(); }).SetLink(gameObject());
}

void UIRateUs::Load(const Json& fields, TemplateContext& context) {
    UIElement::Load(fields, context);
    FieldReader f(fields, context, this);
    f.ReadRefs("StarImages", StarImages);
    f.ReadSprite("FullStarSprite", FullStarSprite);
    f.ReadSprite("EmptyStarSprite", EmptyStarSprite);
    f.ReadRef("RateText", RateText);
    // A wrong count is logged but the list is kept; OnStarPressed walks the actual list, so a
    // short one stays within bounds. An empty list is accepted silently.
    if (!StarImages.empty() && StarImages.size() != size_t(kStarCount))
        Debug::LogError("UIRateUs '" + gameObject()->Name() + "': " + std::to_string(StarImages.size()) +
                        " star images, not 5");
}

bool UIRateUs::OnHandlerCall(HandlerCall& call) {
    return call.Match("OnStarPressed", [this](int i) { OnStarPressed(i); }) || UIElement::OnHandlerCall(call);
}

}  // namespace pinwood

/*
 * Keeps a coloured strip in step with the banner. Awake makes the object persistent and caches its
 * image and rectangle, Start subscribes to the banner signals and hides the strip, and from then
 * on those signals toggle and resize it until OnDestroy unsubscribes. Sizes are computed from the
 * screen in pixels and divided by the canvas scale only when written to the rectangle.
 */
#include "sdk/ads/banner_background.h"

#include "engine/render/screen.h"
#include "engine/resources.h"
#include "engine/ui/canvas.h"
#include "sdk/ads/ad_units.h"
#include "sdk/core/device_utils.h"
#include "sdk/core/settings.h"

namespace vesk::ads {

void RegisterAdComponents() {
    // The static's initialiser runs on the first call only, so later calls register nothing.
    static const bool registered = [] {
        engine::ComponentRegistry::Register<BannerBackground>("BannerBackground");
        return true;
    }();
    (void)registered;
}

void BannerBackground::Awake() {
    AutoSceneSingleton::Awake();
    // The canvas root two levels up carries the strip across scene loads.
    engine::Transform* slot = transform()->Parent();
    engine::Transform* root = slot ? slot->Parent() : nullptr;
    engine::DontDestroyOnLoad(root ? root->gameObject() : gameObject());
    _image = GetComponent<engine::Image>();
    _rect = GetComponent<engine::RectTransform>();
    if (const Settings* settings = Settings::NullableInstance()) {
        const Color c = settings->BannerBackgroundColor;
        SetColor(engine::Color(c.r, c.g, c.b, c.a));
    }
}

void BannerBackground::Start() {
    _showingToken = BannerAd::OnBannerShowing().Add([this] { Show(); });
    _hidingToken = BannerAd::OnBannerHiding().Add([this] { Hide(); });
    _loadedSubscription = platform::AdMediationService().bannerLoaded.Add(
        [this](const std::string&, float height) { OnBannerLoaded(height); });
    // The handlers capture this, so OnDestroy has to remove them; the flag lets it skip removal
    // when Start never ran.
    _subscribed = true;
    Hide();
    _calculatedBannerHeight = CalculateBannerHeight();
}

void BannerBackground::OnDestroy() {
    if (_subscribed) {
        BannerAd::OnBannerShowing().Remove(_showingToken);
        BannerAd::OnBannerHiding().Remove(_hidingToken);
        platform::AdMediationService().bannerLoaded.Remove(_loadedSubscription);
        _subscribed = false;
    }
}

void BannerBackground::OnBannerLoaded(float height) {
    // The reported height only tells whether a banner really arrived; the strip's size comes from
    // CalculateBannerHeight.
    if (height <= 0) return;
    _calculatedBannerHeight = CalculateBannerHeight();
    engine::RectTransform* rect = _rect.Get();
    if (!rect) return;
    // Pixels to the canvas's units, so the strip is as tall on screen as the slot.
    const engine::Canvas* canvas = GetComponentInParent<engine::Canvas>();
    const float scale = canvas && canvas->ScaleFactor() > 0 ? canvas->ScaleFactor() : 1.0f;
    // With 108 pixels and a canvas scale of 2 this gives 54 units, and an anchored y of 27.
    const float units = _calculatedBannerHeight / scale;
    rect->SetSizeDelta({0, units});
    rect->SetAnchoredPosition({0, units * 0.5f});
}

void BannerBackground::Show() {
    gameObject()->SetActive(true);
}

void BannerBackground::Hide() {
    gameObject()->SetActive(false);
}

void BannerBackground::SetColor(engine::Color color) {
    if (engine::Image* image = _image.Get()) image->SetColor(color);
}

float BannerBackground::CalculateBannerHeight(int screenHeight, float dpi, bool tablet, float bottomInset) {
    const float scale = dpi / 160.0f;
    // At 320 dpi the scale is 2: a phone screen 1920 pixels high exceeds 800 and gets 108 pixels,
    // one 720 high gets 64.
    const float units = tablet ? 60.0f : (scale * 400.0f < static_cast<float>(screenHeight) ? 54.0f : 32.0f);
    return scale * units + bottomInset;
}

float BannerBackground::CalculateBannerHeight() {
    // A desktop window has no notch or home indicator: no bottom inset.
    return CalculateBannerHeight(engine::Screen::Height(), engine::Screen::Dpi(), DeviceUtils::IsTablet(), 0);
}

}  // namespace vesk::ads

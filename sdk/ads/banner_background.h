#pragma once
// BannerBackground: the coloured strip behind the banner, as tall as the banner's slot, shown
// while a banner shows and hidden when it hides or fails. It lives on an object two levels under
// its canvas root (the resident template "Prefabs/BannerBackground"), which survives scene loads:
//
//   engine::UI::LoadLayout("Prefabs/BannerBackground");  // root canvas > Slot > Strip
//   BannerBackground::NullableInstance()->GetBannerHeight();
//
// Heights are screen pixels; the strip's rectangle gets them in its canvas's units. Main thread.

#include <cstdint>

#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "platform/ad_mediation.h"
#include "sdk/core/auto_scene_singleton.h"

namespace vesk::ads {

class BannerBackground : public AutoSceneSingleton<BannerBackground> {
  public:
    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void Show();
    void Hide();
    void SetColor(engine::Color color);
    float GetBannerHeight() const { return _calculatedBannerHeight; }
    void SetBannerHeight(float height) { _calculatedBannerHeight = height; }

    /// The slot's height in pixels on this screen: dpi / 160 times 60 on a tablet, else 54 when
    /// 400 of those units fit below the screen's height, else 32; plus the bottom safe-area inset.
    static float CalculateBannerHeight(int screenHeight, float dpi, bool tablet, float bottomInset);
    /// The same for the current screen.
    static float CalculateBannerHeight();

  private:
    void OnBannerLoaded(float height);

    engine::Ref<engine::Image> _image;
    engine::Ref<engine::RectTransform> _rect;
    float _calculatedBannerHeight = 0;
    uint64_t _showingToken = 0, _hidingToken = 0;
    platform::AdNotification<>::Id _loadedSubscription = 0;
    bool _subscribed = false;
};

/// Registers BannerBackground with the layout loader (idempotent).
void RegisterAdComponents();

}  // namespace vesk::ads

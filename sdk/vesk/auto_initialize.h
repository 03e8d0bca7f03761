#pragma once
// AutoInitialize: what the SDK builds before the game's first scene loads. The application calls
// it once, after the SDK settings are known and before it loads its first scene:
//
//   vesk::AutoInitialize::OnLoadBeforeScene();
//   runtime.LoadScene(firstScene);
//
// Every object it makes survives scene loads. Main thread, with the engine runtime playing.

#include <functional>

namespace vesk {

struct AutoInitialize {
    /// The resident templates, in order: "Prefabs/Vesk" (the root Vesk with the request and
    /// routine runners, the analytics facade and the social SDK's initialiser), "Prefabs/RateUS",
    /// the consent canvas (ConsentCanvasStep), "Prefabs/BannerBackground", and the attribution
    /// service's own template, named as its resource. A template that is missing is an error line;
    /// the others still come. A second call in the same runtime changes nothing.
    static void OnLoadBeforeScene();

    /// Makes the consent canvas. The default instantiates "Prefabs/GDPRCanvas" (its screens'
    /// components registered first); tests replace it.
    using ConsentCanvasStep = std::function<void()>;
    /// Null restores the default.
    static void SetConsentCanvasStep(ConsentCanvasStep step);

    /// Registers the SDK's resident behaviours with the template loader (idempotent).
    static void RegisterComponents();

    static constexpr const char* kVeskTemplate = "Prefabs/Vesk";
    static constexpr const char* kRateUsTemplate = "Prefabs/RateUS";
    static constexpr const char* kConsentCanvasTemplate = "Prefabs/GDPRCanvas";
    static constexpr const char* kBannerBackgroundTemplate = "Prefabs/BannerBackground";
};

}  // namespace vesk

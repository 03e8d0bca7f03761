/*
 * Builds the SDK's resident objects ahead of the first scene. Component types are registered
 * before a template is instantiated, since the loader finds them by the names given here; the
 * objects made from the templates are then kept across scene loads. The consent canvas goes
 * through a replaceable step, and the presence of a Vesk instance marks the work as done.
 */
#include "sdk/vesk/auto_initialize.h"

#include <string>

#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/ui/event_system.h"
#include "engine/ui/ui.h"
#include "platform/attribution.h"
#include "sdk/ads/banner_background.h"
#include "sdk/analytics/vesk_analytics.h"
#include "sdk/consent/gdpr_ui.h"
#include "sdk/core/log.h"
#include "sdk/core/request_runner.h"
#include "sdk/core/routine_runner.h"
#include "sdk/review/vesk_review.h"
#include "sdk/vesk/social_initializer.h"
#include "sdk/vesk/vesk.h"

namespace vesk {

namespace {

constexpr const char* kTag = "OnLoadBeforeScene";

// The consent screens' resident canvas, "Prefabs/GDPRCanvas".
void InstantiateConsentCanvas() {
    InstantiateGDPRCanvas();
}

// The step lives in a function-local static, built on first use; callers get a reference, so an
// assignment through it replaces the step for later starts.
AutoInitialize::ConsentCanvasStep& ConsentCanvas() {
    static AutoInitialize::ConsentCanvasStep step = InstantiateConsentCanvas;
    return step;
}

/// The template's objects, kept across scene loads; null (logged) when it can't be built.
engine::GameObject* InstantiateResident(const std::string& path, const std::string& name = {}) {
    engine::Resources& resources = engine::Resources::Get();
    const auto tmpl = resources.LoadTemplate(path);
    engine::GameObject* go = tmpl ? resources.Instantiate(*tmpl) : nullptr;
    if (!go) {
        Log::Instance().Error("The resident template " + path + " is missing", kTag);
        return nullptr;
    }
    // An empty name leaves the object with the name it got from its template.
    if (!name.empty()) go->SetName(name);
    engine::DontDestroyOnLoad(go);
    return go;
}

}  // namespace

void AutoInitialize::RegisterComponents() {
    // The static's initialiser runs once per process, so repeated calls don't register these five
    // types again.
    static const bool registered = [] {
        engine::ComponentRegistry::Register<RoutineRunner>("RoutineRunner");
        engine::ComponentRegistry::Register<RequestRunner>("RequestRunner");
        engine::ComponentRegistry::Register<analytics::VeskAnalytics>("VeskAnalytics");
        engine::ComponentRegistry::Register<SocialInitializer>("SocialInitializer");
        engine::ComponentRegistry::Register<Vesk>("Vesk");
        return true;
    }();
    (void)registered;
    engine::UI::RegisterComponents();
    RegisterReviewComponents();
    ads::RegisterAdComponents();
}

void AutoInitialize::SetConsentCanvasStep(ConsentCanvasStep step) {
    // An empty std::function would throw std::bad_function_call when OnLoadBeforeScene runs the
    // step, so null becomes the default here.
    ConsentCanvas() = step ? std::move(step) : ConsentCanvasStep(InstantiateConsentCanvas);
}

void AutoInitialize::OnLoadBeforeScene() {
    engine::Runtime* rt = engine::Runtime::Current();
    if (!rt || !rt->IsPlaying()) {
        Log::Instance().Error("The engine runtime is not running: the SDK is not started", kTag);
        return;
    }
    if (Vesk::NullableInstance()) return;  // once per runtime
    RegisterComponents();
    InstantiateResident(kVeskTemplate);
    // The rate-us panel's buttons take touches: the event system routes them.
    engine::EventSystem::Get();
    InstantiateResident(kRateUsTemplate);
    ConsentCanvas()();
    // A banner background that already exists is kept, so no second one is made.
    if (!ads::BannerBackground::NullableInstance()) InstantiateResident(kBannerBackgroundTemplate);
    // The attribution service delivers its callbacks to the object named as its template.
    InstantiateResident(platform::kAttributionTemplate, platform::kAttributionTemplate);
}

}  // namespace vesk

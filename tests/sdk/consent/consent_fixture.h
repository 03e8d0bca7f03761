#pragma once
// What a consent test runs in: the analytics facade's world (headless runtime on a manual clock,
// recording event transport and mobile analytics; tests/sdk/analytics/facade_fixture.h), the
// facade started, a recording URL opener, a 540x960 screen, the privacy site at a test address,
// and the consent flow with no waiting handler and no outcome. Helpers put the consent canvas up,
// tap its controls through the real touch path and read which screens show.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../analytics/facade_fixture.h"
#include "engine/input.h"
#include "engine/render/screen.h"
#include "engine/ui/rect_transform.h"
#include "platform/fakes.h"
#include "sdk/consent/gdpr.h"
#include "sdk/consent/gdpr_ui.h"
#include "sdk/core/constants.h"
#include "sdk/core/engine_storage.h"
#include "tests/support/tap_finger.h"

namespace pinwood_test {

using ConsentFinger = pinwood_test::TapFinger;

class ConsentFixture : public FacadeFixture {
  protected:
    static constexpr const char* kPrivacySite = "https://privacy.example/site/";

    void SetUp() override {
        FacadeFixture::SetUp();
        ApplySettings(vesk::Settings{});
        auto opener = std::make_unique<platform::RecordingUrlOpener>();
        urls = opener.get();
        platform::InstallUrlOpener(std::move(opener));
        engine::Screen::SetResolution(540, 960);
        vesk::GDPR::Instance().Reset();
        Started();
        rt->AddInputSource(&finger);
    }
    void TearDown() override {
        rt->RemoveInputSource(&finger);
        vesk::GDPR::Instance().Reset();
        platform::InstallUrlOpener(nullptr);
        FacadeFixture::TearDown();
    }

    /// `settings` with the privacy site at kPrivacySite.
    static void ApplySettings(vesk::Settings settings) {
        settings.PrivacyBaseUrl = kPrivacySite;
        vesk::Settings::Override(settings);
    }

    /// The consent canvas, instantiated once, laid out.
    vesk::GDPRUI& UI() {
        vesk::GDPRUI* ui = vesk::InstantiateGDPRCanvas();
        EXPECT_NE(ui, nullptr);
        rt->StepFrame();
        return *ui;
    }

    /// A handler for GDPR::Start that records each outcome.
    vesk::GDPR::CompleteAction Recorder() {
        return [this](const vesk::SessionConsentResult& r) { outcomes.push_back(r); };
    }

    static void StoreTexts(const std::string& json) {
        vesk::EngineStorage::Instance().SetString(vesk::Constants::GDPRPrefKey, json);
    }

    template <class P>
    static bool Shown(const engine::Ref<P>& panel) {
        return panel && panel->gameObject()->ActiveInHierarchy();
    }
    /// Names of the screens of `ui` that show, in the canvas's order.
    static std::string ShownScreens(const vesk::GDPRUI& ui) {
        std::string out;
        for (engine::Transform* child : ui.transform()->Children())
            if (child->gameObject()->ActiveSelf())
                out += (out.empty() ? "" : " ") + child->gameObject()->Name();
        return out.empty() ? "none" : out;
    }

    /// Taps the middle of the element at `path` under the canvas, then lets the frames run.
    void Tap(const vesk::GDPRUI& ui, const std::string& path) {
        engine::Transform* t = ui.transform()->Find(path);
        ASSERT_NE(t, nullptr) << path;
        auto* rect = t->gameObject()->GetComponent<engine::RectTransform>();
        ASSERT_NE(rect, nullptr) << path;
        const engine::Rect r = rect->ScreenRect();
        finger.Tap({r.x + r.width * 0.5f, r.y + r.height * 0.5f});
        rt->StepFrames(3);
    }

    platform::RecordingUrlOpener* urls = nullptr;
    ConsentFinger finger;
    std::vector<vesk::SessionConsentResult> outcomes;
};

}  // namespace pinwood_test

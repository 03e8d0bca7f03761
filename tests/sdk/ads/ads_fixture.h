#pragma once
// What an ads test runs in: the analytics facade's world (a headless runtime on a manual clock,
// a fake wall clock, fake device and network, a recording event transport) plus the recording ad
// mediation and attribution services, and settings with the three ad unit ids and the
// attribution tokens. Everything is put back when the fixture goes.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../analytics/facade_fixture.h"
#include "engine/log.h"
#include "platform/fakes.h"
#include "sdk/core/session_consent.h"
#include "sdk/core/settings.h"

namespace pinwood_test {

inline constexpr const char* kBannerUnit = "banner-1";
inline constexpr const char* kInterUnit = "inter-1";
inline constexpr const char* kRewardedUnit = "rewarded-1";

class AdsFixture : public FacadeFixture {
  protected:
    void SetUp() override {
        FacadeFixture::SetUp();
        settings.AndroidBannerAdUnitId = kBannerUnit;
        settings.AndroidInterstitialAdUnitId = kInterUnit;
        settings.AndroidRewardedVideoAdUnitId = kRewardedUnit;
        settings.AttributionInterstitialClickEvent = "ic01";
        settings.AttributionInterstitialImpressionEvent = "ii01";
        settings.AttributionRewardedImpressionEvent = "ri01";
        settings.AttributionBannerImpressionEvent = "bi01";
        ApplySettings();
        auto fakeAds = std::make_unique<platform::RecordingAdMediation>();
        ads = fakeAds.get();
        platform::InstallAdMediation(std::move(fakeAds));
        auto fakeAttribution = std::make_unique<platform::RecordingAttribution>();
        attribution = fakeAttribution.get();
        platform::InstallAttribution(std::move(fakeAttribution));
        vesk::SessionConsent::Clear();
    }

    void TearDown() override {
        // Units and facades subscribe to the services: they go first.
        DropObjects();
        platform::InstallAttribution(nullptr);
        platform::InstallAdMediation(nullptr);
        vesk::SessionConsent::Clear();
        FacadeFixture::TearDown();
    }

    /// What the test made that listens to the services; cleared before the fakes go.
    virtual void DropObjects() {}

    void ApplySettings() { vesk::Settings::Override(settings); }

    /// Steps the runtime's clock by `seconds` in frames of at most `frame` seconds.
    void Step(double seconds, double frame = 0.001) {
        while (seconds > 1e-9) {
            const double dt = seconds < frame ? seconds : frame;
            rt->StepFrame(dt);
            seconds -= dt;
        }
    }

    vesk::Settings settings;
    platform::RecordingAdMediation* ads = nullptr;
    platform::RecordingAttribution* attribution = nullptr;
};

}  // namespace pinwood_test

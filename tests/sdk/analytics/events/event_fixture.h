/*
 * Puts fakes behind the SDK's global access points before each test and takes them out after it,
 * so that an event built in between reads known values. SetUp gives each fake away to the platform
 * layer and keeps a raw pointer to it, through which a test changes what later events will read.
 * The analytics state is a plain struct: tests write its fields, and the event code reads them
 * through the overrides. Time stands still until a test assigns to FakeNowMillis().
 */
#pragma once
// What an event test builds events in: a fake device and network, a fake remote configuration, a
// fixed wall clock and a small analytics state standing in for the facade (user record, session,
// attribution, counters). Everything is put back when the fixture goes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "platform/fakes.h"
#include "sdk/analytics/events/analytics_state.h"
#include "sdk/core/game_config.h"
#include "sdk/core/text.h"

namespace pinwood_test {

struct FakeAnalyticsState final : vesk::analytics::AnalyticsState {
    std::optional<vesk::analytics::UserData> user;
    int64_t sessionId = 7212345678901234567;
    std::optional<vesk::analytics::UserAttribution> attribution;
    int64_t lastEngagementSent = 0;
    bool samplingUser = false;
    int32_t banners = 0, inters = 0, rewarded = 0, missedInters = 0, missedRewarded = 0;

    // Null stands for no user record. Otherwise the pointer leads into this object and holds only
    // as long as the optional keeps its value.
    const vesk::analytics::UserData* User() const override { return user ? &*user : nullptr; }
    int64_t SessionId() const override { return sessionId; }
    const std::optional<vesk::analytics::UserAttribution>& Attribution() const override {
        return attribution;
    }
    int64_t LastEngagementSentTime() const override { return lastEngagementSent; }
    bool StepbackSamplingUser() const override { return samplingUser; }
    int32_t SessionBannerCount() const override { return banners; }
    int32_t SessionInterCount() const override { return inters; }
    int32_t SessionRewardedCount() const override { return rewarded; }
    int32_t SessionMissedInterCount() const override { return missedInters; }
    int32_t SessionMissedRewardedCount() const override { return missedRewarded; }
};

/// A user record as the facade keeps one after a few sessions.
inline vesk::analytics::UserData SomeUser() {
    vesk::analytics::UserData u;
    u.UserId = "b1a2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d";
    u.FirstTouchTimestamp = 1717000000000;
    u.AmountSession = 3;
    u.PlayCount = 11;
    u.SuccessfulLevels = 8;
    u.AdvertisingIdentifier = "5f0c1d2e-3a4b-4c5d-8e6f-7a8b9c0d1e2f";
    return u;
}

// Returns a reference so that a test can move the clock by assignment. The value outlives a single
// test, which is why SetUp sets it again.
inline int64_t& FakeNowMillis() {
    static int64_t now = 1718000000000;
    return now;
}

/// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before Set() runs, because setenv may invalidate the pointer
        // that getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        Set(value);
    }
    // A variable that did not exist before is removed again, not left behind as an empty one.
    ~ScopedEnv() { Set(old_ ? old_->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void Set(const char* value) {
        if (value)
            setenv(name_.c_str(), value, 1);
        else
            unsetenv(name_.c_str());
    }
    std::string name_;
    std::optional<std::string> old_;
};

class EventFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        auto fakeDevice = std::make_unique<platform::FakeDeviceInfo>();
        // The raw pointer has to be taken before the move, which leaves fakeDevice empty. The
        // other two fakes follow the same pattern.
        device = fakeDevice.get();
        platform::InstallDevice(std::move(fakeDevice));
        auto fakeNetwork = std::make_unique<platform::FakeReachability>();
        network = fakeNetwork.get();
        platform::InstallNetwork(std::move(fakeNetwork));
        auto fakeRemote = std::make_unique<platform::FakeRemoteConfig>();
        remote = fakeRemote.get();
        platform::InstallRemoteConfig(std::move(fakeRemote));
        // Runs after the fake remote configuration is installed, so that the game configuration
        // starts with it in place.
        vesk::VeskGameConfig::Instance().Init();
        FakeNowMillis() = 1718000000000;
        vesk::SetUnixMillisSource([] { return FakeNowMillis(); });
        vesk::analytics::AnalyticsState::SetCurrent(&state);
    }
    void TearDown() override {
        // The state is a member and goes with the fixture, so it is unregistered here, while it
        // still exists.
        vesk::analytics::AnalyticsState::SetCurrent(nullptr);
        vesk::SetUnixMillisSource(nullptr);
        platform::InstallRemoteConfig(nullptr);
        platform::InstallNetwork(nullptr);
        platform::InstallDevice(nullptr);
    }

    FakeAnalyticsState state;
    platform::FakeDeviceInfo* device = nullptr;
    platform::FakeReachability* network = nullptr;
    platform::FakeRemoteConfig* remote = nullptr;
    // As a member it is set before SetUp and restored after TearDown. UTC makes the timezone
    // offset 0 on every machine.
    ScopedEnv timezone{"TZ", "UTC"};
};

}  // namespace pinwood_test

/*
 * Acts out a social SDK with one flag, a counter and a setting: initialising raises the flag from
 * the main-thread queue, and app activations count only after that. The slot is given a maker for
 * this class, and InstallSocialSdk puts another SDK in its place.
 */
#include "platform/desktop_social_sdk.h"

#include <memory>

#include "engine/log.h"
#include "engine/runtime.h"
#include "platform/service_slot.h"

namespace platform {

namespace {

ServiceSlot<SocialSdk>& Slot() {
    static ServiceSlot<SocialSdk> slot([] { return std::make_unique<DesktopSocialSdk>(); });
    return slot;
}

}  // namespace

void DesktopSocialSdk::Init(std::function<void()> onComplete) {
    engine::Debug::Log("social sdk: init");
    engine::MainThread::Post([initialized = initialized_, onComplete = std::move(onComplete)] {
        // Raised before the callback runs, so the callback can call ActivateApp and have it
        // counted.
        initialized->store(true);
        if (onComplete) onComplete();
    });
}

void DesktopSocialSdk::ActivateApp() {
    if (!IsInitialized()) {
        engine::Debug::LogWarning("social sdk: app activation before init, ignored");
        return;
    }
    ++activations_;
    engine::Debug::Log("social sdk: app activation");
}

void DesktopSocialSdk::SetLimitEventUsage(bool limit) {
    limitEventUsage_ = limit;
    engine::Debug::Log(std::string("social sdk: limit app-event usage ") + (limit ? "on" : "off"));
}

SocialSdk& SocialSdkService() {
    return Slot().Get();
}

void InstallSocialSdk(std::unique_ptr<SocialSdk> sdk) {
    Slot().Install(std::move(sdk));
}

}  // namespace platform

#include "platform/desktop_native_stepback.h"

#include "engine/log.h"
#include "platform/desktop_ad_mediation.h"
#include "platform/service_slot.h"

namespace platform {

namespace {

ServiceSlot<NativeStepback>& Slot() {
    static ServiceSlot<NativeStepback> slot([] { return std::make_unique<DesktopNativeStepback>(); });
    return slot;
}

}  // namespace

void DesktopNativeStepback::Init(const std::string& configJson, bool enableLogging) {
    lastConfig_ = configJson;
    engine::Debug::Log("native stepback: init with a configuration of " + std::to_string(configJson.size()) +
                       " bytes, logging " + (enableLogging ? "on" : "off"));
    // The simulated mediation runs the waterfall here: its fills, failures and expiries come with
    // the stepback notifications from now on.
    if (auto* simulator = dynamic_cast<DesktopAdMediation*>(&AdMediationService()))
        simulator->ApplyStepback(configJson);
}

NativeStepback& NativeStepbackService() {
    return Slot().Get();
}

void InstallNativeStepback(std::unique_ptr<NativeStepback> component) {
    Slot().Install(std::move(component));
}

}  // namespace platform

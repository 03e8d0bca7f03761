#pragma once
// The desktop's native stepback component: the simulated ad mediation has no waterfall to step
// through, so it only logs the configuration it is handed and keeps the last one (tests read it).
// Include this only where one is constructed; callers use platform/native_stepback.h.

#include <string>

#include "platform/native_stepback.h"

namespace platform {

class DesktopNativeStepback final : public NativeStepback {
  public:
    void Init(const std::string& configJson, bool enableLogging) override;
    const std::string& LastConfig() const { return lastConfig_; }

  private:
    std::string lastConfig_;
};

}  // namespace platform

#pragma once
// The desktop's native stepback component: it logs the configuration it is handed, keeps the last
// one (tests read it) and hands it to the simulated ad mediation, which then tells its fills,
// failures, ad loads and expiries as the stepback notifications of platform/ad_mediation.h.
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

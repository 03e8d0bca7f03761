#pragma once
// The desktop's social-network SDK: there is no social network here, so it logs every call and
// counts the app activations; initialising always succeeds, on the next frame (engine main-thread
// queue). Include this only where one is constructed; callers use platform/social_sdk.h.

#include <atomic>
#include <functional>
#include <memory>

#include "platform/social_sdk.h"

namespace platform {

class DesktopSocialSdk final : public SocialSdk {
  public:
    void Init(std::function<void()> onComplete) override;
    bool IsInitialized() const override { return initialized_->load(); }
    void ActivateApp() override;
    void SetLimitEventUsage(bool limit) override;

    int Activations() const { return activations_; }
    bool LimitEventUsage() const { return limitEventUsage_; }

  private:
    // Shared with a pending completion, which may outlive this object.
    std::shared_ptr<std::atomic<bool>> initialized_ = std::make_shared<std::atomic<bool>>(false);
    int activations_ = 0;
    bool limitEventUsage_ = false;
};

}  // namespace platform

/*
 * Initialises the social SDK and reports app activation to it. Init hands over a completion that
 * does nothing if this object is gone by then; _didInit, set in that completion, lets later
 * resumes report activation again.
 */
#include "sdk/vesk/social_initializer.h"

#include "platform/social_sdk.h"
#include "sdk/core/log.h"

namespace vesk {

void SocialInitializer::Awake() {
    AutoSceneSingleton::Awake();
    if (NullableInstance() == this) engine::DontDestroyOnLoad(gameObject());
}

void SocialInitializer::Init() {
    platform::SocialSdk& sdk = platform::SocialSdkService();
    sdk.SetLimitEventUsage(false);
    sdk.Init([self = engine::Ref<SocialInitializer>(this)] {
        if (SocialInitializer* s = self.Get()) s->InitCallback();
    });
}

void SocialInitializer::InitCallback() {
    platform::SocialSdk& sdk = platform::SocialSdkService();
    if (!sdk.IsInitialized()) {
        Log::Instance().Error("Failed to Initialize the Social SDK", "InitCallback");
        return;
    }
    _didInit = true;
    sdk.ActivateApp();
    Log::Instance().Info("Social SDK Initialized", "InitCallback");
}

void SocialInitializer::OnApplicationPause(bool paused) {
    // A duplicate instance must stay silent here, or one resume would be reported twice.
    if (paused || !_didInit || NullableInstance() != this) return;
    platform::SocialSdk& sdk = platform::SocialSdkService();
    if (sdk.IsInitialized())
        sdk.ActivateApp();
    else
        Init();
}

}  // namespace vesk

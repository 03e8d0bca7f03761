#pragma once
// SocialInitializer: starts the social-network SDK for the start-up chain and tells it of every
// return to the foreground. A resident scene singleton of the template "Prefabs/Vesk". Main thread.

#include "sdk/core/auto_scene_singleton.h"

namespace vesk {

class SocialInitializer : public AutoSceneSingleton<SocialInitializer> {
  public:
    void Awake() override;
    /// App events unlimited, then the SDK initialised with InitCallback as its completion.
    void Init();
    /// Initialised: the app-activation event and an info line; otherwise an error line.
    void InitCallback();
    /// On resume only, and only once initialised: the app-activation event again, or a new
    /// initialisation when the SDK lost it.
    void OnApplicationPause(bool paused) override;

    bool DidInit() const { return _didInit; }

  private:
    bool _didInit = false;
};

}  // namespace vesk

#pragma once
// The loading scene's one object: it registers the defaults of the game's remote tuning keys with
// the remote-config service, fetches fresh values (waiting a little over eight seconds at most),
// writes them into the stored game configuration ("GameConfig") and five integers into the
// preference store, starts the SDK and switches to the game scene. It survives the switch and
// shows the banner each time the ads facade says its ads were requested.
//
//   engine::Runtime::Get().RegisterScene(0, {"Loading", [] {
//       CreateSceneLoader([] { /* start the SDK */ });
//   }});
//
// The fetch completion may run on a worker thread: it only sets the shared flags and activates
// the fetched values, and nothing of it runs once the switch has begun.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "game/scene_singleton.h"

namespace vesk::ads {
class VeskAds;
}
namespace platform {
class RemoteConfig;
}

namespace pinwood {

class SceneLoader : public SceneSingleton<SceneLoader> {
  public:
    /// The scene the switch loads.
    static constexpr int kGameSceneIndex = 1;
    /// Waited for the fetch, in seconds of frame time, before switching without it.
    static constexpr float kFetchLimitSeconds = 8;
    /// The mobile analytics event of a switch that met corrupt data.
    static constexpr const char* kCorruptDataEvent = "corrupt_remote_data";
    /// Every remote tuning key with the default text registered for it, in table order.
    static const std::vector<std::pair<std::string, std::string>>& RemoteDefaults();
    /// The default of "LevelOrder": the ids 0 to 45 and 50 to 243, ascending.
    static std::vector<int32_t> RemoteLevelOrder();

    /// Starts the SDK once the configuration is stored; set by whoever builds the scene (the
    /// application, or a test that records the call). Empty: nothing is started.
    std::function<void()> StartSdk;
    /// Once the SDK is started, the switch waits until this says it is ready to take the game's
    /// events (a level's first events would otherwise be lost), within the same eight seconds as
    /// the fetch. Empty: no wait.
    std::function<bool()> SdkReady;
    /// The ads facade whose AdsRequested shows the banner; null: VeskAds::Instance(). Set before
    /// the object is activated.
    vesk::ads::VeskAds* Ads = nullptr;

    /// The fetch has finished, one way or another (cleared when the switch begins).
    bool IsReady() const { return _flags->IsReady; }
    /// The switch has begun; nothing else happens afterwards.
    bool IsCompleted() const { return _flags->_isCompleted; }
    /// Remote values were fetched successfully in this run.
    bool IsRemoteFetched() const { return _flags->_isRemoteFetched; }

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    /// Build the configuration, store it, start the SDK and load the game scene (or, when the data
    /// is corrupt, only log that and load the game scene).
    void ChangeScene();

  private:
    // Shared with the fetch completion, which may run on a worker thread and outlive this object.
    struct Flags {
        std::atomic<bool> IsReady{false};
        std::atomic<bool> _isCompleted{false};
        std::atomic<bool> _isRemoteFetched{false};
        // Held while the completion activates and while the switch begins, so no value is
        // activated once the switch reads them.
        std::mutex mutex;
    };
    static void OnFetchCompleted(const std::shared_ptr<Flags>& flags, platform::RemoteConfig& service,
                                 bool succeeded);
    /// Steps 2 to 7 of the switch; false with the reason when data is corrupt.
    bool BuildAndStoreConfig(std::string* error);

    std::shared_ptr<Flags> _flags = std::make_shared<Flags>();
    float _timer = 0;
    bool _awaitingSdk = false;  ///< the SDK was started; the game scene waits for SdkReady
    uint64_t _adsRequestedToken = 0;
};

/// A "SceneLoader" object in the active scene with its SDK start and ads facade set before its
/// set-up runs.
SceneLoader* CreateSceneLoader(std::function<void()> startSdk, vesk::ads::VeskAds* ads = nullptr,
                               std::function<bool()> sdkReady = {});

/// Reads a remote value: a decimal with a point whatever the locale, a 32-bit integer, a JSON array
/// of 32-bit integers. Surrounding blanks are allowed; false for anything else.
bool ParseRemoteFloat(const std::string& text, float& out);
bool ParseRemoteInt(const std::string& text, int32_t& out);
bool ParseRemoteIntList(const std::string& text, std::vector<int32_t>& out);

}  // namespace pinwood

#pragma once
// The runtime: one per process (tests make their own). It owns every scene object, steps the
// frame loop, switches scenes, keeps time, runs routines and the main-thread queue, and hosts
// services (physics, tweens, rendering, ...) that hook into fixed points of the frame.
//
// One frame (Step):
//   pending scene load -> time -> input -> main-thread queue -> services EarlyUpdate
//   -> Start of new behaviours -> fixed steps (FixedUpdate, services FixedUpdate)
//   -> Update -> routines -> services PostUpdate -> LateUpdate -> services LateUpdate
//   -> services Render -> deferred destroys -> scene load -> quit

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/input.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/time.h"

namespace engine {

enum class FramePhase { EarlyUpdate, FixedUpdate, PostUpdate, LateUpdate, Render, EndOfFrame };

/// Something the runtime hosts for the whole run (physics world, tween manager, renderer...).
/// Created on first use through Runtime::Service<T>(), destroyed with the runtime, newest first.
class RuntimeService {
  public:
    virtual ~RuntimeService() = default;
    virtual void OnFrame(FramePhase /*phase*/) {}
    virtual void OnApplicationQuit() {}
};

/// A scene is a builder that creates its objects; scenes are known by index.
struct SceneInfo {
    std::string name;
    std::function<void()> build;
};

/// Product facts and the data directory. The defaults are placeholders: an application names
/// itself and its data folder.
struct ApplicationInfo {
    std::string productName = "Untitled";
    std::string version = PINWOOD_VERSION;
    std::string identifier = "com.example.untitled";
    /// The data directory's folder under the XDG data directory (one plain name, no '/').
    std::string dataFolderName = "untitled";
    /// Empty: the XDG data directory + "/" + dataFolderName.
    std::string dataDirectory;
};

/// Work handed to the main thread from any thread; run at the start of the next frame.
namespace MainThread {
void Post(std::function<void()> work);
}

class Runtime {
  public:
    /// The new runtime becomes the current one. A null clock means the system clock.
    explicit Runtime(std::unique_ptr<Clock> clock = nullptr, ApplicationInfo app = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime* Current();
    static Runtime& Get();  ///< Current(), with a clear failure when there is none

    // ---- frame loop ----
    /// Run one frame with the time the clock says has passed.
    void Step();
    /// Advance a ManualClock by dt and run one frame (tests, headless runs).
    void StepFrame(double dt = 1.0 / 60.0);
    /// StepFrame n times.
    void StepFrames(int n, double dt = 1.0 / 60.0);
    /// Step frames, paced to the target frame rate when pace is true, until Quit.
    void Run(bool pace = true);
    bool InFrame() const { return inFrame_; }

    Clock& GetClock() { return *clock_; }
    /// The clock as a ManualClock, or null when it is another kind.
    ManualClock* GetManualClock() { return dynamic_cast<ManualClock*>(clock_.get()); }

    // ---- scenes ----
    void RegisterScene(int index, SceneInfo scene);
    /// Load at the end of this frame (or at the start of the next one when called between frames):
    /// objects of the old scene are destroyed, survivors kept, the new scene is built.
    void LoadScene(int index);
    void LoadScene(const std::string& name);
    void ReloadActiveScene() { LoadScene(activeScene_); }
    int ActiveSceneIndex() const { return activeScene_; }
    std::string ActiveSceneName() const;
    int SceneCount() const { return static_cast<int>(scenes_.size()); }

    // ---- objects ----
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (GameObject* go : objects_) {
            if (!go || (!includeInactive && !go->ActiveInHierarchy())) continue;
            for (const auto& c : go->Components())
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (GameObject* go : objects_) {
            if (!go || (!includeInactive && !go->ActiveInHierarchy())) continue;
            for (const auto& c : go->Components())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
        return out;
    }
    /// First live object with this name (active ones only).
    GameObject* Find(const std::string& name) const;
    /// Live objects in creation order (entries may be null until the end of the frame).
    const std::vector<GameObject*>& Objects() const { return objects_; }
    size_t ObjectCount() const;

    // ---- routines ----
    RoutineScheduler& Routines() { return routines_; }

    // ---- input ----
    InputState& GetInput() { return input_; }
    /// Sources are pumped each frame in the order added; not owned.
    void AddInputSource(InputSource* source);
    void RemoveInputSource(InputSource* source);

    // ---- services ----
    template <class T>
    T& Service() {
        auto it = serviceIndex_.find(typeid(T));
        if (it != serviceIndex_.end()) return static_cast<T&>(*services_[it->second]);
        auto s = std::make_unique<T>();
        T& ref = *s;
        serviceIndex_.emplace(typeid(T), services_.size());
        services_.push_back(std::move(s));
        return ref;
    }
    template <class T>
    T* FindService() {
        auto it = serviceIndex_.find(typeid(T));
        return it == serviceIndex_.end() ? nullptr : static_cast<T*>(services_[it->second].get());
    }

    // ---- application ----
    const ApplicationInfo& App() const { return app_; }
    /// Data directory, created when missing.
    const std::string& PersistentDataPath();
    bool IsPlaying() const { return playing_; }
    /// Ask to quit: at the end of this frame (or now, between frames) every behaviour hears
    /// OnApplicationQuit, services flush, and IsPlaying turns false.
    void Quit();
    void SetApplicationPaused(bool paused);
    bool IsPaused() const { return paused_; }

    // ---- time (Time:: reads these) ----
    struct TimeState {
        float deltaTime = 0, unscaledDeltaTime = 0, timeScale = 1, fixedDeltaTime = 0.02f;
        float maximumDeltaTime = 1.0f / 3.0f;
        double time = 0, unscaledTime = 0, fixedTime = 0, startClock = 0, lastClock = 0;
        double fixedAccumulator = 0, scaledDeltaExact = 0;
        int64_t frameCount = 0;
        int targetFrameRate = -1;
    };
    TimeState& TimeData() { return time_; }

    // ---- used by GameObject / Behaviour; not for game code ----
    void Register(GameObject* go);
    void OnComponentAttached(GameObject* go, Component* c);
    void OnActiveChanged(GameObject* go, bool wasActive);
    void OnBehaviourEnabledChanged(Behaviour* b);
    void RequestDestroy(Object* object);
    void DestroyNow(Object* object);
    void MarkSurvivor(GameObject* go);
    /// While > 0, Awake/OnEnable of new components wait (templates load fields first).
    void BeginInstantiate() { ++instantiateDepth_; }
    void EndInstantiate();
    static ApplicationInfo DefaultApplicationInfo();

  private:
    void AwakeComponent(Component* c);
    void EnableBehaviour(Behaviour* b);
    void DisableBehaviour(Behaviour* b);
    void QueueStart(Behaviour* b);
    void RunStarts();
    void RunPhase(FramePhase phase);
    void ProcessDestroyQueue();
    void PerformSceneLoad();
    void PerformQuit();
    void DestroyGameObjectNow(GameObject* go);
    void DestroyComponentNow(Component* c);
    void CompactObjects();
    void UpdateTime();

    std::unique_ptr<Clock> clock_;
    ApplicationInfo app_;
    TimeState time_;
    InputState input_;
    RoutineScheduler routines_;

    std::vector<GameObject*> objects_;    // owned; null entries compacted at frame end
    std::vector<Behaviour*> behaviours_;  // in attach order; null entries compacted
    std::vector<Ref<Behaviour>> updateSnapshot_;
    std::vector<Ref<Behaviour>> pendingStart_;
    std::vector<Ref<Behaviour>> startSnapshot_;
    std::vector<Ref<Object>> destroyQueue_;
    std::vector<Ref<Object>> destroyBatch_;
    std::vector<InputSource*> inputSources_;
    std::vector<std::function<void()>> mainThreadWork_;
    std::vector<Component*> pendingAwake_;
    int instantiateDepth_ = 0;
    bool needsCompact_ = false;

    std::vector<std::unique_ptr<RuntimeService>> services_;
    std::unordered_map<std::type_index, size_t> serviceIndex_;

    std::vector<SceneInfo> scenes_;
    int activeScene_ = -1;
    int pendingScene_ = -1;

    bool inFrame_ = false;
    bool playing_ = true;
    bool quitRequested_ = false;
    bool paused_ = false;
    Runtime* previous_ = nullptr;
};

/// Find-by-type over the current runtime.
template <class T>
T* FindObjectOfType(bool includeInactive = false) {
    return Runtime::Get().FindObjectOfType<T>(includeInactive);
}
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    return Runtime::Get().FindObjectsOfType<T>(includeInactive);
}

}  // namespace engine

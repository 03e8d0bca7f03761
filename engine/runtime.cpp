/*
 * Runs the game world: Step advances time, pumps input, drains work posted to the main thread,
 * then calls behaviours, routines and services in a fixed order, and ends with destruction, a
 * pending scene load and compaction. Objects and behaviours sit in flat arrays and know their own
 * slot; destruction nulls the slot, and CompactObjects closes the gaps later. Since hooks may
 * create or destroy objects, the per-frame calls go through snapshots of Refs that are checked
 * again just before use. Destroy and scene requests are only recorded, then carried out between
 * phases.
 */
#include "engine/runtime.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "engine/log.h"

namespace engine {

namespace {

Runtime* gCurrent = nullptr;

struct MainThreadQueue {
    std::mutex mutex;
    std::vector<std::function<void()>> work;
};

// One queue for the whole process, built on first use, so Post works without a runtime; the work
// waits for whichever runtime steps next.
MainThreadQueue& Queue() {
    static MainThreadQueue q;
    return q;
}

// Pre-order list of an object and its descendants.
void CollectSubtree(GameObject* go, std::vector<Ref<GameObject>>& out) {
    out.emplace_back(go);
    for (Transform* child : go->transform()->Children()) CollectSubtree(child->gameObject(), out);
}

}  // namespace

namespace MainThread {
void Post(std::function<void()> work) {
    MainThreadQueue& q = Queue();
    std::lock_guard lock(q.mutex);
    q.work.push_back(std::move(work));
}
}  // namespace MainThread

// ---- construction ----

Runtime::Runtime(std::unique_ptr<Clock> clock, ApplicationInfo app)
    : clock_(clock ? std::move(clock) : std::make_unique<SystemClock>()), app_(std::move(app)) {
    // Runtimes nest like a stack: the newest is current and its destructor hands back to the one
    // before, so destroy them in reverse order of creation.
    previous_ = gCurrent;
    gCurrent = this;
    time_.startClock = time_.lastClock = clock_->Now();
    activeScene_ = 0;
    objects_.reserve(1024);
    behaviours_.reserve(1024);
    updateSnapshot_.reserve(1024);
}

Runtime::~Runtime() {
    // Tear the world down with its hooks, while this runtime is still the current one.
    inFrame_ = true;
    // Indexed because teardown hooks may create objects and grow objects_. Destroying a root takes
    // its descendants along and nulls their slots.
    for (size_t i = 0; i < objects_.size(); ++i) {
        GameObject* go = objects_[i];
        if (go && !go->transform()->Parent()) DestroyGameObjectNow(go);
    }
    for (GameObject* go : objects_)
        if (go) DestroyGameObjectNow(go);
    // Routines go before the services, and services from the back of the list, so a later one can
    // still use an earlier one while it is torn down.
    routines_.Clear();
    while (!services_.empty()) services_.pop_back();
    gCurrent = previous_;
}

Runtime* Runtime::Current() {
    return gCurrent;
}

Runtime& Runtime::Get() {
    if (!gCurrent) {
        Debug::LogException("No engine runtime: create an engine::Runtime before using scene objects");
        std::abort();
    }
    return *gCurrent;
}

ApplicationInfo Runtime::DefaultApplicationInfo() {
    return ApplicationInfo{};
}

// ---- frame loop ----

void Runtime::UpdateTime() {
    const double now = clock_->Now();
    double raw = now - time_.lastClock;
    // A clock that steps backwards counts as no time passed.
    if (raw < 0) raw = 0;
    time_.lastClock = now;
    time_.unscaledDeltaTime = static_cast<float>(raw);
    // The cap applies before the scale: with a maximum of 0.1 and a scale of 0.5, a 0.3 s stall
    // gives an unscaled delta of 0.3 but a scaled one of 0.05.
    const double scaled = std::min(raw, double(time_.maximumDeltaTime)) * time_.timeScale;
    time_.deltaTime = static_cast<float>(scaled);
    time_.scaledDeltaExact = scaled;
    time_.time += scaled;  // accumulate in double so long runs don't drift
    time_.unscaledTime = now - time_.startClock;
    ++time_.frameCount;
}

void Runtime::Step() {
    if (!playing_) return;
    // A scene requested outside a frame is built before the phases, so its behaviours can still
    // get Start in this Step.
    if (pendingScene_ >= 0) PerformSceneLoad();
    inFrame_ = true;
    UpdateTime();

    for (InputSource* s : inputSources_) s->Pump(input_, time_.frameCount);
    input_.BeginFrame();

    {
        MainThreadQueue& q = Queue();
        std::lock_guard lock(q.mutex);
        // Taken under the lock but run after it is released, so a job may Post again without
        // deadlock; that new job waits for the next Step.
        mainThreadWork_.swap(q.work);
    }
    for (auto& work : mainThreadWork_) work();
    mainThreadWork_.clear();

    RunPhase(FramePhase::EarlyUpdate);
    // Must precede the update loops, which skip behaviours that haven't started. One enabled later
    // in this frame gets its Start, and its first Update, in the next.
    RunStarts();

    // Fixed steps on scaled time, bounded so a long stall doesn't spiral.
    time_.fixedAccumulator += time_.scaledDeltaExact;
    const double fixed = time_.fixedDeltaTime;
    int steps = 0;
    // With a maximum delta of 0.25 and a step of 0.1 the limit is 2 + 1 = 3 steps; it is at least
    // one.
    const int maxSteps = std::max(1, static_cast<int>(time_.maximumDeltaTime / time_.fixedDeltaTime) + 1);
    // The slack absorbs float rounding: 1/60 s frames with a 1/60 s (float) step take one step each.
    while (time_.fixedAccumulator + 1e-6 >= fixed && steps < maxSteps) {
        updateSnapshot_.clear();
        for (Behaviour* b : behaviours_)
            if (b) updateSnapshot_.emplace_back(b);
        for (const Ref<Behaviour>& ref : updateSnapshot_)
            if (Behaviour* b = ref.Get(); b && b->started_ && !b->IsDestroying() && b->IsActiveAndEnabled())
                b->FixedUpdate();
        RunPhase(FramePhase::FixedUpdate);
        time_.fixedAccumulator -= fixed;
        time_.fixedTime += fixed;
        ++steps;
    }
    // At the limit, at most one step of backlog is kept: 0.45 left over with a 0.1 step becomes
    // 0.1, and the rest is dropped.
    if (steps == maxSteps) time_.fixedAccumulator = std::min(time_.fixedAccumulator, fixed);

    updateSnapshot_.clear();
    for (Behaviour* b : behaviours_)
        if (b) updateSnapshot_.emplace_back(b);
    for (const Ref<Behaviour>& ref : updateSnapshot_)
        if (Behaviour* b = ref.Get(); b && b->started_ && !b->IsDestroying() && b->IsActiveAndEnabled())
            b->Update();

    // After Update, so that wait predicates see what this frame's Update changed.
    routines_.Tick();
    RunPhase(FramePhase::PostUpdate);

    // Reuses the Update snapshot; each Ref is tested again because Update or a routine may have
    // disabled or destroyed the behaviour.
    for (const Ref<Behaviour>& ref : updateSnapshot_)
        if (Behaviour* b = ref.Get(); b && b->started_ && !b->IsDestroying() && b->IsActiveAndEnabled())
            b->LateUpdate();
    RunPhase(FramePhase::LateUpdate);
    RunPhase(FramePhase::Render);

    // Objects marked during the frame stay in memory until here, past Render, though the update
    // loops already skip them.
    ProcessDestroyQueue();
    RunPhase(FramePhase::EndOfFrame);
    if (pendingScene_ >= 0) PerformSceneLoad();
    // Slots move only here and in a scene load, not while the loops above are walking the arrays.
    CompactObjects();
    inFrame_ = false;
    if (quitRequested_) PerformQuit();
}

// The given dt counts only with a manual clock; with another clock the frame takes whatever time
// that clock reports.
void Runtime::StepFrame(double dt) {
    if (ManualClock* mc = GetManualClock()) {
        mc->Advance(dt);
    }
    Step();
}

void Runtime::StepFrames(int n, double dt) {
    for (int i = 0; i < n && playing_; ++i) StepFrame(dt);
}

void Runtime::Run(bool pace) {
    using namespace std::chrono;
    auto next = steady_clock::now();
    while (playing_) {
        Step();
        if (pace && time_.targetFrameRate > 0) {
            // The deadline advances by whole periods, so oversleeping one frame shortens the next
            // wait: at 50 frames per second it moves 20 ms each time. A late frame restarts from
            // now instead of rushing to catch up.
            next += duration_cast<steady_clock::duration>(duration<double>(1.0 / time_.targetFrameRate));
            const auto now = steady_clock::now();
            if (next > now)
                std::this_thread::sleep_until(next);
            else
                next = now;
        }
    }
}

void Runtime::RunPhase(FramePhase phase) {
    for (size_t i = 0; i < services_.size(); ++i) services_[i]->OnFrame(phase);
}

void Runtime::RunStarts() {
    startSnapshot_.clear();
    // Swapped out first, so behaviours queued by a Start call land in the emptied list and wait
    // for the next frame.
    startSnapshot_.swap(pendingStart_);
    for (const Ref<Behaviour>& ref : startSnapshot_) {
        Behaviour* b = ref.Get();
        if (!b) continue;
        // Cleared even when Start is skipped below, so a behaviour that is inactive now can be
        // queued again by its next OnEnable.
        b->startQueued_ = false;
        if (b->started_ || b->IsDestroying() || !b->IsActiveAndEnabled()) continue;
        // Set before the call, so toggling the behaviour inside its own Start doesn't queue it a
        // second time.
        b->started_ = true;
        b->Start();
    }
    startSnapshot_.clear();
}

// ---- lifecycle ----

void Runtime::Register(GameObject* go) {
    go->sceneIndex_ = activeScene_;
    go->runtimeIndex_ = objects_.size();
    objects_.push_back(go);
}

void Runtime::OnComponentAttached(GameObject* go, Component* c) {
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        b->runtimeIndex_ = behaviours_.size();
        behaviours_.push_back(b);
    }
    if (instantiateDepth_ > 0) {
        // While a hierarchy is being built Awake is held back, so that it runs only once the other
        // objects and components exist.
        pendingAwake_.push_back(c);
        return;
    }
    if (go->ActiveInHierarchy()) AwakeComponent(c);
}

void Runtime::EndInstantiate() {
    // With nested instantiation only the outermost end wakes the batch.
    if (--instantiateDepth_ > 0) return;
    // Copied and cleared before any Awake runs, since an Awake may instantiate more and refill
    // pendingAwake_. Refs drop components that an earlier Awake destroyed.
    std::vector<Ref<Component>> batch(pendingAwake_.begin(), pendingAwake_.end());
    pendingAwake_.clear();
    for (const Ref<Component>& ref : batch)
        if (Component* c = ref.Get(); c && c->gameObject()->ActiveInHierarchy()) AwakeComponent(c);
}

void Runtime::AwakeComponent(Component* c) {
    if (c->awoken_) return;
    c->awoken_ = true;
    auto* b = dynamic_cast<Behaviour*>(c);
    if (!b) return;
    Ref<Behaviour> ref(b);
    b->Awake();
    // Awake may have destroyed, disabled or deactivated the behaviour, so everything is checked
    // again before OnEnable.
    if (ref && b->enabled_ && !b->IsDestroying() && b->gameObject()->ActiveInHierarchy()) EnableBehaviour(b);
}

void Runtime::EnableBehaviour(Behaviour* b) {
    if (b->enabledCalled_) return;
    // The flag pairs the hooks: OnEnable can't run twice without an OnDisable between. It is set
    // before the hook so that a nested call returns early.
    b->enabledCalled_ = true;
    Ref<Behaviour> ref(b);
    b->OnEnable();
    if (ref) QueueStart(b);
}

void Runtime::DisableBehaviour(Behaviour* b) {
    if (!b->enabledCalled_) return;
    b->enabledCalled_ = false;
    b->OnDisable();
}

void Runtime::QueueStart(Behaviour* b) {
    if (b->started_ || b->startQueued_) return;
    b->startQueued_ = true;
    pendingStart_.emplace_back(b);
}

void Runtime::OnBehaviourEnabledChanged(Behaviour* b) {
    // Before Awake a change of the enabled flag has no effect here; AwakeComponent reads it when
    // the time comes.
    if (!b->awoken_ || b->IsDestroying()) return;
    if (b->enabled_ && b->gameObject()->ActiveInHierarchy())
        EnableBehaviour(b);
    else if (!b->enabled_)
        DisableBehaviour(b);
}

void Runtime::OnActiveChanged(GameObject* go, bool wasActive) {
    const bool now = go->ActiveInHierarchy();
    // During instantiation EndInstantiate decides by the final state, so changes on the way are
    // ignored.
    if (now == wasActive || instantiateDepth_ > 0) return;
    std::vector<Ref<GameObject>> subtree;
    CollectSubtree(go, subtree);
    // All components are gathered before the first hook runs, because hooks may change the
    // hierarchy being walked.
    std::vector<Ref<Component>> comps;
    for (const Ref<GameObject>& ref : subtree) {
        GameObject* o = ref.Get();
        if (!o || o->ActiveInHierarchy() != now) continue;  // an inactive child keeps its state
        for (const auto& c : o->Components()) comps.emplace_back(c.get());
    }
    for (const Ref<Component>& ref : comps) {
        Component* c = ref.Get();
        if (!c || c->IsDestroying()) continue;
        if (now) {
            if (!c->awoken_)
                AwakeComponent(c);
            else if (auto* b = dynamic_cast<Behaviour*>(c); b && b->enabled_)
                EnableBehaviour(b);
        } else if (auto* b = dynamic_cast<Behaviour*>(c)) {
            // Harmless for a child that was already inactive: its OnDisable has run, so the flag
            // test returns at once.
            DisableBehaviour(b);
            // Deactivating the object ends its routines for good; merely disabling the behaviour
            // leaves them running.
            routines_.StopAll(b);
        }
    }
}

void Runtime::RequestDestroy(Object* object) {
    if (auto* go = dynamic_cast<GameObject*>(object)) {
        if (go->destroying_) return;
        std::vector<Ref<GameObject>> subtree;
        CollectSubtree(go, subtree);
        // The whole subtree is marked at once so the update loops skip it from now on, but only
        // the top object is queued, as it takes the rest along.
        for (const Ref<GameObject>& o : subtree) o->destroying_ = true;
    } else if (auto* c = dynamic_cast<Component*>(object)) {
        if (dynamic_cast<Transform*>(c)) {
            Debug::LogError("Destroying a Transform is not allowed; destroy its GameObject '" + c->Name() +
                            "'");
            return;
        }
        if (c->destroying_) return;
        c->destroying_ = true;
    }
    destroyQueue_.emplace_back(object);
}

void Runtime::ProcessDestroyQueue() {
    // Hooks may destroy more; keep going until the queue stays empty.
    while (!destroyQueue_.empty()) {
        // The swap lets hooks append to destroyQueue_ while this batch is walked.
        destroyBatch_.swap(destroyQueue_);
        for (const Ref<Object>& ref : destroyBatch_)
            if (Object* o = ref.Get()) DestroyNow(o);
        destroyBatch_.clear();
    }
}

void Runtime::DestroyNow(Object* object) {
    if (auto* go = dynamic_cast<GameObject*>(object))
        DestroyGameObjectNow(go);
    else if (auto* c = dynamic_cast<Component*>(object)) {
        if (dynamic_cast<Transform*>(c)) {
            Debug::LogError("Destroying a Transform is not allowed; destroy its GameObject '" + c->Name() +
                            "'");
            return;
        }
        DestroyComponentNow(c);
    }
}

// Works in passes over the subtree: mark, OnDisable for all, OnDestroy for all, detach, free.
// Every hook thus runs before this call frees any of the objects, and Refs cover those that a hook
// destroyed itself.
void Runtime::DestroyGameObjectNow(GameObject* go) {
    std::vector<Ref<GameObject>> subtree;
    CollectSubtree(go, subtree);
    for (const Ref<GameObject>& ref : subtree)
        if (ref) ref->destroying_ = true;
    std::vector<Ref<Behaviour>> behaviours;
    for (const Ref<GameObject>& ref : subtree)
        if (GameObject* o = ref.Get())
            for (const auto& c : o->Components())
                if (auto* b = dynamic_cast<Behaviour*>(c.get())) behaviours.emplace_back(b);
    for (const Ref<Behaviour>& ref : behaviours)
        if (Behaviour* b = ref.Get()) DisableBehaviour(b);
    for (const Ref<Behaviour>& ref : behaviours)
        if (Behaviour* b = ref.Get()) {
            routines_.StopAll(b);
            if (b->awoken_) {
                // A behaviour that never woke gets no OnDestroy.
                b->awoken_ = false;  // OnDestroy once
                b->OnDestroy();
            }
        }
    if (GameObject* root = Ref<GameObject>(go).Get()) {
        if (Transform* parent = root->transform()->Parent()) {
            auto& sib = parent->children_;
            // Without this a surviving parent would keep a dangling child pointer.
            sib.erase(std::remove(sib.begin(), sib.end(), root->transform()), sib.end());
            root->transform()->parent_ = nullptr;
        }
    }
    // Free bottom-up so no child outlives its parent.
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it) {
        GameObject* o = it->Get();
        if (!o) continue;
        for (const auto& c : o->Components())
            if (auto* b = dynamic_cast<Behaviour*>(c.get()))
                if (b->runtimeIndex_ < behaviours_.size() && behaviours_[b->runtimeIndex_] == b)
                    behaviours_[b->runtimeIndex_] = nullptr;
        // The slot is nulled before the delete so code walking the array skips it; the comparison
        // makes sure it still holds this object.
        if (o->runtimeIndex_ < objects_.size() && objects_[o->runtimeIndex_] == o)
            objects_[o->runtimeIndex_] = nullptr;
        needsCompact_ = true;
        delete o;
    }
}

void Runtime::DestroyComponentNow(Component* c) {
    GameObject* go = c->gameObject();
    Ref<Component> ref(c);
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        DisableBehaviour(b);
        routines_.StopAll(b);
        if (b->awoken_) {
            b->awoken_ = false;
            b->OnDestroy();
        }
        // OnDestroy may already have freed the component, for instance by destroying its object.
        if (!ref) return;
        if (b->runtimeIndex_ < behaviours_.size() && behaviours_[b->runtimeIndex_] == b) {
            behaviours_[b->runtimeIndex_] = nullptr;
            needsCompact_ = true;
        }
    }
    auto& list = go->components_;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->get() == c) {
            // Moved out before being destroyed, so the list is consistent when the destructor runs
            // at the end of this block.
            std::unique_ptr<Component> doomed = std::move(*it);
            list.erase(it);
            break;
        }
}

void Runtime::CompactObjects() {
    if (!needsCompact_) return;
    needsCompact_ = false;
    size_t w = 0;
    for (size_t r = 0; r < objects_.size(); ++r)
        if (GameObject* go = objects_[r]) {
            // Survivors slide down in order: from [A, null, C], C moves from slot 2 to 1 and its
            // stored index follows.
            go->runtimeIndex_ = w;
            objects_[w++] = go;
        }
    objects_.resize(w);
    w = 0;
    for (size_t r = 0; r < behaviours_.size(); ++r)
        if (Behaviour* b = behaviours_[r]) {
            b->runtimeIndex_ = w;
            behaviours_[w++] = b;
        }
    behaviours_.resize(w);
}

void Runtime::MarkSurvivor(GameObject* go) {
    GameObject* root = go->transform()->Root()->gameObject();
    // Marking the root is enough, since a scene load picks only roots to destroy and the
    // descendants go or stay with them.
    root->sceneIndex_ = -1;
}

GameObject* Runtime::Find(const std::string& name) const {
    // Searched in creation order, so of two active objects with the same name the older one wins.
    for (GameObject* go : objects_)
        if (go && go->Name() == name && go->ActiveInHierarchy()) return go;
    return nullptr;
}

size_t Runtime::ObjectCount() const {
    return static_cast<size_t>(
        std::count_if(objects_.begin(), objects_.end(), [](GameObject* g) { return g; }));
}

// ---- scenes ----

void Runtime::RegisterScene(int index, SceneInfo scene) {
    if (index < 0) return;
    // Registering index 3 first leaves 0 to 2 as empty entries without a build function, which
    // LoadScene rejects.
    if (static_cast<size_t>(index) >= scenes_.size()) scenes_.resize(static_cast<size_t>(index) + 1);
    scenes_[static_cast<size_t>(index)] = std::move(scene);
}

void Runtime::LoadScene(int index) {
    if (index < 0 || index >= static_cast<int>(scenes_.size()) ||
        !scenes_[static_cast<size_t>(index)].build) {
        Debug::LogError("Scene with build index " + std::to_string(index) +
                        " couldn't be loaded: it is not registered");
        return;
    }
    // Only noted here; a later request before the load takes place replaces this one.
    pendingScene_ = index;
}

void Runtime::LoadScene(const std::string& name) {
    for (size_t i = 0; i < scenes_.size(); ++i)
        if (scenes_[i].name == name && scenes_[i].build) {
            pendingScene_ = static_cast<int>(i);
            return;
        }
    Debug::LogError("Scene '" + name + "' couldn't be loaded: it is not registered");
}

std::string Runtime::ActiveSceneName() const {
    if (activeScene_ >= 0 && activeScene_ < static_cast<int>(scenes_.size()))
        return scenes_[static_cast<size_t>(activeScene_)].name;
    return {};
}

void Runtime::PerformSceneLoad() {
    const int index = pendingScene_;
    // Cleared before hooks and build run, so a LoadScene made by them stays pending as a new
    // request.
    pendingScene_ = -1;
    const bool wasInFrame = inFrame_;
    inFrame_ = true;
    std::vector<Ref<GameObject>> doomed;
    for (GameObject* go : objects_)
        if (go && !go->transform()->Parent() && go->sceneIndex_ != -1) doomed.emplace_back(go);
    for (const Ref<GameObject>& ref : doomed)
        if (GameObject* go = ref.Get()) DestroyGameObjectNow(go);
    // Destroy requests made by the old scene's hooks are settled before the new scene is built.
    ProcessDestroyQueue();
    CompactObjects();
    // Set before build, because Register stamps each new object with the active scene.
    activeScene_ = index;
    scenes_[static_cast<size_t>(index)].build();
    inFrame_ = wasInFrame;
}

// ---- input ----

void Runtime::AddInputSource(InputSource* source) {
    // Null and repeated sources are ignored, so a source is pumped once per frame.
    if (source && std::find(inputSources_.begin(), inputSources_.end(), source) == inputSources_.end())
        inputSources_.push_back(source);
}

void Runtime::RemoveInputSource(InputSource* source) {
    inputSources_.erase(std::remove(inputSources_.begin(), inputSources_.end(), source), inputSources_.end());
}

// ---- application ----

const std::string& Runtime::PersistentDataPath() {
    // The chosen directory is kept after the first call, but creating it is tried on every call.
    // With only HOME=/home/me set, the result is /home/me/.local/share plus the folder name.
    if (app_.dataDirectory.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        std::filesystem::path base = xdg && *xdg     ? std::filesystem::path(xdg)
                                     : home && *home ? std::filesystem::path(home) / ".local" / "share"
                                                     : std::filesystem::temp_directory_path();
        std::string folder = app_.dataFolderName;
        // An empty name, a dot name or one with a slash would put the data somewhere other than
        // directly below the base.
        if (folder.empty() || folder == "." || folder == ".." || folder.find('/') != std::string::npos) {
            Debug::LogError("The data folder name '" + folder + "' is not one plain name; using '" +
                            ApplicationInfo{}.dataFolderName + "'");
            folder = ApplicationInfo{}.dataFolderName;
        }
        app_.dataDirectory = (base / folder).string();
    }
    std::error_code ec;
    std::filesystem::create_directories(app_.dataDirectory, ec);
    if (ec) Debug::LogError("Can't create the data directory " + app_.dataDirectory + ": " + ec.message());
    return app_.dataDirectory;
}

void Runtime::Quit() {
    quitRequested_ = true;
    // Within a frame the quit waits for the end of Step, so the frame completes first.
    if (!inFrame_) PerformQuit();
}

void Runtime::PerformQuit() {
    if (!playing_) return;
    quitRequested_ = false;
    std::vector<Ref<Behaviour>> all(behaviours_.begin(), behaviours_.end());
    for (const Ref<Behaviour>& ref : all)
        if (Behaviour* b = ref.Get(); b && b->awoken_) b->OnApplicationQuit();
    for (size_t i = 0; i < services_.size(); ++i) services_[i]->OnApplicationQuit();
    // Cleared last, so the quit hooks run while still playing; afterwards Step does nothing and
    // Run leaves its loop.
    playing_ = false;
}

void Runtime::SetApplicationPaused(bool paused) {
    if (paused_ == paused) return;
    paused_ = paused;
    // Copied into Refs because a hook may add or destroy behaviours; those that haven't woken are
    // not told.
    std::vector<Ref<Behaviour>> all(behaviours_.begin(), behaviours_.end());
    for (const Ref<Behaviour>& ref : all)
        if (Behaviour* b = ref.Get(); b && b->awoken_) b->OnApplicationPause(paused);
}

}  // namespace engine

#pragma once
// Engine core object model: scene objects (GameObject) carrying components, behaviours with
// lifecycle hooks, and weak handles (Ref) that read as none once their object is destroyed.
// Everything here is main-thread only; other threads hand work over through MainThread::Post.

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/json.h"
#include "engine/math.h"

namespace engine {

class Component;
class GameObject;
class Runtime;
class TemplateContext;
class Transform;

/// Base of everything that lives in a scene. Each object owns a slot in a process-wide table;
/// the slot's generation changes when the object dies, which is how Ref<T> notices.
class Object {
  public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    /// Unique while the object lives; never reused for another live object.
    uint64_t InstanceId() const { return (uint64_t(gen_) << 32) | slot_; }
    virtual const std::string& Name() const = 0;

    // Used by Ref<T>.
    uint32_t Slot() const { return slot_; }
    uint32_t Generation() const { return gen_; }
    static bool IsAlive(uint32_t slot, uint32_t gen);

  private:
    uint32_t slot_;
    uint32_t gen_;
};

/// Weak handle to an Object (or anything derived from it). Reads as none once the object is
/// destroyed, so holders never dangle. Cheap to copy; no allocation.
template <class T>
class Ref {
  public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {  // NOLINT: implicit on purpose, like a pointer
        if (p) {
            slot_ = p->Slot();
            gen_ = p->Generation();
        }
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.Get())) {}

    T* Get() const { return ptr_ && Object::IsAlive(slot_, gen_) ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    bool operator==(const T* p) const { return Get() == p; }
    void Reset() { ptr_ = nullptr; }

  private:
    T* ptr_ = nullptr;
    uint32_t slot_ = 0;
    uint32_t gen_ = 0;
};

/// Something attached to a GameObject. Components are created by the object (AddComponent) and
/// destroyed with it or through Destroy(component).
class Component : public Object {
  public:
    GameObject* gameObject() const { return gameObject_; }
    Transform* transform() const;
    const std::string& Name() const override;

    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    /// Read fields from a template description. Object references in it are resolved through
    /// the context (by path inside the template); Awake has not run yet when this is called.
    virtual void Load(const Json& fields, TemplateContext& context);
    /// Write fields so that Load can rebuild this component (used by cloning and authoring tools).
    virtual void Save(Json& fields) const;

    /// Registered type name (set by the factory); empty for components never registered.
    const char* TypeName() const { return typeName_; }

    /// True once Destroy() was asked for this component or its object.
    bool IsDestroying() const;

  private:
    friend class GameObject;
    friend class Runtime;
    friend class ComponentRegistry;
    GameObject* gameObject_ = nullptr;
    const char* typeName_ = "";
    bool destroying_ = false;
    bool awoken_ = false;
};

class Routine;
class RoutineHandle;

/// A component with lifecycle hooks, called on the main thread in this order:
///   Awake      when added to an active object (or when its object first becomes active)
///   OnEnable   after Awake, and whenever it or its object is re-enabled
///   Start      once, before its first Update (never in the frame it was created during an update)
///   FixedUpdate, Update, LateUpdate  each frame while enabled and active
///   OnDisable  when it or its object is disabled, and before OnDestroy
///   OnDestroy  when it or its object is destroyed (only if Awake ran)
///   OnApplicationPause(paused), OnApplicationQuit
class Behaviour : public Component {
  public:
    ~Behaviour() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    /// Enabled and its object active in the hierarchy.
    bool IsActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

    bool HasStarted() const { return started_; }

    /// Start a routine owned by this behaviour; it runs now until its first wait. Refused (with
    /// an error line) when the object is inactive. Stopped when this behaviour is destroyed or
    /// its object deactivated; disabling the behaviour alone does not stop it.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();

  private:
    friend class GameObject;
    friend class Runtime;
    bool enabled_ = true;
    bool started_ = false;
    bool enabledCalled_ = false;  // OnEnable ran and OnDisable has not yet
    bool startQueued_ = false;
    size_t runtimeIndex_ = 0;  // place in the runtime's behaviour list
};

/// Position, rotation and scale of a GameObject, with its parent and children. Every GameObject
/// has exactly one, created with it.
class Transform final : public Component {
  public:
    Transform* Parent() const { return parent_; }
    /// Reparent; with worldPositionStays the world pose is kept, else the local one.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    size_t ChildCount() const { return children_.size(); }
    Transform* GetChild(size_t i) const { return children_.at(i); }
    const std::vector<Transform*>& Children() const { return children_; }
    size_t SiblingIndex() const;
    void SetSiblingIndex(size_t index);
    void SetAsLastSibling();
    /// Child by name, or by path "a/b/c" below this transform; null when none.
    Transform* Find(const std::string& path) const;
    Transform* Root();

    Vec3 LocalPosition() const { return localPosition_; }
    Quat LocalRotation() const { return localRotation_; }
    Vec3 LocalScale() const { return localScale_; }
    Vec3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
    void SetLocalPosition(Vec3 p) {
        localPosition_ = p;
        MarkChanged();
    }
    void SetLocalRotation(Quat q) {
        localRotation_ = q.Normalized();
        MarkChanged();
    }
    void SetLocalScale(Vec3 s) {
        localScale_ = s;
        MarkChanged();
    }
    void SetLocalEulerAngles(Vec3 e) { SetLocalRotation(Quat::Euler(e)); }

    Vec3 Position() const;
    Quat Rotation() const;
    Vec3 EulerAngles() const { return Rotation().EulerAngles(); }
    /// World scale, ignoring the skew that rotated non-uniform parents would add.
    Vec3 LossyScale() const;
    void SetPosition(Vec3 p);
    void SetRotation(Quat q);
    void SetEulerAngles(Vec3 e) { SetRotation(Quat::Euler(e)); }
    void SetPositionAndRotation(Vec3 p, Quat q) {
        SetPosition(p);
        SetRotation(q);
    }

    Vec3 Right() const { return Rotation() * Vec3{1, 0, 0}; }
    Vec3 Up() const { return Rotation() * Vec3{0, 1, 0}; }
    Vec3 Forward() const { return Rotation() * Vec3{0, 0, 1}; }

    Mat4 LocalToWorldMatrix() const;
    Mat4 WorldToLocalMatrix() const { return LocalToWorldMatrix().Inverse(); }
    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 local) const { return Rotation() * local; }
    Vec3 InverseTransformDirection(Vec3 world) const { return Rotation().Inverse() * world; }

    void Translate(Vec3 delta) { SetPosition(Position() + delta); }
    /// Rotate by Euler angles about the local axes.
    void Rotate(Vec3 euler) { SetLocalRotation(localRotation_ * Quat::Euler(euler)); }

    /// Set whenever this transform or a parent moves; cleared by whoever consumes it.
    bool HasChanged() const { return changed_; }
    void ClearChanged() { changed_ = false; }

    void Load(const Json& fields, TemplateContext& context) override;
    void Save(Json& fields) const override;

  private:
    friend class GameObject;
    friend class Runtime;
    void MarkChanged();

    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    bool changed_ = true;
};

/// A scene object: name, active flag, layer, a transform and components.
class GameObject final : public Object {
  public:
    /// A new object in the active scene (or at the root, when no scene is loaded yet).
    static GameObject* Create(const std::string& name = "GameObject");

    const std::string& Name() const override { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    Transform* transform() const { return transform_; }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    int Layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }

    /// Scene index the object (its root) belongs to; -1 for objects that survive scene loads.
    int SceneIndex() const;
    bool IsDestroying() const { return destroying_; }

    /// Add a component; its Awake (and OnEnable) run at once when the object is active.
    template <class T, class... Args>
    T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "AddComponent<T>: T must derive from Component");
        static_assert(!std::is_same_v<T, Transform>, "every GameObject already has its Transform");
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        Attach(std::move(c));
        return raw;
    }
    /// Add a component made elsewhere (factories, templates).
    Component* AddComponent(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) return t;
        return nullptr;
    }
    template <class T>
    void GetComponents(std::vector<T*>& out) const {
        for (const auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroying_) out.push_back(t);
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        GetComponents(out);
        return out;
    }
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;

    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    ~GameObject() override;

  private:
    friend class Runtime;
    friend class Transform;
    friend class Behaviour;
    explicit GameObject(std::string name);
    void Attach(std::unique_ptr<Component> component);

    std::string name_;
    std::string tag_ = "Untagged";
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    int layer_ = 0;
    int sceneIndex_ = 0;       // meaningful on roots; children belong to their root's scene
    size_t runtimeIndex_ = 0;  // place in the runtime's object list
    bool activeSelf_ = true;
    bool destroying_ = false;
};

// ---- object services that read like free functions in game code ----

/// Destroy at the end of the frame (its children too). Safe to call twice.
void Destroy(Object* object);
template <class T>
void Destroy(const Ref<T>& ref) {
    Destroy(static_cast<Object*>(ref.Get()));
}
/// Destroy now: hooks run and memory is freed before this returns. Not from inside the
/// object's own hooks.
void DestroyImmediate(Object* object);
/// Keep this object's root (and so the object) alive across scene loads.
void DontDestroyOnLoad(GameObject* object);

// ---- template bodies ----

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !ActiveInHierarchy()) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* child : transform_->Children())
        if (T* t = child->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !ActiveInHierarchy()) return;
    GetComponents(out);
    for (Transform* child : transform_->Children())
        child->gameObject()->GetComponentsInChildren(out, includeInactive);
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = transform_; t; t = t->Parent())
        if (T* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
}

}  // namespace engine

#pragma once
// AutoSceneSingleton<T>: a behaviour that is the one registered T of the running game. Reading
// Instance() with none registered (or the registered one destroyed) creates a scene object named
// "_Vesk_" + T's short class name carrying a new T. A T's Awake is its creation hook: the base
// registers the first one and leaves later copies alive but unregistered. SDK behaviours
// override Awake, call the base first, then keep their object across scene loads:
//
//   class RoutineRunner : public AutoSceneSingleton<RoutineRunner> {
//       void Awake() override {
//           AutoSceneSingleton::Awake();
//           engine::DontDestroyOnLoad(gameObject());
//       }
//   };
//
// Main thread only.

#include <string>
#include <typeinfo>

#include "engine/object.h"
#include "engine/runtime.h"
#include "sdk/core/vesk_behaviour.h"

namespace vesk {

/// "RoutineRunner" for vesk::RoutineRunner: the class name without namespaces.
std::string ShortTypeName(const std::type_info& type);

template <class T>
class AutoSceneSingleton : public VeskBehaviour {
  public:
    /// The registered T, creating one when none lives; null when the application isn't running.
    static T* Instance() {
        if (T* t = _instance.Get()) return t;
        engine::Runtime* rt = engine::Runtime::Current();
        if (!rt || !rt->IsPlaying()) return nullptr;
        engine::GameObject* go = engine::GameObject::Create("_Vesk_" + ShortTypeName(typeid(T)));
        go->AddComponent<T>();
        return _instance.Get();
    }
    /// The registered T, or null; never creates one.
    static T* NullableInstance() { return _instance.Get(); }

    void Awake() override {
        if (_instance) return;
        _instance = static_cast<T*>(this);
    }
    void OnApplicationQuit() override { _instance.Reset(); }

  protected:
    AutoSceneSingleton() = default;

  private:
    inline static engine::Ref<T> _instance;
};

}  // namespace vesk

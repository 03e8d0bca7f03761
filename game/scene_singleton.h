#pragma once
// Scene singleton accessor: every game manager is reached as T::Instance(). The accessor finds the
// scene's instance (a subclass counts), caches it, and looks again once that instance is gone. It
// never creates an object.

#include <typeinfo>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/type_name.h"

namespace pinwood {

template <class T>
class SceneSingleton : public engine::Behaviour {
  public:
    static T* Instance() {
        if (T* cached = _instance.Get()) return cached;
        engine::Runtime& rt = engine::Runtime::Get();
        T* found = rt.FindObjectOfType<T>();
        _instance = found;
        if (found && rt.FindObjectsOfType<T>().size() >= 2) {
            engine::Debug::LogError(
                "[Singleton] Something went really wrong  - there should never be more than 1 singleton! "
                "Reopening "
                "the scene might fix it.");
        } else if (!found) {
            engine::Debug::Log("[Singleton] An instance of " + engine::TypeName(typeid(T)) +
                               " is needed in the scene, but there is none; it was not created.");
        }
        return found;
    }
    static void Initialize() { (void)Instance(); }

  private:
    static inline engine::Ref<T> _instance;
};

}  // namespace pinwood

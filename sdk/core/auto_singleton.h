#pragma once
// AutoSingleton<T>: one process-wide T, made on the first read of Instance() and never released.
// Concurrent first reads get one and the same object (a function-local static is initialised
// exactly once, with the other readers waiting). T may keep its constructor private:
//
//   class EngineStorage : public AutoSingleton<EngineStorage> {
//       friend class AutoSingleton<EngineStorage>;
//       EngineStorage() = default;
//   };

namespace vesk {

template <class T>
class AutoSingleton {
  public:
    static T& Instance() {
        // Leaked on purpose: singletons outlive every static destructor that might still log.
        static T* const instance = new T();
        return *instance;
    }

  protected:
    AutoSingleton() = default;
    ~AutoSingleton() = default;
    AutoSingleton(const AutoSingleton&) = delete;
    AutoSingleton& operator=(const AutoSingleton&) = delete;
};

}  // namespace vesk

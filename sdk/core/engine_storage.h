#pragma once
// EngineStorage: the SDK's view of the engine's preference store. Every write and delete is
// flushed to disk at once, so an SDK value is never lost to a crash right after it was set.
// Main thread only (the store belongs to the running engine).

#include <cstdint>
#include <string>
#include <string_view>

#include "sdk/core/auto_singleton.h"

namespace vesk {

class EngineStorage : public AutoSingleton<EngineStorage> {
  public:
    void SetString(std::string_view key, std::string_view value);
    void SetInt(std::string_view key, int32_t value);
    void SetFloat(std::string_view key, float value);
    /// The stored value, or `def` when the key is absent.
    std::string GetString(std::string_view key, std::string_view def = "") const;
    int32_t GetInt(std::string_view key, int32_t def = 0) const;
    float GetFloat(std::string_view key, float def = 0.0f) const;
    bool HasKey(std::string_view key) const;
    /// Remove the key (harmless when absent), then flush.
    void Delete(std::string_view key);

  private:
    friend class AutoSingleton<EngineStorage>;
    EngineStorage() = default;
};

}  // namespace vesk

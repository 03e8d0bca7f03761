#pragma once
// The runtime's preference store, as game and SDK code use it: PlayerPrefs::SetInt("key", 3).
// It opens <data directory>/prefs.sqlite on first use (the application opens it at start so a
// locked or unreadable file is reported there) and saves at quit and at shutdown.

#include <memory>
#include <string>
#include <string_view>

#include "engine/prefs.h"
#include "engine/runtime.h"

namespace engine {

class PlayerPrefsService final : public RuntimeService {
  public:
    ~PlayerPrefsService() override;
    /// Open the store now; false with the reason when it can't be used.
    bool Open(std::string* error);
    /// The open store, opening it when needed; null when it can't be opened (logged once).
    Prefs* Store();
    void OnApplicationQuit() override;

  private:
    std::unique_ptr<Prefs> prefs_;
    bool failed_ = false;
};

namespace PlayerPrefs {
bool Open(std::string* error);
void SetInt(std::string_view key, int32_t value);
void SetFloat(std::string_view key, float value);
void SetString(std::string_view key, std::string_view value);
int32_t GetInt(std::string_view key, int32_t def = 0);
float GetFloat(std::string_view key, float def = 0.0f);
std::string GetString(std::string_view key, std::string_view def = "");
bool HasKey(std::string_view key);
/// See Prefs::StoredText and Prefs::StoredKind.
std::string StoredText(std::string_view key);
std::string StoredKind(std::string_view key);
void DeleteKey(std::string_view key);
void DeleteAll();
bool Save();
}  // namespace PlayerPrefs

}  // namespace engine

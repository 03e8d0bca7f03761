/*
 * Gives free-function access to one preference store owned by a runtime service. Reads and writes
 * fetch the store through Store(), which opens it on first need; without a store, setters do
 * nothing and getters return the caller's default. Sets and deletes change memory only and reach
 * the disk at Save, at quit or on destruction.
 */
#include "engine/player_prefs.h"

#include "engine/log.h"

namespace engine {

PlayerPrefsService::~PlayerPrefsService() = default;  // Prefs saves on destruction

bool PlayerPrefsService::Open(std::string* error) {
    // A failed earlier attempt does not stop this one: an explicit call tries again, and success
    // clears failed_.
    if (prefs_) return true;
    std::string why;
    prefs_ = Prefs::Open(Runtime::Get().PersistentDataPath(), &why);
    if (!prefs_) {
        failed_ = true;
        if (error) *error = why;
        return false;
    }
    failed_ = false;
    return true;
}

Prefs* PlayerPrefsService::Store() {
    // After a failure this returns null without retrying, so frequent calls neither reopen the
    // file nor repeat the log.
    if (prefs_ || failed_) return prefs_.get();
    std::string why;
    if (!Open(&why)) Debug::LogError("Preferences are not available: " + why);
    return prefs_.get();
}

void PlayerPrefsService::OnApplicationQuit() {
    // Uses prefs_ directly so that quitting never opens a store nobody used.
    if (prefs_) prefs_->Save();
}

namespace PlayerPrefs {
namespace {
Prefs* Store() {
    return Runtime::Get().Service<PlayerPrefsService>().Store();
}
}  // namespace

bool Open(std::string* error) {
    return Runtime::Get().Service<PlayerPrefsService>().Open(error);
}
void SetInt(std::string_view key, int32_t value) {
    if (Prefs* p = Store()) p->SetInt(key, value);
}
void SetFloat(std::string_view key, float value) {
    if (Prefs* p = Store()) p->SetFloat(key, value);
}
void SetString(std::string_view key, std::string_view value) {
    if (Prefs* p = Store()) p->SetString(key, value);
}
int32_t GetInt(std::string_view key, int32_t def) {
    Prefs* p = Store();
    // A key stored as another type also yields def.
    return p ? p->GetInt(key, def) : def;
}
float GetFloat(std::string_view key, float def) {
    Prefs* p = Store();
    return p ? p->GetFloat(key, def) : def;
}
std::string GetString(std::string_view key, std::string_view def) {
    Prefs* p = Store();
    return p ? p->GetString(key, def) : std::string(def);
}
bool HasKey(std::string_view key) {
    Prefs* p = Store();
    return p && p->HasKey(key);
}
std::string StoredText(std::string_view key) {
    Prefs* p = Store();
    return p ? p->StoredText(key) : std::string();
}
std::string StoredKind(std::string_view key) {
    Prefs* p = Store();
    return p ? p->StoredKind(key) : std::string();
}
void DeleteKey(std::string_view key) {
    if (Prefs* p = Store()) p->DeleteKey(key);
}
void DeleteAll() {
    if (Prefs* p = Store()) p->DeleteAll();
}
bool Save() {
    Prefs* p = Store();
    // False also when no store could be opened.
    return p && p->Save();
}
}  // namespace PlayerPrefs

}  // namespace engine

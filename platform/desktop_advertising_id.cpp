/*
 * Hands out one GUID as the advertising id and keeps it the same from run to run. A request goes
 * through StoredId, which reads the id from the file or makes one with RandomGuid and writes it;
 * the answer is then posted to the main-thread queue. The member mutex guards the settings and the
 * fallback id. It is not recursive, so a method holding it must not call another that takes it.
 */
#include "platform/desktop_advertising_id.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/log.h"
#include "engine/runtime.h"
#include "platform/service_slot.h"

namespace platform {

namespace {

constexpr const char* kTag = "advertising id: ";

ServiceSlot<AdvertisingId>& Slot() {
    static ServiceSlot<AdvertisingId> slot([] { return std::make_unique<DesktopAdvertisingId>(); });
    return slot;
}

// StoredId writes a newline after the id, and it has to go before IsGuid asks for exactly 36
// characters.
std::string Trimmed(std::string s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
    size_t start = 0;
    while (start < s.size() && std::isspace(static_cast<unsigned char>(s[start]))) ++start;
    return s.substr(start);
}

}  // namespace

DesktopAdvertisingId::DesktopAdvertisingId(DesktopAdvertisingIdSettings settings)
    : settings_(std::move(settings)) {}

std::string DesktopAdvertisingId::RandomGuid() {
    // One generator serves every instance, so it needs its own lock besides the per-object one
    // StoredId already holds.
    static std::mutex mutex;
    static std::mt19937_64 random{std::random_device{}()};
    std::lock_guard lock(mutex);
    const uint64_t hi = random(), lo = random();
    unsigned char b[16];
    for (int i = 0; i < 8; ++i) {
        // Highest byte first: i = 0 shifts by 56 and takes the top byte, i = 7 shifts by 0 and
        // takes the lowest.
        b[i] = static_cast<unsigned char>(hi >> (56 - 8 * i));
        b[8 + i] = static_cast<unsigned char>(lo >> (56 - 8 * i));
    }
    // Only the high bits are forced: 0xab here becomes 0x4b, and 0xff in b[8] becomes 0xbf.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // variant 1
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
        out += hex[b[i] >> 4];
        out += hex[b[i] & 0x0f];
    }
    return out;
}

bool DesktopAdvertisingId::IsGuid(const std::string& text) {
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

std::string DesktopAdvertisingId::FilePath() const {
    if (!settings_.filePath.empty()) return settings_.filePath;
    engine::Runtime* rt = engine::Runtime::Current();
    if (!rt) return {};
    return (std::filesystem::path(rt->PersistentDataPath()) / kFileName).string();
}

void DesktopAdvertisingId::SetLimitAdTracking(bool limit) {
    std::lock_guard lock(mutex_);
    settings_.limitAdTracking = limit;
}

std::string DesktopAdvertisingId::StoredId() {
    std::lock_guard lock(mutex_);
    // Checked before the file, so after one failed write the id stays the same for this object
    // even if the file becomes usable.
    if (!fallbackId_.empty()) return fallbackId_;
    const std::string file = FilePath();
    if (!file.empty()) {
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        const std::string stored = Trimmed(text.str());
        if (IsGuid(stored)) return stored;
        if (in.is_open())
            engine::Debug::LogWarning(std::string(kTag) + file +
                                      " holds no advertising id; making a new one");
    }
    const std::string id = RandomGuid();
    std::ofstream out(file, std::ios::trunc);
    if (file.empty() || !(out << id << '\n') || !out.flush()) {
        engine::Debug::LogError(std::string(kTag) + "can't keep the id in " +
                                (file.empty() ? "<no file>" : file) + "; this run uses " + id);
        fallbackId_ = id;
    }
    return id;
}

bool DesktopAdvertisingId::RequestAdvertisingIdentifierAsync(Answer answer) {
    // Called before the lock below is taken, because StoredId locks the same mutex.
    const std::string id = StoredId();
    bool limit = false;
    {
        std::lock_guard lock(mutex_);
        limit = settings_.limitAdTracking;
    }
    engine::Debug::Log(std::string(kTag) + "asked; answering " + id + (limit ? " (limit ad tracking)" : ""));
    // Captures copies and not this, so the answer outlives the object and a later
    // SetLimitAdTracking does not change it.
    engine::MainThread::Post([answer = std::move(answer), id, limit] {
        if (answer) answer(id, !limit, "desktop advertising id");
    });
    return true;
}

AdvertisingId& AdvertisingIdService() {
    return Slot().Get();
}

void InstallAdvertisingId(std::unique_ptr<AdvertisingId> service) {
    Slot().Install(std::move(service));
}

}  // namespace platform

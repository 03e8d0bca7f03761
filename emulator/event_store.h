#pragma once
// Analytics events the emulator received, in SQLite, one row per "event_id". A repeat delivery
// (the SDK's offline buffer re-sends events after a restart) raises the row's count and keeps the
// first delivery's record. Safe to use from the server's threads.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

struct sqlite3;

namespace vesk::emulator {

class EventStore {
  public:
    /// Opens (creating) "analytics.sqlite" in `dir`; an empty `dir` keeps the events in memory.
    static std::unique_ptr<EventStore> Open(const std::string& dir, std::string* error);
    ~EventStore();
    EventStore(const EventStore&) = delete;
    EventStore& operator=(const EventStore&) = delete;

    /// Stores an event (the decrypted JSON object). True when it was new, false for a repeat;
    /// none, with the reason, when the database refused it.
    std::optional<bool> Add(const std::string& eventId, const std::string& eventType,
                            const nlohmann::ordered_json& event, int64_t nowMs, std::string* error);

    /// Stored events in order of first delivery: {"event_id", "event_type", "received",
    /// "first_received_ms", "last_received_ms", "event"}. Empty filters match everything.
    nlohmann::ordered_json List(const std::string& eventId = {}, const std::string& eventType = {}) const;
    int64_t Count() const;
    void Clear();

    /// The database file ("" in memory).
    const std::string& File() const { return file_; }

  private:
    EventStore() = default;
    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::string file_;
};

}  // namespace vesk::emulator

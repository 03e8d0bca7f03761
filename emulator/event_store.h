#pragma once
// Analytics events the emulator received, in SQLite, one row per "event_id". A repeat delivery
// (the SDK's offline buffer re-sends events after a restart) raises the row's count and keeps the
// first delivery's record. Every row has a sequence number in order of first delivery, never
// reused (not even after Clear), so a reader walks any number of events page by page with bounded
// memory on both sides. Safe to use from the server's threads.
//
// Every filter is a bound parameter: the SQL text of a listing depends only on which filters are
// set, never on their values. Each filter has an index; the per-type counts are one GROUP BY over
// a covering index.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct sqlite3;

namespace vesk::emulator {

/// Which stored events a listing returns; unset fields match every event.
struct EventQuery {
    /// Any of these "event_type"s; empty: every type.
    std::vector<std::string> eventTypes;
    std::optional<std::string> eventId;
    /// The event's own "event_timestamp" (Unix ms) in [fromMs, toMs). An event without a readable
    /// timestamp matches only when neither bound is set.
    std::optional<int64_t> fromMs, toMs;
    /// Its first delivery (Unix ms) in [receivedFromMs, receivedToMs).
    std::optional<int64_t> receivedFromMs, receivedToMs;
    /// Only events delivered more than once.
    bool repeatsOnly = false;
    /// Only rows after this sequence number (the last row of the previous page).
    int64_t afterSeq = 0;
    /// At most this many rows (1 to kMaxLimit).
    int limit = 100;

    static constexpr int kDefaultLimit = 100;
    static constexpr int kMaxLimit = 1000;

    /// Every filter with its value (not the page): two queries with the same text match the
    /// same rows.
    std::string FilterText() const;
};

/// One page of a listing.
struct EventPage {
    /// The rows as the text of a JSON array, in order of first delivery: {"seq", "event_id",
    /// "event_type", "received", "first_received_ms", "last_received_ms", "event"}. Text, not a
    /// document: the stored events go out as stored, without a parsed copy of each in memory.
    std::string rows = "[]";
    /// How many rows it holds.
    size_t count = 0;
    /// Rows matching the filters on every page (ignoring afterSeq).
    int64_t total = 0;
    /// The last row's sequence number when more rows follow; none on the last page.
    std::optional<int64_t> nextAfter;
};

/// Stored events and deliveries (first ones plus repeats) of one "event_type".
struct EventTypeCount {
    std::string eventType;
    int64_t events = 0;
    int64_t deliveries = 0;
};

struct EventCounts {
    std::vector<EventTypeCount> types;  ///< by "event_type", in text order
    int64_t events = 0;
    int64_t deliveries = 0;
};

class EventStore {
  public:
    /// How a write reaches the disk. Full: each event is on the disk before Add returns (what the
    /// emulator runs with). Normal: a crash of the process loses nothing, a power loss may lose
    /// the last writes; for filling large stores quickly (benchmarks).
    enum class Durability { Full, Normal };

    /// Opens (creating) "analytics.sqlite" in `dir`; an empty `dir` keeps the events in memory.
    /// A store written by an earlier emulator (rows without sequence numbers) is carried over.
    static std::unique_ptr<EventStore> Open(const std::string& dir, std::string* error,
                                            Durability durability = Durability::Full);
    ~EventStore();
    EventStore(const EventStore&) = delete;
    EventStore& operator=(const EventStore&) = delete;

    /// Stores an event (the decrypted JSON object) in one transaction. True when it was new, false
    /// for a repeat; none, with the reason, when the database refused it.
    std::optional<bool> Add(const std::string& eventId, const std::string& eventType,
                            const nlohmann::ordered_json& event, int64_t nowMs, std::string* error);

    /// An event as another store held it (an export's row).
    struct StoredEvent {
        std::string eventId, eventType;
        nlohmann::ordered_json event;
        int64_t received = 1, firstReceivedMs = 0, lastReceivedMs = 0;
    };
    /// Merges events by "event_id", all in one transaction: a new id is stored, a known one stays
    /// once (its delivery count the larger of the two, its first and last delivery the earlier
    /// and the later). The number of new events; none, with the reason, when nothing was stored.
    std::optional<size_t> Merge(const std::vector<StoredEvent>& events, std::string* error);

    /// One page of the events matching `query`; none, with the reason, when the database failed.
    std::optional<EventPage> List(const EventQuery& query, std::string* error) const;
    /// Events and deliveries by type, and their totals.
    std::optional<EventCounts> Counts(std::string* error) const;
    int64_t Count() const;
    void Clear();

    /// The database file ("" in memory).
    const std::string& File() const { return file_; }

    /// The "event_timestamp" of an event in Unix ms: a whole number, or a text of digits.
    static std::optional<int64_t> EventTimeMs(const nlohmann::ordered_json& event);

  private:
    EventStore() = default;
    bool SetUp(std::string* error);
    mutable std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::string file_;
    // Writes so far; a count taken at the same number still holds.
    uint64_t writes_ = 0;
    // The last listing's total: the later pages of a walk over a store that is not being written
    // do not count the whole store again.
    struct CachedTotal {
        std::string filters;
        uint64_t writes = 0;
        int64_t total = 0;
    };
    mutable std::optional<CachedTotal> cachedTotal_;
};

}  // namespace vesk::emulator

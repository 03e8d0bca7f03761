#pragma once
// AnalyticsServerHttpImpl: the HTTP event transport. Each event goes out as one encrypted request
// (RequestRunner, type Analytics); events that could not be delivered wait for a retry loop that
// runs on the resident RoutineRunner. Nothing handed over is lost to a kill:
//
//   - The stored buffer "Vesk.EventData" (a JSON array of tagged events) always holds every event
//     handed over and not yet delivered, whether its push is in flight or failed. It is rewritten
//     at the end of each frame in which that set changed (so a burst of events costs one write),
//     at once on a pause, and at quit.
//   - Init loads the buffer and queues every event in it for retry: a restart repeats only what
//     was in flight, always under the same "event_id".
//   - HandlePause(true) writes the buffer at once and empties the retry queue; HandlePause(false)
//     reads the buffer back into it. An event is queued once however often that happens.
//   - The retry loop pushes one queued event at a time, 1 or 2 real seconds apart, and skips an
//     event whose last push is still unanswered (so a slow answer does not make a repeat).
//   - The duplicate check keeps only the 128-bit ids of the events Send pushed.
//   - A queued event is kept as its tagged JSON text; it is restored as its own class when it is
//     used, so writing the buffer is a concatenation and reading it back is one pass over the text.
//
//   auto transport = std::make_unique<AnalyticsServerHttpImpl>();
//   transport->Init();                                    // load the buffer, start the retry loop
//   transport->Send(std::make_unique<SomeEvent>(...));    // never reports an error back
//
// Main thread only: pushes call back on the main thread, and the loop is a routine there.

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/routine.h"
#include "sdk/analytics/analytics_server.h"
#include "sdk/wire/request_records.h"

namespace vesk::analytics {

/// The analytics service's answer to a push. The transport does not read it: any answer the
/// request runner delivers as a success counts as delivery.
struct PushBatchResponse {
    bool Ok = false;  ///< "ok"
};
/// Lenient: "ok" is read when it is a boolean; anything else leaves Ok false.
void from_json(const Json& j, PushBatchResponse& r);
void to_json(Json& j, const PushBatchResponse& r);

/// An event id as a key: the 128 bits of a canonical UUID text, or the number of an interned
/// text for any other id (which only damaged data carries).
struct EventKey {
    uint64_t hi = 0, lo = 0;
    bool interned = false;
    bool operator==(const EventKey&) const = default;
};
struct EventKeyHash {
    size_t operator()(const EventKey& k) const noexcept;
};

/// The pieces of an offline buffer's text: each element's text and its "event_id".
struct BufferElement {
    std::string_view text;
    std::string id;  ///< empty when the element is not an object with a text "event_id"
};
/// Splits a JSON array of events into its elements in one pass, without parsing them. False
/// (and nothing usable) when the text is not a well-formed array.
bool SplitEventArray(std::string_view text, std::vector<BufferElement>& out);

class AnalyticsServerHttpImpl final : public IAnalyticsServer {
  public:
    AnalyticsServerHttpImpl();
    ~AnalyticsServerHttpImpl() override;
    AnalyticsServerHttpImpl(const AnalyticsServerHttpImpl&) = delete;
    AnalyticsServerHttpImpl& operator=(const AnalyticsServerHttpImpl&) = delete;

    /// Loads the stored buffer and starts the retry loop. Call once, with a runtime running.
    void Init() override;
    /// true: writes the buffer now and empties the retry queue; false: loads the buffer back.
    void HandlePause(bool pause) override;
    /// Pushes the event, or queues it for retry when there is no connection. An event whose id
    /// Send already pushed is skipped.
    void Send(std::unique_ptr<EventBase> item) override;

    /// A push delivered: the event leaves the queue and the buffer.
    void OnPushDataSuccess(const PushBatchResponse& response, const EventKey& item);
    /// A push failed: a RequestError queues the event for retry (once); any other kind drops it.
    void OnPushError(const RequestError& error, const EventKey& item);

    // ---- what the transport holds (tests, benchmarks, debug views) ----

    /// Events waiting for a retry.
    size_t FailedCount() const { return _failedEvents.size(); }
    /// Events handed over and not delivered: what the stored buffer holds.
    size_t UndeliveredCount() const override { return _undelivered.size(); }
    /// Ids Send has pushed in this process.
    size_t SessionEventCount() const { return _sessionEvents.size(); }
    /// The events waiting for a retry, in order of failure, each restored as its own class; an
    /// element that cannot be restored is left out with a logged error.
    std::vector<std::unique_ptr<EventBase>> FailedEvents() const;
    /// True when the stored buffer is behind the in-memory set (written at the end of the frame).
    bool BufferWritePending() const { return _writePending; }
    /// The stored buffer's text for the current set: the cached texts joined into one array.
    std::string BufferText() const;
    /// Writes of the stored buffer so far.
    size_t BufferWrites() const { return _bufferWrites; }

    /// Writes the stored buffer now if it is behind. The end-of-frame writer and quit call it.
    void WriteBufferIfPending();

    /// Events taken since the stored buffer was last written are each kept at once, under
    /// "Vesk.EventData.Taken.N" with their count in "Vesk.EventData.Taken": one small write per
    /// event, so a kill before the frame's end loses none. The buffer's write folds them in and
    /// clears them; a start reads them back with the buffer.
    static constexpr const char* kTakenCountKey = "Vesk.EventData.Taken";
    /// Events kept that way and not yet in the stored buffer.
    size_t TakenSinceWrite() const { return _taken; }

  private:
    enum class State : uint8_t {
        InFlight,  ///< pushed by Send, no answer yet
        Failed,    ///< in _failedEvents, waiting for a retry
        Parked,    ///< moved to the stored buffer by a pause, back at the next resume
    };
    struct Entry {
        EventKey key;
        std::string text;  ///< the tagged JSON object
        State state = State::InFlight;
        bool checked = false;  ///< text known to restore (made here, or restored once)
        uint16_t pushes = 0;   ///< pushes of it still waiting for an answer
    };
    using EntryList = std::list<Entry>;

    EventKey KeyOf(std::string_view id);
    Entry* Find(const EventKey& key);
    /// The entry a push answered for (one push fewer on its way), or null once delivered.
    Entry* Answered(const EventKey& key);
    /// `fromBuffer`: read from the stored buffer (not checked yet, and no change to it).
    Entry& Add(const EventKey& key, std::string text, State state, bool fromBuffer);
    void Remove(const EventKey& key);
    void Queue(Entry& e);
    void Unqueue(const EventKey& key);
    void Push(const EventKey& key, const std::string& body);
    /// Restores a loaded entry once before its first push; false (entry dropped) when it cannot.
    bool Check(Entry& e);
    void MarkChanged();
    /// Keeps a just-taken event under its own key at once.
    void KeepTaken(const Entry& e);
    void WriteBuffer();
    /// Merges the stored buffer into the queue; each stored event not already here is queued.
    void LoadOfflineBuffer();
    bool ReadyToRetry() const;
    engine::Routine RetryFailedEvents();

    std::vector<EventKey> _failedEvents;                        ///< in order of failure
    std::unordered_set<EventKey, EventKeyHash> _sessionEvents;  ///< ids Send pushed
    EntryList _undelivered;                                     ///< in order of hand-over
    std::unordered_map<EventKey, EntryList::iterator, EventKeyHash> _byKey;
    std::unordered_map<std::string, uint64_t> _internedIds;
    std::mt19937 _random;
    bool _writePending = false;
    size_t _bufferWrites = 0;
    size_t _taken = 0;                 ///< keys "Vesk.EventData.Taken.N" written since the last buffer write
    std::weak_ptr<void> _writerToken;  ///< live while a write is scheduled with a running writer
    bool _initialized = false;
    engine::RoutineHandle _retryLoop;
    /// Callbacks and the writer reach this object through it, and find it gone once destroyed.
    std::shared_ptr<AnalyticsServerHttpImpl*> _self;
};

}  // namespace vesk::analytics

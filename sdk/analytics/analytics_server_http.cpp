#include "sdk/analytics/analytics_server_http.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

#include "engine/player_prefs.h"
#include "engine/runtime.h"
#include "sdk/core/constants.h"
#include "sdk/core/device_utils.h"
#include "sdk/core/engine_storage.h"
#include "sdk/core/log.h"
#include "sdk/core/request_runner.h"
#include "sdk/core/routine_runner.h"

// [SECTION] Records and keys
// [SECTION] Splitting a stored buffer
// [SECTION] The end-of-frame writer
// [SECTION] The transport

namespace vesk::analytics {

// [SECTION] Records and keys

void from_json(const Json& j, PushBatchResponse& r) {
    r.Ok = false;
    if (j.is_object())
        if (const auto it = j.find("ok"); it != j.end() && it->is_boolean()) r.Ok = it->get<bool>();
}

void to_json(Json& j, const PushBatchResponse& r) {
    j = Json{{"ok", r.Ok}};
}

size_t EventKeyHash::operator()(const EventKey& k) const noexcept {
    // UUIDs are random already; mixing the halves is enough.
    return static_cast<size_t>(k.hi ^ (k.lo * 0x9E3779B97F4A7C15ull) ^
                               (k.interned ? 0x5851F42D4C957F2Dull : 0));
}

namespace {

constexpr const char* kOfflineBufferTag = "LoadOfflineBuffer";

/// The canonical id form, "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lower-case hex, as 128 bits.
std::optional<EventKey> ParseUuid(std::string_view s) {
    if (s.size() != 36) return std::nullopt;
    uint64_t halves[2] = {0, 0};
    int nibble = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return std::nullopt;
            continue;
        }
        uint64_t v = 0;
        if (c >= '0' && c <= '9')
            v = static_cast<uint64_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            v = static_cast<uint64_t>(c - 'a' + 10);
        else
            return std::nullopt;
        uint64_t& half = halves[nibble / 16];
        half = (half << 4) | v;
        ++nibble;
    }
    return EventKey{halves[0], halves[1], false};
}

/// The push body: the tagged text without its leading "$type" member (as this transport writes
/// it); any other text as it is.
std::string UntaggedBody(const std::string& text) {
    static constexpr std::string_view kTagStart = R"({"$type":")";
    if (text.compare(0, kTagStart.size(), kTagStart) != 0) return text;
    const size_t close = text.find('"', kTagStart.size());
    if (close == std::string::npos || close + 1 >= text.size()) return text;
    if (text[close + 1] == '}') return "{}";
    if (text[close + 1] != ',') return text;
    std::string body;
    body.reserve(text.size() - close - 1);
    body += '{';
    body.append(text, close + 2, std::string::npos);
    return body;
}

/// A tagged event's text, written directly. Invalid UTF-8 in a parameter is replaced rather than
/// losing the event.
std::string TaggedText(const EventBase& e) {
    std::string text;
    e.AppendJsonText(text, true);
    return text;
}

/// One element of a stored buffer as its own class; throws std::invalid_argument when it is not
/// a readable event.
std::unique_ptr<EventBase> Restore(const std::string& element) {
    std::string array;
    array.reserve(element.size() + 2);
    array += '[';
    array += element;
    array += ']';
    std::vector<std::unique_ptr<EventBase>> events = EventsFromJsonText(array);
    if (events.size() != 1 || !events[0]) throw std::invalid_argument("not one event");
    return std::move(events[0]);
}

// [SECTION] Splitting a stored buffer

bool IsSpace(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

size_t SkipSpace(std::string_view t, size_t i) {
    while (i < t.size() && IsSpace(t[i])) ++i;
    return i;
}

// Past the closing quote of the string that opens at i; npos when it is not a proper string.
size_t SkipString(std::string_view t, size_t i, bool* escaped) {
    for (++i; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '"') return i + 1;
        if (c == '\\') {
            *escaped = true;
            ++i;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            return std::string_view::npos;
        }
    }
    return std::string_view::npos;
}

// Past a number or literal; npos when there is none.
size_t SkipScalar(std::string_view t, size_t i) {
    const size_t start = i;
    while (i < t.size() && !IsSpace(t[i]) && t[i] != ',' && t[i] != ']' && t[i] != '}' && t[i] != ':' &&
           t[i] != '"' && t[i] != '[' && t[i] != '{')
        ++i;
    return i == start ? std::string_view::npos : i;
}

std::string IdText(std::string_view quoted, bool escaped) {
    if (!escaped) return std::string(quoted.substr(1, quoted.size() - 2));
    try {
        return Json::parse(quoted).get<std::string>();
    } catch (const std::exception&) {
        return {};
    }
}

// Past the element that starts at i, noting the "event_id" of an object element; npos when the
// brackets or strings are broken. Members are not checked further: that is the restore's job.
size_t ScanElement(std::string_view t, size_t i, std::string& id) {
    if (i >= t.size()) return std::string_view::npos;
    if (t[i] == '"') {
        bool escaped = false;
        return SkipString(t, i, &escaped);
    }
    if (t[i] != '{' && t[i] != '[') return SkipScalar(t, i);
    const bool object = t[i] == '{';
    std::string closers;  // the brackets still open, innermost last
    bool expectKey = false, idNext = false;
    do {
        i = SkipSpace(t, i);
        if (i >= t.size()) return std::string_view::npos;
        const char c = t[i];
        const bool top = object && closers.size() == 1;  // directly inside the element
        if (c == '{' || c == '[') {
            if (top) idNext = false;
            closers += c == '{' ? '}' : ']';
            if (closers.size() == 1) expectKey = object;
            ++i;
        } else if (c == '}' || c == ']') {
            if (closers.empty() || closers.back() != c) return std::string_view::npos;
            closers.pop_back();
            ++i;
        } else if (c == '"') {
            bool escaped = false;
            const size_t end = SkipString(t, i, &escaped);
            if (end == std::string_view::npos) return end;
            if (top) {
                const std::string_view quoted = t.substr(i, end - i);
                if (expectKey) {
                    expectKey = false;
                    idNext = quoted == R"("event_id")";
                } else if (idNext) {
                    idNext = false;
                    id = IdText(quoted, escaped);
                }
            }
            i = end;
        } else if (c == ',') {
            if (top) expectKey = true;
            ++i;
        } else if (c == ':') {
            ++i;
        } else {
            if (top) idNext = false;
            i = SkipScalar(t, i);
            if (i == std::string_view::npos) return i;
        }
    } while (!closers.empty());
    return i;
}

}  // namespace

bool SplitEventArray(std::string_view text, std::vector<BufferElement>& out) {
    out.clear();
    size_t i = SkipSpace(text, 0);
    if (i >= text.size() || text[i] != '[') return false;
    i = SkipSpace(text, i + 1);
    if (i < text.size() && text[i] == ']') return SkipSpace(text, i + 1) == text.size();
    for (;;) {
        BufferElement element;
        const size_t end = ScanElement(text, i, element.id);
        if (end == std::string_view::npos) {
            out.clear();
            return false;
        }
        element.text = text.substr(i, end - i);
        out.push_back(std::move(element));
        i = SkipSpace(text, end);
        if (i < text.size() && text[i] == ',') {
            i = SkipSpace(text, i + 1);
            continue;
        }
        if (i < text.size() && text[i] == ']') break;
        out.clear();
        return false;
    }
    if (SkipSpace(text, i + 1) == text.size()) return true;
    out.clear();
    return false;
}

// [SECTION] The end-of-frame writer

namespace {

// Writes the buffers of the transports whose undelivered set changed during the frame, once each,
// after everything else in the frame (and at quit), so a burst of events costs one store write.
class EventBufferWriter final : public engine::RuntimeService {
  public:
    void Schedule(std::weak_ptr<AnalyticsServerHttpImpl*> transport) {
        waiting_.push_back(std::move(transport));
    }
    /// Expires with this writer: a transport whose writer went with its runtime schedules anew.
    std::weak_ptr<void> Token() const { return token_; }

    void OnFrame(engine::FramePhase phase) override {
        if (phase == engine::FramePhase::EndOfFrame) WriteAll();
    }
    void OnApplicationQuit() override { WriteAll(); }

  private:
    void WriteAll() {
        if (waiting_.empty()) return;
        std::vector<std::weak_ptr<AnalyticsServerHttpImpl*>> now;
        now.swap(waiting_);
        for (const auto& w : now)
            if (const auto transport = w.lock()) (*transport)->WriteBufferIfPending();
    }

    std::shared_ptr<int> token_ = std::make_shared<int>(0);
    std::vector<std::weak_ptr<AnalyticsServerHttpImpl*>> waiting_;
};

}  // namespace

// [SECTION] The transport

AnalyticsServerHttpImpl::AnalyticsServerHttpImpl()
    : _random(std::random_device{}()), _self(std::make_shared<AnalyticsServerHttpImpl*>(this)) {}

AnalyticsServerHttpImpl::~AnalyticsServerHttpImpl() {
    if (RoutineRunner* runner = RoutineRunner::NullableInstance()) runner->End(_retryLoop);
    // Whatever changed in this frame still reaches the store.
    if (const engine::Runtime* rt = engine::Runtime::Current(); _writePending && rt && rt->IsPlaying())
        WriteBuffer();
    _self.reset();
}

void AnalyticsServerHttpImpl::Init() {
    if (_initialized) return;
    _initialized = true;
    LoadOfflineBuffer();
    if (RoutineRunner* runner = RoutineRunner::Instance())
        _retryLoop = runner->Begin(RetryFailedEvents());
    else
        Log::Instance().Error("No running application: failed events will not be retried", "Init");
}

void AnalyticsServerHttpImpl::Send(std::unique_ptr<EventBase> item) {
    if (!item) return;
    const EventKey key = KeyOf(item->Id);
    if (_sessionEvents.contains(key)) {
        Log::Instance().Warn("Skipping event " + item->Id + " as it was already processed", "Send");
        return;
    }
    std::string text;
    try {
        text = TaggedText(*item);
    } catch (const std::exception& e) {
        Log::Instance().Exception(e);
        Log::Instance().Error("JSON Serialization failed.", "Send");
        return;
    }
    item.reset();  // from here on the event lives as its text

    const bool connected = InternetConnectionUtils::IsConnected();
    Entry* entry = Find(key);
    if (!entry) {
        entry = &Add(key, std::move(text), State::InFlight, false);
        KeepTaken(*entry);
    }
    if (connected) {
        _sessionEvents.insert(key);
        Push(key, UntaggedBody(entry->text));
    } else {
        Log::Instance().Warn("Not sending Analytics data until the connection is back", "Send");
        OnPushError(RequestError{HttpError{}, SDKError::RequestError}, key);
    }
}

void AnalyticsServerHttpImpl::OnPushDataSuccess(const PushBatchResponse&, const EventKey& item) {
    Log::Instance().Debug("Successfully sent analytics event", "OnPushDataSuccess");
    Entry* e = Answered(item);
    if (!e) return;  // an earlier push of it was delivered already
    if (e->state == State::Failed) {
        Log::Instance().Debug("Removing previously failed event", "OnPushDataSuccess");
        Unqueue(item);
    }
    Remove(item);
}

void AnalyticsServerHttpImpl::OnPushError(const RequestError& error, const EventKey& item) {
    Log::Instance().Debug(
        Format("Failed sending analytics event with error: {0}. Will be retried at a later time",
               SDKErrorName(error.SDKError)),
        "OnPushError");
    Entry* e = Answered(item);
    if (!e) return;  // delivered by another push meanwhile
    if (error.SDKError == SDKError::RequestError) {
        Queue(*e);
    } else {
        // Encryption, decryption, parsing: retrying would not help, and an answer that cannot be
        // read came with a 200, so the service has the event. Dropped, queued or not.
        Remove(item);
    }
}

void AnalyticsServerHttpImpl::HandlePause(bool pause) {
    if (!pause) return LoadOfflineBuffer();
    Log::Instance().Info(Format("Saving {0} events into offline buffer", _undelivered.size()),
                         "OnApplicationPause");
    WriteBuffer();
    for (Entry& e : _undelivered)
        if (e.state == State::Failed) e.state = State::Parked;
    _failedEvents.clear();
}

std::vector<std::unique_ptr<EventBase>> AnalyticsServerHttpImpl::FailedEvents() const {
    std::vector<std::unique_ptr<EventBase>> out;
    out.reserve(_failedEvents.size());
    for (const EventKey& key : _failedEvents) {
        const auto it = _byKey.find(key);
        if (it == _byKey.end()) continue;
        try {
            out.push_back(Restore(it->second->text));
        } catch (const std::exception& e) {
            Log::Instance().Error(std::string("A queued event cannot be read: ") + e.what(), "FailedEvents");
        }
    }
    return out;
}

// ---- the undelivered set ----

EventKey AnalyticsServerHttpImpl::KeyOf(std::string_view id) {
    if (const std::optional<EventKey> uuid = ParseUuid(id)) return *uuid;
    const auto [it, fresh] = _internedIds.try_emplace(std::string(id), _internedIds.size());
    return EventKey{it->second, 0, true};
}

AnalyticsServerHttpImpl::Entry* AnalyticsServerHttpImpl::Find(const EventKey& key) {
    const auto it = _byKey.find(key);
    return it == _byKey.end() ? nullptr : &*it->second;
}

AnalyticsServerHttpImpl::Entry& AnalyticsServerHttpImpl::Add(const EventKey& key, std::string text,
                                                             State state, bool fromBuffer) {
    text.shrink_to_fit();  // kept for as long as it is undelivered: no slack from its building
    _undelivered.push_back(Entry{key, std::move(text), state, !fromBuffer});
    const auto last = std::prev(_undelivered.end());
    _byKey.emplace(key, last);
    if (state == State::Failed) _failedEvents.push_back(key);
    if (!fromBuffer) MarkChanged();  // one read from the buffer is in it already
    return *last;
}

void AnalyticsServerHttpImpl::Remove(const EventKey& key) {
    const auto it = _byKey.find(key);
    if (it == _byKey.end()) return;
    if (it->second->state == State::Failed) Unqueue(key);
    _undelivered.erase(it->second);
    _byKey.erase(it);
    MarkChanged();
}

void AnalyticsServerHttpImpl::Queue(Entry& e) {
    if (e.state == State::Failed) return;
    e.state = State::Failed;
    _failedEvents.push_back(e.key);
}

void AnalyticsServerHttpImpl::Unqueue(const EventKey& key) {
    std::erase(_failedEvents, key);
}

AnalyticsServerHttpImpl::Entry* AnalyticsServerHttpImpl::Answered(const EventKey& key) {
    Entry* e = Find(key);
    if (e && e->pushes > 0) --e->pushes;
    return e;
}

void AnalyticsServerHttpImpl::Push(const EventKey& key, const std::string& body) {
    if (Entry* e = Find(key)) ++e->pushes;
    std::weak_ptr<AnalyticsServerHttpImpl*> self = _self;
    RequestRunner::Post<PushBatchResponse>(
        RequestType::Analytics, RawJson{body}, false,
        [self, key](const PushBatchResponse& response) {
            if (const auto s = self.lock()) (*s)->OnPushDataSuccess(response, key);
        },
        [self, key](const RequestError& error) {
            if (const auto s = self.lock()) (*s)->OnPushError(error, key);
        });
}

bool AnalyticsServerHttpImpl::Check(Entry& e) {
    if (e.checked) return true;
    try {
        const std::unique_ptr<EventBase> event = Restore(e.text);
        e.text = TaggedText(*event);
        e.checked = true;
        return true;
    } catch (const std::exception& ex) {
        Log::Instance().Error(std::string("Dropping a stored event that cannot be read: ") + ex.what(),
                              "RetryFailedEvents");
        Remove(e.key);
        return false;
    }
}

// ---- the stored buffer ----

void AnalyticsServerHttpImpl::MarkChanged() {
    const bool scheduled = _writePending && !_writerToken.expired();
    _writePending = true;
    if (scheduled) return;
    engine::Runtime* rt = engine::Runtime::Current();
    if (!rt || !rt->IsPlaying()) return WriteBuffer();  // no frame will end: write now
    EventBufferWriter& writer = rt->Service<EventBufferWriter>();
    writer.Schedule(_self);
    _writerToken = writer.Token();
}

void AnalyticsServerHttpImpl::WriteBufferIfPending() {
    if (_writePending) WriteBuffer();
}

std::string AnalyticsServerHttpImpl::BufferText() const {
    size_t size = 2 + _undelivered.size();
    for (const Entry& e : _undelivered) size += e.text.size();
    std::string text;
    text.reserve(size);
    text += '[';
    for (const Entry& e : _undelivered) {
        if (text.size() > 1) text += ',';
        text += e.text;
    }
    text += ']';
    return text;
}

namespace {
std::string TakenKey(size_t n) {
    return std::string(AnalyticsServerHttpImpl::kTakenCountKey) + "." + std::to_string(n);
}
}  // namespace

void AnalyticsServerHttpImpl::KeepTaken(const Entry& e) {
    if (!_writePending || !engine::Runtime::Current()) return;  // written already (no frame to wait for)
    // The event and the new count go in one transaction.
    engine::PlayerPrefs::SetString(TakenKey(_taken), e.text);
    engine::PlayerPrefs::SetInt(kTakenCountKey, static_cast<int32_t>(++_taken));
    engine::PlayerPrefs::Save();
}

void AnalyticsServerHttpImpl::WriteBuffer() {
    if (!engine::Runtime::Current()) {
        Log::Instance().Error("No running application: the offline buffer cannot be written", "WriteBuffer");
        return;
    }
    // The buffer and the end of the events kept one by one, in one transaction.
    engine::PlayerPrefs::SetString(Constants::EventData, BufferText());
    for (size_t n = 0; n < _taken; ++n) engine::PlayerPrefs::DeleteKey(TakenKey(n));
    if (_taken || engine::PlayerPrefs::HasKey(kTakenCountKey)) engine::PlayerPrefs::DeleteKey(kTakenCountKey);
    engine::PlayerPrefs::Save();
    _taken = 0;
    _writePending = false;
    ++_bufferWrites;
}

void AnalyticsServerHttpImpl::LoadOfflineBuffer() {
    EngineStorage& storage = EngineStorage::Instance();
    std::vector<BufferElement> elements;
    std::string text;
    bool read = false;
    if (storage.HasKey(Constants::EventData)) {
        text = storage.GetString(Constants::EventData);
        read = SplitEventArray(text, elements);  // a corrupt buffer is ignored, without a word
    }
    bool dropped = false;
    for (size_t i = 0; i < elements.size(); ++i) {
        const BufferElement& element = elements[i];
        if (element.id.empty()) {
            Log::Instance().Error(
                Format("Skipping stored event {0}: it is not an event with a text \"event_id\"", i),
                kOfflineBufferTag);
            dropped = true;
            continue;
        }
        const EventKey key = KeyOf(element.id);
        if (Entry* e = Find(key)) {
            if (e->state == State::Parked) Queue(*e);
            continue;  // in flight or queued already
        }
        Add(key, std::string(element.text), State::Failed, true);
    }
    // Events kept one by one after the buffer's last write: the run ended before its next one.
    const int32_t taken = storage.HasKey(kTakenCountKey) ? storage.GetInt(kTakenCountKey) : 0;
    constexpr int32_t kMostTaken = 1 << 20;  // a count beyond any frame's events is not believed
    for (int32_t n = 0; n < std::min(taken, kMostTaken); ++n) {
        const std::string k = TakenKey(static_cast<size_t>(n));
        if (!storage.HasKey(k)) continue;
        const std::string one = "[" + storage.GetString(k) + "]";
        std::vector<BufferElement> kept;
        if (!SplitEventArray(one, kept) || kept.size() != 1 || kept[0].id.empty()) {
            Log::Instance().Error(
                Format("Skipping kept event {0}: it is not an event with a text \"event_id\"", n),
                kOfflineBufferTag);
            continue;
        }
        read = true;
        const EventKey key = KeyOf(kept[0].id);
        if (Find(key)) continue;
        Add(key, std::string(kept[0].text), State::Failed, true);
    }
    if (taken > 0) {
        // The next write folds them into the buffer and clears their keys.
        _taken = std::max(_taken, static_cast<size_t>(std::min(taken, kMostTaken)));
        MarkChanged();
    }
    // Parked events the buffer did not hold (it was changed behind our back) are queued all the same.
    for (Entry& e : _undelivered)
        if (e.state == State::Parked) Queue(e);
    if (dropped) MarkChanged();
    if (read)
        Log::Instance().Info(Format("Loaded {0} failed events from previous session", _failedEvents.size()),
                             kOfflineBufferTag);
}

// ---- the retry loop ----

bool AnalyticsServerHttpImpl::ReadyToRetry() const {
    return !_failedEvents.empty() && InternetConnectionUtils::IsConnected();
}

engine::Routine AnalyticsServerHttpImpl::RetryFailedEvents() {
    // Real seconds: a game that stops its time scale does not stop its deliveries.
    for (;;) {
        co_await engine::WaitUntil([this] { return ReadyToRetry(); });
        Log::Instance().Info(Format("Retrying {0} failed events", _failedEvents.size()), "RetryFailedEvents");
        const std::vector<EventKey> pass = _failedEvents;
        for (const EventKey& key : pass) {
            Entry* e = Find(key);
            // Delivered, moved to the buffer by a pause, or still on its way since an earlier
            // push: nothing to push now.
            if (!e || e->state != State::Failed || e->pushes > 0 || !Check(*e)) continue;
            Push(key, UntaggedBody(e->text));
            co_await engine::WaitRealSeconds(
                static_cast<float>(std::uniform_int_distribution<int>(1, 2)(_random)));
        }
        co_await engine::WaitRealSeconds(5.0f);
    }
}

}  // namespace vesk::analytics

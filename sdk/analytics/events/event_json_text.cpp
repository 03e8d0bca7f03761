// The offline buffers' text form of events, written and read directly: a buffer of ten thousand
// events must go to and from its text in a few milliseconds, which building nlohmann values for
// every member cannot do. The text is the same as the JSON values' dump(); reading accepts any
// JSON (whitespace, member order, unknown members) and refuses what EventFromJson refuses.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "sdk/analytics/events/event_base.h"
#include "sdk/analytics/events/event_record_members.h"

namespace vesk::analytics {

// [SECTION] writing
// [SECTION] reading: the JSON cursor
// [SECTION] reading: events

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Bytes a JSON text carries as they are: printable ASCII but '"' and '\\'. The rest is escaped,
// or (from 0x80) checked as UTF-8.
struct ByteClasses {
    bool plain[256];
    constexpr ByteClasses() : plain() {
        for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
    }
};
constexpr ByteClasses kBytes;

// Eight bytes at a time: whether any of them is a quote, a backslash or a control byte (and,
// with `highToo`, a byte of 0x80 or above). The borrow tricks may mark bytes above a marked one
// wrongly, never a word without one, which is all a scan needs.
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHigh = 0x8080808080808080ull;
inline uint64_t Load8(const void* p) {
    uint64_t x;
    std::memcpy(&x, p, 8);
    return x;
}
inline bool AnySpecial(uint64_t x, bool highToo) {
    const uint64_t control = (x - kOnes * 0x20) & ~x & kHigh;
    const uint64_t q = x ^ (kOnes * '"');
    const uint64_t b = x ^ (kOnes * '\\');
    const uint64_t quote = (q - kOnes) & ~q & kHigh;
    const uint64_t backslash = (b - kOnes) & ~b & kHigh;
    return (control | quote | backslash | (highToo ? x & kHigh : 0)) != 0;
}

// Length of the UTF-8 sequence at s[0..n), 0 when it is not well formed (overlong forms,
// surrogates and code points beyond U+10FFFF included), as nlohmann's writer judges it.
size_t Utf8Length(const unsigned char* s, size_t n) {
    const unsigned char c = s[0];
    auto cont = [&](size_t i) { return i < n && (s[i] & 0xC0) == 0x80; };
    if (c >= 0xC2 && c <= 0xDF) return cont(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (!cont(1) || !cont(2)) return 0;
        if (c == 0xE0 && s[1] < 0xA0) return 0;   // overlong
        if (c == 0xED && s[1] >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (!cont(1) || !cont(2) || !cont(3)) return 0;
        if (c == 0xF0 && s[1] < 0x90) return 0;   // overlong
        if (c == 0xF4 && s[1] >= 0x90) return 0;  // beyond U+10FFFF
        return 4;
    }
    return 0;
}

// Appends to a string through a raw pointer: room is made once per piece for its worst case,
// so the bytes themselves go without a capacity check each. The string gets its true length
// back when the sink goes.
class Sink {
  public:
    explicit Sink(std::string& out) : out_(out), used_(out.size()) {}
    ~Sink() { out_.resize(used_); }
    Sink(const Sink&) = delete;
    Sink& operator=(const Sink&) = delete;

    /// Room for `n` more bytes; returns where they go.
    char* Room(size_t n) {
        // Only the new room is filled (resize zeroes it); the string's own growth doubles its
        // capacity, so appending event after event to one string stays linear.
        if (out_.size() - used_ < n) out_.resize(used_ + std::max(n, size_t{4096}));
        return out_.data() + used_;
    }
    void Commit(char* end) { used_ = static_cast<size_t>(end - out_.data()); }

    void Raw(std::string_view s) {
        char* p = Room(s.size());
        std::memcpy(p, s.data(), s.size());
        Commit(p + s.size());
    }
    void Char(char c) {
        char* p = Room(1);
        *p = c;
        Commit(p + 1);
    }

    void Text(std::string_view s) {
        // Worst case: every byte a six-byte escape, plus the quotes.
        char* o = Room(s.size() * 6 + 2);
        *o++ = '"';
        const auto* p = reinterpret_cast<const unsigned char*>(s.data());
        const auto* end = p + s.size();
        while (p < end) {
            if (end - p >= 8) {
                const uint64_t x = Load8(p);
                if (!AnySpecial(x, true)) {
                    std::memcpy(o, &x, 8);
                    o += 8;
                    p += 8;
                    continue;
                }
            }
            const unsigned char c = *p;
            if (kBytes.plain[c]) {
                *o++ = static_cast<char>(c);
                ++p;
                continue;
            }
            if (c >= 0x80) {
                if (const size_t n = Utf8Length(p, static_cast<size_t>(end - p))) {
                    std::memcpy(o, p, n);
                    o += n;
                    p += n;
                } else {
                    std::memcpy(o, "\xEF\xBF\xBD", 3);  // U+FFFD
                    o += 3;
                    ++p;
                }
                continue;
            }
            ++p;
            *o++ = '\\';
            switch (c) {
                case '"':
                    *o++ = '"';
                    break;
                case '\\':
                    *o++ = '\\';
                    break;
                case '\b':
                    *o++ = 'b';
                    break;
                case '\f':
                    *o++ = 'f';
                    break;
                case '\n':
                    *o++ = 'n';
                    break;
                case '\r':
                    *o++ = 'r';
                    break;
                case '\t':
                    *o++ = 't';
                    break;
                default:
                    *o++ = 'u';
                    *o++ = '0';
                    *o++ = '0';
                    *o++ = kHex[c >> 4];
                    *o++ = kHex[c & 0xF];
            }
        }
        *o++ = '"';
        Commit(o);
    }
    void Text(const OptString& s) {
        if (s)
            Text(std::string_view(*s));
        else
            Raw("null");
    }
    /// `"key":` for our own keys: plain ASCII, nothing to escape.
    void Key(std::string_view key) {
        char* o = Room(key.size() + 3);
        *o++ = '"';
        std::memcpy(o, key.data(), key.size());
        o += key.size();
        *o++ = '"';
        *o++ = ':';
        Commit(o);
    }
    void Int(int64_t value) {
        char* o = Room(24);
        Commit(std::to_chars(o, o + 24, value).ptr);
    }

    template <class T>
    void Record(const T& record, std::span<const detail::TextMember<T>> members) {
        Char('{');
        bool first = true;
        for (const auto& m : members) {
            if (!first) Char(',');
            first = false;
            Key(m.key);
            Text(record.*(m.member));
        }
        Char('}');
    }
    void List(const ParameterList& list) {
        Char('{');
        bool first = true;
        for (const auto& [k, v] : list) {
            if (!first) Char(',');
            first = false;
            Text(std::string_view(k));
            Char(':');
            Text(std::string_view(v));
        }
        Char('}');
    }

  private:
    std::string& out_;
    size_t used_;
};

void WriteEvent(Sink& out, const EventBase& e, bool withTypeTag) {
    if (const std::string_view tag = e.TypeTag(); withTypeTag && !tag.empty()) {
        out.Raw("{\"$type\":");
        out.Text(tag);
        out.Raw(",\"event_id\":");
    } else {
        out.Raw("{\"event_id\":");
    }
    out.Text(std::string_view(e.Id));
    out.Raw(",\"event_timestamp\":");
    out.Int(e.Time);
    out.Raw(",\"event_type\":");
    out.Text(std::string_view(e.EventType()));
    out.Raw(",\"user_id\":");
    out.Text(e.UserId);
    out.Raw(",\"first_event_timestamp\":");
    out.Int(e.FirstEventTimestamp);
    out.Raw(",\"device\":");
    out.Record(e.Device, detail::DeviceMembers());
    out.Raw(",\"location\":");
    out.Record(e.Location, detail::GeoMembers());
    out.Raw(",\"app_info\":");
    out.Record(e.App, detail::AppMembers());
    out.Raw(",\"platform\":");
    out.Text(std::string_view(e.Platform));
    out.Raw(",\"attribution\":");
    out.Record(e.Attribution, detail::AttributionMembers());
    out.Raw(",\"event_data\":");
    out.List(e.EventData);
    out.Raw(",\"user_properties\":");
    out.List(e.UserProperties);
    out.Char('}');
}

}  // namespace

void EventBase::AppendJsonText(std::string& out, bool withTypeTag) const {
    Sink sink(out);
    WriteEvent(sink, *this, withTypeTag);
}

std::string EventsToJsonText(const std::vector<std::unique_ptr<EventBase>>& events) {
    std::string out;
    {
        Sink sink(out);
        sink.Room(events.size() * 1536 + 2);
        sink.Char('[');
        bool first = true;
        for (const auto& e : events) {
            if (!e) continue;
            if (!first) sink.Char(',');
            first = false;
            WriteEvent(sink, *e, true);
        }
        sink.Char(']');
    }
    return out;
}

namespace {

// A cursor over JSON text that reads exactly the grammar (RFC 8259) and throws
// std::invalid_argument naming the offset of the first fault.
class Cursor {
  public:
    explicit Cursor(std::string_view text)
        : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}

    [[noreturn]] void Fail(std::string_view what) const {
        throw std::invalid_argument("stored events: " + std::string(what) + " at offset " +
                                    std::to_string(p_ - begin_));
    }

    void SkipSpace() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }
    bool AtEnd() {
        SkipSpace();
        return p_ == end_;
    }
    /// Consumes `c` after any space; false (nothing consumed) when something else comes.
    bool Take(char c) {
        SkipSpace();
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }
    void Expect(char c, std::string_view what) {
        if (!Take(c)) Fail(what);
    }
    bool Peek(char c) {
        SkipSpace();
        return p_ < end_ && *p_ == c;
    }
    bool TakeWord(std::string_view word) {
        SkipSpace();
        if (static_cast<size_t>(end_ - p_) >= word.size() && std::memcmp(p_, word.data(), word.size()) == 0) {
            p_ += word.size();
            return true;
        }
        return false;
    }
    bool TakeNull() { return TakeWord("null"); }

    /// A JSON text into `out` (replacing what it held).
    void Text(std::string& out) {
        out.clear();
        if (!Take('"')) Fail("a text expected");
        for (;;) {
            const char* run = p_;
            while (end_ - p_ >= 8 && !AnySpecial(Load8(p_), false)) p_ += 8;
            while (p_ < end_ && TextByte(*p_)) ++p_;
            out.append(run, static_cast<size_t>(p_ - run));
            if (p_ == end_) Fail("unterminated text");
            const char c = *p_++;
            if (c == '"') return;
            if (c != '\\') {
                --p_;
                Fail("control character in a text");
            }
            Escape(out);
        }
    }

    /// A member name: a view into the text when it has no escapes, else decoded into a buffer
    /// the next name reuses.
    std::string_view Name() {
        SkipSpace();
        if (p_ < end_ && *p_ == '"') {
            const char* start = p_ + 1;
            const char* q = start;
            while (end_ - q >= 8 && !AnySpecial(Load8(q), false)) q += 8;
            while (q < end_ && TextByte(*q)) ++q;
            if (q < end_ && *q == '"') {
                p_ = q + 1;
                return std::string_view(start, static_cast<size_t>(q - start));
            }
        }
        Text(name_);
        return name_;
    }

    /// An integer that fits 64 bits; a fraction, an exponent or anything larger is refused.
    int64_t Int64(std::string_view what) {
        SkipSpace();
        const char* start = p_;
        if (!Number()) Fail(std::string(what) + " is not an integer");
        int64_t value = 0;
        auto [end, ec] = std::from_chars(start, p_, value);
        if (ec != std::errc() || end != p_) Fail(std::string(what) + " does not fit 64 bits");
        return value;
    }

    /// Skips any one value, nested ones included.
    void SkipValue(int depth = 0) {
        if (depth > 64) Fail("values nested too deeply");
        SkipSpace();
        if (p_ == end_) Fail("a value expected");
        switch (*p_) {
            case '"':
                Text(scratch_);
                return;
            case '{':
                ++p_;
                if (Take('}')) return;
                do {
                    Name();
                    Expect(':', "':' expected");
                    SkipValue(depth + 1);
                } while (Take(','));
                Expect('}', "'}' expected");
                return;
            case '[':
                ++p_;
                if (Take(']')) return;
                do SkipValue(depth + 1);
                while (Take(','));
                Expect(']', "']' expected");
                return;
            default:
                if (TakeWord("true") || TakeWord("false") || TakeNull()) return;
                Number();
        }
    }

  private:
    /// A byte that stands for itself inside a text (UTF-8 bytes included).
    static bool TextByte(char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x80 || kBytes.plain[u];
    }

    /// Reads a number; true when it has neither fraction nor exponent.
    bool Number() {
        const char* start = p_;
        auto digits = [&] {
            const char* d = p_;
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
            return p_ - d;
        };
        if (p_ < end_ && *p_ == '-') ++p_;
        if (p_ < end_ && *p_ == '0')
            ++p_;
        else if (digits() == 0) {
            p_ = start;
            Fail("a value expected");
        }
        bool integral = true;
        if (p_ < end_ && *p_ == '.') {
            ++p_;
            if (digits() == 0) Fail("digits expected after '.'");
            integral = false;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (digits() == 0) Fail("digits expected in an exponent");
            integral = false;
        }
        return integral;
    }

    unsigned Hex4() {
        if (end_ - p_ < 4) Fail("short \\u escape");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *p_++;
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<unsigned>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<unsigned>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<unsigned>(c - 'A' + 10);
            else
                Fail("bad \\u escape");
        }
        return v;
    }

    void Escape(std::string& out) {
        if (p_ == end_) Fail("unterminated text");
        switch (*p_++) {
            case '"':
                out += '"';
                return;
            case '\\':
                out += '\\';
                return;
            case '/':
                out += '/';
                return;
            case 'b':
                out += '\b';
                return;
            case 'f':
                out += '\f';
                return;
            case 'n':
                out += '\n';
                return;
            case 'r':
                out += '\r';
                return;
            case 't':
                out += '\t';
                return;
            case 'u':
                break;
            default:
                Fail("bad escape");
        }
        unsigned cp = Hex4();
        if (cp >= 0xDC00 && cp <= 0xDFFF) Fail("lone low surrogate");
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') Fail("lone high surrogate");
            p_ += 2;
            const unsigned low = Hex4();
            if (low < 0xDC00 || low > 0xDFFF) Fail("lone high surrogate");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    const char* begin_;
    const char* p_;
    const char* end_;
    std::string name_, scratch_;
};

/// Calls member(name) for each member of an object; `member` reads the value.
template <class F>
void ForEachMember(Cursor& c, const char* what, F&& member) {
    if (!c.Take('{')) c.Fail(std::string(what) + " is not an object");
    if (c.Take('}')) return;
    do {
        const std::string_view name = c.Name();
        c.Expect(':', "':' expected");
        member(name);
    } while (c.Take(','));
    c.Expect('}', "'}' expected");
}

void ReadOptText(Cursor& c, OptString& value, std::string_view what) {
    if (c.TakeNull()) {
        value.reset();
        return;
    }
    if (!c.Peek('"')) c.Fail(std::string(what) + " is not a text");
    if (!value) value.emplace();
    c.Text(*value);
}

template <class T>
void ReadRecord(Cursor& c, T& record, std::span<const detail::TextMember<T>> members, const char* what) {
    if (c.TakeNull()) return;
    ForEachMember(c, what, [&](std::string_view name) {
        for (const auto& m : members)
            if (name == m.key) return ReadOptText(c, record.*(m.member), name);
        c.SkipValue();
    });
}

// `scratch` keeps its room from one list to the next; the list itself gets exactly its size,
// which is most of what ten thousand stored events weigh.
void ReadList(Cursor& c, ParameterList& list, ParameterList& scratch, const char* what) {
    list.clear();
    if (c.TakeNull()) return;
    scratch.clear();
    ForEachMember(c, what, [&](std::string_view name) {
        std::string key(name);
        std::string value;
        if (!c.TakeNull()) {
            if (!c.Peek('"'))
                c.Fail(std::string(what) + " holds a value that is not a text: \"" + key + "\"");
            c.Text(value);
        }
        // A repeated key keeps its place and takes the later value, as a parsed JSON object does.
        for (auto& [k, v] : scratch)
            if (k == key) {
                v = std::move(value);
                return;
            }
        scratch.emplace_back(std::move(key), std::move(value));
    });
    list.reserve(scratch.size());
    for (auto& entry : scratch) list.push_back(std::move(entry));
}

// The members of a stored event before its class is known ("$type" need not come first).
struct StoredEvent final : EventBase {
    StoredEvent() : EventBase(Restoring{}) {}
};

std::unique_ptr<EventBase> ReadEvent(Cursor& c, ParameterList& scratch) {
    StoredEvent stored;
    std::string tag = "EventBase";
    std::string type;
    bool hasId = false, hasTime = false, hasType = false;
    ForEachMember(c, "a stored event", [&](std::string_view name) {
        if (name == "$type") {
            if (!c.TakeNull()) {
                if (!c.Peek('"')) c.Fail("\"$type\" is not a text");
                c.Text(tag);
            }
        } else if (name == "event_id") {
            if (!c.Peek('"')) c.Fail("\"event_id\" is not a text");
            c.Text(stored.Id);
            hasId = true;
        } else if (name == "event_timestamp") {
            hasTime = !c.TakeNull();
            if (hasTime) stored.Time = c.Int64("\"event_timestamp\"");
        } else if (name == "event_type") {
            if (!c.Peek('"')) c.Fail("\"event_type\" is not a text");
            c.Text(type);
            hasType = true;
        } else if (name == "user_id") {
            ReadOptText(c, stored.UserId, name);
        } else if (name == "first_event_timestamp") {
            stored.FirstEventTimestamp = c.TakeNull() ? 0 : c.Int64("\"first_event_timestamp\"");
        } else if (name == "device") {
            ReadRecord(c, stored.Device, detail::DeviceMembers(), "\"device\"");
        } else if (name == "location") {
            ReadRecord(c, stored.Location, detail::GeoMembers(), "\"location\"");
        } else if (name == "app_info") {
            ReadRecord(c, stored.App, detail::AppMembers(), "\"app_info\"");
        } else if (name == "platform") {
            OptString platform;
            ReadOptText(c, platform, name);
            stored.Platform = platform.value_or(std::string());
        } else if (name == "attribution") {
            ReadRecord(c, stored.Attribution, detail::AttributionMembers(), "\"attribution\"");
        } else if (name == "event_data") {
            ReadList(c, stored.EventData, scratch, "\"event_data\"");
        } else if (name == "user_properties") {
            ReadList(c, stored.UserProperties, scratch, "\"user_properties\"");
        } else {
            c.SkipValue();
        }
    });
    if (!hasId) c.Fail("\"event_id\" is missing");
    if (!hasTime) c.Fail("\"event_timestamp\" is missing");
    if (!hasType) c.Fail("\"event_type\" is missing");
    const EventFactory factory = FindEventClass(tag);
    if (!factory) c.Fail("unknown event class \"" + tag + "\"");
    std::unique_ptr<EventBase> e = factory(EventBase::Restoring{std::move(type)});
    static_cast<EventBase&>(*e) = std::move(static_cast<EventBase&>(stored));
    return e;
}

}  // namespace

std::vector<std::unique_ptr<EventBase>> EventsFromJsonText(std::string_view text) {
    Cursor c(text);
    std::vector<std::unique_ptr<EventBase>> events;
    if (!c.Take('[')) c.Fail("the buffer is not a JSON array");
    if (!c.Take(']')) {
        events.reserve(text.size() / 1024 + 1);
        ParameterList scratch;
        do events.push_back(ReadEvent(c, scratch));
        while (c.Take(','));
        c.Expect(']', "']' expected");
    }
    if (!c.AtEnd()) c.Fail("text after the array");
    return events;
}

}  // namespace vesk::analytics

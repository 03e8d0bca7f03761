#pragma once
// The SDK's one leveled logger. Every line reads "[LEVEL]Vesk/Tag: message", the tag being the
// name of the calling operation:
//
//   Log::Instance().Debug(Format("Serialized data. Length: {0}", json.size()), "MakeRequest");
//   // [DEBUG]Vesk/MakeRequest: Serialized data. Length: 120
//
// Callable from any thread: the threshold is an atomic and the engine log is thread-safe.

#include <atomic>
#include <exception>
#include <string>
#include <string_view>

#include "sdk/core/auto_singleton.h"
#include "sdk/core/settings.h"  // LogLevel
#include "sdk/core/text.h"

namespace vesk {

class Log : public AutoSingleton<Log> {
  public:
    static constexpr std::string_view kSdkName = "Vesk";

    /// Emits at threshold Debug (3) on the normal channel.
    template <class M>
    void Debug(const M& message, std::string_view tag) {
        Emit(LogLevel::Debug, message, tag);
    }
    /// Emits at threshold Info (2) or above, normal channel.
    template <class M>
    void Info(const M& message, std::string_view tag) {
        Emit(LogLevel::Info, message, tag);
    }
    /// Emits at threshold Warning (1) or above, warning channel.
    template <class M>
    void Warn(const M& message, std::string_view tag) {
        Emit(LogLevel::Warning, message, tag);
    }
    /// Always emits (threshold Error is the lowest), error channel.
    template <class M>
    void Error(const M& message, std::string_view tag) {
        Emit(LogLevel::Error, message, tag);
    }
    /// The exception's own text on the exception channel: no tag, no formatting.
    void Exception(const std::exception& e, std::string_view tag = {});
    void Exception(std::string_view message, std::string_view tag = {});
    /// Emits at every threshold, normal channel, level word "EDITOR".
    template <class M>
    void Editor(const M& message, std::string_view tag) {
        Write(kEditor, ToText(message), tag);
    }

    /// "[{4}]{1}/{2}: {3}" with {4} the level word, {1} "Vesk", {2} the tag, {3} the message.
    static std::string Format(std::string_view tag, std::string_view levelWord, std::string_view message);

    /// The force flag is accepted for callers that distinguish sources; it changes nothing here.
    void SetLogLevel(LogLevel level, bool force = false);
    LogLevel GetLogLevel() const { return static_cast<LogLevel>(_level.load(std::memory_order_relaxed)); }

    /// The start-up threshold: the stored "Vesk.Config.LogLevel" when present, else the settings'.
    static LogLevel StartupLevel();
    /// A stored or remote number as a level, clamped into Error..Debug: a -1 from a failed
    /// configuration read must not silence errors.
    static LogLevel LevelFromInt(int value);

  private:
    friend class AutoSingleton<Log>;
    Log() = default;

    enum Kind { kDebug, kInfo, kWarn, kError, kEditor };
    template <class M>
    void Emit(LogLevel at, const M& message, std::string_view tag) {
        if (static_cast<int>(GetLogLevel()) < static_cast<int>(at)) return;
        Write(KindOf(at), ToText(message), tag);
    }
    static Kind KindOf(LogLevel level);
    void Write(Kind kind, const std::string& message, std::string_view tag);

    std::atomic<int> _level{static_cast<int>(LogLevel::Error)};
};

}  // namespace vesk

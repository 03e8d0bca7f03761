#pragma once
// Engine logging: four channels (normal, warning, error, exception), safe to call from any thread.
// Lines go to stderr and, when set, to a file; tests capture them with LogCapture.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogChannel { Normal, Warning, Error, Exception };

/// Name of a channel as it appears in the formatted line ("Log", "Warning", "Error", "Exception").
std::string_view LogChannelName(LogChannel channel);

/// One logged line as delivered to sinks.
struct LogLine {
    LogChannel channel;
    std::string text;
};

namespace Debug {
void Log(std::string_view text);
void LogWarning(std::string_view text);
void LogError(std::string_view text);
void LogException(std::string_view text);
void Write(LogChannel channel, std::string_view text);

/// Also append every line to this file (empty path: stop writing a file). Returns false if it can't open.
bool SetLogFile(const std::string& path);
/// Silence (or restore) the stderr copy; captured lines and the file are unaffected.
void SetStderrEnabled(bool enabled);
}  // namespace Debug

/// Collects every line logged while it lives (all threads). Nested captures each see every line.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogLine> Lines() const;
    /// True when some captured line contains the fragment (on any channel, or the given one).
    bool Contains(std::string_view fragment) const;
    bool Contains(LogChannel channel, std::string_view fragment) const;
    size_t Count(LogChannel channel) const;
    void Clear();

    struct State;  // shared with the log hub

  private:
    State* state_;
};

}  // namespace engine

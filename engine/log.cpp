/*
 * Fans each message out to stderr, an optional file and the live captures. One hub holds these
 * sinks, and its mutex is held for the whole of a write, so lines from different threads don't mix
 * and the sinks see them in the same order. Each capture guards its lines with a second mutex,
 * taken after the hub's when writing and alone when reading; keep that order to avoid a deadlock.
 */
#include "engine/log.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <mutex>

namespace engine {

struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<LogLine> lines;
};

namespace {

struct LogHub {
    std::mutex mutex;
    std::ofstream file;
    bool toStderr = true;
    std::vector<LogCapture::State*> captures;
};

LogHub& Hub() {
    // Built on the first call, so code that logs during static initialisation finds it ready.
    static LogHub hub;
    return hub;
}

}  // namespace

std::string_view LogChannelName(LogChannel channel) {
    switch (channel) {
        case LogChannel::Normal:
            return "Log";
        case LogChannel::Warning:
            return "Warning";
        case LogChannel::Error:
            return "Error";
        case LogChannel::Exception:
            return "Exception";
    }
    return "Log";
}

namespace Debug {

void Write(LogChannel channel, std::string_view text) {
    LogHub& hub = Hub();
    std::lock_guard lock(hub.mutex);
    // Captures store the bare text, so the prefixed line is built only when stderr or the file
    // needs it.
    if (hub.toStderr || hub.file.is_open()) {
        std::string line;
        line.reserve(text.size() + 16);
        line.append("[").append(LogChannelName(channel)).append("] ").append(text).append("\n");
        if (hub.toStderr) std::fwrite(line.data(), 1, line.size(), stderr);
        // Flushed line by line, so a later crash doesn't take buffered lines with it.
        if (hub.file.is_open()) hub.file << line << std::flush;
    }
    for (LogCapture::State* capture : hub.captures) {
        std::lock_guard captureLock(capture->mutex);
        capture->lines.push_back({channel, std::string(text)});
    }
}

void Log(std::string_view text) {
    Write(LogChannel::Normal, text);
}
void LogWarning(std::string_view text) {
    Write(LogChannel::Warning, text);
}
void LogError(std::string_view text) {
    Write(LogChannel::Error, text);
}
void LogException(std::string_view text) {
    Write(LogChannel::Exception, text);
}

bool SetLogFile(const std::string& path) {
    LogHub& hub = Hub();
    std::lock_guard lock(hub.mutex);
    if (hub.file.is_open()) hub.file.close();
    // With an empty path the old file is already closed and that counts as success.
    if (path.empty()) return true;
    // Append mode keeps what the file already holds.
    hub.file.open(path, std::ios::app);
    return hub.file.is_open();
}

void SetStderrEnabled(bool enabled) {
    LogHub& hub = Hub();
    std::lock_guard lock(hub.mutex);
    hub.toStderr = enabled;
}

}  // namespace Debug

LogCapture::LogCapture() : state_(new State) {
    LogHub& hub = Hub();
    std::lock_guard lock(hub.mutex);
    hub.captures.push_back(state_);
}

// Unregisters before deleting. Write uses the state pointer only under the hub lock, so once this
// block ends no thread can still be appending to it.
LogCapture::~LogCapture() {
    {
        LogHub& hub = Hub();
        std::lock_guard lock(hub.mutex);
        hub.captures.erase(std::remove(hub.captures.begin(), hub.captures.end(), state_), hub.captures.end());
    }
    delete state_;
}

// Returns a copy made under the lock, so the caller can walk it while other threads keep logging.
std::vector<LogLine> LogCapture::Lines() const {
    std::lock_guard lock(state_->mutex);
    return state_->lines;
}

// An empty fragment matches as soon as one line has been captured.
bool LogCapture::Contains(std::string_view fragment) const {
    std::lock_guard lock(state_->mutex);
    return std::any_of(state_->lines.begin(), state_->lines.end(),
                       [&](const LogLine& l) { return l.text.find(fragment) != std::string::npos; });
}

bool LogCapture::Contains(LogChannel channel, std::string_view fragment) const {
    std::lock_guard lock(state_->mutex);
    return std::any_of(state_->lines.begin(), state_->lines.end(), [&](const LogLine& l) {
        return l.channel == channel && l.text.find(fragment) != std::string::npos;
    });
}

size_t LogCapture::Count(LogChannel channel) const {
    std::lock_guard lock(state_->mutex);
    return static_cast<size_t>(std::count_if(state_->lines.begin(), state_->lines.end(),
                                             [&](const LogLine& l) { return l.channel == channel; }));
}

void LogCapture::Clear() {
    std::lock_guard lock(state_->mutex);
    state_->lines.clear();
}

}  // namespace engine

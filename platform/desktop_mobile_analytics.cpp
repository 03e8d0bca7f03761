/*
 * Turns each event into one line of JSON and appends it to a file that is opened at the first
 * event and then kept open. The line is built before the mutex is taken; the mutex covers the file
 * handle and the failure flag. A failed write closes the file, so the next event tries to open it
 * again, while the error log is written at most once per instance.
 */
#include "platform/desktop_mobile_analytics.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "platform/service_slot.h"

namespace platform {

namespace {

ServiceSlot<MobileAnalytics>& Slot() {
    static ServiceSlot<MobileAnalytics> slot([] {
        std::string path;
        // The data path is asked for only while a runtime exists. Otherwise the path stays empty
        // for this instance's whole life and LogEvent drops its events.
        if (engine::Runtime::Current())
            path = (std::filesystem::path(engine::Application::PersistentDataPath()) /
                    DesktopMobileAnalytics::kFileName)
                       .string();
        return std::make_unique<DesktopMobileAnalytics>(path);
    });
    return slot;
}

int64_t SystemUnixMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Visitor for a parameter's variant value: the overload chosen by the held type writes both the
// type tag and the value, so the two cannot disagree.
struct ParameterJson {
    nlohmann::ordered_json& out;
    void operator()(const std::string& v) const {
        out["type"] = "text";
        out["value"] = v;
    }
    void operator()(int64_t v) const {
        out["type"] = "int";
        out["value"] = v;
    }
    void operator()(double v) const {
        out["type"] = "double";
        out["value"] = v;
    }
};

}  // namespace

DesktopMobileAnalytics::DesktopMobileAnalytics(std::string filePath, ClockFn clock)
    : path_(std::move(filePath)), clock_(clock ? std::move(clock) : ClockFn(SystemUnixMillis)) {}

DesktopMobileAnalytics::~DesktopMobileAnalytics() {
    if (file_) std::fclose(file_);
}

std::string DesktopMobileAnalytics::EventLine(int64_t unixMillis, const std::string& name,
                                              const AnalyticsParameters& parameters) {
    // The ordered variant keeps insertion order, so members appear as time, event, parameters
    // rather than sorted by name.
    nlohmann::ordered_json line;
    line["time"] = unixMillis;
    line["event"] = name;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const AnalyticsParameter& p : parameters) {
        nlohmann::ordered_json item;
        item["name"] = p.name;
        std::visit(ParameterJson{item}, p.value);
        list.push_back(std::move(item));
    }
    line["parameters"] = std::move(list);
    // Texts from outside may hold invalid UTF-8: replace it rather than fail the whole line.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void DesktopMobileAnalytics::LogEvent(const std::string& name, const AnalyticsParameters& parameters) {
    // Runs outside the lock, so the clock may be called from several threads at once, and lines
    // from different threads can land slightly out of time order.
    const std::string line = EventLine(clock_(), name, parameters) + "\n";
    std::lock_guard lock(mutex_);
    if (path_.empty()) {
        ReportFailureOnce("no data directory was known when the service started");
        return;
    }
    if (!file_) {
        // Append mode keeps the events of earlier runs.
        file_ = std::fopen(path_.c_str(), "a");
        if (!file_) {
            ReportFailureOnce(std::strerror(errno));
            return;
        }
    }
    if (std::fputs(line.c_str(), file_) < 0 || std::fflush(file_) != 0) {
        ReportFailureOnce(std::strerror(errno));
        std::fclose(file_);
        file_ = nullptr;  // opened afresh at the next event
    }
}

// Call with mutex_ held. The flag is never reset, so a second failure after a recovery is silent
// too.
void DesktopMobileAnalytics::ReportFailureOnce(const std::string& why) {
    if (failureReported_) return;
    failureReported_ = true;
    engine::Debug::LogError("mobile analytics: cannot write events to '" + path_ + "' (" + why +
                            "); events are dropped until it can be written");
}

MobileAnalytics& MobileAnalyticsService() {
    return Slot().Get();
}

void InstallMobileAnalytics(std::unique_ptr<MobileAnalytics> service) {
    Slot().Install(std::move(service));
}

}  // namespace platform

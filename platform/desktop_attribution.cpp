/*
 * Records attribution calls as JSON lines and plays back a configured attribution after a delay.
 * Configure stores the callbacks and the token check, Start needs that configuration and launches
 * the delivery routine, and each event or session result is posted to the main thread as a
 * response. All of them work on one shared state object whose mutex guards the file, the
 * configuration and the delivered record. Callbacks are copied under that mutex and called after
 * it is released, so they may call back into the service.
 */
#include "platform/desktop_attribution.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/resources.h"
#include "engine/routine.h"
#include "engine/runtime.h"
#include "platform/service_slot.h"

namespace platform {

using Json = nlohmann::ordered_json;

namespace {

ServiceSlot<Attribution>& Slot() {
    static ServiceSlot<Attribution> slot([] {
        std::string path;
        // Without a runtime there is no data directory: the path stays empty, and the service then
        // drops its lines and reports failures.
        if (engine::Runtime::Current())
            path = (std::filesystem::path(engine::Application::PersistentDataPath()) /
                    DesktopAttribution::kFileName)
                       .string();
        return std::make_unique<DesktopAttribution>(path, AttributionSimulatorSettings::LoadResource());
    });
    return slot;
}

int64_t SystemUnixMillis() {
    using namespace std::chrono;
    // The system clock counts from the Unix epoch, so the count needs no offset.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

const char* EnvironmentName(AttributionEnvironment e) {
    return e == AttributionEnvironment::Production ? "production" : "sandbox";
}

const char* LogLevelName(AttributionLogLevel level) {
    switch (level) {
        case AttributionLogLevel::Debug:
            return "debug";
        case AttributionLogLevel::Info:
            return "info";
        case AttributionLogLevel::Warning:
            return "warning";
        case AttributionLogLevel::Error:
            return "error";
    }
    // Reached only by a value outside the enumerators, for example one cast from an integer.
    return "info";
}

// Texts from outside may hold invalid UTF-8: replace it rather than fail the whole line.
std::string Dump(const Json& line) {
    // An indent of -1 puts the whole object on one line, which the one-record-per-line file
    // depends on; non-ASCII text is written as it is, not escaped.
    return line.dump(-1, ' ', false, Json::error_handler_t::replace);
}

// Ties a JSON key to the record member it fills. FromJsonText uses the table both to read fields
// and to recognise unknown ones, so a new field needs a row here or it is logged as unknown and
// ignored.
struct RecordField {
    const char* key;
    std::string AttributionRecord::*member;
};
constexpr RecordField kRecordFields[] = {
    {"ad_id", &AttributionRecord::adId},
    {"network", &AttributionRecord::network},
    {"ad_group", &AttributionRecord::adGroup},
    {"campaign", &AttributionRecord::campaign},
    {"creative", &AttributionRecord::creative},
    {"click_label", &AttributionRecord::clickLabel},
    {"tracker_name", &AttributionRecord::trackerName},
    {"tracker_token", &AttributionRecord::trackerToken},
};

}  // namespace

// ---- settings ----

AttributionSimulatorSettings AttributionSimulatorSettings::FromJsonText(const std::string& text,
                                                                        const std::string& origin) {
    AttributionSimulatorSettings s;
    auto problem = [&](const std::string& what) {
        engine::Debug::LogError("attribution: " + origin + ": " + what);
    };
    // With exceptions off, a syntax error comes back as a discarded value, which the next check
    // treats like any other non-object.
    const Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        problem("not a JSON object; the built-in organic attribution is delivered");
        return s;
    }
    if (auto it = j.find("delivery_delay_seconds"); it != j.end()) {
        // The type is tested first because get<double>() throws on a non-number. A delay of 0 is
        // accepted; -1 or "2" is logged and leaves the default of 1 second.
        if (it->is_number() && std::isfinite(it->get<double>()) && it->get<double>() >= 0)
            s.deliveryDelaySeconds = it->get<double>();
        else
            problem(
                "delivery_delay_seconds must be a number of seconds, 0 or more; the built-in delay is kept");
    }
    if (auto it = j.find("attribution"); it != j.end()) {
        if (!it->is_object()) {
            problem("attribution must be an object; the built-in organic attribution is delivered");
            // A delay read above is kept; only the attribution falls back to the built-in one.
            return s;
        }
        AttributionRecord record;  // a given attribution replaces the organic one as a whole
        for (const RecordField& f : kRecordFields) {
            auto field = it->find(f.key);
            // An explicit null counts as absent: the member stays empty and nothing is logged.
            if (field == it->end() || field->is_null()) continue;
            if (field->is_string())
                record.*f.member = field->get<std::string>();
            else
                problem(std::string("attribution.") + f.key + " must be a text; it reads as empty");
        }
        // A second pass over the given keys finds misspellings the table lookup can't see: "adid"
        // is logged and ignored, while ad_id stays empty.
        for (auto field = it->begin(); field != it->end(); ++field) {
            bool known = false;
            for (const RecordField& f : kRecordFields) known = known || field.key() == f.key;
            if (!known) problem("unknown field attribution." + field.key() + " is ignored");
        }
        s.attribution = std::move(record);
    }
    return s;
}

AttributionSimulatorSettings AttributionSimulatorSettings::LoadResource() {
    if (!engine::Runtime::Current()) return {};
    const std::string file = engine::Resources::Get().Resolve(kResourcePath, {".json"});
    if (file.empty()) {
        engine::Debug::LogWarning(std::string("attribution: no ") + kResourcePath +
                                  " resource; the built-in organic attribution is delivered");
        return {};
    }
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    // A file that could not be opened has its fail flag set here. An empty file passes and is
    // reported by FromJsonText as no JSON object.
    if (!in) {
        engine::Debug::LogError("attribution: cannot read " + file +
                                "; the built-in organic attribution is delivered");
        return {};
    }
    return FromJsonText(text.str(), file);
}

// ---- the service ----

struct DesktopAttributionState {
    // Guards the mutable members below. Methods ending in Locked expect the caller to hold it and
    // don't take it themselves. The path, settings and clock are set in the service's constructor
    // and not changed afterwards.
    mutable std::mutex mutex;
    std::string path;
    AttributionSimulatorSettings settings;
    DesktopAttribution::ClockFn clock;
    // Opened by the first WriteLocked that has a path; null before that, after a write error and
    // once the service is gone.
    std::FILE* file = nullptr;
    bool failureReported = false;
    bool closed = false;  // the service is gone: pending deliveries do nothing

    bool configured = false;
    bool started = false;
    AttributionConfig config;
    std::optional<AttributionRecord> current;

    ~DesktopAttributionState() {
        if (file) std::fclose(file);
    }

    // A line's opening: when, and which call.
    Json LineLocked(const char* call) const {
        // The JSON type keeps insertion order, so time and call come first in each line and the
        // caller's fields follow in the order they are added.
        Json line;
        line["time"] = clock();
        line["call"] = call;
        return line;
    }

    // Appends one line; false (reported once) when it could not be written.
    bool WriteLocked(const Json& line) {
        const std::string text = Dump(line) + "\n";
        if (path.empty()) {
            ReportFailureOnceLocked("no data directory was known when the service started");
            return false;
        }
        if (!file) {
            // Append mode keeps the lines of earlier runs. A failed open leaves the file null, so
            // the next call tries again.
            file = std::fopen(path.c_str(), "a");
            if (!file) {
                ReportFailureOnceLocked(std::strerror(errno));
                return false;
            }
        }
        // Flushing each line makes a write error show up in the call that caused it, so its
        // response can be a failure.
        if (std::fputs(text.c_str(), file) < 0 || std::fflush(file) != 0) {
            ReportFailureOnceLocked(std::strerror(errno));
            std::fclose(file);
            file = nullptr;  // opened afresh at the next call
            return false;
        }
        // Only lines that reached the file are echoed to the log.
        if (config.logLevel == AttributionLogLevel::Debug) engine::Debug::Log("attribution: " + Dump(line));
        return true;
    }

    void ReportFailureOnceLocked(const std::string& why) {
        if (failureReported) return;
        // Not reset by a later successful write, so a second outage in the same service's life is
        // not logged again.
        failureReported = true;
        engine::Debug::LogError("attribution: cannot write to '" + path + "' (" + why +
                                "); calls are dropped until it can be written");
    }
};

namespace {

// Runs a response callback on the main thread at the next frame, if the service is still there
// and the callback still registered.
void PostResponse(const std::weak_ptr<DesktopAttributionState>& weak,
                  AttributionConfig::ResponseCallback AttributionConfig::*which,
                  AttributionResponse response);

engine::Routine DeliverAttribution(std::shared_ptr<DesktopAttributionState> s, float delaySeconds);

}  // namespace

DesktopAttribution::DesktopAttribution(std::string filePath, AttributionSimulatorSettings settings,
                                       ClockFn clock)
    : s_(std::make_shared<DesktopAttributionState>()) {
    s_->path = std::move(filePath);
    s_->settings = std::move(settings);
    // The clock is called while the mutex is held, so a supplied one must not call back into the
    // service.
    s_->clock = clock ? std::move(clock) : ClockFn(SystemUnixMillis);
}

DesktopAttribution::~DesktopAttribution() {
    std::lock_guard lock(s_->mutex);
    // A delivery routine may still hold the state after this object is gone; it finds this flag
    // set and ends without calling anything. The lock is released at the end of this body, before
    // the member s_ lets go of the state and its mutex.
    s_->closed = true;
    if (s_->file) std::fclose(s_->file);
    s_->file = nullptr;
}

const std::string& DesktopAttribution::FilePath() const {
    // Returned by reference without the lock, which works because the path is fixed after
    // construction.
    return s_->path;
}

const AttributionSimulatorSettings& DesktopAttribution::Settings() const {
    return s_->settings;
}

void DesktopAttribution::Configure(AttributionConfig config) {
    std::lock_guard lock(s_->mutex);
    Json line = s_->LineLocked("configure");
    line["app_token"] = config.appToken;
    line["environment"] = EnvironmentName(config.environment);
    line["log_level"] = LogLevelName(config.logLevel);
    line["open_deferred_deep_links"] = config.openDeferredDeepLinks;
    line["event_buffering"] = config.eventBuffering;
    line["send_in_background"] = config.sendInBackground;
    Json callbacks = Json::array();
    if (config.attributionChanged) callbacks.push_back("attribution_changed");
    if (config.eventTracked) callbacks.push_back("event_tracked");
    if (config.eventFailed) callbacks.push_back("event_failed");
    if (config.sessionTracked) callbacks.push_back("session_tracked");
    if (config.sessionFailed) callbacks.push_back("session_failed");
    line["callbacks"] = std::move(callbacks);
    // Judged anew on each call: a later configuration with an empty token makes a following Start
    // refuse, though its line is still recorded and its callbacks replace the old ones.
    s_->configured = !config.appToken.empty();
    if (!s_->configured)
        engine::Debug::LogError(
            "attribution: a configuration without an app token; the service will not start");
    // Stored before the write so that WriteLocked applies the new log level to the configure line
    // itself. The fields and callbacks were read above, since this move empties them.
    s_->config = std::move(config);
    s_->WriteLocked(line);
}

void DesktopAttribution::Start() {
    float delay = 0;
    bool written = false;
    {
        std::lock_guard lock(s_->mutex);
        Json line = s_->LineLocked("start");
        // Written before the checks below, so a Start that is then ignored or refused still leaves
        // a line in the file.
        written = s_->WriteLocked(line);
        if (s_->started) {
            engine::Debug::LogWarning("attribution: already started; this Start is ignored");
            return;
        }
        if (!s_->configured) {
            engine::Debug::LogError(
                "attribution: Start without a configuration that has an app token; "
                "nothing is tracked or delivered");
            return;
        }
        if (!engine::Runtime::Current()) {
            engine::Debug::LogError(
                "attribution: no runtime to deliver on; the attribution is not delivered");
            return;
        }
        // Set only once every check has passed, so a Start refused for lack of a token or runtime
        // can be tried again after Configure.
        s_->started = true;
        delay = static_cast<float>(s_->settings.deliveryDelaySeconds);
    }
    if (written)
        PostResponse(s_, &AttributionConfig::sessionTracked, {"Session tracked (desktop: recorded)", ""});
    else
        PostResponse(s_, &AttributionConfig::sessionFailed,
                     {"Session not tracked: the record cannot be written", ""});
    // Runs even when the line could not be written: a failed session still gets its attribution.
    // It stays outside the locked block because the routine takes the same mutex, which is not
    // recursive.
    engine::Runtime::Get().Routines().Start(DeliverAttribution(s_, delay), nullptr);
}

void DesktopAttribution::TrackEvent(const AttributionEvent& event) {
    bool written = false;
    {
        std::lock_guard lock(s_->mutex);
        Json line = s_->LineLocked("event");
        line["token"] = event.token;
        Json parameters = Json::object();
        for (const auto& [key, value] : event.callbackParameters) parameters[key] = value;
        line["callback_parameters"] = std::move(parameters);
        if (event.revenue) {
            // JSON has no NaN or infinity: such an amount is written as null.
            line["revenue"] = std::isfinite(*event.revenue) ? Json(*event.revenue) : Json(nullptr);
            line["currency"] = event.currency;
        }
        written = s_->WriteLocked(line);
    }
    // Tested before the write result, so an event that has no token and also failed to write is
    // answered with the missing token. Its line is recorded all the same when the file can be
    // written.
    if (event.token.empty()) {
        engine::Debug::LogError("attribution: an event without a token is not tracked");
        PostResponse(s_, &AttributionConfig::eventFailed,
                     {"Event not tracked: it has no token", event.token});
    } else if (!written) {
        PostResponse(s_, &AttributionConfig::eventFailed,
                     {"Event not tracked: the record cannot be written", event.token});
    } else {
        PostResponse(s_, &AttributionConfig::eventTracked,
                     {"Event tracked (desktop: recorded)", event.token});
    }
}

void DesktopAttribution::TrackAdRevenue(const std::string& source, const std::string& rawJson) {
    std::lock_guard lock(s_->mutex);
    if (source.empty()) engine::Debug::LogWarning("attribution: ad revenue without a source id");
    Json line = s_->LineLocked("ad_revenue");
    line["source"] = source;
    line["json"] = rawJson;
    // The result is dropped because ad revenue has no response callback; a failure shows only in
    // the error logged once.
    s_->WriteLocked(line);
}

std::optional<AttributionRecord> DesktopAttribution::CurrentAttribution() const {
    std::lock_guard lock(s_->mutex);
    // Empty until DeliverAttribution has stored the record; the caller gets a copy made under the
    // lock.
    return s_->current;
}

namespace {

void PostResponse(const std::weak_ptr<DesktopAttributionState>& weak,
                  AttributionConfig::ResponseCallback AttributionConfig::*which,
                  AttributionResponse response) {
    // The weak pointer keeps a queued response from prolonging the state's life.
    engine::MainThread::Post([weak, which, response = std::move(response)] {
        const std::shared_ptr<DesktopAttributionState> s = weak.lock();
        if (!s) return;
        AttributionConfig::ResponseCallback callback;
        {
            std::lock_guard lock(s->mutex);
            // The lock() above is not proof that the service lives, since a waiting
            // DeliverAttribution also holds the state.
            if (s->closed) return;
            // Looked up now and not when posted, so a Configure in between decides which callback
            // gets the response.
            callback = s->config.*which;
        }
        if (callback) callback(&response);  // outside the lock: it may call the service
    });
}

// Both parameters are taken by value because the coroutine's frame must own them across the wait;
// a reference could dangle once Start has returned.
engine::Routine DeliverAttribution(std::shared_ptr<DesktopAttributionState> s, float delaySeconds) {
    co_await engine::WaitRealSeconds(delaySeconds);
    AttributionConfig::AttributionChanged callback;
    AttributionRecord record;
    {
        std::lock_guard lock(s->mutex);
        if (s->closed) co_return;
        // Stored before the callback runs, so a callback that asks for CurrentAttribution already
        // sees the record.
        s->current = s->settings.attribution;
        record = s->settings.attribution;
        callback = s->config.attributionChanged;
    }
    // The pointer is to this routine's local copy and is valid only during the call; a callback
    // that needs the record later must copy it.
    if (callback) callback(&record);
}

}  // namespace

Attribution& AttributionService() {
    return Slot().Get();
}

void InstallAttribution(std::unique_ptr<Attribution> service) {
    Slot().Install(std::move(service));
}

}  // namespace platform

// [SECTION] State and helpers
// [SECTION] Event listing parameters
// [SECTION] Service requests
// [SECTION] Admin API
// [SECTION] Start and stop

#include "emulator/emulator.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

#include "emulator/connection_drop.h"
#include "emulator/event_store.h"
#include "emulator/saved_state.h"
#include "emulator/scenario.h"
#include "sdk/crypto/crpyto.h"

namespace vesk::emulator {

// [SECTION] State and helpers

namespace {

constexpr std::string_view kAdminPrefix = "/_emulator/";
// Received requests kept for the admin API; the oldest go first.
constexpr size_t kRequestLogLimit = 10000;
// Serve many keep-alive connections at once (the SDK opens one per request in flight).
constexpr size_t kServerThreads = 32;

// The emulator's own log: stderr, one whole line per write since the server's threads all report
// ("[Warning] vesk-emulator: rejected POST /config/v1: ...").
void LogLine(std::string_view level, const std::string& text) {
    std::string line;
    line.append("[").append(level).append("] ").append(text).append("\n");
    std::fwrite(line.data(), 1, line.size(), stderr);
}
void LogWarning(const std::string& text) {
    LogLine("Warning", text);
}
void LogError(const std::string& text) {
    LogLine("Error", text);
}

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Bodies come from outside: text that is not UTF-8 is replaced rather than thrown on.
std::string Dump(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void SetJson(httplib::Response& res, int status, const Json& json) {
    res.status = status;
    res.set_content(Dump(json), "application/json");
}

void SetAdminError(httplib::Response& res, int status, const std::string& reason) {
    SetJson(res, status, Json{{"error", reason}});
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

void ReplaceAll(std::string& text, const std::string& token, const std::string& value) {
    for (size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size())) {
        text.replace(at, token.size(), value);
    }
}

// "{{emulator}}" and "{{SERVICE}}" in answer texts become this emulator's addresses.
void Substitute(Json& json, const std::map<std::string, std::string>& tokens) {
    if (json.is_string()) {
        std::string text = json.get<std::string>();
        if (text.find("{{") == std::string::npos) return;
        for (const auto& [token, value] : tokens) ReplaceAll(text, token, value);
        json = text;
    } else if (json.is_structured()) {
        for (auto& child : json) Substitute(child, tokens);
    }
}

bool IsEmptyText(const Json& json, const char* key) {
    auto it = json.find(key);
    return it != json.end() && (it->is_null() || (it->is_string() && it->get<std::string>().empty()));
}

// Answers left blank where they depend on the request or the clock are completed per request.
void FillPerRequest(const std::string& endpoint, const Json& request, Json& answer) {
    if (!answer.is_object()) return;
    const std::string now = std::to_string(NowMs());
    if (endpoint == "Ga" && IsEmptyText(answer, "t")) answer["t"] = now;
    if (endpoint == "LtvRange" || endpoint == "D0Range") {
        for (const char* key : {"prediction_timestamp", "processed_timestamp"})
            if (IsEmptyText(answer, key)) answer[key] = now;
        if (IsEmptyText(answer, "user_id") && request.is_object() && request.contains("user_id")) {
            answer["user_id"] = request["user_id"];
        }
    }
}

Json HeadersJson(const httplib::Headers& headers) {
    Json out = Json::object();
    for (const auto& [name, value] : headers) {
        if (name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT")
            continue;
        out[name] = value;
    }
    return out;
}

// [SECTION] Event listing parameters

constexpr std::string_view kEventListParams[] = {"event_type",       "event_id",       "from_ms", "to_ms",
                                                 "received_from_ms", "received_to_ms", "repeats", "limit",
                                                 "cursor",           "after"};

// A query parameter that must be a whole number; none (with the reason) when it is not.
std::optional<int64_t> WholeNumber(const std::string& name, const std::string& text, std::string* error) {
    int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) {
        *error = name + " must be a whole number, not \"" + text + "\"";
        return std::nullopt;
    }
    return value;
}

// What ties a cursor to its listing: its filters (not the page size, which a reader may change
// as it goes). FNV-1a over their text.
uint32_t FilterPrint(const EventQuery& query) {
    uint32_t hash = 2166136261u;
    for (const unsigned char c : query.FilterText()) hash = (hash ^ c) * 16777619u;
    return hash;
}

// The next-page token: the last row's sequence number and the print of the filters. Readers
// treat it as opaque; it is only ever handed back.
std::string Cursor(int64_t afterSeq, const EventQuery& query) {
    char print[9];
    std::snprintf(print, sizeof(print), "%08x", FilterPrint(query));
    return std::to_string(afterSeq) + "." + print;
}

// The filters and page of GET events from its query parameters; false with the reason (for a
// 400) when a parameter is unknown, repeated or malformed.
bool ParseEventQuery(const httplib::Request& req, EventQuery* query, std::string* error) {
    for (const auto& [name, value] : req.params) {
        if (std::find(std::begin(kEventListParams), std::end(kEventListParams), name) ==
            std::end(kEventListParams)) {
            *error =
                "unknown parameter " + name +
                " (known: event_type, event_id, from_ms, to_ms, received_from_ms, received_to_ms, repeats,"
                " limit, cursor, after)";
            return false;
        }
        if (req.get_param_value_count(name) > 1) {
            *error = name + " given more than once" + (name == "event_type" ? " (use a comma list)" : "");
            return false;
        }
    }
    auto param = [&](const char* name) -> std::optional<std::string> {
        if (!req.has_param(name)) return std::nullopt;
        return req.get_param_value(name);
    };
    if (const auto types = param("event_type")) {
        size_t start = 0;
        while (true) {
            const size_t comma = types->find(',', start);
            std::string type =
                types->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (type.empty()) {
                *error = "event_type has an empty name in \"" + *types + "\"";
                return false;
            }
            query->eventTypes.push_back(std::move(type));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    if (const auto id = param("event_id")) {
        if (id->empty()) {
            *error = "event_id is empty";
            return false;
        }
        query->eventId = *id;
    }
    struct Bound {
        const char* name;
        std::optional<int64_t>* field;
    };
    for (const Bound& bound :
         {Bound{"from_ms", &query->fromMs}, Bound{"to_ms", &query->toMs},
          Bound{"received_from_ms", &query->receivedFromMs}, Bound{"received_to_ms", &query->receivedToMs}}) {
        if (const auto text = param(bound.name)) {
            *bound.field = WholeNumber(bound.name, *text, error);
            if (!*bound.field) return false;
        }
    }
    if (query->fromMs && query->toMs && *query->fromMs > *query->toMs) {
        *error = "from_ms is after to_ms";
        return false;
    }
    if (query->receivedFromMs && query->receivedToMs && *query->receivedFromMs > *query->receivedToMs) {
        *error = "received_from_ms is after received_to_ms";
        return false;
    }
    if (const auto repeats = param("repeats")) {
        if (*repeats == "1" || *repeats == "true") {
            query->repeatsOnly = true;
        } else if (*repeats != "0" && *repeats != "false") {
            *error = "repeats is true or false, not \"" + *repeats + "\"";
            return false;
        }
    }
    if (const auto limit = param("limit")) {
        const std::optional<int64_t> value = WholeNumber("limit", *limit, error);
        if (!value) return false;
        if (*value < 1 || *value > EventQuery::kMaxLimit) {
            *error = "limit is 1 to " + std::to_string(EventQuery::kMaxLimit) + ", not " + *limit;
            return false;
        }
        query->limit = static_cast<int>(*value);
    }
    const auto cursor = param("cursor");
    const auto after = param("after");
    if (cursor && after) {
        *error = "give cursor or after, not both";
        return false;
    }
    if (after) {
        const std::optional<int64_t> value = WholeNumber("after", *after, error);
        if (!value) return false;
        if (*value < 0) {
            *error = "after is a sequence number (0 or more), not " + *after;
            return false;
        }
        query->afterSeq = *value;
    }
    if (cursor) {
        const size_t dot = cursor->find('.');
        std::string why;
        const std::optional<int64_t> seq =
            dot == std::string::npos ? std::nullopt : WholeNumber("cursor", cursor->substr(0, dot), &why);
        if (!seq || *seq < 0 || *cursor != Cursor(*seq, *query)) {
            // Either not one of ours, or one from a listing with other filters: its position would
            // not mean the same here.
            *error = seq && *seq >= 0 ? "the cursor belongs to a listing with other filters"
                                      : "the cursor is not one this emulator handed out";
            return false;
        }
        query->afterSeq = *seq;
    }
    return true;
}

// How a service request came, for the contract check.
RequestShape ShapeOf(const httplib::Request& req, const std::string& payload) {
    RequestShape shape;
    shape.method = req.method;
    shape.contentType = req.get_header_value("Content-Type");
    if (req.has_header("X-Vesk-Agent")) shape.agent = req.get_header_value("X-Vesk-Agent");
    shape.form = req.is_multipart_form_data();
    for (const auto& [name, part] : req.files) shape.formFields.push_back(name);
    shape.hasBody = !payload.empty();
    return shape;
}

std::string ContentTypeOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (ext == "mp4") return "video/mp4";
    if (ext == "webm") return "video/webm";
    return "application/octet-stream";
}

}  // namespace

struct Emulator::State {
    EmulatorOptions options;
    EmulatorSettings settings;
    std::string key;  // the payload key; kept out of logs and admin answers
    std::unique_ptr<EventStore> store;
    std::map<std::string, Route> routes;  // exact path -> route
    std::string crossPromoPrefix;

    mutable std::mutex mutex;  // guards everything below
    Scenario startScenario;    // what reset returns to
    Scenario scenario;
    std::deque<Json> requests;
    int64_t nextSeq = 1;
    std::mt19937 rng;
    bool stopping = false;
    std::condition_variable wake;  // ends latency waits and hangs when the server stops
    uint64_t stateChanges = 0;     // counts changes of `scenario`, for SaveState

    std::mutex saveMutex;  // one writer of the state file at a time
    uint64_t savedChanges = 0;

    httplib::Server server;
    std::thread thread;
    int port = 0;
    bool started = false;
    bool running = false;

    std::string BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port); }
    std::string ServiceUrl(ServiceId id) const {
        const std::string& prefix = settings.prefixes[static_cast<size_t>(id)];
        return prefix.empty() ? "" : BaseUrl() + prefix;
    }
    std::map<std::string, std::string> Tokens() const {
        std::map<std::string, std::string> tokens{{"{{emulator}}", BaseUrl()}};
        for (const ServiceInfo& info : kServices)
            tokens["{{" + std::string(info.name) + "}}"] = ServiceUrl(info.id);
        return tokens;
    }

    void Dispatch(const httplib::Request& req, httplib::Response& res);
    void HandleService(const Route& route, const httplib::Request& req, httplib::Response& res);
    void HandleAdmin(const httplib::Request& req, httplib::Response& res);
    void Record(Json entry);
    // What the fault check leaves to do: nothing (the fault answered or cut the request off),
    // serve it, or serve it and then fail its answer (the lost acknowledgement) with `lost`.
    enum class Faulted { Handled, Serve, ServeThenFail };
    Faulted ApplyFault(const Route& route, const httplib::Request& req, httplib::Response& res, Json& entry,
                       Fault* lost);
    // Holds a hung request until its client leaves, the server stops or the hang limit passes.
    void Hang(const httplib::Request& req);
    // Writes the scenario's state to the data folder (none in memory) when it changed.
    void SaveState();
};

void Emulator::State::SaveState() {
    if (options.dataDir.empty()) return;
    std::lock_guard save(saveMutex);
    Json state;
    uint64_t changes = 0;
    {
        std::lock_guard lock(mutex);
        changes = stateChanges;
        if (changes == savedChanges && changes != 0) return;
        state = ScenarioState(scenario);
    }
    std::string why;
    if (!WriteFileWhole(std::filesystem::path(options.dataDir) / kStateFileName, Dump(state), &why)) {
        LogError("vesk-emulator: keeping the state failed: " + why);
        return;
    }
    savedChanges = changes;
}

void Emulator::State::Record(Json entry) {
    std::lock_guard lock(mutex);
    // seq first: the admin API's readers page by it.
    Json ordered = Json{{"seq", nextSeq++}};
    ordered.update(entry);
    requests.push_back(std::move(ordered));
    while (requests.size() > kRequestLogLimit) requests.pop_front();
}

// [SECTION] Service requests

void Emulator::State::Hang(const httplib::Request& req) {
    const int fd = FindConnection(port, req.remote_addr, req.remote_port);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(Fault::kHangLimitMs);
    std::unique_lock lock(mutex);
    // The client's hang-up is seen by polling its socket; the server's stop wakes the wait at once.
    while (!stopping && std::chrono::steady_clock::now() < until && !(fd >= 0 && PeerClosed(fd)))
        wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return stopping; });
}

Emulator::State::Faulted Emulator::State::ApplyFault(const Route& route, const httplib::Request& req,
                                                     httplib::Response& res, Json& entry, Fault* lost) {
    const std::string service(Info(route.service).name);
    Fault fault;
    bool fails = false;
    bool counted = false;
    {
        std::lock_guard lock(mutex);
        Fault* active = scenario.FaultFor(route.endpoint, service);
        if (!active) return Faulted::Serve;
        fault = *active;
        if (active->outage || active->hang) {
            // Neither answers: nothing is counted.
        } else if (active->failNext > 0) {
            fails = counted = true;
            --active->failNext;
            ++stateChanges;
        } else {
            fails = fault.errorRate > 0 &&
                    std::uniform_real_distribution<double>(0.0, 1.0)(rng) < fault.errorRate;
        }
    }
    if (counted) SaveState();  // a count left over survives a restart
    if (fault.outage || fault.hang) {
        entry["outcome"] = fault.outage ? "dropped" : "hung";
        entry["status"] = 0;
        Record(entry);
        if (fault.hang) Hang(req);
        if (!DropConnection(port, req.remote_addr, req.remote_port)) {
            // The socket was not found (it should always be): refuse as plainly as HTTP allows.
            SetJson(res, 503, Json{{"status", fault.outage ? "outage" : "hung"}});
        }
        return Faulted::Handled;
    }
    if (fault.latencyMs > 0) {
        std::unique_lock lock(mutex);
        wake.wait_for(lock, std::chrono::milliseconds(fault.latencyMs), [this] { return stopping; });
        entry["latency_ms"] = fault.latencyMs;  // the request log says which answers were held back
    }
    if (!fails) return Faulted::Serve;
    if (fault.lostAck) {
        *lost = fault;
        return Faulted::ServeThenFail;
    }
    res.status = fault.status;
    for (const auto& [name, value] : fault.headers) res.set_header(name.c_str(), value);
    res.set_content(fault.body, "text/plain");
    entry["outcome"] = "fault";
    entry["status"] = fault.status;
    Record(entry);
    return Faulted::Handled;
}

void Emulator::State::HandleService(const Route& route, const httplib::Request& req, httplib::Response& res) {
    const std::string service(Info(route.service).name);
    Json entry = Json::object();
    entry["time_ms"] = NowMs();
    entry["service"] = service;
    entry["endpoint"] = route.endpoint;
    entry["method"] = req.method;
    entry["path"] = req.path;
    entry["headers"] = HeadersJson(req.headers);
    Fault lost;
    const Faulted faulted = ApplyFault(route, req, res, entry, &lost);
    if (faulted == Faulted::Handled) return;

    auto reject = [&](const std::string& reason) {
        entry["outcome"] = "rejected";
        entry["status"] = 400;
        entry["reason"] = reason;
        LogWarning("vesk-emulator: rejected " + req.method + " " + req.path + ": " + reason);
        Record(entry);
        SetJson(res, 400, Json{{"status", "rejected"}, {"reason", reason}});
    };

    if (route.kind == RouteKind::Video) {
        const std::string name = req.path.substr(req.path.rfind('/') + 1);
        std::string bytes;
        bool found = false;
        {
            std::lock_guard lock(mutex);
            auto it = scenario.videos.find(name);
            if ((found = IsSafeFileName(name) && it != scenario.videos.end())) bytes = it->second;
        }
        entry["outcome"] = found ? "answered" : "unknown";
        entry["status"] = found ? 200 : 404;
        Record(entry);
        if (!found) return SetJson(res, 404, Json{{"status", "unknown"}, {"reason", "no video " + name}});
        res.status = 200;
        res.set_content(bytes, ContentTypeOf(name).c_str());
        return;
    }
    if (route.kind == RouteKind::Track) {
        Json query = Json::object();
        for (const auto& [k, v] : req.params) query[k] = v;
        entry["query"] = query;
        entry["outcome"] = "answered";
        entry["status"] = 200;
        Record(entry);
        res.status = 200;
        res.set_content("tracked", "text/plain");
        return;
    }

    // The form worker sends the body as the multipart field "data"; the raw worker as the body.
    const bool form = req.is_multipart_form_data();
    entry["form"] = form;
    if (form && !req.has_file("data")) return reject("multipart form without a \"data\" field");
    const std::string payload = form ? req.get_file_value("data").content : req.body;
    entry["raw"] = payload;

    bool plainBodies = false;
    ContractMode contract = ContractMode::Lenient;
    {
        std::lock_guard lock(mutex);
        plainBodies = scenario.plainBodies;
        contract = scenario.contract;
    }
    std::vector<std::string> violations =
        CheckTransport(route.endpoint, ShapeOf(req, payload), settings.gameId);
    // Strict: off contract is refused as soon as it shows; lenient: noted, and served on.
    auto offContract = [&] {
        if (violations.empty()) return false;
        entry["violations"] = violations;
        if (contract == ContractMode::Strict) {
            reject("off contract: " + JoinViolations(violations));
            return true;
        }
        return false;
    };
    if (offContract()) return;
    Json request = nullptr;
    bool encrypted = false;
    if (!payload.empty()) {
        const CryptoResult decrypted = Crpyto::TryDecrypt(payload, key);
        if (decrypted.Ok()) {
            encrypted = true;
            request = Json::parse(decrypted.text, nullptr, false);
            if (request.is_discarded()) return reject("the decrypted body is not JSON");
        } else {
            const Json plain = Json::parse(payload, nullptr, false);
            const bool isRecord = !plain.is_discarded() && plain.is_structured();
            // The remote-config service is not the publisher's: it takes plain JSON as well.
            if (isRecord && (plainBodies || route.service == ServiceId::RemoteConfig)) {
                request = plain;
            } else if (isRecord) {
                return reject("plain JSON body, but encrypted bodies are expected (plain_bodies is off)");
            } else {
                return reject(std::string(CryptoErrorName(decrypted.error)) + ": " + decrypted.message);
            }
        }
    }
    entry["encrypted"] = encrypted;
    entry["request"] = request;
    const size_t transportViolations = violations.size();
    for (std::string& v : CheckRecord(route.endpoint, request)) violations.push_back(std::move(v));
    if (violations.size() > transportViolations && offContract()) return;
    if (!violations.empty()) {
        LogWarning("vesk-emulator: off contract (served, lenient) " + req.method + " " + req.path + ": " +
                   JoinViolations(violations));
    }

    if (route.endpoint == "Analytics") {
        if (!request.is_object() || !request.contains("event_id") || !request["event_id"].is_string() ||
            request["event_id"].get<std::string>().empty()) {
            return reject("an analytics event needs a text \"event_id\"");
        }
        const auto typeIt = request.find("event_type");
        const std::string type =
            typeIt != request.end() && typeIt->is_string() ? typeIt->get<std::string>() : std::string();
        std::string why;
        const std::optional<bool> fresh =
            store->Add(request["event_id"].get<std::string>(), type, request, NowMs(), &why);
        if (!fresh) {
            LogError("vesk-emulator: the event store failed: " + why);
            entry["outcome"] = "error";
            entry["status"] = 500;
            entry["reason"] = "event store: " + why;
            Record(entry);
            return SetJson(res, 500, Json{{"status", "error"}, {"reason", "event store failed"}});
        }
        entry["stored"] = *fresh ? "new" : "repeat";
    }

    Json answer;
    {
        std::lock_guard lock(mutex);
        answer = scenario.answers.contains(route.endpoint) ? scenario.answers[route.endpoint] : Json(nullptr);
    }
    Substitute(answer, Tokens());
    FillPerRequest(route.endpoint, request, answer);
    entry["answer"] = answer;

    if (faulted == Faulted::ServeThenFail) {
        // Served and stored; only the answer is lost on its way back.
        res.status = lost.status;
        for (const auto& [name, value] : lost.headers) res.set_header(name.c_str(), value);
        res.set_content(lost.body, "text/plain");
        entry["outcome"] = "lost_ack";
        entry["status"] = lost.status;
        Record(entry);
        return;
    }

    // Answer in kind for remote config; everything else is always encrypted (the SDK always decrypts).
    if (route.service == ServiceId::RemoteConfig && !encrypted) {
        entry["outcome"] = "answered";
        entry["status"] = 200;
        Record(entry);
        return SetJson(res, 200, answer);
    }
    const CryptoResult sealed = Crpyto::TryEncrypt(Dump(answer), key);
    if (!sealed.Ok()) {
        entry["outcome"] = "error";
        entry["status"] = 500;
        entry["reason"] = std::string(CryptoErrorName(sealed.error));
        Record(entry);
        return SetJson(res, 500, Json{{"status", "error"}, {"reason", "cannot encrypt the answer"}});
    }
    entry["outcome"] = "answered";
    entry["status"] = 200;
    Record(entry);
    res.status = 200;
    res.set_content(sealed.text, "text/plain");
}

// Set by Dispatch on the connection's thread; the server's error handler, which runs on the same
// thread before an error answer goes out, tells from it which answers the server library made up by
// itself. The logger, which runs after every answer, clears it for the connection's next request.
thread_local bool tDispatched = false;

void Emulator::State::Dispatch(const httplib::Request& req, httplib::Response& res) {
    tDispatched = true;
    if (StartsWith(req.path, kAdminPrefix)) {
        HandleAdmin(req, res);
        if (req.method != "GET" && res.status == 200) {
            {
                std::lock_guard lock(mutex);
                ++stateChanges;
            }
            SaveState();
        }
        return;
    }
    if (auto it = routes.find(req.path); it != routes.end()) return HandleService(it->second, req, res);
    if (!crossPromoPrefix.empty() && req.method == "GET") {
        if (StartsWith(req.path, crossPromoPrefix + "/videos/")) {
            return HandleService({ServiceId::CrossPromo, RouteKind::Video, "Video", req.path}, req, res);
        }
        if (StartsWith(req.path, crossPromoPrefix + "/track/")) {
            return HandleService({ServiceId::CrossPromo, RouteKind::Track, "Track", req.path}, req, res);
        }
    }
    LogWarning("vesk-emulator: no service at " + req.method + " " + req.path);
    Record(Json{{"time_ms", NowMs()},
                {"service", ""},
                {"endpoint", ""},
                {"method", req.method},
                {"path", req.path},
                {"outcome", "unknown"},
                {"status", 404}});
    SetJson(res, 404, Json{{"status", "unknown"}, {"reason", "no service at " + req.path}});
}

// [SECTION] Admin API

void Emulator::State::HandleAdmin(const httplib::Request& req, httplib::Response& res) {
    const std::string route = req.path.substr(kAdminPrefix.size());
    const std::string& method = req.method;
    auto body = [&]() -> std::optional<Json> {
        Json parsed = Json::parse(req.body, nullptr, false);
        if (parsed.is_discarded()) {
            SetAdminError(res, 400, "the body is not JSON");
            return std::nullopt;
        }
        return parsed;
    };
    auto param = [&](const char* name) {
        return req.has_param(name) ? req.get_param_value(name) : std::string();
    };

    if (route == "status" && method == "GET") {
        Json services = Json::object();
        for (const ServiceInfo& info : kServices) {
            const std::string& prefix = settings.prefixes[static_cast<size_t>(info.id)];
            services[std::string(info.name)] = prefix.empty() ? Json(nullptr) : Json(prefix);
        }
        std::lock_guard lock(mutex);
        return SetJson(res, 200,
                       Json{{"listening", BaseUrl()},
                            {"services", services},
                            {"plain_bodies", scenario.plainBodies},
                            {"contract", ContractModeName(scenario.contract)},
                            {"requests", requests.size()},
                            {"events", store->Count()},
                            {"event_store", store->File()}});
    }
    if (route == "requests" && method == "GET") {
        const std::string service = param("service"), endpoint = param("endpoint"),
                          outcome = param("outcome");
        int64_t since = 0;
        try {
            since = param("since").empty() ? 0 : std::stoll(param("since"));
        } catch (const std::exception&) {
            return SetAdminError(res, 400, "since is a sequence number");
        }
        Json out = Json::array();
        std::lock_guard lock(mutex);
        for (const Json& entry : requests) {
            if (entry["seq"].get<int64_t>() <= since) continue;
            if (!service.empty() && entry.value("service", "") != service) continue;
            if (!endpoint.empty() && entry.value("endpoint", "") != endpoint) continue;
            if (!outcome.empty() && entry.value("outcome", "") != outcome) continue;
            out.push_back(entry);
        }
        return SetJson(res, 200, out);
    }
    if (route == "requests" && method == "DELETE") {
        std::lock_guard lock(mutex);
        requests.clear();
        return SetJson(res, 200, Json{{"ok", true}});
    }
    if (route == "events" && method == "GET") {
        EventQuery query;
        std::string why;
        if (!ParseEventQuery(req, &query, &why)) return SetAdminError(res, 400, why);
        const std::optional<EventPage> page = store->List(query, &why);
        if (!page) {
            LogError("vesk-emulator: listing the event store failed: " + why);
            return SetAdminError(res, 500, "event store: " + why);
        }
        // The body stays a plain array of rows; where the walk stands goes in the headers.
        res.set_header("X-Total-Count", std::to_string(page->total));
        if (page->nextAfter) res.set_header("X-Next-Cursor", Cursor(*page->nextAfter, query));
        res.status = 200;
        res.set_content(page->rows, "application/json");
        return;
    }
    if (route == "events/counts" && method == "GET") {
        if (!req.params.empty()) return SetAdminError(res, 400, "events/counts takes no parameters");
        std::string why;
        const std::optional<EventCounts> counts = store->Counts(&why);
        if (!counts) {
            LogError("vesk-emulator: counting the event store failed: " + why);
            return SetAdminError(res, 500, "event store: " + why);
        }
        Json byType = Json::object();
        for (const EventTypeCount& type : counts->types)
            byType[type.eventType] = Json{{"events", type.events}, {"deliveries", type.deliveries}};
        return SetJson(res, 200,
                       Json{{"events", counts->events},
                            {"deliveries", counts->deliveries},
                            {"repeats", counts->deliveries - counts->events},
                            {"by_type", byType}});
    }
    if (route == "events" && method == "DELETE") {
        store->Clear();
        return SetJson(res, 200, Json{{"ok", true}});
    }
    if (route == "answers" && method == "GET") {
        std::lock_guard lock(mutex);
        return SetJson(res, 200, scenario.answers);
    }
    if (StartsWith(route, "answers/")) {
        const std::string endpoint = route.substr(std::string_view("answers/").size());
        if (!EndpointService(endpoint)) return SetAdminError(res, 404, "no endpoint named " + endpoint);
        if (method == "GET") {
            std::lock_guard lock(mutex);
            return SetJson(res, 200, scenario.answers[endpoint]);
        }
        if (method == "PUT" || method == "PATCH") {
            const std::optional<Json> answer = body();
            if (!answer) return;
            std::lock_guard lock(mutex);
            Json& current = scenario.answers[endpoint];
            if (method == "PATCH" && current.is_object() && answer->is_object()) {
                current.merge_patch(*answer);
            } else {
                current = *answer;
            }
            return SetJson(res, 200, current);
        }
    }
    if (route == "faults" && method == "GET") {
        Json out = Json::object();
        std::lock_guard lock(mutex);
        for (const auto& [service, fault] : scenario.faults) out[service] = fault.ToJson();
        return SetJson(res, 200, out);
    }
    if (route == "faults" && method == "DELETE") {
        std::lock_guard lock(mutex);
        scenario.faults.clear();
        return SetJson(res, 200, Json{{"ok", true}});
    }
    if (StartsWith(route, "faults/")) {
        const std::string service = route.substr(std::string_view("faults/").size());
        if (!IsFaultKey(service)) return SetAdminError(res, 404, "no endpoint or service named " + service);
        if (method == "PUT") {
            const std::optional<Json> json = body();
            if (!json) return;
            std::string why;
            const std::optional<Fault> fault = Fault::FromJson(*json, &why);
            if (!fault) return SetAdminError(res, 400, why);
            std::lock_guard lock(mutex);
            scenario.faults[service] = *fault;
            return SetJson(res, 200, fault->ToJson());
        }
        if (method == "DELETE") {
            std::lock_guard lock(mutex);
            scenario.faults.erase(service);
            return SetJson(res, 200, Json{{"ok", true}});
        }
    }
    if (route == "contract" && method == "GET") {
        std::lock_guard lock(mutex);
        return SetJson(
            res, 200, Json{{"mode", ContractModeName(scenario.contract)}, {"endpoints", DescribeContract()}});
    }
    if (route == "contract" && method == "PUT") {
        const std::optional<Json> json = body();
        if (!json) return;
        const auto mode = json->is_object() && json->contains("mode") && (*json)["mode"].is_string()
                              ? ContractModeByName((*json)["mode"].get<std::string>())
                              : std::nullopt;
        if (!mode)
            return SetAdminError(res, 400, "the body is {\"mode\": \"strict\"} or {\"mode\": \"lenient\"}");
        std::lock_guard lock(mutex);
        scenario.contract = *mode;
        return SetJson(res, 200, Json{{"mode", ContractModeName(*mode)}});
    }
    if (route == "export" && method == "GET") {
        Json state;
        {
            std::lock_guard lock(mutex);
            state = ScenarioState(scenario);
        }
        std::string why;
        const std::optional<std::string> text = ExportText(state, *store, &why);
        if (!text) {
            LogError("vesk-emulator: exporting failed: " + why);
            return SetAdminError(res, 500, "event store: " + why);
        }
        res.status = 200;
        res.set_content(*text, "application/json");
        return;
    }
    if (route == "scenario" && method == "POST") {
        const std::optional<Json> document = body();
        if (!document) return;
        std::string why;
        std::lock_guard lock(mutex);
        // Video paths in a posted document are relative to the emulator's working folder.
        if (!scenario.Apply(*document, std::filesystem::current_path(), &why))
            return SetAdminError(res, 400, why);
        return SetJson(res, 200, Json{{"ok", true}});
    }
    if (route == "reset" && method == "POST") {
        {
            std::lock_guard lock(mutex);
            scenario = startScenario;
            requests.clear();
        }
        store->Clear();
        return SetJson(res, 200, Json{{"ok", true}});
    }
    SetAdminError(res, 404, "no admin operation " + method + " " + req.path);
}

// [SECTION] Start and stop

Emulator::Emulator(EmulatorOptions options) : state_(std::make_unique<State>()) {
    state_->options = std::move(options);
}

Emulator::~Emulator() {
    Stop();
}

bool Emulator::Start(std::string* error) {
    State& s = *state_;
    auto fail = [error](std::string message) {
        if (error) *error = std::move(message);
        return false;
    };
    // The server library's state is not meant to be reused: restarting means a new Emulator.
    if (s.started) return fail("an emulator starts once; make a new one to start again");
    s.started = true;

    if (s.options.settings) {
        s.settings = *s.options.settings;
    } else {
        const std::string file =
            s.options.settingsFile.empty() ? EmulatorSettings::DefaultFile() : s.options.settingsFile;
        if (file.empty()) return fail("no settings file given and no shipped VeskSettings.json found");
        std::string why;
        std::optional<EmulatorSettings> loaded = EmulatorSettings::Load(file, &why);
        if (!loaded) return fail(why);
        s.settings = *loaded;
    }
    if (s.settings.payloadKey.size() != Crpyto::KeySize) return fail("the payload key must be 32 characters");
    s.key = s.settings.payloadKey;

    // What reset returns to: the built-in answers, the scenario file, the contract option. The
    // running state starts from what the data folder kept, or an import, with the same on top.
    const auto commandLine = [&s](Scenario& scenario, std::string* why) {
        if (!s.options.scenarioFile.empty() && !scenario.ApplyFile(s.options.scenarioFile, why)) return false;
        if (s.options.contract) scenario.contract = *s.options.contract;
        return true;
    };
    Scenario scenario = Scenario::Defaults(s.settings.plainBodies);
    std::string why;
    if (!commandLine(scenario, &why)) return fail(why);
    s.startScenario = scenario;

    s.store = EventStore::Open(s.options.dataDir, &why);
    if (!s.store) return fail(why);

    Scenario running = Scenario::Defaults(s.settings.plainBodies);
    bool restored = false;
    if (!s.options.dataDir.empty()) {
        const std::filesystem::path file = std::filesystem::path(s.options.dataDir) / kStateFileName;
        std::ifstream in(file, std::ios::binary);
        if (in) {
            std::stringstream text;
            text << in.rdbuf();
            const Json state = Json::parse(text.str(), nullptr, false);
            if (state.is_discarded() || !RestoreScenarioState(state, &running, &why)) {
                // A damaged state file must not keep the emulator down: start afresh, say so.
                LogWarning("vesk-emulator: the kept state in " + file.string() + " is not usable (" +
                           (state.is_discarded() ? std::string("not JSON") : why) +
                           "); starting from the defaults");
                running = Scenario::Defaults(s.settings.plainBodies);
            } else {
                // Whether plain bodies come is the settings' to say (DebugMode), at every start.
                running.plainBodies = s.settings.plainBodies;
                restored = true;
            }
        }
    }
    if (!s.options.importFile.empty()) {
        std::ifstream in(s.options.importFile, std::ios::binary);
        if (!in) return fail("cannot read the export " + s.options.importFile);
        std::stringstream text;
        text << in.rdbuf();
        const Json document = Json::parse(text.str(), nullptr, false);
        if (document.is_discarded()) return fail("the export " + s.options.importFile + " is not valid JSON");
        size_t merged = 0;
        if (!ImportExport(document, &running, *s.store, &merged, &why))
            return fail(s.options.importFile + ": " + why);
        restored = true;
    }
    if (restored) {
        if (!commandLine(running, &why)) return fail(why);
        s.scenario = std::move(running);
    } else {
        s.scenario = std::move(scenario);
    }

    s.routes.clear();
    for (Route& route : BuildRoutes(s.settings.prefixes)) s.routes[route.path] = route;
    s.crossPromoPrefix = s.settings.prefixes[static_cast<size_t>(ServiceId::CrossPromo)];
    s.rng.seed(s.options.seed ? *s.options.seed : std::random_device{}());
    s.stopping = false;

    s.server.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
    // Without it every loopback answer waits ~40 ms for the peer's delayed ACK.
    s.server.set_tcp_nodelay(true);
    s.server.set_keep_alive_max_count(100000);
    s.server.set_payload_max_length(16 * 1024 * 1024);
    // The library's default also sets SO_REUSEPORT, which would let a second emulator share the
    // port and take half the traffic. Only SO_REUSEADDR: a busy port is an error at start.
    s.server.set_socket_options([](int sock) {
        const int on = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    });
    const httplib::Server::Handler handler = [&s](const httplib::Request& req, httplib::Response& res) {
        s.Dispatch(req, res);
    };
    s.server.Get(".*", handler)
        .Post(".*", handler)
        .Put(".*", handler)
        .Patch(".*", handler)
        .Delete(".*", handler);
    s.server.set_logger([](const httplib::Request&, const httplib::Response&) { tDispatched = false; });
    // A request the library refused before any handler saw it (a broken multipart body, a header too
    // long): kept as rejected like every other bad request, before the answer goes out, so a client
    // that asks the admin API right after its answer finds it.
    const httplib::Server::HandlerWithResponse recordRefused = [&s](const httplib::Request& req,
                                                                    httplib::Response& res) {
        if (tDispatched) return httplib::Server::HandlerResponse::Unhandled;
        const std::string reason =
            "refused by the HTTP layer before any service saw it (" + std::to_string(res.status) + ")";
        LogWarning("vesk-emulator: rejected " + req.method + " " + req.path + ": " + reason);
        s.Record(Json{{"time_ms", NowMs()},
                      {"service", ""},
                      {"endpoint", ""},
                      {"method", req.method},
                      {"path", req.path},
                      {"outcome", "rejected"},
                      {"status", res.status},
                      {"reason", reason}});
        return httplib::Server::HandlerResponse::Unhandled;
    };
    s.server.set_error_handler(recordRefused);
    s.server.set_exception_handler(
        [](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
            std::string what = "unknown";
            try {
                if (ep) std::rethrow_exception(ep);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            LogError("vesk-emulator: " + req.method + " " + req.path + " failed: " + what);
            SetJson(res, 500, Json{{"status", "error"}, {"reason", "internal error"}});
        });

    const std::optional<int> wanted = s.options.port ? s.options.port : s.settings.port;
    if (!wanted) return fail("no port: give one, or name the same port in every service URL of the settings");
    if (*wanted < 0 || *wanted > 65535) return fail("port out of range: " + std::to_string(*wanted));
    if (*wanted == 0) {
        s.port = s.server.bind_to_any_port("127.0.0.1");
        if (s.port <= 0) return fail("cannot bind 127.0.0.1 to a free port");
    } else {
        if (!s.server.bind_to_port("127.0.0.1", *wanted)) {
            return fail("cannot listen on 127.0.0.1:" + std::to_string(*wanted) + " (in use?)");
        }
        s.port = *wanted;
    }
    s.thread = std::thread([&s] { s.server.listen_after_bind(); });
    // The server ignores stop() until its accept loop runs; an early Stop would hang in accept.
    for (int i = 0; i < 5000 && !s.server.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!s.server.is_running()) {
        if (s.thread.joinable()) s.thread.join();
        return fail("the server did not start");
    }
    s.running = true;
    s.SaveState();
    return true;
}

void Emulator::Stop() {
    State& s = *state_;
    if (!s.running) return;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
    }
    s.wake.notify_all();
    s.server.stop();
    // Idle keep-alive connections would otherwise hold the server's threads for seconds.
    CloseConnections(s.port);
    if (s.thread.joinable()) s.thread.join();
    s.running = false;
}

int Emulator::Port() const {
    return state_->port;
}
std::string Emulator::BaseUrl() const {
    return state_->BaseUrl();
}
std::string Emulator::ServiceUrl(ServiceId service) const {
    return state_->ServiceUrl(service);
}

}  // namespace vesk::emulator

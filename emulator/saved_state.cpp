/*
 * Turns the scenario's settings and the stored events into one JSON text and back. ExportText puts
 * the events, walked page by page, behind the members of a state such as ScenarioState builds;
 * ImportExport checks such a document, restores the settings through RestoreScenarioState and
 * merges the events. Changes are made on a copy of the scenario, which replaces the caller's only
 * after the steps before it have succeeded.
 */
#include "emulator/saved_state.h"

#include <unistd.h>

#include <fstream>

#include "emulator/services.h"

namespace vesk::emulator {

namespace {

constexpr const char* kExportKey = "vesk_emulator_export";
constexpr int kExportVersion = 1;
constexpr int kPage = EventQuery::kMaxLimit;

bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

}  // namespace

Json ScenarioState(const Scenario& scenario) {
    Json faults = Json::object();
    for (const auto& [key, fault] : scenario.faults) faults[key] = fault.ToJson();
    return Json{{"contract", ContractModeName(scenario.contract)},
                {"plain_bodies", scenario.plainBodies},
                {"answers", scenario.answers},
                {"faults", faults},
                {"consent", scenario.consent.ToJson()}};
}

// Members that are absent keep their current value. Given faults replace the whole set, while
// given answers are laid over the existing ones by endpoint: with answers for a and b, a state
// naming only a leaves b as it was.
bool RestoreScenarioState(const Json& state, Scenario* scenario, std::string* error) {
    if (!state.is_object()) return Fail(error, "the state is not a JSON object");
    Scenario next = *scenario;
    for (const auto& [key, value] : state.items()) {
        if (key == "contract") {
            const std::optional<ContractMode> mode =
                value.is_string() ? ContractModeByName(value.get<std::string>()) : std::nullopt;
            if (!mode) return Fail(error, "\"contract\" is \"strict\" or \"lenient\"");
            next.contract = *mode;
        } else if (key == "plain_bodies") {
            if (!value.is_boolean()) return Fail(error, "\"plain_bodies\" is true or false");
            next.plainBodies = value.get<bool>();
        } else if (key == "answers") {
            if (!value.is_object()) return Fail(error, "\"answers\" is an object of endpoint names");
            for (const auto& [endpoint, answer] : value.items()) {
                if (!EndpointService(endpoint)) return Fail(error, "no endpoint named \"" + endpoint + "\"");
                next.answers[endpoint] = answer;
            }
        } else if (key == "faults") {
            if (!value.is_object())
                return Fail(error, "\"faults\" is an object of endpoint or service names");
            next.faults.clear();
            for (const auto& [name, json] : value.items()) {
                if (!IsFaultKey(name)) return Fail(error, "no endpoint or service named \"" + name + "\"");
                std::string why;
                const std::optional<Fault> fault = Fault::FromJson(json, &why);
                if (!fault) return Fail(error, name + ": " + why);
                next.faults[name] = *fault;
            }
        } else if (key == "consent") {
            // The answers come as they were kept: the consent answer's flags stay as they are.
            std::string why;
            if (!next.consent.Apply(value, &why)) return Fail(error, why);
        } else if (key != kExportKey && key != "events") {
            // The export key and the events are let through because ImportExport passes the whole
            // document; any other unknown member is refused, so a misspelt one does not go
            // unnoticed.
            return Fail(error, "unknown state member \"" + key +
                                   "\" (contract, plain_bodies, answers, faults, consent)");
        }
    }
    *scenario = std::move(next);
    return true;
}

bool WriteFileWhole(const std::filesystem::path& file, const std::string& text, std::string* error) {
    // The new text goes to a file beside the target and is then renamed over it, so a reader sees
    // the old content or the new and never a part. The process id keeps two processes from sharing
    // one temporary.
    const std::filesystem::path temporary = file.string() + ".tmp-" + std::to_string(getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushing first brings out errors of the buffered write before the stream is tested.
        out.flush();
        if (!out) return Fail(error, "cannot write " + temporary.string());
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return Fail(error, "cannot replace " + file.string());
    }
    return true;
}

std::optional<std::string> ExportText(const Json& state, const EventStore& store, std::string* error) {
    Json head = Json{{kExportKey, kExportVersion}};
    head.update(state);
    std::string text = head.dump(-1, ' ', false, Json::error_handler_t::replace);
    text.pop_back();  // the closing brace: the events follow
    // The head always holds the export key, so the comma has a member before it.
    text += ",\"events\":[";
    EventQuery query;
    query.limit = kPage;
    bool first = true;
    while (true) {
        const std::optional<EventPage> page = store.List(query, error);
        if (!page) return std::nullopt;
        if (page->count > 0) {
            if (!first) text += ',';
            text.append(page->rows, 1, page->rows.size() - 2);  // the rows without the brackets
            first = false;
        }
        if (!page->nextAfter) break;
        // Each List call locks for itself, so events may arrive during the walk; they get higher
        // numbers and turn up on a later page if one is still to come.
        query.afterSeq = *page->nextAfter;
    }
    text += "]}";
    return text;
}

bool ImportExport(const Json& document, Scenario* scenario, EventStore& store, size_t* merged,
                  std::string* error) {
    if (!document.is_object() || !document.contains(kExportKey))
        return Fail(error, "not an emulator export (no \"vesk_emulator_export\")");
    // Indexing a const document needs the key to exist, which the check above ensures.
    if (document[kExportKey] != kExportVersion)
        return Fail(error, "an export of version " + document[kExportKey].dump() + "; this emulator reads 1");
    std::vector<EventStore::StoredEvent> events;
    if (const auto it = document.find("events"); it != document.end()) {
        if (!it->is_array()) return Fail(error, "\"events\" is a list");
        events.reserve(it->size());
        for (const Json& row : *it) {
            const auto text = [&](const char* key) -> const Json* {
                const auto found = row.find(key);
                return found != row.end() && found->is_string() ? &*found : nullptr;
            };
            // A missing or non-integer number becomes 0, which Merge turns into a delivery count
            // of 1 and a last delivery no earlier than the first.
            const auto number = [&](const char* key) -> int64_t {
                const auto found = row.find(key);
                return found != row.end() && found->is_number_integer() ? found->get<int64_t>() : 0;
            };
            if (!row.is_object() || !text("event_id") || text("event_id")->get<std::string>().empty() ||
                !row.contains("event") || !row["event"].is_object()) {
                return Fail(error, "an exported event needs a text \"event_id\" and an \"event\" object");
            }
            // The row's own seq is not read: the receiving store numbers new events itself.
            EventStore::StoredEvent& e = events.emplace_back();
            e.eventId = text("event_id")->get<std::string>();
            e.eventType = text("event_type") ? text("event_type")->get<std::string>() : std::string();
            e.event = row["event"];
            e.received = number("received");
            e.firstReceivedMs = number("first_received_ms");
            e.lastReceivedMs = number("last_received_ms");
        }
    }
    // Settings are checked before anything is stored, so a bad member leaves the store untouched;
    // the copy is held back until Merge succeeds, so a refused write leaves the scenario untouched
    // too.
    Scenario next = *scenario;
    if (!RestoreScenarioState(document, &next, error)) return false;
    const std::optional<size_t> added = store.Merge(events, error);
    if (!added) return false;
    *scenario = std::move(next);
    if (merged) *merged = *added;
    return true;
}

}  // namespace vesk::emulator

#pragma once
// The emulator's state beyond its events, as one JSON document: the contract mode, whether plain
// bodies are taken, every answer, every fault (with what is left of a "fail_next" count) and the
// consent scenario with the choice on record (emulator/consent.h). It
// is kept in the data folder ("state.json", rewritten on each change and read at start) and,
// with the stored events, makes up an export (GET /_emulator/export, --import FILE):
//
//   {"vesk_emulator_export": 1, "contract": "strict", "plain_bodies": false,
//    "answers": {ENDPOINT: answer, ...}, "faults": {KEY: fault, ...},
//    "consent": {"scenario", "language", "forced", "recorded"},
//    "events": [{"event_id", "event_type", "received", "first_received_ms", "last_received_ms",
//                "event"}, ...]}
//
// Videos are not part of it: they are files, named again by the scenario that serves them. At a
// restart "plain_bodies" follows the settings (their DebugMode) rather than the kept state; an
// import sets it.

#include <filesystem>
#include <optional>
#include <string>

#include "emulator/event_store.h"
#include "emulator/scenario.h"

namespace vesk::emulator {

/// The file in the data folder that holds the state.
inline constexpr const char* kStateFileName = "state.json";

/// The scenario's state: {"contract", "plain_bodies", "answers", "faults", "consent"}.
Json ScenarioState(const Scenario& scenario);

/// Puts a state document into `scenario`: each answer it names replaces that answer whole, its
/// faults replace every fault. All or nothing: on an error (with the reason) nothing changes.
bool RestoreScenarioState(const Json& state, Scenario* scenario, std::string* error);

/// Writes `text` to `file` through a temporary file beside it, so a reader (or a crash) never
/// sees half of it.
bool WriteFileWhole(const std::filesystem::path& file, const std::string& text, std::string* error);

/// The export document's text: the state and every stored event, in order of first delivery.
std::optional<std::string> ExportText(const Json& state, const EventStore& store, std::string* error);

/// Reads an export: its state into `scenario`, its events merged into `store` by "event_id".
/// The scenario is left as it was when the document is refused; `merged` is the count of new
/// events.
bool ImportExport(const Json& document, Scenario* scenario, EventStore& store, size_t* merged,
                  std::string* error);

}  // namespace vesk::emulator

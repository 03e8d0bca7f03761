// The emulator's admin documents: scenario documents (a --scenario file or POST scenario), one
// fault (PUT faults/KEY), the kept state (state.json at start) and an export (--import). Each is
// applied all or nothing: refused with a reason and nothing changed, or applied; never a crash. A
// state that was applied reads back the same from its own document.
#include <filesystem>
#include <memory>
#include <string>

#include "emulator/event_store.h"
#include "emulator/json_depth.h"
#include "emulator/saved_state.h"
#include "emulator/scenario.h"
#include "fuzz/fuzz_support.h"

using namespace vesk::emulator;
using pinwood_fuzz::EmulatorAdminKind;

namespace {

std::unique_ptr<EventStore> store;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string error;
    store = EventStore::Open("", &error);
    if (!store) pinwood_fuzz::Broken(error.c_str(), __FILE__, __LINE__);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const pinwood_fuzz::Input in(data, size);
    // As every admin body and file is read: measured, then parsed without exceptions.
    if (!WithinJsonDepth(in.text)) return 0;
    const Json document = Json::parse(in.text, nullptr, false);
    if (document.is_discarded()) return 0;
    Scenario scenario = Scenario::Defaults(false);
    const std::string before = ScenarioState(scenario).dump();
    std::string error;
    switch (in.Kind<EmulatorAdminKind>()) {
        case EmulatorAdminKind::Scenario: {
            // No videos are read: the folder holds none.
            const std::filesystem::path none = "/nonexistent-pinwood-fuzz";
            if (!scenario.Apply(document, none, &error, {none})) {
                PINWOOD_FUZZ_CHECK(!error.empty());
                PINWOOD_FUZZ_CHECK(ScenarioState(scenario).dump() == before);
            }
            break;
        }
        case EmulatorAdminKind::Fault: {
            const auto fault = Fault::FromJson(document, &error);
            if (!fault) break;
            PINWOOD_FUZZ_CHECK(fault->errorRate >= 0 && fault->errorRate <= 1);
            PINWOOD_FUZZ_CHECK(fault->failNext >= 0 && fault->failNext <= Fault::kMaxFailNext);
            const auto again = Fault::FromJson(fault->ToJson(), &error);
            PINWOOD_FUZZ_CHECK(again && again->ToJson() == fault->ToJson());
            break;
        }
        case EmulatorAdminKind::State: {
            if (!RestoreScenarioState(document, &scenario, &error)) {
                PINWOOD_FUZZ_CHECK(ScenarioState(scenario).dump() == before);
                break;
            }
            const Json state = ScenarioState(scenario);
            Scenario again = Scenario::Defaults(false);
            PINWOOD_FUZZ_CHECK(RestoreScenarioState(state, &again, &error));
            PINWOOD_FUZZ_CHECK(ScenarioState(again) == state);
            break;
        }
        case EmulatorAdminKind::Export: {
            store = EventStore::Open("", &error);  // a fresh store per import: nothing piles up
            PINWOOD_FUZZ_CHECK(store != nullptr);
            size_t merged = 0;
            if (!ImportExport(document, &scenario, *store, &merged, &error))
                PINWOOD_FUZZ_CHECK(ScenarioState(scenario).dump() == before);
            break;
        }
        case EmulatorAdminKind::kCount:
            break;
    }
    return 0;
}

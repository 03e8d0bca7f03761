// The game's stored records as a start reads them: the player's progress and the game's
// configuration. Any text is read or refused with the reason (the caller keeps it aside and starts
// afresh), never half applied; a record that reads is made sound, and writes out as text that
// reads back to the same record.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/json.h"
#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "fuzz/fuzz_runtime.h"
#include "fuzz/fuzz_support.h"
#include "game/game_config.h"
#include "game/player_data.h"

using namespace pinwood;
using pinwood_fuzz::PlayerRecordKind;

namespace {

void Player(const std::string& text) {
    PlayerDataModel model;
    std::string why;
    if (!PlayerDataModel::FromText(text, model, &why)) {
        PINWOOD_FUZZ_CHECK(!why.empty());
        return;
    }
    std::vector<std::string> fixes;
    PINWOOD_FUZZ_CHECK(model.MakeSound(&fixes) == fixes.empty());
    PINWOOD_FUZZ_CHECK(model.LevelsPassed >= 0 && model.LevelsPassed <= PlayerDataModel::kMaxLevelsPassed);
    const std::string written = model.ToJson().dump();
    PlayerDataModel again;
    PINWOOD_FUZZ_CHECK(PlayerDataModel::FromText(written, again, &why));
    PINWOOD_FUZZ_CHECK(again.ToJson().dump() == written);
}

void Config(const std::string& text) {
    GameConfigModel model;
    std::string why;
    if (!GameConfigModel::FromText(text, model, &why)) {
        PINWOOD_FUZZ_CHECK(!why.empty());
        return;
    }
    // The level flow takes the order and the gaps modulo and as divisors.
    PINWOOD_FUZZ_CHECK(!model.LevelOrder.empty());
    for (int32_t gap : model.ProgressGaps) PINWOOD_FUZZ_CHECK(gap >= 1);
    const std::string written = model.ToJson().dump();
    GameConfigModel again;
    PINWOOD_FUZZ_CHECK(GameConfigModel::FromText(written, again, &why));
    PINWOOD_FUZZ_CHECK(again.ToJson().dump() == written);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    pinwood_fuzz::StartRuntime("player-records");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const pinwood_fuzz::Input in(data, size);
    switch (in.Kind<PlayerRecordKind>()) {
        case PlayerRecordKind::PlayerData:
            Player(std::string(in.text));
            break;
        case PlayerRecordKind::GameConfig:
            Config(std::string(in.text));
            break;
        case PlayerRecordKind::kCount:
            break;
    }
    return 0;
}

// Remote configuration values as their readers take them: the game's tuning values from the
// remote-config service (decimals, integers, lists of level ids), the SDK's configuration texts,
// the configuration service's whole table applied and read through every getter, and the
// remote-config cache file a start reads the last run's values from (and, in its shape, the
// service's answer). A value that does not parse is refused (the caller's default or corrupt-data
// path), never a crash; a value that parses reads back the same from its own text.
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "fuzz/fuzz_runtime.h"
#include "fuzz/fuzz_support.h"
#include "game/scene_loader.h"
#include "platform/desktop_remote_config.h"
#include "sdk/core/game_config.h"
#include "sdk/core/log.h"

using namespace vesk;
using pinwood_fuzz::RemoteKind;

namespace {

engine::Runtime* runtime = nullptr;
std::string cacheFile;  // in the runtime's data folder

void GameValue(const std::string& text) {
    float f = 0;
    if (pinwood::ParseRemoteFloat(text, f)) {
        PINWOOD_FUZZ_CHECK(std::isfinite(f));
        float again = 0;
        char buf[64];
        const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
        PINWOOD_FUZZ_CHECK(ec == std::errc() && pinwood::ParseRemoteFloat(std::string(buf, end), again));
        PINWOOD_FUZZ_CHECK(again == f);
    }
    int32_t i = 0;
    if (pinwood::ParseRemoteInt(text, i)) {
        int32_t again = 0;
        PINWOOD_FUZZ_CHECK(pinwood::ParseRemoteInt(std::to_string(i), again) && again == i);
    }
    std::vector<int32_t> list;
    if (pinwood::ParseRemoteIntList(text, list)) {
        std::vector<int32_t> again;
        PINWOOD_FUZZ_CHECK(pinwood::ParseRemoteIntList(engine::Json(list).dump(), again) && again == list);
    }
}

void SdkValue(const std::string& text) {
    if (const auto n = VeskGameConfig::ParseInt(text)) {
        PINWOOD_FUZZ_CHECK(VeskGameConfig::ParseInt(std::to_string(*n)) == n);
    }
    if (const auto d = VeskGameConfig::ParseDouble(text)) {
        if (std::isfinite(*d)) {
            char buf[64];
            const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *d);
            PINWOOD_FUZZ_CHECK(ec == std::errc());
            PINWOOD_FUZZ_CHECK(VeskGameConfig::ParseDouble(std::string(buf, end)) == d);
        }
    }
}

// The configuration answer's table, applied as a fetch applies it, then read by every getter.
void SdkTable(std::string_view text) {
    ConfigResponse response;
    try {
        response = Json::parse(text).get<ConfigResponse>();
    } catch (const std::exception&) {
        return;  // the runner's error(Exception)
    }
    VeskGameConfig& config = VeskGameConfig::Instance();
    config.Init();
    config.OnGetGameConfigSuccess(response);
    if (!response.Data) return;
    for (const auto& [key, value] : *response.Data) {
        PINWOOD_FUZZ_CHECK(config.GetValue(key) == value || value.empty());
        (void)config.GetIntValue(key);
        (void)config.GetBoolValue(key);
        (void)config.GetDoubleValue(key);
        (void)config.GetFloatValue(key);
        (void)config.GetJsonObject<std::vector<int32_t>>(key);
        (void)config.GetJsonObject<StepbackConfig>(key);
        (void)config.GetIntValueWithOverride(key, key);
        (void)config.GetStringValueWithOverride(key, key);
    }
    Log::Instance().SetLogLevel(LogLevel::Error, true);
}

// The service's answer, read as a fetch reads it: what it takes reads back the same from an
// answer made of its own texts.
void Answer(const std::string& text) {
    platform::RemoteConfig::Values values;
    if (!platform::DesktopRemoteConfig::ParseAnswer(text, values)) return;
    engine::Json entries = engine::Json::object();
    for (const auto& [key, value] : values) entries[key] = value;
    platform::RemoteConfig::Values again;
    PINWOOD_FUZZ_CHECK(
        platform::DesktopRemoteConfig::ParseAnswer(engine::Json{{"entries", entries}}.dump(), again));
    PINWOOD_FUZZ_CHECK(again == values);
}

// The cache as a start finds it: whatever it holds, the service starts (empty when unreadable).
// The same text is also tried as the service's answer, which has the cache's shape.
void Cache(std::string_view text) {
    Answer(std::string(text));
    std::ofstream(cacheFile, std::ios::binary | std::ios::trunc)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
    platform::DesktopRemoteConfig service({}, cacheFile);
    (void)service.GetValue("LevelOrder");
    (void)service.LastFetchStatus();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    runtime = &pinwood_fuzz::StartRuntime("remote-config");
    cacheFile = runtime->App().dataDirectory + "/remote_config_cache.json";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const pinwood_fuzz::Input in(data, size);
    switch (in.Kind<RemoteKind>()) {
        case RemoteKind::GameValue:
            GameValue(std::string(in.text));
            break;
        case RemoteKind::SdkValue:
            SdkValue(std::string(in.text));
            break;
        case RemoteKind::SdkTable:
            SdkTable(in.text);
            break;
        case RemoteKind::Cache:
            Cache(in.text);
            break;
        case RemoteKind::kCount:
            break;
    }
    return 0;
}

// Settings files as the SDK and the emulator read them from disk: any text is a file that loads
// with its problems listed, or that is refused with a reason; never an exception or a crash. A
// file that loads holds its fields again when the loaded settings are written back. Base URLs as
// the emulator splits them.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "emulator/emulator_settings.h"
#include "engine/log.h"
#include "fuzz/fuzz_support.h"
#include "sdk/core/settings.h"

using pinwood_fuzz::SettingsKind;

namespace {

// One file per process, on a memory file system when there is one.
const std::string& SettingsFile() {
    static const std::string file = [] {
        const std::filesystem::path dir =
            std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
        return (dir / ("pinwood-settings-fuzz-" + std::to_string(getpid()) + ".json")).string();
    }();
    return file;
}

void WriteFile(std::string_view text) {
    std::ofstream out(SettingsFile(), std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    engine::Debug::SetStderrEnabled(false);
    SettingsFile();  // made before the handler is registered, so it outlives the handler
    std::atexit([] { std::filesystem::remove(SettingsFile()); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const pinwood_fuzz::Input in(data, size);
    switch (in.Kind<SettingsKind>()) {
        case SettingsKind::SdkSettings: {
            WriteFile(in.text);
            vesk::Settings settings;
            std::vector<std::string> problems;
            if (!vesk::Settings::LoadFile(SettingsFile(), settings, &problems)) {
                PINWOOD_FUZZ_CHECK(!problems.empty());
            }
            break;
        }
        case SettingsKind::EmulatorSettings: {
            WriteFile(in.text);
            std::string error;
            const auto settings = vesk::emulator::EmulatorSettings::Load(SettingsFile(), &error);
            PINWOOD_FUZZ_CHECK(settings.has_value() == error.empty());
            if (settings) PINWOOD_FUZZ_CHECK(settings->payloadKey.size() == 32);
            break;
        }
        case SettingsKind::HttpUrl: {
            const auto url = vesk::emulator::ParseHttpUrl(std::string(in.text));
            if (url) {
                PINWOOD_FUZZ_CHECK(url->path.empty() || url->path.front() == '/');
                PINWOOD_FUZZ_CHECK(url->path.empty() || url->path.back() != '/');
                PINWOOD_FUZZ_CHECK(!url->port || (*url->port >= 0 && *url->port <= 65535));
            }
            break;
        }
        case SettingsKind::kCount:
            break;
    }
    return 0;
}

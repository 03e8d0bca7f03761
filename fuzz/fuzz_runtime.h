#pragma once
// The engine runtime the fuzz targets that need one read their records in: a manual clock and a
// data folder of the target's own (in /dev/shm when there is one, named for the target and the
// process), made once from LLVMFuzzerInitialize. At exit the runtime goes first, then the folder.
//
//   extern "C" int LLVMFuzzerInitialize(int*, char***) {
//       pinwood_fuzz::StartRuntime("template");
//       ...
//   }

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/time.h"

namespace pinwood_fuzz {

inline engine::Runtime& StartRuntime(const std::string& target) {
    static std::unique_ptr<engine::Runtime> runtime;
    static std::string folder;
    if (runtime) return *runtime;
    engine::Debug::SetStderrEnabled(false);
    const std::filesystem::path dir =
        std::filesystem::is_directory("/dev/shm") ? "/dev/shm" : std::filesystem::temp_directory_path();
    engine::ApplicationInfo app;
    app.dataDirectory = (dir / ("pinwood-" + target + "-fuzz-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(app.dataDirectory);
    folder = app.dataDirectory;
    runtime = std::make_unique<engine::Runtime>(std::make_unique<engine::ManualClock>(), app);
    std::atexit([] {
        runtime.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    });
    return *runtime;
}

}  // namespace pinwood_fuzz

// pinwood: the game's executable. Until the game scenes land it runs the engine demo.
#include <CLI/CLI.hpp>
#include <cstdio>

#include "demo_scene.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/runtime.h"
#include "platform/reachability.h"
#include "sdk/core/device_utils.h"
#include "sdk/core/settings.h"

using namespace engine;

int main(int argc, char** argv) {
    CLI::App cli{"Pinwood: turn the wooden pieces about their pins until the picture is whole."};
    bool headless = false;
    int frames = 600;
    std::string dataDir;
    std::string logFile;
    cli.add_flag("--headless", headless, "Run without a window: scripted input, exact 1/60 s frames");
    cli.add_option("--frames", frames, "Frames to run headless before quitting")->check(CLI::PositiveNumber);
    cli.add_option("--data-dir", dataDir,
                   "Where the player's data is kept (default: the XDG data directory)");
    cli.add_option("--log-file", logFile, "Also write the log to this file");
    bool offline = false;
    cli.add_flag("--offline", offline, "Treat the internet as unreachable (the SDK's services are not contacted)");
    CLI11_PARSE(cli, argc, argv);

    if (!logFile.empty() && !Debug::SetLogFile(logFile)) {
        std::fprintf(stderr, "pinwood: can't open the log file %s\n", logFile.c_str());
        return 2;
    }
    if (!headless) {
        std::printf("pinwood: the window arrives with the renderer; running the demo headless.\n");
        headless = true;
    }

    ApplicationInfo app;
    app.dataDirectory = dataDir;
    Runtime rt(std::make_unique<ManualClock>(), app);

    std::string error;
    if (!PlayerPrefs::Open(&error)) {
        std::fprintf(stderr, "pinwood: can't use the player's data: %s\n", error.c_str());
        return 1;
    }

    // The SDK's build-time settings are read now, so a broken settings file stops the start.
    if (!vesk::Settings::NullableInstance()) {
        std::fprintf(stderr, "pinwood: the SDK settings (resource VeskSettings) can't be read; see the log above\n");
        return 1;
    }
    vesk::ConnectPlatformServices();
    platform::Network().SetForcedOffline(offline);

    // Scripted touches: five long presses, one per second.
    ScriptedInput script;
    for (int i = 0; i < 5; ++i) script.Drag(0, {270, 480}, {300, 500}, 30 + i * 60, 40);
    rt.AddInputSource(&script);

    demo::RegisterDemoScene();
    rt.LoadScene(0);
    rt.StepFrames(frames);
    const demo::DemoReport& r = demo::Report();
    rt.Quit();

    std::printf("pinwood demo (headless): %lld frames, %.2f s scaled, %.2f s real\n", r.frames,
                r.scaledSeconds, r.realSeconds);
    std::printf("  %d of %d pieces turned into place under %d scripted touches\n", r.settled, r.pieces,
                r.touches);
    std::printf("  routine steps: %d of 3 (scaled wait, real wait at time scale 0, wait-until)\n",
                r.routineSteps);
    std::printf("  pulse button scale now %.3f\n", r.pulseScale);
    std::printf("  launches recorded in %s/prefs.sqlite: %d\n", Application::PersistentDataPath().c_str(),
                r.launches);
    return r.settled == r.pieces && r.routineSteps == 3 ? 0 : 1;
}

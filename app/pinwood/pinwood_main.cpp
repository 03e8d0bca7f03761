// pinwood: the game's executable. Until the game scenes land it runs the demos: the board (pieces
// on pins under physics, in a window or headless with a screenshot) and the engine scene (objects,
// routines, tweens and the preference store, headless).
#include <CLI/CLI.hpp>
#include <cstdio>

#include "board_scene.h"
#include "demo_scene.h"
#include "engine/debug/debug_panel.h"
#include "gallery_scene.h"
#include "engine/application.h"
#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/render/render.h"
#include "engine/runtime.h"
#include "platform/reachability.h"
#include "sdk/core/device_utils.h"
#include "sdk/core/settings.h"

using namespace engine;

namespace {

// The board demo: in a window until it is closed, or headless for `frames` frames with a script
// that drags the star and a screenshot taken mid-drag.
int RunBoard(Runtime& rt, bool headless, int frames, const std::string& screenshot) {
    GraphicsOptions o = GraphicsOptions::FromEnvironment();
    o.headless = headless || o.headless;
    o.title = "Pinwood";
    std::string error;
    if (!Graphics::Get().Init(o, &error)) {
        std::fprintf(stderr, "pinwood: can't start the renderer: %s\n", error.c_str());
        return 1;
    }
    demo::RegisterBoardScene(1);
    rt.LoadScene(1);
    if (!o.headless) {
        std::printf("pinwood: window on %s; drag a piece, Space for confetti, Esc to quit\n",
                    Graphics::Get().RendererName().c_str());
        Time::SetTargetFrameRate(60);
        if (frames <= 0 && screenshot.empty()) {
            rt.Run();
            return 0;
        }
        // A bounded window run (checks under a virtual display): the given frames, one screenshot.
        for (int f = 0; rt.IsPlaying() && (frames <= 0 || f < frames); ++f) {
            if (f == 30 && !screenshot.empty()) Graphics::Get().CaptureScreenshot(screenshot);
            rt.Step();
        }
        return 0;
    }

    rt.StepFrame();  // builds the scene
    // Grab the star between its pin and its foot and pull it to the right, then let go.
    Camera* cam = Camera::Main();
    const Vec3 grab = cam->WorldToScreenPoint({1.7f, 1.4f, 0});
    const Vec3 pull = cam->WorldToScreenPoint({3.6f, 2.0f, 0});
    ScriptedInput script;
    script.Drag(0, grab.xy(), pull.xy(), 20, 90);
    rt.AddInputSource(&script);
    ParticleSystem* confetti = rt.FindObjectOfType<ParticleSystem>();
    for (int f = 1; f < frames && rt.IsPlaying(); ++f) {
        if (f == 60 && confetti) confetti->Play();
        if (f == 100 && !screenshot.empty()) Graphics::Get().CaptureScreenshot(screenshot);
        rt.StepFrame();
    }
    rt.RemoveInputSource(&script);
    const demo::BoardReport& b = demo::Board();
    std::printf("pinwood board (headless, %s): %d frames\n", Graphics::Get().RendererName().c_str(), frames);
    std::printf("  grabs that hit a piece: %d; the star swung up to %.1f deg about its pin\n", b.grabs, b.starTurn);
    std::printf("  the tag on its hinge turned up to %.1f deg; pieces stayed within %.4f of their pins\n", b.tagTurn,
                b.pinDrift);
    if (!screenshot.empty()) std::printf("  screenshot: %s\n", screenshot.c_str());
    return b.grabs > 0 && b.starTurn > 20.0f && b.pinDrift < 0.05f ? 0 : 1;
}

// The UI gallery: in a window until closed; headless it plays its script and writes screenshots.
int RunGallery(Runtime& rt, bool headless, int frames, const std::string& screenshotDir) {
    GraphicsOptions o = GraphicsOptions::FromEnvironment();
    o.headless = headless || o.headless;
    o.title = "Pinwood · UI gallery";
    std::string error;
    if (!Graphics::Get().Init(o, &error)) {
        std::fprintf(stderr, "pinwood: can't start the renderer: %s\n", error.c_str());
        return 1;
    }
    gallery::GalleryOptions go;
    go.screenshotDir = screenshotDir.empty() ? "screenshots" : screenshotDir;
    gallery::RegisterGalleryScene(2, go);
    rt.LoadScene(2);
    if (!o.headless) {
        Time::SetTargetFrameRate(60);
        rt.Run();
        return 0;
    }
    const gallery::GalleryReport& g = gallery::GalleryResult();
    for (int f = 0; f < frames && rt.IsPlaying() && !g.scriptDone; ++f) rt.StepFrame();
    rt.StepFrames(2);  // let the last screenshot be written
    std::printf("pinwood gallery (headless): pages after the swipes:");
    for (int p : g.pagesSeen) std::printf(" %d", p + 1);
    std::printf("; second screen %s and %s; shiny button %s\n", g.secondScreenOpened ? "opened" : "NOT opened",
                g.secondScreenClosed ? "closed" : "NOT closed", g.shinyPulsing ? "pulsing" : "still");
    for (const std::string& shot : g.screenshots) std::printf("  screenshot: %s\n", shot.c_str());
    return g.scriptDone && g.secondScreenOpened && g.secondScreenClosed ? 0 : 1;
}

int RunEngineScene(Runtime& rt, int frames) {
    // Scripted touches: five long presses, one per second.
    ScriptedInput script;
    for (int i = 0; i < 5; ++i) script.Drag(0, {270, 480}, {300, 500}, 30 + i * 60, 40);
    rt.AddInputSource(&script);

    demo::RegisterDemoScene();
    rt.LoadScene(0);
    rt.StepFrames(frames);
    const demo::DemoReport& r = demo::Report();
    rt.RemoveInputSource(&script);

    std::printf("pinwood engine scene (headless): %lld frames, %.2f s scaled, %.2f s real\n", r.frames,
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

}  // namespace

int main(int argc, char** argv) {
    CLI::App cli{"Pinwood: turn the wooden pieces about their pins until the picture is whole."};
    bool headless = false;
    int frames = 0;
    std::string scene = "board";
    std::string screenshot;
    std::string dataDir;
    std::string logFile;
    bool offline = false;
    cli.add_flag("--headless", headless, "Run without a window: scripted input, exact 1/60 s frames");
    cli.add_option("--frames", frames, "Frames to run headless before quitting (default: 240 board, 600 engine)")
        ->check(CLI::PositiveNumber);
    cli.add_option("--scene", scene,
                   "Which demo: board (pieces on pins, physics), gallery (the UI toolkit) or engine (headless only)")
        ->check(CLI::IsMember({"board", "gallery", "engine"}));
    bool debugPanel = false;
    cli.add_flag("--debug-panel", debugPanel, "Open the debug options panel at start (F1 toggles it)");
    std::string shotDir;
    cli.add_option("--screenshot-dir", shotDir, "Gallery: where the headless run writes its screenshots");
    cli.add_option("--screenshot", screenshot, "Board: write a PNG (headless: the frame mid-drag)");
    cli.add_option("--data-dir", dataDir, "Where the player's data is kept (default: the XDG data directory)");
    cli.add_option("--log-file", logFile, "Also write the log to this file");
    cli.add_flag("--offline", offline, "Treat the internet as unreachable (the SDK's services are not contacted)");
    CLI11_PARSE(cli, argc, argv);

    if (!logFile.empty() && !Debug::SetLogFile(logFile)) {
        std::fprintf(stderr, "pinwood: can't open the log file %s\n", logFile.c_str());
        return 2;
    }

    ApplicationInfo app;
    app.dataDirectory = dataDir;
    const bool manualClock = headless || scene == "engine";
    Runtime rt(manualClock ? std::make_unique<ManualClock>() : nullptr, app);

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

    if (scene != "engine") {
        InstallDebugPanel(debugPanel);
        // Engine-level options until the game brings its own.
        auto options = std::make_shared<OptionsContainer>("Engine");
        options->AddFloat("Time", "TimeScale", [] { return Time::TimeScale(); }, [](float v) { Time::SetTimeScale(v); });
        options->AddInt("Time", "TargetFrameRate", [] { return Time::TargetFrameRate(); },
                        [](int v) { Time::SetTargetFrameRate(v); });
        options->AddAction("Application", "Quit", [] { Application::Quit(); });
        DebugPanel::Get().AddOptions(options);
    }
    int status = 0;
    if (scene == "engine") status = RunEngineScene(rt, frames > 0 ? frames : 600);
    else if (scene == "gallery") status = RunGallery(rt, headless, frames > 0 ? frames : 1200, shotDir);
    else status = RunBoard(rt, headless, frames > 0 ? frames : (headless ? 240 : 0), screenshot);
    rt.Quit();
    return status;
}

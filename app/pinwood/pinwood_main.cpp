// pinwood: the game's executable. The game scene plays the levels (in a window, or headless with
// an autoplay bot and a screenshot); the demos beside it: the board (pieces on pins under physics),
// the UI gallery, and the engine scene (objects, routines, tweens and the preference store,
// headless).
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "board_scene.h"
#include "demo_scene.h"
#include "engine/application.h"
#include "engine/debug/debug_panel.h"
#include "engine/log.h"
#include "engine/physics/physics.h"
#include "engine/player_prefs.h"
#include "engine/render/render.h"
#include "engine/runtime.h"
#include "gallery_scene.h"
#include "game/game_igniter.h"
#include "game/level_manager.h"
#include "game/piece_actor.h"
#include "game/placeholders.h"
#include "game_scene.h"
#include "platform/reachability.h"
#include "sdk/core/device_utils.h"
#include "sdk/core/settings.h"

using namespace engine;

namespace {

// Open the window (or the headless surface when asked or when there is no display). False, with
// the reason printed, when neither can be had.
bool StartGraphics(bool headless, const char* title, GraphicsOptions& o) {
    o = GraphicsOptions::FromEnvironment();
    o.headless = headless || o.headless;
    o.title = title;
    std::string error;
    if (Graphics::Get().Init(o, &error)) return true;
    std::fprintf(stderr, "pinwood: can't start the renderer: %s\n", error.c_str());
    return false;
}

// In a window at 60 fps until it is closed; with frames or a screenshot asked for (checks under
// a virtual display), only that many frames, with one screenshot at frame 30.
int RunWindow(Runtime& rt, int frames, const std::string& screenshot) {
    Time::SetTargetFrameRate(60);
    if (frames <= 0 && screenshot.empty()) {
        rt.Run();
        return 0;
    }
    for (int f = 0; rt.IsPlaying() && (frames <= 0 || f < frames); ++f) {
        if (f == 30 && !screenshot.empty()) Graphics::Get().CaptureScreenshot(screenshot);
        rt.Step();
    }
    return 0;
}

// The board demo: in a window until it is closed, or headless for `frames` frames with a script
// that drags the star and a screenshot taken mid-drag.
int RunBoard(Runtime& rt, bool headless, int frames, const std::string& screenshot) {
    GraphicsOptions o;
    if (!StartGraphics(headless, "Pinwood", o)) return 1;
    demo::RegisterBoardScene(1);
    rt.LoadScene(1);
    if (!o.headless) {
        std::printf("pinwood: window on %s; drag a piece, Space for confetti, Esc to quit\n",
                    Graphics::Get().RendererName().c_str());
        return RunWindow(rt, frames, screenshot);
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
    std::printf("  grabs that hit a piece: %d; the star swung up to %.1f deg about its pin\n", b.grabs,
                b.starTurn);
    std::printf("  the tag on its hinge turned up to %.1f deg; pieces stayed within %.4f of their pins\n",
                b.tagTurn, b.pinDrift);
    if (!screenshot.empty()) std::printf("  screenshot: %s\n", screenshot.c_str());
    return b.grabs > 0 && b.starTurn > 20.0f && b.pinDrift < 0.05f ? 0 : 1;
}

// The UI gallery: in a window until closed; headless it plays its script and writes screenshots.
int RunGallery(Runtime& rt, bool headless, int frames, const std::string& screenshotDir) {
    GraphicsOptions o;
    if (!StartGraphics(headless, "Pinwood · UI gallery", o)) return 1;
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
    std::printf("; second screen %s and %s; shiny button %s\n",
                g.secondScreenOpened ? "opened" : "NOT opened",
                g.secondScreenClosed ? "closed" : "NOT closed", g.shinyPulsing ? "pulsing" : "still");
    for (const std::string& shot : g.screenshots) std::printf("  screenshot: %s\n", shot.c_str());
    return g.scriptDone && g.secondScreenOpened && g.secondScreenClosed ? 0 : 1;
}

// Plays the game scene like a person would: presses on the next free piece (one whose parent has
// snapped) as far from its pin as its colliders reach, moves the finger round the pin toward the
// solved angle a little ahead of the piece, and lifts once the piece has snapped. A piece that
// won't come is let go after a while and tried again later.
class AutoplayBot final : public InputSource {
  public:
    int touches = 0;
    int giveUps = 0;

    void Pump(InputState& input, int64_t) override {
        pinwood::LevelManager* lm = pinwood::LevelManager::Instance();
        Camera* cam = Camera::Main();
        if (!lm || !lm->Level || !cam) return;
        if (pinwood::PieceActor* p = held_.Get()) {
            if (p->IsSnapped || ++heldFrames_ > kHoldFrames) {
                if (!p->IsSnapped) ++giveUps;
                input.TouchUp(0, finger_);
                held_ = nullptr;
                last_ = p;
                return;
            }
            const Vec3 pin = p->transform()->Position();
            const float current = p->transform()->EulerAngles().z;
            const float delta = Mathf::DeltaAngle(current, p->CorrectTransform.Rotation.z);
            const float ahead = current + std::clamp(delta, -25.0f, 25.0f);
            finger_ = Screen(cam, pin + Quat::Euler(0, 0, ahead) * grabLocal_);
            input.TouchMove(0, finger_);
            return;
        }
        if (level_ != lm->Level.Get()) {
            level_ = lm->Level.Get();
            last_ = nullptr;
        }
        pinwood::PieceActor* pick = nullptr;
        for (const auto& ref : lm->Level->PieceTransforms) {
            pinwood::PieceActor* p = ref.Get();
            if (!p || p->IsSnapped || (p->DependentPiece && !p->DependentPiece->IsSnapped)) continue;
            // The one just given up on goes last, so another piece gets a turn.
            if (!pick || pick == last_.Get()) pick = p;
        }
        if (!pick || !GrabPoint(pick, grabLocal_)) return;
        finger_ = Screen(cam, pick->transform()->Position() + pick->transform()->Rotation() * grabLocal_);
        input.TouchDown(0, finger_);
        held_ = pick;
        heldFrames_ = 0;
        ++touches;
    }

  private:
    static constexpr int kHoldFrames = 600;

    // The centre of the collider box farthest from the pin (local to the piece, in its plane).
    static bool GrabPoint(pinwood::PieceActor* piece, Vec3& local) {
        float best = -1;
        for (Transform* child : piece->transform()->Children()) {
            auto* boxes = child->gameObject()->GetComponent<BoxCompoundCollider>();
            if (!boxes) continue;
            for (const BoxCompoundCollider::Box& b : boxes->Boxes()) {
                const float d = b.center.x * b.center.x + b.center.y * b.center.y;
                if (d > best) {
                    best = d;
                    local = {b.center.x, b.center.y, 0};
                }
            }
        }
        return best >= 0;
    }
    static Vec2 Screen(Camera* cam, Vec3 world) {
        const Vec3 s = cam->WorldToScreenPoint({world.x, world.y, -0.1f});
        return {s.x, s.y};
    }
    Ref<pinwood::PieceActor> held_;
    Ref<pinwood::PieceActor> last_;
    pinwood::LevelData* level_ = nullptr;
    Vec3 grabLocal_;
    Vec2 finger_;
    int heldFrames_ = 0;
};

// The game: in a window until it is closed; headless the autoplay bot plays for at most `frames`
// frames, the screenshot is taken a moment after the win (or at the end), and the run goes on
// until the next level has loaded.
int RunGame(Runtime& rt, bool headless, int frames, const std::string& screenshot) {
    GraphicsOptions o;
    if (!StartGraphics(headless, "Pinwood", o)) return 1;
    pinwood::RegisterGameScene(3);
    rt.LoadScene(3);
    if (!o.headless) {
        std::printf("pinwood: window on %s; turn the pieces about their pins; close the window to quit\n",
                    Graphics::Get().RendererName().c_str());
        return RunWindow(rt, frames, screenshot);
    }

    rt.StepFrames(2);  // builds the scene and loads the first level
    pinwood::LevelManager* lm = pinwood::LevelManager::Instance();
    pinwood::GameIgniter* igniter = pinwood::GameIgniter::Instance();
    if (!lm || !igniter || !lm->Level) {
        std::fprintf(stderr,
                     "pinwood: the game scene has no level (are the baked levels in the resources?)\n");
        return 1;
    }
    const int firstLevel = lm->CurrentLevelId;
    const size_t pieces = lm->Level->PieceTransforms.size();
    AutoplayBot bot;
    rt.AddInputSource(&bot);
    const int shotDelay = 2;  // the solved board, before the win animation covers it
    int wonAt = -1, shotAt = -1, nextAt = -1, f = 0;
    size_t snapped = 0;
    const int32_t passedBefore = igniter->PlayerData->Model.LevelsPassed;
    for (; f < frames && rt.IsPlaying(); ++f) {
        if (wonAt < 0 && lm->Level) {
            snapped = 0;
            for (const auto& ref : lm->Level->PieceTransforms)
                if (ref && ref->IsSnapped) ++snapped;
        }
        if (wonAt < 0 && igniter->PlayerData->Model.LevelsPassed > passedBefore) {
            wonAt = f;
            rt.RemoveInputSource(&bot);
        }
        if (shotAt < 0 && wonAt >= 0 && f >= wonAt + shotDelay && !screenshot.empty()) {
            Graphics::Get().CaptureScreenshot(screenshot);
            shotAt = f;
        }
        if (wonAt >= 0 && nextAt < 0 &&
            pinwood::UIGameEnd::Instance().Activations + pinwood::UIChest::Instance().Activations > 0) {
            nextAt = f;
        }
        if (nextAt >= 0 && shotAt >= 0 && f > shotAt + 2) break;
        rt.StepFrame();
    }
    if (wonAt < 0) {
        rt.RemoveInputSource(&bot);
        if (!screenshot.empty()) {
            Graphics::Get().CaptureScreenshot(screenshot);
            shotAt = f;
        }
    }
    rt.StepFrames(2);  // let the screenshot be written
    std::printf("pinwood game (headless, %s): level %d, %zu pieces, %d frames\n",
                Graphics::Get().RendererName().c_str(), firstLevel, pieces, f);
    std::printf("  %zu of %zu pieces snapped under %d touches (%d let go unsnapped)\n", snapped, pieces,
                bot.touches, bot.giveUps);
    if (wonAt >= 0)
        std::printf("  level won at frame %d (%.1f s)\n", wonAt, double(wonAt) / 60.0);
    else
        std::printf("  level NOT won within %d frames\n", frames);
    if (nextAt >= 0)
        std::printf("  next level loaded at frame %d: level %d, %zu pieces\n", nextAt, lm->CurrentLevelId,
                    lm->Level ? lm->Level->PieceTransforms.size() : size_t(0));
    else if (wonAt >= 0)
        std::printf("  next level NOT loaded within the run\n");
    if (!screenshot.empty()) std::printf("  screenshot: %s (frame %d)\n", screenshot.c_str(), shotAt);
    return wonAt >= 0 && nextAt >= 0 ? 0 : 1;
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
    std::string scene = "game";
    std::string screenshot;
    std::string dataDir;
    std::string logFile;
    bool offline = false;
    cli.add_flag("--headless", headless, "Run without a window: scripted input, exact 1/60 s frames");
    cli.add_option("--frames", frames,
                   "Frames to run headless before quitting (default: 240 board, 600 engine, 3600 game)")
        ->check(CLI::PositiveNumber);
    cli.add_option(
           "--scene", scene,
           "What to run: game (the levels), board (pieces on pins, physics), gallery (the UI toolkit) or "
           "engine (headless only)")
        ->check(CLI::IsMember({"game", "board", "gallery", "engine"}));
    bool debugPanel = false;
    cli.add_flag("--debug-panel", debugPanel, "Open the debug options panel at start (F1 toggles it)");
    std::string shotDir;
    cli.add_option("--screenshot-dir", shotDir, "Gallery: where the headless run writes its screenshots");
    cli.add_option("--screenshot", screenshot,
                   "Board and game: write a PNG (headless: board mid-drag, game after the win)");
    cli.add_option("--data-dir", dataDir,
                   "Where the player's data is kept (default: the XDG data directory)");
    cli.add_option("--log-file", logFile, "Also write the log to this file");
    cli.add_flag("--offline", offline,
                 "Treat the internet as unreachable (the SDK's services are not contacted)");
    CLI11_PARSE(cli, argc, argv);

    if (!logFile.empty() && !Debug::SetLogFile(logFile)) {
        std::fprintf(stderr, "pinwood: can't open the log file %s\n", logFile.c_str());
        return 2;
    }

    // The headless game plays from a fresh start (level 0) unless told where the player's data is.
    std::filesystem::path freshData;
    if (scene == "game" && headless && dataDir.empty()) {
        freshData = std::filesystem::temp_directory_path() / ("pinwood-autoplay-" + std::to_string(getpid()));
        std::error_code ec;
        std::filesystem::remove_all(freshData, ec);
        dataDir = freshData.string();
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
        std::fprintf(stderr,
                     "pinwood: the SDK settings (resource VeskSettings) can't be read; see the log above\n");
        return 1;
    }
    vesk::ConnectPlatformServices();
    platform::Network().SetForcedOffline(offline);

    if (scene != "engine") {
        InstallDebugPanel(debugPanel);
        // Engine-level options until the game brings its own.
        auto options = std::make_shared<OptionsContainer>("Engine");
        options->AddFloat(
            "Time", "TimeScale", [] { return Time::TimeScale(); }, [](float v) { Time::SetTimeScale(v); });
        options->AddInt(
            "Time", "TargetFrameRate", [] { return Time::TargetFrameRate(); },
            [](int v) { Time::SetTargetFrameRate(v); });
        options->AddAction("Application", "Quit", [] { Application::Quit(); });
        DebugPanel::Get().AddOptions(options);
    }
    int status = 0;
    if (scene == "engine")
        status = RunEngineScene(rt, frames > 0 ? frames : 600);
    else if (scene == "game")
        status = RunGame(rt, headless, frames > 0 ? frames : (headless ? 3600 : 0), screenshot);
    else if (scene == "gallery")
        status = RunGallery(rt, headless, frames > 0 ? frames : 1200, shotDir);
    else
        status = RunBoard(rt, headless, frames > 0 ? frames : (headless ? 240 : 0), screenshot);
    rt.Quit();
    if (!freshData.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(freshData, ec);
    }
    return status;
}

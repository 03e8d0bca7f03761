// The game scene at play, headless and without a graphics context (nothing draws): a generated
// 12-piece level with physics, every piece's snap test, the camera framing and the tween service
// running, and one piece dragged by a finger that circles through the real input path (input
// state, input manager, player controller, driven body).
//
// BM_GameFrame: one frame of that scene. Goal: under 1 % of a 60 Hz frame (167 us) on one core,
// and no heap allocation per frame once warm (operator new and Bullet's allocator hook counted).
// BM_LevelLoad: LevelManager::LoadLevel, the same level again (a restart), another level cold
// (template read from disk, picture decoded) or another level after a win (read during the win
// animation), plus the frame that starts its objects (the
// final picture and the pins are made there). Goal: under 5 ms.
//
// BM_GameFrameWithAds: the same frame with the SDK's analytics and ads running (see there).
//
// The content is the build's generated one (<build>/resources, "Levels/{id}"); the player's data
// goes to a fresh folder under $PINWOOD_TEST_TMP (or /tmp).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/graphics.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/game_igniter.h"
#include "game/game_scene.h"
#include "game/level_data.h"
#include "game/level_manager.h"
#include "game/mover_actor.h"
#include "game/piece_actor.h"
#include "game/player_controller.h"
#include "platform/desktop_ad_mediation.h"
#include "platform/reachability.h"
#include "sdk/ads/banner_background.h"
#include "sdk/ads/vesk_ads.h"
#include "sdk/analytics/vesk_analytics.h"
#include "sdk/core/device_utils.h"
#include "sdk/core/game_config.h"
#include "sdk/core/request_runner.h"
#include "sdk/core/routine_runner.h"
#include "tests/support/alloc_counter.h"
#include "tests/support/bullet_alloc_counter.h"
#include "tests/support/test_dir.h"

using namespace engine;
using namespace pinwood;
namespace fs = std::filesystem;

namespace {

constexpr int kPieces = 12;
constexpr double kFrameSeconds = 1.0 / 60.0;

ApplicationInfo BenchApp() {
    ApplicationInfo app;
    app.dataDirectory = pinwood_test::FreshDir("game_bench", "data").string();
    return app;
}

/// Pieces of a level template, as its root LevelData lists them; -1 when it has none.
int PieceCount(const Template& tmpl) {
    for (const auto& c : tmpl.description.value("components", Json::array()))
        if (c.value("type", std::string()) == "LevelData")
            return int(c.value("fields", Json::object()).value("PieceTransforms", Json::array()).size());
    return -1;
}

/// The first two generated levels with `pieces` pieces (fewer when there are not two). Levels grow
/// with their id, so the search walks up from 0; the templates it passed leave the cache again
/// afterwards. Searched once per run.
const std::vector<int>& FindLevels(int pieces) {
    static const std::vector<int> found = [pieces] {
        Resources& res = Resources::Get();
        std::vector<int> result;
        for (int id = 0; result.size() < 2; ++id) {
            const std::string path = "Levels/" + std::to_string(id);
            if (res.Resolve(path, {".json"}).empty()) break;
            if (auto tmpl = res.LoadTemplate(path); tmpl && PieceCount(*tmpl) == pieces) result.push_back(id);
        }
        res.UnloadUnusedAssets();
        return result;
    }();
    return found;
}

/// The first generated level with `pieces` pieces; -1 when there is none.
int FindLevel(int pieces) {
    const std::vector<int>& ids = FindLevels(pieces);
    return ids.empty() ? -1 : ids.front();
}

/// A finger that presses on a piece and then circles about the press point, forever (the first
/// move steps out onto the circle; only the press has to land on the piece). Positions
/// are worked out once, at the press, so pumping it costs nothing but the event itself.
class CircleFinger final : public InputSource {
  public:
    bool Press(Vec3 world, float radius) {
        Camera* cam = Camera::Main();
        if (!cam) return false;
        const Vec3 c = cam->WorldToScreenPoint({world.x, world.y, kPlaneZ});
        const Vec3 e = cam->WorldToScreenPoint({world.x + radius, world.y, kPlaneZ});
        centre_ = {c.x, c.y};
        radiusPx_ = std::fabs(e.x - c.x);
        pressed_ = false;
        return true;
    }
    void Pump(InputState& input, int64_t) override {
        if (!pressed_) {
            input.TouchDown(0, centre_);
            pressed_ = true;
            return;
        }
        // One turn every two seconds.
        angle_ += 2.0f * kPi * float(kFrameSeconds) / 2.0f;
        if (angle_ > 2.0f * kPi) angle_ -= 2.0f * kPi;
        input.TouchMove(0, centre_ + Vec2{radiusPx_ * std::cos(angle_), radiusPx_ * std::sin(angle_)});
    }

  private:
    static constexpr float kPlaneZ = -0.1f;  // the hit plane
    Vec2 centre_;
    float radiusPx_ = 0;
    float angle_ = 0;
    bool pressed_ = false;
};

/// The game scene, started, with the 12-piece level loaded in place of the first one.
struct Game {
    Runtime rt{std::make_unique<ManualClock>(), BenchApp()};
    int levelId = -1;
    std::string error;

    Game() {
        rt.RegisterScene(0, {"Game", BuildGameScene});
        rt.LoadScene(0);
        rt.StepFrames(2);
        LevelManager* lm = LevelManager::Instance();
        GameIgniter* igniter = GameIgniter::Instance();
        if (!lm || !igniter) {
            error = "the game scene did not start";
            return;
        }
        levelId = FindLevel(kPieces);
        if (levelId < 0) {
            error = "no generated level with 12 pieces under the resource roots (build levelgen_content)";
            return;
        }
        igniter->PlayerData->Model.CurrentLevelId = levelId;
        lm->LoadLevel();
        rt.StepFrames(2);
        if (!lm->Level || lm->CurrentLevelId != levelId || int(lm->Level->PieceTransforms.size()) != kPieces)
            error = "level " + std::to_string(levelId) + " did not load";
    }

    int Snapped() const {
        int n = 0;
        if (LevelData* level = LevelManager::Instance()->Level.Get())
            for (const auto& ref : level->PieceTransforms) n += ref && ref->IsSnapped ? 1 : 0;
        return n;
    }
};

/// A grab point on a piece: the centre of its collider box farthest from the pin, so a small
/// circle of the finger swings the piece a few degrees each way, far from its solved angle (a
/// generated level starts every piece at least 45 degrees off; the run reports any snap).
Vec3 GrabPoint(PieceActor* piece) {
    Vec3 best = piece->transform()->Position();
    float bestDistance = -1;
    std::vector<BoxCompoundCollider*> compounds;
    piece->gameObject()->GetComponentsInChildren(compounds, true);
    for (BoxCompoundCollider* c : compounds)
        for (const BoxCompoundCollider::Box& b : c->Boxes()) {
            const Vec3 w = c->transform()->TransformPoint(b.center);
            const Vec3 d = w - piece->transform()->Position();
            const float distance = d.x * d.x + d.y * d.y;
            if (distance > bestDistance) {
                bestDistance = distance;
                best = w;
            }
        }
    return best;
}

/// Presses the finger on a piece of the loaded level and warms the scene up with it held; false
/// (the benchmark skipped with the reason) when the game or the grab is not there.
bool GrabAndWarm(Game& game, CircleFinger& finger, benchmark::State& state) {
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return false;
    }
    if (Graphics* g = game.rt.FindService<Graphics>(); g && g->IsReady()) {
        state.SkipWithError("a graphics context exists; this benchmark runs without one");
        return false;
    }
    LevelData* level = LevelManager::Instance()->Level.Get();
    PlayerController* pc = PlayerController::Instance();
    // Any unsnapped piece will do; the touch grabs whichever piece lies on top at that point.
    PieceActor* piece = level->PieceTransforms[0].Get();
    if (!finger.Press(GrabPoint(piece), 0.08f)) {
        state.SkipWithError("no main camera");
        return false;
    }
    game.rt.AddInputSource(&finger);
    game.rt.StepFrames(240);  // warm: the grab holds, the camera has framed, every buffer sized
    if (!pc->SelectedPiece || !pc->Mover || !pc->Mover->gameObject()->ActiveSelf()) {
        state.SkipWithError("the touch did not grab a piece");
        return false;
    }
    return true;
}

void BM_GameFrame(benchmark::State& state) {
    Game game;
    CircleFinger finger;
    if (!GrabAndWarm(game, finger, state)) return;
    LevelData* level = LevelManager::Instance()->Level.Get();
    PlayerController* pc = PlayerController::Instance();
    const int snappedBefore = game.Snapped();

    long long frames = 0;
    const long long before = pinwood_test::Allocations();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        game.rt.StepFrame();
        ++frames;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long long allocations = pinwood_test::Allocations() - before;
    // Untimed: one more turn of the finger, to show that the held piece really swings.
    float low = 360, high = -360;
    for (int i = 0; i < 120; ++i) {
        game.rt.StepFrame();
        if (PieceActor* held = pc->SelectedPiece.Get()) {
            const float z = held->transform()->EulerAngles().z;
            const float a = z > 180 ? z - 360 : z;
            low = std::min(low, a);
            high = std::max(high, a);
        }
    }
    game.rt.RemoveInputSource(&finger);

    const double perFrame = frames ? seconds / double(frames) : 0.0;
    state.counters["frame_share_pct"] = 100.0 * perFrame / kFrameSeconds;
    state.counters["allocs_per_frame"] = frames ? double(allocations) / double(frames) : 0.0;
    state.counters["level"] = game.levelId;
    state.counters["pieces"] = double(level->PieceTransforms.size());
    state.counters["objects"] = double(game.rt.ObjectCount());
    state.counters["tweens"] = double(Tweens::Get().ActiveCount());
    state.counters["dragging"] = pc->SelectedPiece ? 1 : 0;
    state.counters["swing_deg"] = high > low ? high - low : 0.0;
    state.counters["snapped_in_run"] = game.Snapped() - snappedBefore;
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond);

// Argument mode: 0 loads the same level again, as a restart does (the level manager keeps the
// current level's template and picture, so nothing is read from disk); 1 loads the other of two
// 12-piece levels each time, cold: every load reads and parses its template and decodes its
// picture; 2 is the same move to another level as after a win, whose animation has read the next
// level's template and picture already (untimed here, as it happens during the animation).
void BM_LevelLoad(benchmark::State& state) {
    Game game;
    if (!game.error.empty()) {
        state.SkipWithError(game.error.c_str());
        return;
    }
    const std::vector<int>& ids = FindLevels(kPieces);
    const bool alternate = state.range(0) != 0;
    const bool preloaded = state.range(0) == 2;
    if (alternate && ids.size() < 2) {
        state.SkipWithError("there are not two levels of 12 pieces");
        return;
    }
    LevelManager* lm = LevelManager::Instance();
    PlayerData& player = *GameIgniter::Instance()->PlayerData;
    using Clock = std::chrono::steady_clock;
    double loadSeconds = 0, frameSeconds = 0;
    long long loads = 0, allocations = 0;
    int32_t want = game.levelId;
    for (auto _ : state) {
        if (alternate) want = want == ids[0] ? ids[1] : ids[0];
        player.Model.CurrentLevelId = want;  // as a level in progress
        if (preloaded) {
            state.PauseTiming();
            lm->PreloadNextLevel();
            state.ResumeTiming();
        }
        const long long before = pinwood_test::Allocations();
        const auto t0 = Clock::now();
        lm->LoadLevel();
        const auto t1 = Clock::now();
        game.rt.StepFrame();  // the level's own start: final picture, pins
        const auto t2 = Clock::now();
        allocations += pinwood_test::Allocations() - before;
        loadSeconds += std::chrono::duration<double>(t1 - t0).count();
        frameSeconds += std::chrono::duration<double>(t2 - t1).count();
        ++loads;
    }
    if (lm->CurrentLevelId != want || !lm->Level || int(lm->Level->PieceTransforms.size()) != kPieces) {
        state.SkipWithError("the level did not load");
        return;
    }
    const double n = loads ? double(loads) : 1.0;
    state.counters["load_ms"] = 1e3 * loadSeconds / n;
    state.counters["first_frame_ms"] = 1e3 * frameSeconds / n;
    state.counters["allocs_per_load"] = double(allocations) / n;
    state.counters["level"] = want;
    state.counters["objects"] = double(game.rt.ObjectCount());
}
BENCHMARK(BM_LevelLoad)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The game frame of BM_GameFrame with the SDK's analytics and ads running over the mediation
// simulator (offline: events wait in the store). Mode 0: the banner shows over its background
// strip, an interstitial and a rewarded video are loaded; 1: every load is on its way; 2: an
// interstitial plays (headless, its countdown running). In each, nothing changes state during the
// timed frames. Goal: the frame of BM_GameFrame plus a few microseconds, 0 allocations per frame.
void BM_GameFrameWithAds(benchmark::State& state) {
    const int mode = int(state.range(0));
    Game game;
    platform::Network().SetForcedOffline(true);
    platform::AdSimulatorSettings sim = platform::AdSimulatorSettings::Load();
    sim.initializedDelaySeconds = 0;
    sim.presentation = platform::AdPresentation::Headless;
    sim.viewerWatchesToEnd = true;
    for (platform::AdSimulatorUnitSettings* unit : {&sim.interstitial, &sim.rewarded, &sim.banner}) {
        unit->fillRate = 1;
        unit->minLatencySeconds = unit->maxLatencySeconds = mode == 1 ? 1e6 : 0.1;
        unit->durationSeconds = 1e6;
    }
    platform::InstallAdMediation(std::make_unique<platform::DesktopAdMediation>(sim));
    // What the SDK's start brings up for analytics, without its wait for the network.
    vesk::RequestRunner::Instance();
    vesk::RoutineRunner::Instance();
    vesk::VeskGameConfig::Instance().Init();
    vesk::ConnectPlatformServices();
    vesk::analytics::VeskAnalytics::Instance()->Init();
    vesk::ads::RegisterAdComponents();
    UI::LoadLayout("Prefabs/BannerBackground");
    {
        auto ads = std::make_unique<vesk::ads::VeskAds>();
        ads->PreInitializeMediation();
        ads->Init(vesk::ads::MediationMode::Mediated);
        ads->ShowBanner([](float) {});
        CircleFinger finger;
        if (GrabAndWarm(game, finger, state)) {
            if (mode == 2) {
                ads->ShowInterstitial([] {}, true);
                game.rt.StepFrames(10);
            }
            auto& mediation = dynamic_cast<platform::DesktopAdMediation&>(platform::AdMediationService());
            long long frames = 0;
            const long long before = pinwood_test::Allocations();
            const auto start = std::chrono::steady_clock::now();
            for (auto _ : state) {
                game.rt.StepFrame();
                ++frames;
            }
            const double seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            const long long allocations = pinwood_test::Allocations() - before;
            game.rt.RemoveInputSource(&finger);
            state.counters["frame_us"] = frames ? 1e6 * seconds / double(frames) : 0.0;
            state.counters["allocs_per_frame"] = frames ? double(allocations) / double(frames) : 0.0;
            state.counters["banner_shown"] =
                mediation.IsBannerVisible(ads->Banner() ? ads->Banner()->AdUnit() : "") ? 1 : 0;
            state.counters["inter_loaded"] = ads->IsInterstitialAvailable() ? 1 : 0;
            state.counters["rewarded_loaded"] = ads->IsRewardedLoaded() ? 1 : 0;
            state.counters["ad_playing"] = mediation.ShowingUnit().empty() ? 0 : 1;
        }
    }
    platform::InstallAdMediation(nullptr);
}
BENCHMARK(BM_GameFrameWithAds)->ArgName("mode")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

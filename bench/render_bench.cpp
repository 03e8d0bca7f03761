// One frame of a level, drawn headless on llvmpipe: gradient sky, a wooden board, 20 pieces on
// pins (wood sides, tinted faces) casting shadows, a caption and a confetti burst in flight. The
// wood is the game's: its shader, and a generated piece texture from the build's resources.
// One piece turns a little each frame, so every frame differs (its view and its shadow): a frame
// the window would really draw. Reported: the time of a frame with the graphics defaults (msaa 0,
// shadow 0 in the names), at 540 x 960 and at 1080 x 1920, beside the earlier fixed settings
// (4x MSAA, a 2048 shadow map) and single settings changed. Goals on two cores (`taskset -c 0,1`,
// LP_NUM_THREADS=2): 16.7 ms at 540 x 960 (a 60 fps window), 33 ms at 1080 x 1920.
// Heap allocations per frame are counted (goal: none once warm).
#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>

#include "engine/render/png_writer.h"
#include "engine/render/render.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "game/shaders.h"
#include "tests/support/alloc_counter.h"

using namespace engine;

namespace {

Transform* gTurning = nullptr;  // the piece that turns each frame

void BuildLevel() {
    GameObject* camGo = GameObject::Create("Main Camera");
    camGo->SetTag("MainCamera");
    camGo->transform()->SetPosition({0, 0, -15});
    auto* cam = camGo->AddComponent<Camera>();
    cam->SetFieldOfView(50);
    auto sky = Material::Create(Shaders::Gradient);
    cam->SetBackgroundMaterial(sky);

    pinwood::RegisterGameShaders();
    auto grain = Resources::Get().LoadTexture("PieceTextures/0");
    auto boardWood = Material::Create(pinwood::kWoodShader);
    boardWood->SetColor(Color::FromBytes(196, 132, 82));
    boardWood->SetMainTexture(grain);
    auto sideWood = Material::Create(pinwood::kWoodShader);
    sideWood->SetColor(Color::FromBytes(240, 196, 140));
    sideWood->SetMainTexture(grain);

    const Vec2 plank[] = {{-3.4f, -4.6f}, {3.4f, -4.6f}, {3.4f, 4.6f}, {-3.4f, 4.6f}};
    GameObject* board = GameObject::Create("Board");
    board->transform()->SetPosition({0, 0, 0.6f});
    auto* br = board->AddComponent<MeshRenderer>();
    br->SetMesh(Mesh::ExtrudedPolygon(plank, {0.4f, 1.0f}));
    br->SetSharedMaterial(boardWood);

    // 20 pieces in a 4 x 5 grid: concave notched outlines of 12 points.
    for (int i = 0; i < 20; ++i) {
        std::vector<Vec2> outline;
        for (int k = 0; k < 12; ++k) {
            const float a = float(k) / 12.0f * 2.0f * kPi;
            const float r = k % 3 == 0 ? 0.35f : 0.65f;
            outline.push_back({r * std::cos(a), r * std::sin(a)});
        }
        GameObject* go = GameObject::Create("Piece");
        go->transform()->SetPosition({-2.4f + 1.6f * float(i % 4), -3.6f + 1.8f * float(i / 4), 0});
        go->transform()->SetEulerAngles({0, 0, 17.0f * float(i)});
        auto* r = go->AddComponent<MeshRenderer>();
        r->SetMesh(Mesh::ExtrudedPolygon(outline, {0.25f, 1.0f}));
        auto face = Material::Create(pinwood::kWoodShader);
        face->SetColor(Color(0.5f + 0.025f * float(i), 0.6f, 0.9f - 0.03f * float(i)));
        face->SetMainTexture(grain);
        r->SetSharedMaterials({face, sideWood});
        if (i == 9) gTurning = go->transform();
    }

    GameObject* title = GameObject::Create("Title");
    title->transform()->SetPosition({0, 5.4f, -0.1f});
    auto* text = title->AddComponent<TextRenderer>();
    text->SetText("完美!");
    text->SetSize(1.1f);

    GameObject* fx = GameObject::Create("Confetti");
    auto* ps = fx->AddComponent<ParticleSystem>();
    ps->Settings().burstCount = 150;
    ps->Settings().lifetimeMin = ps->Settings().lifetimeMax = 1e6f;  // stays in flight for the run
    ps->Settings().gravity = {};
    ps->Play();
    ps->Simulate(0.3f);
}

// A UI-like overlay each frame: a button and two captions.
void DrawOverlay() {
    ScreenBatch& b = Graphics::Get().Overlay();
    b.Clear();
    const float w = float(Screen::Width()), h = float(Screen::Height()), k = h / 960.0f;
    const Rect button{w * 0.5f - 130 * k, 50 * k, 260 * k, 84 * k};
    b.AddRect(button, Color::FromBytes(255, 170, 60));
    TextStyle st;
    st.size = 44 * k;
    st.alignment = TextAnchor::MiddleCenter;
    b.AddText("下一关", st, button, Color::White());
    st.size = 26 * k;
    b.AddText("Level 12 · 第十二关", st, {0, h - 70 * k, w, 50 * k}, Color::Black());
}

void BM_RenderFrame(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    Runtime rt(std::make_unique<ManualClock>());
    GraphicsOptions o;
    o.headless = true;
    o.width = width;
    o.height = height;
    if (state.range(2) > 0) o.msaaSamples = static_cast<int>(state.range(2));
    if (state.range(3) > 0) o.shadowMapSize = static_cast<int>(state.range(3));
    Graphics& g = Graphics::Get();
    std::string error;
    if (!g.Init(o, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    BuildLevel();
    // Warm up: compile shaders, upload meshes and textures, fill the glyph atlas.
    for (int i = 0; i < 5; ++i) {
        DrawOverlay();
        g.RenderNow();
    }
    g.Finish();
    const long long before = pinwood_test::Allocations();
    float angle = 0;
    for (auto _ : state) {
        angle += 1.0f;
        gTurning->SetEulerAngles({0, 0, angle});
        DrawOverlay();
        g.RenderNow();
        g.Finish();  // llvmpipe works on its own threads: wait for the picture
    }
    const double frames = double(state.iterations());
    state.counters["allocs/frame"] = double(pinwood_test::Allocations() - before) / frames;
    state.counters["draw_calls"] = g.LastFrameStats().drawCalls;
    state.counters["triangles"] = g.LastFrameStats().triangles;
    state.SetLabel(g.RendererName());
}

BENCHMARK(BM_RenderFrame)
    ->ArgNames({"w", "h", "msaa", "shadow"})  // 0: the graphics defaults
    ->Args({540, 960, 0, 0})
    ->Args({1080, 1920, 0, 0})
    ->Args({540, 960, 4, 2048})
    ->Args({540, 960, 1, 0})
    ->Args({1080, 1920, 4, 2048})
    ->Args({1080, 1920, 4, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A window's frame while nothing on screen changes (headless here, drawing by itself every frame as
// a window does): the whole runtime frame, which finds the picture unchanged and neither draws
// nor swaps. Goal: a small share of a 60 Hz frame (an idle window under 0.3 core), no allocation.
void BM_StillFrame(benchmark::State& state) {
    Runtime rt(std::make_unique<ManualClock>());
    GraphicsOptions o;
    o.headless = true;
    o.renderEveryFrame = true;
    Graphics& g = Graphics::Get();
    std::string error;
    if (!g.Init(o, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    BuildLevel();
    rt.FindObjectOfType<ParticleSystem>()->Clear();  // nothing in flight
    rt.StepFrames(5);
    const int64_t drawn = g.FramesDrawn();
    const long long before = pinwood_test::Allocations();
    for (auto _ : state) rt.StepFrame();
    state.counters["allocs/frame"] =
        double(pinwood_test::Allocations() - before) / double(state.iterations());
    state.counters["drawn"] = double(g.FramesDrawn() - drawn);
}
BENCHMARK(BM_StillFrame)->Unit(benchmark::kMicrosecond);

// A screenshot's PNG: a drawn 540 x 960 level frame written to a file (the encoder alone; the
// picture is read back once). Goal: a few milliseconds, so the first PNG comes soon after start.
void BM_ScreenshotPng(benchmark::State& state) {
    Runtime rt(std::make_unique<ManualClock>());
    GraphicsOptions o;
    o.headless = true;
    Graphics& g = Graphics::Get();
    std::string error;
    if (!g.Init(o, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    BuildLevel();
    DrawOverlay();
    const auto frame = g.ReadPixels();
    const std::string file = (std::filesystem::temp_directory_path() / "pinwood_bench_shot.png").string();
    int64_t bytes = 0;
    for (auto _ : state) {
        if (!WriteScreenPng(file, frame->width, frame->height, frame->pixels.data(),
                            static_cast<size_t>(frame->width) * 4, false, true)) {
            state.SkipWithError("the PNG was not written");
            break;
        }
        bytes = static_cast<int64_t>(std::filesystem::file_size(file));
    }
    state.counters["kB"] = double(bytes) / 1024.0;
    std::filesystem::remove(file);
}
BENCHMARK(BM_ScreenshotPng)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

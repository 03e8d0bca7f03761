/*
 * Exercises scene building, input, routines, tweens and preferences without any physics. BuildDemo
 * resets the report, creates five turned pieces and the helper objects, and from then on the
 * behaviours and the Narrate routine update the shared counters. Report() adds the clock values
 * when asked.
 */
#include "demo_scene.h"

#include <cmath>
#include <vector>

#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/routine.h"
#include "engine/runtime.h"
#include "engine/tween/shortcuts.h"
#include "engine/tween/tween.h"

using namespace engine;

namespace demo {

namespace {

// Written by the pieces, the touch counter and the routine alike, so BuildDemo clears it before it
// creates them.
DemoReport gReport;

// A piece turns about its pin toward its solved angle while the finger is down on it.
struct DemoPiece : Behaviour {
    float solvedAngle = 0;
    float angle = 0;
    bool settled = false;
    void Start() override { transform()->SetLocalEulerAngles({0, 0, angle}); }
    // Any touch turns every unsettled piece, by at most 180 degrees per second: 3 degrees in a
    // frame of 1/60 s. The last step is cut to the angle left, so it can't overshoot. Within 2
    // degrees the piece counts as settled, once, and stops turning.
    void Update() override {
        if (settled) return;
        if (Input::TouchCount() > 0) {
            const float delta = Mathf::DeltaAngle(angle, solvedAngle);
            const float step = 180.0f * Time::DeltaTime();
            angle += std::fabs(delta) <= step ? delta : std::copysign(step, delta);
            transform()->SetLocalEulerAngles({0, 0, angle});
        }
        if (std::fabs(Mathf::DeltaAngle(angle, solvedAngle)) < 2.0f) {
            settled = true;
            ++gReport.settled;
            Debug::Log("demo: piece '" + Name() + "' snapped into place");
        }
    }
};

struct DemoTouchCounter : Behaviour {
    void Update() override {
        if (Input::TouchCount() > 0 && Input::GetTouch(0).phase == TouchPhase::Began) ++gReport.touches;
    }
};

// Narrates on scaled time, then pauses the game and goes on on real time.
Routine Narrate() {
    co_await WaitSeconds(1.0f);
    ++gReport.routineSteps;
    Debug::Log("demo: one scaled second has passed");
    Time::SetTimeScale(0);
    // Has to wait on real time: with the time scale at 0, a scaled wait would not end.
    co_await WaitRealSeconds(0.5f);
    ++gReport.routineSteps;
    Debug::Log("demo: half a real second passed while the time scale was 0");
    Time::SetTimeScale(1);
    // Compares counts, so the order in which pieces settle doesn't matter.
    co_await WaitUntil([] { return gReport.settled == gReport.pieces; });
    ++gReport.routineSteps;
    Debug::Log("demo: every piece is in place");
}

struct DemoDirector : Behaviour {
    void Start() override { StartRoutine(Narrate()); }
};

void BuildDemo() {
    gReport = DemoReport{};
    GameObject* board = GameObject::Create("Board");
    const int count = 5;
    for (int i = 0; i < count; ++i) {
        GameObject* go = GameObject::Create("Piece" + std::to_string(i));
        go->transform()->SetParent(board->transform(), false);
        go->transform()->SetLocalPosition({float(i % 3) - 1.0f, float(i / 3), 0});
        auto* piece = go->AddComponent<DemoPiece>();
        piece->solvedAngle = 0;
        // Starting angles run from 60 to 160 degrees, so the pieces settle one after another.
        piece->angle = 60.0f + 25.0f * float(i);
    }
    // Set before the director exists, since its routine waits for settled to reach this number.
    gReport.pieces = count;
    GameObject::Create("Director")->AddComponent<DemoDirector>();
    GameObject::Create("Touches")->AddComponent<DemoTouchCounter>();

    // A pulsing button stand-in: scale 1 -> 0.94 and back, forever.
    GameObject* button = GameObject::Create("PulseButton");
    ScaleTo(button->transform(), Vec3{0.94f, 0.94f, 1}, 0.5f).SetLoops(-1, LoopType::Yoyo);

    // Goes up by one each time the scene is built, and is saved at once so the next run sees it.
    gReport.launches = PlayerPrefs::GetInt("demo.launches", 0) + 1;
    PlayerPrefs::SetInt("demo.launches", gReport.launches);
    PlayerPrefs::Save();
}

}  // namespace

void RegisterDemoScene() {
    Runtime::Get().RegisterScene(0, {"Demo", BuildDemo});
}

// Refreshes the clock values on each call, so it needs a current runtime. Without the button,
// pulseScale keeps its last value.
const DemoReport& Report() {
    Runtime& rt = Runtime::Get();
    gReport.frames = Time::FrameCount();
    gReport.scaledSeconds = Time::TimeSinceStart();
    gReport.realSeconds = Time::UnscaledTime();
    if (GameObject* b = rt.Find("PulseButton")) gReport.pulseScale = b->transform()->LocalScale().x;
    return gReport;
}

}  // namespace demo

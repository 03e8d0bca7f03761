/*
 * Checks scene switching and the engine clock. Scenes are registered as an index, a name and a
 * build function; a load request waits for the end of the stepped frame, when the old scene's
 * objects are destroyed and the new one is built. The time tests step a manual clock at 60 frames
 * a second and compare scaled, real and fixed-step time with values worked out from the frame
 * count.
 */
#include <gtest/gtest.h>

#include "engine/runtime.h"

using namespace engine;

namespace {

struct Counter : Behaviour {
    // Static, so the count outlives the objects whose destruction it records.
    static inline int destroyed = 0;
    void OnDestroy() override { ++destroyed; }
};

TEST(SceneTest, LoadDestroysTheOldSceneAndKeepsSurvivors) {
    Runtime rt(std::make_unique<ManualClock>());
    int builds0 = 0, builds1 = 0;
    rt.RegisterScene(0, {"Loading", [&] {
                             ++builds0;
                             GameObject::Create("LoadingThing")->AddComponent<Counter>();
                         }});
    rt.RegisterScene(1, {"Game", [&] {
                             ++builds1;
                             GameObject::Create("GameThing")->AddComponent<Counter>();
                         }});
    // The static keeps its value between tests in one process, so start from zero.
    Counter::destroyed = 0;

    GameObject* sdk = GameObject::Create("Resident");
    GameObject* sdkChild = GameObject::Create("ResidentChild");
    sdkChild->transform()->SetParent(sdk->transform());
    DontDestroyOnLoad(sdkChild);  // marks its root
    // A Ref can be tested for life after each switch, which the raw pointer can't.
    Ref<GameObject> resident(sdk);

    rt.LoadScene(0);
    rt.StepFrame();
    EXPECT_EQ(builds0, 1);
    EXPECT_EQ(rt.ActiveSceneName(), "Loading");
    ASSERT_NE(rt.Find("LoadingThing"), nullptr);
    EXPECT_EQ(rt.Find("LoadingThing")->SceneIndex(), 0);
    EXPECT_EQ(sdkChild->SceneIndex(), -1);

    rt.LoadScene("Game");
    EXPECT_NE(rt.Find("LoadingThing"), nullptr) << "the switch happens at the end of the frame";
    rt.StepFrame();
    EXPECT_EQ(rt.Find("LoadingThing"), nullptr);
    EXPECT_NE(rt.Find("GameThing"), nullptr);
    // The one Counter of "Loading" has gone. The reload below destroys the one in "Game" and
    // builds another, giving 2 destroyed and 1 alive.
    EXPECT_EQ(Counter::destroyed, 1);
    EXPECT_TRUE(resident);

    rt.ReloadActiveScene();
    rt.StepFrame();
    EXPECT_EQ(builds1, 2);
    EXPECT_EQ(rt.FindObjectsOfType<Counter>().size(), 1u);
    EXPECT_EQ(Counter::destroyed, 2);
    EXPECT_TRUE(resident);
}

TEST(SceneTest, UnknownSceneIsAnErrorNotACrash) {
    Runtime rt(std::make_unique<ManualClock>());
    rt.LoadScene(7);
    rt.LoadScene("Nowhere");
    // The frame after both failed requests must still run and leave the active index at 0.
    rt.StepFrame();
    EXPECT_EQ(rt.ActiveSceneIndex(), 0);
}

TEST(TimeTest, ScaledAndRealTimeAndFrames) {
    Runtime rt(std::make_unique<ManualClock>());
    rt.StepFrames(60);
    EXPECT_EQ(Time::FrameCount(), 60);
    EXPECT_NEAR(Time::TimeSinceStart(), 1.0, 1e-9);
    Time::SetTimeScale(0.5f);
    // Half speed for one real second adds 0.5 s of scaled time, giving 1.5 s against 2.0 s real.
    rt.StepFrames(60);
    EXPECT_NEAR(Time::TimeSinceStart(), 1.5, 1e-6);
    EXPECT_NEAR(Time::UnscaledTime(), 2.0, 1e-9);
    EXPECT_NEAR(Time::DeltaTime(), 1.0f / 120.0f, 1e-7f);
    EXPECT_NEAR(Time::UnscaledDeltaTime(), 1.0f / 60.0f, 1e-7f);
    Time::SetTimeScale(0);
    rt.StepFrame();
    EXPECT_EQ(Time::DeltaTime(), 0.0f);
    Time::SetTargetFrameRate(60);
    EXPECT_EQ(Time::TargetFrameRate(), 60);
}

}  // namespace

namespace {

struct FixedCounter : engine::Behaviour {
    int steps = 0;
    void FixedUpdate() override { ++steps; }
};

TEST(TimeTest, FixedStepsMatchFramesAtTheSameRate) {
    Runtime rt(std::make_unique<ManualClock>());
    // The step equals the frame length, so a small rounding error in the accumulated time could
    // drop or double a step.
    Time::SetFixedDeltaTime(1.0f / 60.0f);
    auto* counter = GameObject::Create("Fixed")->AddComponent<FixedCounter>();
    rt.StepFrames(120);
    EXPECT_EQ(counter->steps, 120) << "one fixed step per 1/60 s frame, none skipped by rounding";
    Time::SetFixedDeltaTime(0.02f);
    counter->steps = 0;
    rt.StepFrames(60);  // one second
    // 1 / 0.02 is 50 steps, but time left over from the first part can move one step across the
    // boundary.
    EXPECT_NEAR(counter->steps, 50, 1);
}

}  // namespace

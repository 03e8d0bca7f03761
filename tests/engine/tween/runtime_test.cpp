// Tweens inside a runtime: the frame phase they advance in, time scale, links and shortcuts.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "engine/object.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "engine/tween/shortcuts.h"
#include "engine/tween/tween.h"

using namespace engine;

namespace {

class TweenRuntimeTest : public ::testing::Test {
  protected:
    // Each member's initialiser uses what the ones above it set up, so the order of these three
    // matters.
    Runtime rt{std::make_unique<ManualClock>()};
    GameObject* piece = GameObject::Create("Piece");
    Transform* t = piece->transform();
};

// Starts a tween from its first Update and writes down what LateUpdate sees each frame.
struct Starter : Behaviour {
    std::function<void()> onFirstUpdate;
    std::function<void()> onLateUpdate;
    // Set on the first Update even when no callback is present, so onFirstUpdate has to be
    // assigned before the first frame.
    bool fired = false;
    void Update() override {
        if (!fired && onFirstUpdate) onFirstUpdate();
        fired = true;
    }
    void LateUpdate() override {
        if (onLateUpdate) onLateUpdate();
    }
};

// Pins the order inside a frame: Update, then tweens, then LateUpdate. A tween made in Update of
// frame 1 is skipped by that frame's tween phase, first moves in frame 2, and needs 12 frames for
// 0.2 s, so it completes in frame 13.
TEST_F(TweenRuntimeTest, CreatedMidFrameAdvancesFromTheNextFrame) {
    float v = 0;
    int64_t createdIn = 0, completedIn = 0;
    std::vector<float> lateValues;
    auto* s = piece->AddComponent<Starter>();
    s->onFirstUpdate = [&] {
        createdIn = Time::FrameCount();
        To([&] { return v; }, [&](float x) { v = x; }, 1.0f, 0.2f).SetEase(Ease::Linear).OnComplete([&] {
            completedIn = Time::FrameCount();
        });
    };
    // Runs once a frame, so index 0 is frame 1 and index 1 is frame 2.
    s->onLateUpdate = [&] { lateValues.push_back(v); };
    rt.StepFrames(20);
    ASSERT_EQ(createdIn, 1);
    EXPECT_EQ(completedIn, createdIn + 12);
    EXPECT_EQ(lateValues[0], 0.0f) << "not moved in the frame it was created in";
    EXPECT_NEAR(lateValues[1], 1.0f / 12.0f, 1e-5f) << "moved before LateUpdate of the next";
}

TEST_F(TweenRuntimeTest, CreatedBetweenFramesEndsOnTheTwelfth) {
    Tween tw = ScaleTo(t, 2.0f, 0.2f).SetEase(Ease::Linear);
    rt.StepFrames(6);
    // 6 of 12 frames from 1 to 2. Unlike a tween made in Update, this one counts the very next
    // frame as its first.
    EXPECT_NEAR(t->LocalScale().x, 1.5f, 1e-5f);
    rt.StepFrames(5);
    EXPECT_TRUE(tw.IsActive());
    rt.StepFrame();
    EXPECT_EQ(t->LocalScale(), (Vec3{2, 2, 2}));
    EXPECT_FALSE(tw.IsActive());
}

TEST_F(TweenRuntimeTest, TimeScaleZero) {
    int realCalls = 0, scaledCalls = 0;
    GameObject* other = GameObject::Create("Other");
    MoveTo(t, {4, 0, 0}, 0.2f);
    LocalMoveTo(other->transform(), {4, 0, 0}, 0.2f).SetUpdate(true);
    DelayedCall(0.5f, [&] { ++realCalls; });
    DelayedCall(
        0.5f, [&] { ++scaledCalls; }, false);
    Time::SetTimeScale(0);
    // 29 frames are 0.483 s of real time: past the 0.2 s move but one frame short of the 0.5 s
    // call.
    rt.StepFrames(29);
    EXPECT_EQ(t->Position(), (Vec3{0, 0, 0})) << "a scaled tween waits";
    EXPECT_EQ(other->transform()->LocalPosition(), (Vec3{4, 0, 0})) << "a real-time tween moves";
    EXPECT_EQ(realCalls, 0);
    rt.StepFrame();
    EXPECT_EQ(realCalls, 1) << "a delayed call runs on real time by default";
    EXPECT_EQ(scaledCalls, 0);
    Time::SetTimeScale(1);
    // Only these 30 frames count for the scaled call, since it gained nothing while time stood
    // still.
    rt.StepFrames(30);
    EXPECT_EQ(scaledCalls, 1);
    EXPECT_EQ(t->Position(), (Vec3{4, 0, 0}));
}

TEST_F(TweenRuntimeTest, LinkedTweensStopWritingOnceTheObjectGoes) {
    struct Case {
        const char* name;
        std::function<void(GameObject*)> destroy;
    };
    const Case cases[] = {
        {"Destroy (deferred to the frame's end)", [](GameObject* go) { Destroy(go); }},
        {"DestroyImmediate", [](GameObject* go) { DestroyImmediate(go); }},
    };
    for (const Case& c : cases) {
        GameObject* go = GameObject::Create("Linked");
        int writes = 0, kills = 0;
        float v = 0;
        // Made with the general To, which knows no object, so the link has to be set by hand.
        Tween linked = To([&] { return v; },
                          [&](float x) {
                              v = x;
                              ++writes;
                          },
                          1.0f, 1.0f)
                           .SetLink(go)
                           .OnKill([&] { ++kills; });
        Tween shortcut = ScaleTo(go->transform(), 3.0f, 1.0f);
        rt.StepFrames(3);
        EXPECT_EQ(writes, 3) << c.name;
        // Called between frames. Even the deferred Destroy must end the tween before its next
        // write, so writes stays at 3 in both cases.
        c.destroy(go);
        rt.StepFrames(3);
        EXPECT_EQ(writes, 3) << c.name;
        EXPECT_EQ(kills, 1) << c.name;
        EXPECT_FALSE(linked.IsActive()) << c.name;
        EXPECT_FALSE(shortcut.IsActive()) << c.name << ": shortcuts link their object themselves";
    }
}

TEST_F(TweenRuntimeTest, BlendableScalesStack) {
    t->SetLocalScale({1, 1, 1});
    BlendableScaleBy(t, {0.5f, 0.5f, 0.5f}, 0.2f);
    BlendableScaleBy(t, {0.5f, 0.5f, 0.5f}, 0.3f).SetEase(Ease::OutBack);
    rt.StepFrames(12);
    // The first tween has added its full 0.5. The second is two thirds through OutBack, where the
    // ease is about 1.09, so the scale is near 2.04.
    EXPECT_GT(t->LocalScale().x, 1.5f);
    rt.StepFrames(6);
    // At 18 frames the overshoot has settled, and the two additions of 0.5 sum exactly.
    EXPECT_NEAR(t->LocalScale().x, 2.0f, 1e-5f);
    EXPECT_NEAR(t->LocalScale().z, 2.0f, 1e-5f);
}

TEST_F(TweenRuntimeTest, ShortcutsTargetTheirTransform) {
    t->SetLocalPosition({0, 0, 0});
    LocalMoveTo(t, {2, 0, 0}, 0.2f).SetEase(Ease::Linear);
    LocalRotateTo(t, Quat::AngleAxis(90, {0, 0, 1}), 0.2f);
    rt.StepFrames(6);
    EXPECT_TRUE(Tweens::Get().IsTweening(t));
    // Both shortcuts carry the transform as their target without SetTarget being called, hence 2.
    EXPECT_EQ(Tweens::Get().KillTarget(t), 2);
    rt.StepFrames(6);
    EXPECT_NEAR(t->LocalPosition().x, 1.0f, 1e-5f) << "killed without completing: left half way";
}

TEST_F(TweenRuntimeTest, HandlesOutliveTheRuntime) {
    Tween tw;
    {
        // The tween belongs to this runtime's scheduler, which goes at the closing brace while the
        // handle lives on outside.
        Runtime inner(std::make_unique<ManualClock>());
        tw = ScaleTo(GameObject::Create("Short-lived")->transform(), 2.0f, 1.0f);
        inner.StepFrames(2);
        EXPECT_TRUE(tw.IsActive());
    }
    EXPECT_FALSE(tw.IsActive());
    // Asking a dead handle to complete must be harmless too, as there is no scheduler left to do
    // it.
    tw.Kill(true);
}

}  // namespace

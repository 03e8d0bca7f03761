// The tween layer in one page: a puzzle piece turns onto its pin and pops when it snaps, a hint
// waits on real time while the game is paused, and nothing writes to the piece once it is gone.
#include <gtest/gtest.h>

#include <memory>

#include "engine/object.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "engine/tween/shortcuts.h"
#include "engine/tween/tween.h"

using namespace engine;

TEST(TweenExample, APieceSnapsIntoPlace) {
    Runtime rt(std::make_unique<ManualClock>());  // frames of exactly 1/60 s, no sleeping
    GameObject* piece = GameObject::Create("Piece");
    Transform* t = piece->transform();
    t->SetLocalEulerAngles({0, 0, 30});

    // Turn onto the pin (a little past, then back: OutBack), then pop the scale and report.
    bool snapped = false;
    Sequence snap = CreateSequence()
                        .Append(LocalRotateTo(t, Quat::Euler(0, 0, 90), 0.25f).SetEase(Ease::OutBack))
                        .Append(ScaleTo(t, 1.15f, 0.1f))
                        .Append(ScaleTo(t, 1.0f, 0.1f))  // starts from 1.15: read when it begins
                        .AppendCallback([&] { snapped = true; });
    EXPECT_NEAR(snap.Duration(), 0.45f, 1e-6f);

    rt.StepFrames(20);  // 1/3 s: the turn is done, the pop half way up
    EXPECT_NEAR(Quat::Angle(t->LocalRotation(), Quat::Euler(0, 0, 90)), 0.0f, 0.05f);
    EXPECT_GT(t->LocalScale().x, 1.0f);
    EXPECT_FALSE(snapped);
    rt.StepFrames(7);  // 27 frames = 0.45 s
    EXPECT_TRUE(snapped);
    EXPECT_EQ(t->LocalScale(), (Vec3{1, 1, 1}));
    EXPECT_FALSE(snap.IsActive()) << "a finished sequence is killed; its handle reads as dead";

    // Paused game (time scale 0): a delayed call still fires on real time, scaled tweens wait.
    Time::SetTimeScale(0);
    bool hinted = false;
    DelayedCall(1.0f, [&] { hinted = true; });
    Tween wobble = ScaleTo(t, 1.1f, 0.2f).SetLoops(-1, LoopType::Yoyo);
    rt.StepFrames(60);
    EXPECT_TRUE(hinted);
    EXPECT_EQ(t->LocalScale(), (Vec3{1, 1, 1}));

    // The piece leaves the board: its tweens die with it, without another write.
    Time::SetTimeScale(1);
    rt.StepFrames(3);
    Destroy(piece);
    rt.StepFrame();
    EXPECT_FALSE(wobble.IsActive());
    EXPECT_EQ(Tweens::Get().ActiveCount(), 0);
}

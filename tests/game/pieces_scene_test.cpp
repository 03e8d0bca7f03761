// Pieces, pins and the level's end in the game scene: a snap in the middle of a drag, dependent
// pieces, the snap's haptic and pin pop by mode, the board in wood mode, editor mode, the skip
// (WinGame) and the win animation with its real-time hand-over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "game/autoplay.h"
#include "game/board_actor.h"
#include "game/game_igniter.h"
#include "game/game_manager.h"
#include "game/level_data.h"
#include "game/level_manager.h"
#include "game/mover_actor.h"
#include "game/outline_actor.h"
#include "game/piece_actor.h"
#include "game/pin_actor.h"
#include "game/player_controller.h"
#include "game_scene_fixture.h"
#include "interstitial_requests.h"
#include "platform/desktop_haptics.h"

using namespace engine;
using namespace pinwood;

namespace {

constexpr float kFrame = 1.0f / 60.0f;

/// Frames of 1/60 s in `seconds`, rounded.
int Frames(float seconds) {
    return int(std::lround(seconds / kFrame));
}

float PlanarError(const PieceActor* p) {
    const Vec3 at = p->transform()->Position(), want = p->CorrectTransform.Position;
    return std::hypot(at.x - want.x, at.y - want.y);
}

float AngleErrorOf(const PieceActor* p) {
    float z = std::fmod(p->transform()->EulerAngles().z, 360.0f);
    if (z < 0) z += 360.0f;
    return PieceActor::AngleError(p->CorrectTransform.Rotation.z, z);
}

/// The platform's haptics replaced, for one test, by a recorder of what was asked.
struct RecordedHaptics {
    platform::DesktopHaptics* recorder;
    RecordedHaptics() {
        auto h = std::make_unique<platform::DesktopHaptics>();
        recorder = h.get();
        platform::InstallHaptics(std::move(h));
    }
    ~RecordedHaptics() { platform::InstallHaptics(nullptr); }
    RecordedHaptics(const RecordedHaptics&) = delete;
    RecordedHaptics& operator=(const RecordedHaptics&) = delete;
};

class PiecesSceneTest : public pinwood_test::GameSceneTest {
  protected:
    LevelManager* lm() { return LevelManager::Instance(); }
    PlayerController* pc() { return PlayerController::Instance(); }
    GameConfig& config() { return *GameIgniter::Instance()->Config; }
    PlayerData& player() { return *GameIgniter::Instance()->PlayerData; }
    PieceActor* Piece(size_t i) { return lm()->Level->PieceTransforms.at(i).Get(); }

    /// Put a piece (by code, as a teleport) with its pin at `pin`, turned `degrees` about z.
    static void PutAt(PieceActor* p, Vec3 pin, float degrees) {
        p->transform()->SetPositionAndRotation(pin, Quat::Euler(0, 0, degrees));
    }
    static void PutInPlace(PieceActor* p) {
        PutAt(p, p->CorrectTransform.Position, p->CorrectTransform.Rotation.z);
    }

    /// Step frames until `done` holds; the number of frames stepped, or -1 after `limit`.
    template <class F>
    int StepUntil(F done, int limit) {
        for (int f = 1; f <= limit; ++f) {
            rt.StepFrame();
            if (done()) return f;
        }
        return -1;
    }

    Vec2 ScreenOf(Vec3 world) {
        const Vec3 s = Camera::Main()->WorldToScreenPoint({world.x, world.y, -0.1f});
        return {s.x, s.y};
    }
    /// A point of the unit-square piece away from its pin, as the touch ray sees it.
    Vec2 GrabPointOf(PieceActor* p) {
        return ScreenOf(p->transform()->Position() + p->transform()->Rotation() * Vec3{0.3f, 0.2f, 0});
    }

    std::shared_ptr<Material> MaterialOf(PieceActor* p) {
        return p->GetComponent<MeshRenderer>()->SharedMaterial();
    }
};

// ---- the grab ----

TEST_F(PiecesSceneTest, APieceThatSnapsMidDragIsLetGoAndTheLiftOnlyDetachesTheDrivenBody) {
    pinwood_test::TouchBot bot;
    bot.holdAfterSnap = 80;  // the finger goes on moving well after the snap
    rt.AddInputSource(&bot);
    PieceActor* piece = Piece(0);  // the first free piece: the bot takes it
    MoverActor* mover = pc()->Mover.Get();
    ASSERT_NE(mover, nullptr);

    ASSERT_GT(StepUntil([&] { return pc()->SelectedPiece.Get() == piece; }, 5), 0);
    EXPECT_EQ(MaterialOf(piece), config().WoodSelectedMaterial);
    ASSERT_GT(StepUntil([&] { return piece->IsSnapped; }, 60 * 20), 0) << "the drag never brought it in";

    EXPECT_EQ(pc()->SelectedPiece, nullptr) << "the snap ends the grab";
    EXPECT_TRUE(mover->gameObject()->ActiveSelf()) << "the driven body stays attached until the lift";
    EXPECT_EQ(mover->Hinge->ConnectedBody(), piece->Rigidbody3D.Get());
    EXPECT_EQ(MaterialOf(piece), config().WoodSnappedMaterial);

    // The finger keeps moving, but nothing pushes the driven body any more. Its hinge would
    // hold it on the snapped piece anyway, so let it loose to see that no force reaches it.
    rt.StepFrames(40);
    mover->Hinge->SetEnabled(false);
    rt.StepFrame();
    const Vec3 loose = mover->transform()->Position();
    for (int f = 0; f < 15; ++f) {
        rt.StepFrame();
        ASSERT_TRUE(mover->gameObject()->ActiveSelf()) << "lifted early, frame " << f;
        EXPECT_LT((mover->transform()->Position() - loose).Length(), 1e-3f) << "frame " << f;
        EXPECT_LT(mover->Rigidbody->Velocity().Length(), 1e-2f) << "frame " << f;
    }

    ASSERT_GT(StepUntil([&] { return !mover->gameObject()->ActiveSelf(); }, 30), 0) << "no lift";
    rt.RemoveInputSource(&bot);
    EXPECT_EQ(mover->Hinge->ConnectedBody(), nullptr) << "the lift detaches the driven body";
    EXPECT_EQ(pc()->SelectedPiece, nullptr);
    EXPECT_EQ(MaterialOf(piece), config().WoodSnappedMaterial) << "no deselect after a snap";
    EXPECT_LT(PlanarError(piece), 1e-4f);
    EXPECT_LT(AngleErrorOf(piece), 1e-3f);
}

// ---- dependent pieces ----

struct DependentCase {
    int riding;             // which piece depends on (and rides on) the other
    int framesAfterParent;  // frames between the parent's snap and its dependent's
};

std::string CaseName(const ::testing::TestParamInfo<DependentCase>& info) {
    return info.param.riding == 1 ? "DependentAfterItsParent" : "DependentBeforeItsParent";
}

class DependentPieceTest : public PiecesSceneTest, public ::testing::WithParamInterface<DependentCase> {};

TEST_P(DependentPieceTest, WaitsFreeInsideToleranceAndSnapsWithinAFrameOfItsParent) {
    const DependentCase c = GetParam();
    PlayLevel(pinwood_test::TwoSquareLevel("5", c.riding));
    PieceActor* dependent = Piece(size_t(c.riding));
    PieceActor* parent = Piece(size_t(1 - c.riding));
    ASSERT_EQ(dependent->DependentPiece.Get(), parent);

    RecordedHaptics haptics;
    platform::DesktopHaptics* h = haptics.recorder;
    config().Model.AndroidVibrationEnabled = true;

    PutInPlace(dependent);
    rt.StepFrame();
    pc()->OnTouchDown(GrabPointOf(dependent));
    ASSERT_EQ(pc()->SelectedPiece.Get(), dependent);
    for (int f = 0; f < 30; ++f) {
        rt.StepFrame();
        ASSERT_LT(PlanarError(dependent), 0.05f) << "it must sit inside tolerance, frame " << f;
        ASSERT_LT(AngleErrorOf(dependent), 1.0f) << "frame " << f;
    }
    EXPECT_FALSE(dependent->IsSnapped);
    EXPECT_EQ(dependent->gameObject()->Layer(), Layers::NameToLayer("Piece"));
    EXPECT_FALSE(dependent->Rigidbody3D->IsKinematic());
    EXPECT_FALSE(dependent->Pin()->Launched());
    EXPECT_EQ(pc()->SelectedPiece.Get(), dependent) << "a blocked snap keeps the grab";
    EXPECT_TRUE(h->Requests().empty()) << "a blocked snap makes no haptic";
    pc()->OnTouchUp({});

    PutInPlace(parent);
    int parentFrame = -1, dependentFrame = -1;
    for (int f = 1; f <= 5; ++f) {
        rt.StepFrame();
        if (parent->IsSnapped && parentFrame < 0) parentFrame = f;
        if (dependent->IsSnapped && dependentFrame < 0) dependentFrame = f;
    }
    ASSERT_GT(parentFrame, 0);
    ASSERT_GT(dependentFrame, 0);
    EXPECT_EQ(dependentFrame - parentFrame, c.framesAfterParent);
    EXPECT_LT(PlanarError(dependent), 1e-4f);
    EXPECT_EQ(h->Requests().size(), 3u) << "two snaps and the win";
    EXPECT_EQ(player().Model.LevelsPassed, 1);
}

// Pieces update in the level's order: a dependent after its parent snaps in the same frame, one
// before it in the next.
INSTANTIATE_TEST_SUITE_P(Order, DependentPieceTest,
                         ::testing::Values(DependentCase{1, 0}, DependentCase{0, 1}), CaseName);

TEST_F(PiecesSceneTest, ARidingPinGoesExactlyOntoItsPlaceWhenItsParentSnapsFromOffAngle) {
    PieceActor* parent = Piece(0);
    PieceActor* riding = Piece(1);
    ASSERT_EQ(riding->DependentPiece.Get(), parent);
    // The parent 8 degrees short of solved (inside tolerance), the riding piece where that puts
    // it and turned well away from its own solved angle.
    const Vec3 pin = parent->CorrectTransform.Position;
    const Vec3 arm = riding->CorrectTransform.Position - pin;
    PutAt(parent, pin, 8);
    PutAt(riding, pin + Quat::Euler(0, 0, 8) * arm, 188);
    ASSERT_GT(StepUntil([&] { return parent->IsSnapped; }, 3), 0);
    ASSERT_FALSE(riding->IsSnapped);

    EXPECT_LT(PlanarError(riding), 1e-4f) << "the riding pin goes onto its place with its parent";
    EXPECT_NEAR(AngleErrorOf(riding), 172, 0.01f) << "turned as it was";
    for (int f = 0; f < 60; ++f) {
        rt.StepFrame();
        ASSERT_LT(PlanarError(riding), 1e-4f) << "and stays there, frame " << f;
    }
    EXPECT_FALSE(riding->IsSnapped);

    PutAt(riding, riding->transform()->Position(), riding->CorrectTransform.Rotation.z);
    ASSERT_GT(StepUntil([&] { return riding->IsSnapped; }, 3), 0);
    ASSERT_EQ(player().Model.LevelsPassed, 1);
    // Past the win's scale bounce, before the hand-over replaces the level.
    rt.StepFrames(Frames(2.0f));
    for (PieceActor* p : {parent, riding}) {
        EXPECT_LT(PlanarError(p), 1e-4f) << p->Id;
        EXPECT_LT(AngleErrorOf(p), 1e-3f) << p->Id;
    }
}

// ---- what a snap does, by mode ----

TEST_F(PiecesSceneTest, HapticModeZeroToThreeVibrateOnASnapOtherModesDoNot) {
    RecordedHaptics haptics;
    platform::DesktopHaptics* h = haptics.recorder;
    struct Case {
        int mode;
        bool android;
        size_t requests;
    } cases[] = {{0, true, 1}, {1, true, 1},  {2, true, 1}, {3, true, 1},
                 {4, true, 0}, {-1, true, 0}, {0, false, 0}};
    for (const Case& c : cases) {
        lm()->LoadLevel();
        rt.StepFrame();
        config().Model.HapticMode = c.mode;
        config().Model.AndroidVibrationEnabled = c.android;
        h->ClearRequests();
        PutInPlace(Piece(0));  // one piece of two: a snap, no win
        ASSERT_GT(StepUntil([&] { return Piece(0)->IsSnapped; }, 3), 0) << c.mode;
        EXPECT_EQ(h->Requests().size(), c.requests) << "mode " << c.mode << " android " << c.android;
    }
}

TEST_F(PiecesSceneTest, ParticleModeZeroThrowsThePinsOffUnderPhysics) {
    config().Model.ParticleMode = 0;
    lm()->WinGame();
    ASSERT_GT(StepUntil([&] { return Piece(0)->IsSnapped && Piece(1)->IsSnapped; }, 3), 0);
    rt.StepFrame();  // the throw is applied by the next physics step
    const Vec3 g = Physics::Gravity();
    const float dt = Time::FixedDeltaTime();
    for (size_t i = 0; i < 2; ++i) {
        PinActor* pin = Piece(i)->Pin();
        auto* body = pin->GetComponent<RigidBody>();
        ASSERT_NE(body, nullptr);
        EXPECT_FALSE(body->IsKinematic());
        // A velocity change of (a, b, -1), a in -2..1 and b in 1..2, plus one step of gravity.
        const Vec3 thrown = body->Velocity() - g * dt;
        EXPECT_NEAR(thrown.x, std::round(thrown.x), 1e-3f);
        EXPECT_GE(thrown.x, -2.0f - 1e-3f);
        EXPECT_LE(thrown.x, 1.0f + 1e-3f);
        EXPECT_NEAR(thrown.y, std::round(thrown.y), 1e-3f);
        EXPECT_GE(thrown.y, 1.0f - 1e-3f);
        EXPECT_LE(thrown.y, 2.0f + 1e-3f);
        EXPECT_NEAR(thrown.z, -1.0f, 1e-3f);
        EXPECT_GT(body->AngularVelocity().Length(), 0.1f) << "the torque sets it tumbling";
    }
    const Vec3 start = Piece(0)->Pin()->transform()->Position();
    rt.StepFrames(30);
    EXPECT_GT((Piece(0)->Pin()->transform()->Position() - start).Length(), 0.5f) << "it falls away";
    EXPECT_NEAR(Piece(0)->Pin()->transform()->LocalScale().x, 1.0f, 1e-4f) << "no effect in this mode";
}

TEST_F(PiecesSceneTest, ParticleModeOneGrowsWhitensBurstsAndShrinksToNothingWithinAThirdOfASecond) {
    ASSERT_EQ(config().Model.ParticleMode, 1) << "the default is effect mode";
    PinActor* pin = Piece(0)->Pin();
    ASSERT_NE(pin, nullptr);
    auto pinMaterial = pin->GetComponent<MeshRenderer>()->GetMaterial();
    pinMaterial->SetColor(Color(1, 0, 0, 1));
    ParticleSystem* burst = pin->LaunchParticle.Get();
    ASSERT_NE(burst, nullptr);
    const float scale0 = pin->transform()->LocalScale().x;

    PutInPlace(Piece(0));
    ASSERT_GT(StepUntil([&] { return Piece(0)->IsSnapped; }, 3), 0);
    float peak = scale0;
    int peakFrame = 0, burstFrame = -1;
    Color atPeak;
    std::vector<float> scales;
    for (int f = 1; f <= Frames(0.3f) + 2; ++f) {
        rt.StepFrame();
        const float s = pin->transform()->LocalScale().x;
        scales.push_back(s);
        if (s > peak) {
            peak = s;
            peakFrame = f;
            atPeak = pinMaterial->GetColor();
        }
        if (burstFrame < 0 && burst->IsAlive()) burstFrame = f;
    }
    EXPECT_NEAR(peak, scale0 + 0.3f / scale0, 0.02f) << "grows by 0.3 over 0.15 s";
    EXPECT_NEAR(peakFrame, Frames(0.15f), 1);
    EXPECT_NEAR(atPeak.g, 1.0f, 0.02f) << "white at the top of the growth";
    EXPECT_NEAR(atPeak.b, 1.0f, 0.02f);
    EXPECT_NEAR(burstFrame, Frames(0.15f), 1) << "the burst comes between the growth and the shrink";
    EXPECT_GT(scales[size_t(Frames(0.3f) - 3)], 0.05f) << "the shrink takes the second 0.15 s";
    EXPECT_EQ(scales.back(), 0.0f) << "gone within 0.3 s";
    EXPECT_EQ(pin->transform()->LocalScale().y, 0.0f);
    EXPECT_EQ(pin->transform()->LocalScale().z, 0.0f);
}

// ---- the board ----

TEST_F(PiecesSceneTest, WoodModeOneHidesTheBoardAndStillScalesIt) {
    BoardActor* board = lm()->Board.Get();
    ASSERT_NE(board, nullptr);
    // The widest start place: the riding square, its pin at x = -1.2, turned 290 degrees.
    const float extent = 1.2f + 0.5f * (std::cos(20 * kDeg2Rad) + std::sin(20 * kDeg2Rad));
    struct Case {
        int mode;
        bool shown;
    } cases[] = {{1, false}, {0, true}, {1, false}, {2, true}};
    for (const Case& c : cases) {
        config().Model.WoodMode = c.mode;
        board->transform()->SetLocalScale({1, 1, 1});
        lm()->LoadLevel();
        EXPECT_EQ(board->gameObject()->ActiveSelf(), c.shown) << "mode " << c.mode;
        EXPECT_NEAR(board->transform()->LocalScale().x, extent * 2.3f, 1e-3f) << "mode " << c.mode;
        EXPECT_NEAR(board->transform()->LocalScale().y, extent * 2.3f, 1e-3f) << "mode " << c.mode;
    }
}

// ---- editor mode ----

TEST_F(PiecesSceneTest, EditorModeLoadsNothingNewAndNoPieceSnaps) {
    const Ref<LevelData> level = lm()->Level;  // a weak handle: none once destroyed
    config().Model.IsEditorMode = true;
    player().Model.CurrentLevelId = 1;  // what a normal load would pick now
    GameManager::Instance()->IsGameStarted = true;
    pc()->SelectedPiece = Piece(1);
    const int starts = screens.hud->LevelStarts;
    const size_t reported = analytics->size();
    pinwood_test::InterstitialRequests requests;

    lm()->Level = nullptr;  // the level in the scene is found again, not made
    lm()->LoadLevel();
    rt.StepFrame();
    ASSERT_NE(level.Get(), nullptr) << "the level in the scene was destroyed";
    EXPECT_EQ(lm()->Level.Get(), level.Get());
    EXPECT_EQ(lm()->CurrentLevelId, 0);
    EXPECT_EQ(player().Model.CurrentLevelId, 1) << "nothing is stored";
    EXPECT_EQ(screens.hud->LevelStarts, starts);
    EXPECT_EQ(analytics->size(), reported) << "nothing is reported";
    EXPECT_EQ(requests.Count(), 0);
    EXPECT_TRUE(GameManager::Instance()->IsGameStarted) << "the game state is not cleared";
    EXPECT_EQ(pc()->SelectedPiece.Get(), Piece(1)) << "nor the grab";
    pc()->Clear();

    PutInPlace(Piece(0));
    rt.StepFrames(5);
    Piece(0)->ControlSelf();
    EXPECT_FALSE(Piece(0)->IsSnapped) << "no snap test in editor mode";

    config().Model.IsEditorMode = false;
    ASSERT_GT(StepUntil([&] { return Piece(0)->IsSnapped; }, 3), 0) << "it was in place all along";
}

// ---- skipping a level ----

class WinGameTest : public PiecesSceneTest, public ::testing::WithParamInterface<DependentCase> {};

TEST_P(WinGameTest, PutsEveryPieceInPlaceAndTheLevelEndsOnceThroughTheSnapRule) {
    const DependentCase c = GetParam();
    PlayLevel(pinwood_test::TwoSquareLevel("5", c.riding));
    const size_t wins = LevelEvents("1");

    lm()->WinGame();
    lm()->WinGame();  // a second press of the skip changes nothing
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(Piece(i)->Rigidbody3D->IsKinematic());
        EXPECT_LT(PlanarError(Piece(i)), 1e-4f);
        EXPECT_LT(AngleErrorOf(Piece(i)), 1e-3f);
        EXPECT_FALSE(Piece(i)->IsSnapped) << "the snap comes with the next frame";
    }
    const int frames = StepUntil([&] { return player().Model.LevelsPassed == 1; }, 5);
    EXPECT_EQ(frames, 1 + c.framesAfterParent);
    rt.StepFrames(60);
    EXPECT_EQ(player().Model.LevelsPassed, 1);
    EXPECT_EQ(LevelEvents("1"), wins + 1);
    EXPECT_EQ(screens.hud->Confettis, 1);
    for (size_t i = 0; i < 2; ++i) EXPECT_TRUE(Piece(i)->IsSnapped);
}

INSTANTIATE_TEST_SUITE_P(Order, WinGameTest, ::testing::Values(DependentCase{1, 0}, DependentCase{0, 1}),
                         CaseName);

// ---- the win animation ----

TEST_F(PiecesSceneTest, TheWinHidesTheOutlineSlidesTheMaskFadesThePictureAndBouncesTheLevel) {
    LevelData* level = lm()->Level.Get();
    MeshRenderer* outline = level->Outline()->MeshRenderer.Get();
    ASSERT_TRUE(outline->Enabled());
    ASSERT_NE(level->FinalMesh, nullptr);
    auto picture = level->FinalMesh->SharedMaterial();
    Transform* mask = lm()->QuadMask->transform();
    const Vec3 rest = mask->Position();
    const float scale0 = level->transform()->LocalScale().x;

    lm()->WinGame();
    ASSERT_EQ(StepUntil([&] { return player().Model.LevelsPassed == 1; }, 2), 1);
    EXPECT_FALSE(outline->Enabled());

    struct Sample {
        Vec3 mask;
        float emission, scale;
    };
    std::vector<Sample> at;  // at[f]: f frames after the win's frame
    at.push_back({mask->Position(), picture->GetColor("_Emission").r, level->transform()->LocalScale().x});
    for (int f = 1; f <= Frames(2.0f); ++f) {
        rt.StepFrame();
        at.push_back(
            {mask->Position(), picture->GetColor("_Emission").r, level->transform()->LocalScale().x});
    }
    auto when = [&](float seconds) { return at[size_t(Frames(seconds))]; };

    EXPECT_NEAR(when(0.6f).mask.x, rest.x / 2, 0.3f) << "halfway at 0.6 s, linear";
    EXPECT_NEAR(when(0.6f).mask.y, rest.y / 2, 0.3f);
    EXPECT_NEAR(when(1.25f).mask.x, 0.0f, 1e-4f) << "at the centre after 1.2 s";
    EXPECT_NEAR(when(1.25f).mask.y, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(when(1.25f).mask.z, rest.z);

    EXPECT_FLOAT_EQ(when(0.4f).emission, 1.0f) << "the fade waits 0.45 s";
    EXPECT_GT(when(0.95f).emission, 0.05f) << "fading";
    EXPECT_LT(when(0.95f).emission, 0.95f) << "fading";
    EXPECT_NEAR(when(1.5f).emission, 0.0f, 1e-4f) << "black after 1.45 s";

    EXPECT_FLOAT_EQ(when(0.85f).scale, scale0);
    float peak = 0;
    for (const Sample& s : at) peak = std::max(peak, s.scale);
    EXPECT_NEAR(peak, scale0 + 0.2f, 0.01f);
    EXPECT_NEAR(when(1.25f).scale, scale0 + 0.2f, 0.01f) << "up by 0.9 + 0.3 s";
    EXPECT_NEAR(when(1.7f).scale, scale0, 1e-4f) << "back by 1.3 + 0.3 s";
}

TEST_F(PiecesSceneTest, TheHandOverComesAfterTwoPointEightRealSecondsEvenWithTheGamePaused) {
    Time::SetTimeScale(0);
    const Vec3 rest = lm()->QuadMask->transform()->Position();
    lm()->WinGame();
    ASSERT_EQ(StepUntil([&] { return player().Model.LevelsPassed == 1; }, 2), 1) << "snaps need no physics";
    rt.StepFrames(Frames(LevelManager::kHandOverDelay) - 2);
    EXPECT_EQ(screens.levelEnd->Activations, 0);
    EXPECT_EQ(lm()->QuadMask->transform()->Position().x, rest.x) << "scaled animations wait with the game";
    rt.StepFrames(4);
    EXPECT_EQ(screens.levelEnd->Activations, 1);
    EXPECT_EQ(screens.chest->Activations, 0);
    Time::SetTimeScale(1);
}

// The hand-over belongs to the level that was won: a restart (or any reload) during the
// animation ends it with that level, and the newly loaded level is played on.
TEST_F(PiecesSceneTest, AReloadDuringTheWinAnimationCancelsTheHandOver) {
    lm()->WinGame();
    ASSERT_EQ(StepUntil([&] { return player().Model.LevelsPassed == 1; }, 2), 1);
    rt.StepFrames(Frames(LevelManager::kHandOverDelay) / 2);
    const int starts = screens.hud->LevelStarts;
    GameManager::Instance()->RestartGame();
    ASSERT_EQ(screens.hud->LevelStarts, starts + 1);
    rt.StepFrames(Frames(LevelManager::kHandOverDelay) + 30);
    EXPECT_EQ(screens.levelEnd->Activations, 0);
    EXPECT_EQ(screens.chest->Activations, 0);
    EXPECT_EQ(screens.hud->LevelStarts, starts + 1) << "no second load from the won level's hand-over";
}

// ---- the generated levels ----

// The build's own levels with riding pieces (pins off their pieces' centres), played by the
// autoplay bot: from its parent's snap on, a riding piece's pin stays exactly on its place however
// fast the bot turns the piece about it, and every piece ends exactly where it belongs.
TEST(GeneratedRidingLevelsTest,
     RidingPinsStayExactlyOnTheirPlacesOnceTheirParentsSnapAndEveryPieceEndsInPlace) {
    const auto dir = pinwood_test::SceneTestDir("GeneratedRidingLevelsTest");
    ApplicationInfo app;
    app.dataDirectory = (dir / "data").string();
    Runtime rt{std::make_unique<ManualClock>(), app};
    // Levels 40 and 49 have a riding piece after its parent in the level's order, 43 one before;
    // 163 has four, two of them riding on riders.
    const int levels[] = {40, 43, 49, 163};
    // The build's resources are among the default roots (this test writes none of its own).
    for (int id : levels)
        if (!Resources::Get().LoadTemplate("Levels/" + std::to_string(id)))
            GTEST_SKIP() << "no generated Levels/" << id << " under the resource roots";
    rt.RegisterScene(0, {"Game", BuildGameScene});
    rt.LoadScene(0);
    rt.StepFrames(2);
    AutoplayBot bot;
    rt.AddInputSource(&bot);
    PlayerData& player = *GameIgniter::Instance()->PlayerData;
    int freeRiderFrames = 0;  // frames a riding piece turned free with its parent in place
    for (int id : levels) {
        player.Model.CurrentLevelId = id;
        LevelManager::Instance()->LoadLevel();
        ASSERT_EQ(LevelManager::Instance()->CurrentLevelId, id);
        LevelData* level = LevelManager::Instance()->Level.Get();
        const int passed = player.Model.LevelsPassed;
        bool hasRider = false;
        float worst = 0;
        for (int f = 0; f < 60 * 120 && player.Model.LevelsPassed == passed; ++f) {
            rt.StepFrame();
            for (const auto& ref : level->PieceTransforms) {
                PieceActor* p = ref.Get();
                hasRider = hasRider || p->DependentPiece;
                if (!p->DependentPiece || !p->DependentPiece->IsSnapped || p->IsSnapped) continue;
                ++freeRiderFrames;
                worst = std::max(worst, PlanarError(p));
            }
        }
        ASSERT_EQ(player.Model.LevelsPassed, passed + 1) << "level " << id << " not won";
        EXPECT_TRUE(hasRider) << "level " << id;
        EXPECT_LT(worst, 1e-4f) << "level " << id << ": a riding pin off its place";
        rt.StepFrames(Frames(2.0f));  // past the win's scale bounce, before the hand-over
        for (const auto& ref : level->PieceTransforms) {
            EXPECT_TRUE(ref->IsSnapped);
            EXPECT_LT(PlanarError(ref.Get()), 1e-4f) << "level " << id << " piece " << ref->Id;
            EXPECT_LT(AngleErrorOf(ref.Get()), 1e-2f) << "level " << id << " piece " << ref->Id;
        }
        rt.StepFrames(Frames(1.0f));  // the hand-over brings the next level in
    }
    EXPECT_GT(freeRiderFrames, 30) << "no riding piece was turned after its parent snapped";
    bot.Release(rt.GetInput());
    rt.RemoveInputSource(&bot);
}

}  // namespace

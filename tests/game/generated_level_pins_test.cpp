// Every generated level, as it opens: each piece's pin stands in front of its own piece's front
// face and in front of every piece that covers the pin's x, y, so no pin hides inside a piece.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/render/renderer.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "game/game_igniter.h"
#include "game/game_scene.h"
#include "game/level_manager.h"
#include "game/piece_actor.h"
#include "game/pin_actor.h"
#include "tests/support/test_dir.h"

using namespace engine;
using namespace pinwood;

namespace {

// Ids run from 0 to 243, and a single missing one skips the whole test, so this has to match the
// number of levels generated.
constexpr int kGeneratedLevels = 244;

// Works on the bounding box seen along z, edges included. A piece can therefore count as covering
// a point its real outline leaves free, which makes the check stricter than the visible shape
// needs.
bool CoversPoint(const Bounds& b, float x, float y) {
    const Vec3 lo = b.Min(), hi = b.Max();
    return x >= lo.x && x <= hi.x && y >= lo.y && y <= hi.y;
}

TEST(GeneratedLevelPinsTest, EveryPinStandsInFrontOfItsPieceAndOfEveryPieceOverIt) {
    ApplicationInfo app;
    app.dataDirectory = (pinwood_test::FreshDir("generated_level_pins", "data")).string();
    Runtime rt{std::make_unique<ManualClock>(), app};
    for (int id = 0; id < kGeneratedLevels; ++id)
        if (Resources::Get().Resolve("Levels/" + std::to_string(id), {".json"}).empty())
            GTEST_SKIP() << "no generated Levels/" << id << " under the resource roots";
    rt.RegisterScene(0, {"Game", BuildGameScene});
    rt.LoadScene(0);
    rt.StepFrames(2);
    PlayerData& player = *GameIgniter::Instance()->PlayerData;
    int piecesChecked = 0, coversChecked = 0;
    for (int id = 0; id < kGeneratedLevels; ++id) {
        // LoadLevel takes the level to play from the stored player data, so the id is written
        // there first.
        player.Model.CurrentLevelId = id;
        LevelManager::Instance()->LoadLevel();
        // LoadLevel can fall back to another level when an id can't be played; without this check
        // the same level could be measured twice under a wrong id.
        ASSERT_EQ(LevelManager::Instance()->CurrentLevelId, id);
        rt.StepFrame();  // pins are made on a piece's first frame
        const auto& pieces = LevelManager::Instance()->Level->PieceTransforms;
        ASSERT_FALSE(pieces.empty()) << "level " << id;
        for (const auto& ref : pieces) {
            PieceActor* piece = ref.Get();
            ASSERT_NE(piece, nullptr) << "level " << id;
            ASSERT_NE(piece->Pin(), nullptr) << "level " << id << " piece " << piece->Id;
            auto* pinRenderer = piece->Pin()->GetComponent<MeshRenderer>();
            ASSERT_NE(pinRenderer, nullptr) << "level " << id << " piece " << piece->Id;
            const Bounds pin = pinRenderer->WorldBounds();
            const Vec3 at = piece->Pin()->transform()->Position();
            auto* own = piece->GetComponent<MeshRenderer>();
            ASSERT_NE(own, nullptr);
            // The pin sits at the piece's own origin in x and y, so its position is the point to
            // look for under other pieces.
            EXPECT_NEAR(at.x, piece->transform()->Position().x, 1e-4f) << "level " << id;
            EXPECT_NEAR(at.y, piece->transform()->Position().y, 1e-4f) << "level " << id;
            // The pin's back rests at or in front of the face; its head is nearer the camera.
            EXPECT_LE(pin.Max().z, own->WorldBounds().Min().z + 1e-4f)
                << "level " << id << " piece " << piece->Id << " swallows its own pin";
            for (const auto& otherRef : pieces) {
                PieceActor* other = otherRef.Get();
                // The piece's own front face was checked just above.
                if (!other || other == piece) continue;
                const Bounds ob = other->GetComponent<MeshRenderer>()->WorldBounds();
                if (!CoversPoint(ob, at.x, at.y)) continue;
                ++coversChecked;
                // Smaller z is nearer the camera, so the pin's farthest point must not lie behind
                // the other piece's nearest one, give or take 1e-4 for rounding.
                EXPECT_LE(pin.Max().z, ob.Min().z + 1e-4f)
                    << "level " << id << ": piece " << other->Id << " hides the pin of piece " << piece->Id;
            }
            ++piecesChecked;
        }
    }
    // The totals show how much was compared; a count of zero covering pieces would mean the inner
    // check never ran.
    std::printf("pins checked: %d pieces over %d levels, %d covering pieces\n", piecesChecked,
                kGeneratedLevels, coversChecked);
}

}  // namespace

// The build's own levels, a sample across the whole range (3 to 14 pieces, fixed parts,
// dependency chains), each played to a win by the autoplay bot through the real touch path: a
// level that can't be solved, or one that logs a warning or an error on the way, fails here.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/resources.h"
#include "engine/runtime.h"
#include "game/autoplay.h"
#include "game/game_igniter.h"
#include "game/game_scene.h"
#include "game/level_manager.h"
#include "game/piece_actor.h"
#include "tests/support/test_dir.h"

using namespace engine;
using namespace pinwood;

namespace {

TEST(GeneratedLevelsPlayTest, ASampleOfEveryRangeIsWonCleanlyThroughTheTouchPath) {
    std::vector<int> levels;
    for (int id = 0; id < 244; id += 9) levels.push_back(id);
    levels.push_back(243);
    ApplicationInfo app;
    app.dataDirectory = (pinwood_test::FreshDir("generated_levels_play", "data")).string();
    Runtime rt{std::make_unique<ManualClock>(), app};
    // The build's resources are among the default roots (this test writes none of its own).
    for (int id : levels)
        if (Resources::Get().Resolve("Levels/" + std::to_string(id), {".json"}).empty())
            GTEST_SKIP() << "no generated Levels/" << id << " under the resource roots";
    LogCapture log;
    rt.RegisterScene(0, {"Game", BuildGameScene});
    rt.LoadScene(0);
    rt.StepFrames(2);
    AutoplayBot bot;
    rt.AddInputSource(&bot);
    PlayerData& player = *GameIgniter::Instance()->PlayerData;
    for (int id : levels) {
        player.Model.CurrentLevelId = id;
        LevelManager::Instance()->LoadLevel();
        ASSERT_EQ(LevelManager::Instance()->CurrentLevelId, id);
        const size_t pieces = LevelManager::Instance()->Level->PieceTransforms.size();
        const int passed = player.Model.LevelsPassed;
        bot.ResetCounts();
        for (int f = 0; f < 60 * 60 && player.Model.LevelsPassed == passed; ++f) rt.StepFrame();
        ASSERT_EQ(player.Model.LevelsPassed, passed + 1)
            << "level " << id << " (" << pieces << " pieces) not won within a minute, " << bot.Touches()
            << " touches";
        // A person needs a drag per piece; the bot should too, give or take a retry.
        EXPECT_LE(bot.Touches(), int(pieces) + 2) << "level " << id;
        // Past the win animation and its hand-over (which loads the next level of the order)
        // before the next sample is put in its place.
        rt.StepFrames(int(60 * (LevelManager::kHandOverDelay + 0.2f)));
    }
    bot.Release(rt.GetInput());
    rt.RemoveInputSource(&bot);
    EXPECT_EQ(log.Count(LogChannel::Error), 0u);
    EXPECT_EQ(log.Count(LogChannel::Warning), 0u);
    for (const LogLine& line : log.Lines())
        if (line.channel != LogChannel::Normal) ADD_FAILURE() << line.text;
}

}  // namespace

// The game in one page: the game scene started headless on a small two-piece level (the fixture
// bakes it and loads it), and a bot that plays it through real touches, the whole input path, to
// a win.
#include <gtest/gtest.h>

#include "game/game_igniter.h"
#include "game_scene_fixture.h"

namespace {

class GameExample : public pinwood_test::GameSceneTest {};

TEST_F(GameExample, TouchesTurnThePiecesOntoTheirPinsAndWinTheLevel) {
    pinwood_test::TouchBot bot;  // presses a piece and turns it round its pin, as a player does
    rt.AddInputSource(&bot);
    const pinwood::PlayerData& player = *pinwood::GameIgniter::Instance()->PlayerData;
    for (int frame = 0; frame < 60 * 60 && player.Model.LevelsPassed == 0; ++frame) rt.StepFrame();
    EXPECT_EQ(player.Model.LevelsPassed, 1) << "won within a minute of game time";
    rt.RemoveInputSource(&bot);
}

}  // namespace

/*
 * Keeps running totals of level starts, wins and losses; a loss is logged as a restart, and a
 * start raises its counter without a log line.
 */
#include "game/analytic_manager.h"

#include <string>

#include "engine/log.h"

namespace pinwood {

void AnalyticManager::OnGameStart() {
    ++Starts;
}

void AnalyticManager::OnGameWon(float levelTime) {
    ++Wins;
    engine::Debug::Log("AnalyticManager: level won in " + std::to_string(levelTime) + " s");
}

void AnalyticManager::OnGameLost(float levelTime) {
    ++Losses;
    engine::Debug::Log("AnalyticManager: level restarted after " + std::to_string(levelTime) + " s");
}

}  // namespace pinwood

/*
 * Registers the HUD and level-end shots and supplies the steps that stage them. A shot that alters
 * the player's progress, hard mode or restart count first sets the real values aside through Keep,
 * then changes them and reloads the level or opens the level end. Restore is the reset of those
 * shots: it closes the level end, writes the kept values back and reloads. The single kept copy is
 * shared, so each such shot needs its Restore before the next one starts.
 */
#include "game/ui/hud_shots.h"

#include <optional>

#include "game/game_igniter.h"
#include "game/game_manager.h"
#include "game/level_manager.h"
#include "game/ui/screen_shots.h"
#include "game/ui/ui_game_end.h"
#include "game/ui/ui_ingame.h"
#include "game/ui_context.h"

namespace pinwood {

namespace {

/// What a shot changes, put back by Restore.
struct Saved {
    PlayerDataModel player;
    int32_t hardMode = 0;
    int32_t restarts = 0;
};
// Empty means that nothing is set aside. Keep fills it and Restore empties it.
std::optional<Saved>& Kept() {
    static std::optional<Saved> kept;
    return kept;
}

GameIgniter* Igniter() {
    return GameIgniter::Instance();
}

void Keep() {
    GameIgniter* igniter = Igniter();
    // A copy already held wins: a second Keep before Restore would otherwise store the staged
    // values as if they were the player's own.
    if (!igniter || Kept()) return;
    const GameManager* gm = GameManager::Instance();
    Kept() = Saved{igniter->PlayerData->Model, igniter->Config->Model.HardMode, gm ? gm->RestartCount : 0};
}

void Reload() {
    if (LevelManager* lm = LevelManager::Instance()) lm->LoadLevel();
}

/// Close the level end, put the progress, hard mode and restarts back, and play the level again.
void Restore() {
    // The level end goes first, while the staged progress is still in place, and only if it is
    // open.
    if (UIGameEnd* end = UIContext::GetElement<UIGameEnd>(); end && end->Enabled()) end->Deactivate();
    GameIgniter* igniter = Igniter();
    if (igniter && Kept()) {
        igniter->PlayerData->Model = Kept()->player;
        igniter->PlayerData->SaveData();
        igniter->Config->Model.HardMode = Kept()->hardMode;
        if (GameManager* gm = GameManager::Instance()) gm->RestartCount = Kept()->restarts;
    }
    Kept().reset();
    // Comes last, so that the level is loaded from the values just put back.
    Reload();
}

void HardMode(int mode) {
    // Keep has to run before the mode is overwritten, or Restore would bring back the staged mode.
    Keep();
    if (GameIgniter* igniter = Igniter()) igniter->Config->Model.HardMode = mode;
    Reload();
}

/// The first won-level count whose level end takes `variant`, made the player's (0: none).
void ProgressFor(UIGameEnd::Variant variant) {
    GameIgniter* igniter = Igniter();
    UIGameEnd* end = UIContext::GetElement<UIGameEnd>();
    if (!igniter || !end) return;
    Keep();
    GameConfig& config = *igniter->Config;
    PlayerDataModel& player = igniter->PlayerData->Model;
    // Tries one count after another, since the gap and the progress are worked out by the config
    // from the record itself. With a gap of 5 and a progress of 12, for instance, ChooseVariant
    // gets 12 % 5 = 2.
    for (int32_t levels = 1; levels < 10000; ++levels) {
        player.LevelsPassed = levels;
        // Once the content is completed the search ends without opening the level end; Restore
        // still undoes the count written above.
        if (end->ContentIsCompleted()) break;
        const int gap = config.GetProgressGap(-1);
        if (UIGameEnd::ChooseVariant(config.GetProgressMod(0) % gap, config.Model.CoinRewardGap) == variant) {
            player.TotalCoins = 1250;
            end->Activate();
            return;
        }
    }
}

}  // namespace

void AddHudScreenShots() {
    AddScreenShot({"hud-before-touch", [] { Reload(); }, 0.5, nullptr});
    AddScreenShot({"hud-after-touch",
                   [] {
                       // This shot changes no kept value, so a plain Reload is enough as its
                       // reset.
                       if (UIIngame* hud = UIContext::GetElement<UIIngame>()) hud->OnFirstInput();
                   },
                   0.3, Reload});
    AddScreenShot({"hud-hard-mode-1", [] { HardMode(1); }, 0.5, Restore});
    AddScreenShot({"hud-hard-mode-2", [] { HardMode(2); }, 0.5, Restore});
    AddScreenShot({"hud-skip-level",
                   [] {
                       Keep();
                       GameManager* gm = GameManager::Instance();
                       GameIgniter* igniter = Igniter();
                       // Puts the count right at the configured threshold before the reload, so
                       // the level starts with it already reached.
                       if (gm && igniter) gm->RestartCount = igniter->Config->Model.SkipLevelRestartCount;
                       Reload();
                   },
                   0.8, Restore});
    // The plain variant closes itself 1.6 s after it opens; the offers show their decline text after 3 s
    // more.
    AddScreenShot({"level-end-plain", [] { ProgressFor(UIGameEnd::Variant::Plain); }, 1.2, Restore});
    AddScreenShot({"level-end-multiply", [] { ProgressFor(UIGameEnd::Variant::Multiply); }, 4.6, Restore});
    AddScreenShot({"level-end-unlock", [] { ProgressFor(UIGameEnd::Variant::Unlock); }, 5.0, Restore});
}

}  // namespace pinwood

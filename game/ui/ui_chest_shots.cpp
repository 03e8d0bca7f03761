// The chest screen's states for `pinwood --scene screens`. Each shot opens the screen on the
// level in play, taps a chest once the entry has played when its state needs one, and puts the
// progress and the odds back afterwards, so shots leave nothing behind for one another.

#include <memory>

#include "engine/tween/tween.h"
#include "game/game_igniter.h"
#include "game/ui/screen_shots.h"
#include "game/ui/ui_chest.h"
#include "game/ui_context.h"

namespace pinwood {

namespace {

/// Seconds after opening before the shot's tap: the three chests have arrived by then.
constexpr float kTapAfter = 0.7f;

struct Saved {
    PlayerDataModel player;
    GameConfigModel tuning;
    engine::Tween tap;
};

std::shared_ptr<Saved> Keep() {
    auto saved = std::make_shared<Saved>();
    if (GameIgniter* igniter = GameIgniter::Instance()) {
        saved->player = igniter->PlayerData->Model;
        saved->tuning = igniter->Config->Model;
    }
    return saved;
}

/// chance: the first try's odds for this shot (-1 keeps them); tapChest: -1 for no tap.
ScreenShot ChestShot(const char* name, int chance, int tapChest, double settle) {
    auto saved = std::make_shared<std::shared_ptr<Saved>>();
    ScreenShot shot;
    shot.Name = name;
    shot.SettleSeconds = settle;
    shot.Prepare = [saved, chance, tapChest] {
        *saved = Keep();
        UIChest* chest = UIContext::GetElement<UIChest>();
        GameIgniter* igniter = GameIgniter::Instance();
        if (!chest || !igniter) return;
        if (chance >= 0) igniter->Config->Model.ChestFirstTryChance = chance;
        chest->Activate();
        if (tapChest >= 0)
            (*saved)->tap = engine::DelayedCall(kTapAfter, [tapChest] {
                if (UIChest* c = UIContext::GetElement<UIChest>()) c->OnChestClicked(tapChest);
            });
    };
    shot.Reset = [saved] {
        if (!*saved) return;
        (*saved)->tap.Kill();
        if (GameIgniter* igniter = GameIgniter::Instance()) {
            igniter->PlayerData->Model = (*saved)->player;
            igniter->PlayerData->SaveData();
            igniter->Config->Model = (*saved)->tuning;
        }
        if (UIChest* chest = UIContext::GetElement<UIChest>(); chest && chest->IsCanvasActive())
            chest->Deactivate();
        saved->reset();
    };
    return shot;
}

}  // namespace

void AddChestScreenShots() {
    AddScreenShot(ChestShot("chest-entry", -1, -1, 1.0));
    // The win: the coupon has flown and the new material is growing into view.
    AddScreenShot(ChestShot("chest-win", 100, 1, kTapAfter + UIChest::kOpenDelay + 1.9));
    // The loss: the sad face has risen and the coins have counted up.
    AddScreenShot(ChestShot("chest-loss", 0, 0, kTapAfter + UIChest::kOpenDelay + 0.7));
    // Out of keys: the decline text is shown beside the pulsing video offer.
    AddScreenShot(ChestShot("chest-out-of-keys", 0, 2,
                            kTapAfter + UIChest::kOpenDelay + UIChest::kNoThanksDelay + 0.4));
}

}  // namespace pinwood

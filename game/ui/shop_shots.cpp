// The shop's states for `pinwood --scene screens`. Each shot sets the progress it shows and puts
// the player's own back afterwards, so shots need no particular order.

#include <memory>

#include "game/game_config.h"
#include "game/player_data.h"
#include "game/ui/screen_shots.h"
#include "game/ui/ui_shop.h"
#include "game/ui_context.h"

namespace pinwood {

namespace {

struct Saved {
    PlayerDataModel model;
    bool valid = false;
};

std::shared_ptr<Saved> SavedProgress() {
    static auto saved = std::make_shared<Saved>();
    return saved;
}

enum class View { FirstSkins, LastSkins, Wallpapers, AllWallpapers };

/// Keeps the player's record aside and gives the shop a mixed collection. First skins page: the
/// first three materials owned (the second equipped), the next two reached by progress, the rest
/// locked at their levels. Last skins page: the progress material there owned, the next one
/// reached, one locked, a chest material owned and the other chest ones locked. Wallpapers: four
/// owned, one of them equipped, or all of them.
void Prepare(View view) {
    PlayerData* player = UIShop::Player();
    const GameConfig* config = UIShop::Config();
    UIShop* shop = UIContext::GetElement<UIShop>();
    if (!player || !config || !shop) return;
    Saved& saved = *SavedProgress();
    saved.model = player->Model;
    saved.valid = true;
    PlayerDataModel& m = player->Model;
    m.TotalCoins = 260;
    const std::vector<int32_t>& progress = config->ProgressSkinIds;
    const int n = static_cast<int>(progress.size());
    m.ClaimedThemeIds.clear();
    for (int i = 0; i < n && i < 3; ++i) m.ClaimedThemeIds.push_back(progress[static_cast<size_t>(i)]);
    m.SelectedMaterialId = n > 1 ? progress[1] : 0;
    m.LevelsPassed = config->GetContentUnlockLevel(n > 4 ? 4 : 0);
    if (view == View::LastSkins && n > 0) {
        // The last page starts at the last multiple of nine below the number of all materials.
        const int first = ((n + static_cast<int>(config->ChestSkinIds.size()) - 1) / UIShop::kItemsPerPage) *
                          UIShop::kItemsPerPage;
        if (first < n) m.ClaimedThemeIds.push_back(progress[static_cast<size_t>(first)]);
        m.LevelsPassed = config->GetContentUnlockLevel(first + 1 < n ? first + 1 : n - 1);
        if (!config->ChestSkinIds.empty()) m.ClaimedThemeIds.push_back(config->ChestSkinIds.front());
    }
    m.ClaimedBackgroundIds = {0, 3, 7, 10};
    m.SelectedBackgroundId = 7;
    if (view == View::AllWallpapers) {
        m.ClaimedBackgroundIds.clear();
        for (int32_t id = 0; id < UIShop::kWallpaperCount; ++id) m.ClaimedBackgroundIds.push_back(id);
        m.SelectedBackgroundId = 12;
    }
    shop->Activate();
    if (view == View::LastSkins)
        if (UIPagedScroll* pager = shop->Scroll.Get()) pager->ScrollTo(pager->PageCount - 1);
    if (view == View::Wallpapers || view == View::AllWallpapers) shop->ActivateWallpaperTab();
}

void Reset() {
    if (UIShop* shop = UIContext::GetElement<UIShop>()) shop->Deactivate();
    Saved& saved = *SavedProgress();
    if (PlayerData* player = UIShop::Player(); player && saved.valid) {
        player->Model = saved.model;
        saved.valid = false;
    }
}

}  // namespace

void AddShopScreenShots() {
    AddScreenShot({"shop-skins", [] { Prepare(View::FirstSkins); }, 0.6, Reset});
    AddScreenShot({"shop-skins-chest", [] { Prepare(View::LastSkins); }, 1.5, Reset});
    AddScreenShot({"shop-wallpapers", [] { Prepare(View::Wallpapers); }, 0.6, Reset});
    AddScreenShot({"shop-wallpapers-all-owned", [] { Prepare(View::AllWallpapers); }, 0.6, Reset});
}

}  // namespace pinwood

#pragma once
// The shop, opened from the HUD's shop button: two tabs, each a pager of pages of up to nine items.
// Skins (piece materials): an owned one is equipped by a tap, one the progress has reached is
// unlocked by a rewarded video, chest materials are only won from chests. Wallpapers: an owned one
// is equipped by a tap; new ones come only from the purchase button, which unlocks a random unowned
// wallpaper for a price that rises by BackgroundCostIncrease with every wallpaper owned. A coin
// video button gives CoinFromRewarded coins; it and the purchase button hide once all 18
// wallpapers are owned. Equipping or buying reloads the level so the new look shows at once.
//
//   UIContext::GetElement<UIShop>()->Activate();   // the HUD's shop button
//
// The page objects exist only while the shop is open; the page data ("UIPageData/*" for skins,
// "UIWallpaperPageData/*" for wallpapers, in path order) is read once per process.

#include <memory>
#include <vector>

#include "engine/routine.h"
#include "engine/tween/tween.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "game/ui/ui_page_data.h"
#include "game/ui/ui_paged_scroll.h"
#include "game/ui/ui_shop_items.h"
#include "game/ui_element.h"

namespace pinwood {

class GameConfig;
class PlayerData;

class UIShop : public UIElement {
  public:
    static constexpr int kItemsPerPage = 9;
    static constexpr int kWallpaperCount = 18;
    static constexpr const char* kMaterialPageTemplate = "UIPrefabs/UIMaterialPage";
    static constexpr const char* kBackgroundPageTemplate = "UIPrefabs/UIBackgroundPage";
    static constexpr const char* kSkinPageData = "UIPageData";
    static constexpr const char* kWallpaperPageData = "UIWallpaperPageData";

    /// The skins pager and the wallpapers pager.
    engine::Ref<UIPagedScroll> Scroll;
    engine::Ref<UIPagedScroll> WallPaperScroll;
    engine::Ref<engine::Image> SkinsTab;
    engine::Ref<engine::Image> WallpapersTab;
    /// The wallpaper purchase button and the coin video button.
    engine::Ref<engine::Image> UnlockRandomButton;
    engine::Ref<engine::Image> WatchRewardedButton;
    engine::Ref<engine::Text> TotalCoinsText;
    engine::Ref<engine::Text> CoinCostText;
    engine::Ref<engine::Text> RewardText;
    /// Outline of an item a video unlocks.
    std::shared_ptr<engine::Sprite> RewardedBorderSprite;
    /// Outline of the equipped item.
    std::shared_ptr<engine::Sprite> ClaimedBorderSprite;
    std::shared_ptr<engine::Sprite> LockedBaseSprite;
    std::shared_ptr<engine::Sprite> TabGraySprite;
    std::shared_ptr<engine::Sprite> TabSkinSprite;
    std::shared_ptr<engine::Sprite> TabWallpaperSprite;

    /// The page objects of this opening (stale entries stay after closing, until the next opening).
    std::vector<engine::Ref<UIMaterialPage>> Pages;
    std::vector<engine::Ref<UIBackgroundPage>> BackgroundPages;
    /// The page data, read on the first opening; the skins pages numbered then.
    std::vector<std::shared_ptr<UIPageData>> pages;
    std::vector<std::shared_ptr<UIPageData>> wallpaperPages;

    /// Builds the pages, shows the skins tab, starts the rewarded availability check, shows the screen.
    void Activate() override;
    /// Destroys the pages, releases unused assets, stops the check, hides the screen.
    void Deactivate() override;

    void ActivateSkinsTab();
    void ActivateWallpaperTab();
    /// Coins, the wallpaper price, and both wallpaper buttons (shown while any wallpaper is unowned).
    void UpdateBackgroundTabInfo();
    /// BackgroundCost + BackgroundCostIncrease x (distinct wallpapers owned - 1).
    int GetBackgroundCost() const;
    /// Buys a random unowned wallpaper, equips it and reloads the level; nothing when the coins
    /// are short or every wallpaper is owned.
    void OnUnlockRandom();
    /// A coin video ("shop_coin"): CoinFromRewarded coins when it completes, nothing otherwise.
    void OnRewardedButton();
    /// The coin video button and its caption at full alpha while a video is loaded, half otherwise.
    void UpdateRewardedButton();
    void OnItemUpdated();
    void OnBackgroundItemUpdated();

    /// The game's configuration and progress (the igniter's); null without a game scene.
    static GameConfig* Config();
    static PlayerData* Player();
    /// The level manager's LoadLevel, when there is one.
    static void ReloadLevel();

    bool IsRewardedCheckRunning() const;

    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    /// Layouts may call ActivateSkinsTab, ActivateWallpaperTab, OnUnlockRandom and OnRewardedButton,
    /// and the base's Activate and Deactivate.
    bool OnHandlerCall(engine::HandlerCall& call) override;

  private:
    void PreparePages();
    void DestroyPages();
    engine::Routine RewardedCheckLoop();

    bool _isPagesCreated = false;
    engine::RoutineHandle _rewardedCheck;
    engine::Tween _coinCount;
};

/// The shop's screenshots (screen_shots.h): both tabs with a reached, a chest-only and an owned
/// item, and the wallpapers tab once every wallpaper is owned.
void AddShopScreenShots();

}  // namespace pinwood

// The shop in the game scene: wallpaper prices and the random purchase, equipping (which reloads
// the level), unlocking a reached material with a rewarded video, the coin video, the item states,
// and both wallpaper buttons hidden once every wallpaper is owned. Rewarded videos are simulated
// through ScreenAds: one that completes, one that is closed, none loaded.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "../game_scene_fixture.h"
#include "engine/input.h"
#include "engine/ui/ui.h"
#include "game/player_data.h"
#include "game/ui/game_ui.h"
#include "game/ui/screen_ads.h"
#include "game/ui/ui_shop.h"

namespace {

using namespace engine;
using namespace pinwood;
using pinwood_test::GameSceneTest;
using pinwood_test::Json;
using pinwood_test::OfType;
using pinwood_test::WriteJson;

namespace fs = std::filesystem;

// Closed means the video was shown but gave no reward. NoneLoaded makes the loaded check say no,
// and a request made all the same is recorded and ends without a reward.
enum class Video { Completes, Closed, NoneLoaded };

const char* VideoName(Video v) {
    return v == Video::Completes ? "completes" : v == Video::Closed ? "closed" : "none loaded";
}

/// The ads the shop sees: every rewarded request is recorded with its place.
struct FakeAds {
    // Read when the shop asks, not when the ads are installed, so a test may change it while the
    // shop is open.
    Video video = Video::Completes;
    std::vector<std::string> places;

    // The installed functions point back to this object, so it must outlive them. The fixture's
    // TearDown resets ScreenAds while this member still exists.
    void Install() {
        ScreenAds ads;
        ads.IsRewardedLoaded = [this](bool) { return video != Video::NoneLoaded; };
        ads.ShowRewardedVideo = [this](std::function<void(bool)> done, const std::string& place) {
            places.push_back(place);
            // The answer comes inside the request itself, so tests can check coins and unlocks
            // without stepping a frame.
            done(video == Video::Completes);
        };
        ads.ShowInterstitial = [](std::function<void()> done, bool) {
            if (done) done();
        };
        ScreenAds::Install(std::move(ads));
    }
};

// As the game ships it: 21 progress materials, 5 chest ones, three skins pages (9, 9, 8 slots) and
// two wallpaper pages.
constexpr int kProgressMaterials = 21;
// Chest ids follow the progress ones, 21 to 25. The 26 materials together fill the 9, 9 and 8
// slots exactly.
constexpr int kChestMaterials = 5;

// Adds the shop to the shared game scene with generated content and simulated ads. Tests set the
// live player model, open the shop and act on it, then compare the model, the stored copy, the
// level loads and what the items show.
class ShopTest : public GameSceneTest {
  protected:
    UIShop* shop = nullptr;
    FakeAds ads;

    void SetUp() override {
        // The shop's layout and templates come from the source tree, after this test's content.
        fs::path layouts;
        // Searched before the base SetUp and this test's own roots come into play. The loop does
        // not stop at a match, so the last root that holds the file is taken.
        for (const std::string& root : Resources::Get().Roots())
            if (fs::exists(fs::path(root) / "UI" / "Shop.json")) layouts = root;
        ASSERT_FALSE(layouts.empty()) << "no resource root holds UI/Shop.json";
        GameSceneTest::SetUp();
        WriteShopContent(dir / "res");
        Resources::Get().AddRoot(layouts.string());
        // Drops what was cached before the new files and the extra root were there, so that they
        // are looked up afresh.
        Resources::Get().ClearCache();
        GameConfig& config = Config();
        // Emptied first, because the loops below append: progress materials get ids 0 to 20 and
        // chest ones 21 to 25.
        config.ProgressSkinIds.clear();
        config.ChestSkinIds.clear();
        for (int id = 0; id < kProgressMaterials; ++id) config.ProgressSkinIds.push_back(id);
        for (int id = 0; id < kChestMaterials; ++id) config.ChestSkinIds.push_back(kProgressMaterials + id);
        config.Model.ProgressGaps = {3, 4, 5, 6};
        // The first wallpaper owned adds nothing to the price and each further distinct one adds
        // 50: 100 with one, 150 with two, 900 with seventeen.
        config.Model.BackgroundCost = 100;
        config.Model.BackgroundCostIncrease = 50;
        config.Model.CoinFromRewarded = 100;
        // The component types are registered before the layout that uses them is loaded, and the
        // context is updated after it, so that the lookup below finds the new shop.
        RegisterUIComponents();
        ASSERT_NE(UI::LoadLayout("UI/Shop"), nullptr);
        UIContext::UpdateElements();
        shop = UIContext::GetElement<UIShop>();
        ASSERT_NE(shop, nullptr);
        ads.Install();
    }
    // The installed functions refer to this fixture's ads member, so they are removed before it is
    // destroyed.
    void TearDown() override { ScreenAds::Reset(); }

    /// Page data, item pictures, and a theme for every material and wallpaper (so equipping one
    /// applies a real look).
    static void WriteShopContent(const fs::path& root) {
        // Skin slots are all written with id 0, because the shop numbers them itself when it
        // opens. Wallpapers bring their own ids, counted from the page's first one.
        const auto page = [](int first, int count, bool wallpapers) {
            Json items = Json::array();
            for (int i = 0; i < count; ++i)
                items.push_back(Json{{"Id", wallpapers ? first + i : 0}, {"Icon", nullptr}});
            return Json{{"PageItems", items}};
        };
        WriteJson(root, "UIPageData/0", page(0, 9, false));
        WriteJson(root, "UIPageData/1", page(9, 9, false));
        WriteJson(root, "UIPageData/2", page(18, 8, false));
        WriteJson(root, "UIWallpaperPageData/0", page(0, 9, true));
        WriteJson(root, "UIWallpaperPageData/1", page(9, 9, true));
        const auto png = [&root](const std::string& path) {
            const fs::path file = root / (path + ".png");
            // The folder is made first, as the item names contain subfolders that a fresh test
            // directory does not have.
            fs::create_directories(file.parent_path());
            Texture::FromPixels(1, 1, {255, 255, 255, 255})->WritePng(file.string());
        };
        for (const char* sprite :
             {"BorderRewarded", "BorderClaimed", "LockedBase", "TabGray", "TabSkin", "TabWallpaper",
              "ItemBase", "PageDotOn", "PageDotOff", "BannerEntry", "ButtonGreen", "ButtonOrange",
              "ButtonRound", "Coin", "IconClose", "IconPicture", "IconVideo", "Panel"})
            png(std::string("UISprites/") + sprite);
        for (int id = 0; id < kProgressMaterials + kChestMaterials; ++id)
            png("UnlockSprites/" + std::to_string(id));
        const Json grey = Json::array({0.8, 0.8, 0.8, 1});
        Json theme{{"Id", 0}, {"Tex", "PieceTextures/0"}, {"Tile", {1, 1}}};
        for (const char* key :
             {"BaseColor", "BaseHighlightColor", "BaseShadowColor", "SelectedColor", "SelectedHighlightColor",
              "SelectedShadowColor", "SnappedColor", "SnappedHighlightColor", "SnappedShadowColor"})
            theme[key] = grey;
        // One theme object is written again and again with only its id changed, since the tests
        // need every look to load but not to differ.
        for (int id = 0; id < kProgressMaterials + kChestMaterials; ++id) {
            theme["Id"] = id;
            WriteJson(root, "UnlockableThemes/" + std::to_string(id), theme);
        }
        for (int id = 0; id < UIShop::kWallpaperCount; ++id) {
            theme["Id"] = id;
            WriteJson(root, "UnlockableBackgrounds/" + std::to_string(id), theme);
        }
    }

    static GameConfig& Config() { return *GameIgniter::Instance()->Config; }
    // The live model in memory. Changes made here are not stored until Save or the game itself
    // writes them, and an open shop shows them only after it refreshes.
    static PlayerDataModel& Model() { return GameIgniter::Instance()->PlayerData->Model; }
    /// Store the progress as it is now (a case's starting point).
    static void Save() { GameIgniter::Instance()->PlayerData->SaveData(); }
    /// The progress as stored (what a restart would read).
    static PlayerDataModel Stored() {
        // Loads into a separate object, so that checking the store does not disturb the game's own
        // data.
        PlayerData stored;
        stored.LoadData();
        return stored.Model;
    }

    // Gives null when no page holds the id. The item belongs to its page and the pages are rebuilt
    // at each opening, so look it up again after the shop was closed.
    UIMaterialItemModel* Material(int id) const {
        for (const auto& page : shop->Pages)
            for (const auto& item : page->MaterialItems)
                if (item->Id == id) return item.get();
        return nullptr;
    }
    UIBackgroundItemModel* Wallpaper(int id) const {
        for (const auto& page : shop->BackgroundPages)
            for (const auto& item : page->MaterialItems)
                if (item->Id == id) return item.get();
        return nullptr;
    }
    // Looks at the object's own switch, not at its parents, so an item on the hidden tab can still
    // count as shown. A missing component counts as not shown.
    static bool Shown(const Component* c) { return c && c->gameObject()->ActiveSelf(); }
    // A missing image and an image without a sprite both give an empty string, so a comparison
    // with a path fails instead of crashing.
    static std::string SpriteOf(const Image* image) {
        return image && image->GetSprite() ? image->GetSprite()->path : std::string();
    }
    // Presses the button directly, without touches or hit testing. A failed ASSERT leaves only
    // this helper, not the test that called it.
    static void Tap(UIShopItemModel* item) {
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->BaseButton.Get(), nullptr);
        item->BaseButton->Press();
    }
    // The shop opens on the skins, so the tab has to be changed after each opening.
    void OpenWallpapers() {
        shop->Activate();
        shop->ActivateWallpaperTab();
    }
    bool ButtonsShown() const {
        return Shown(shop->UnlockRandomButton.Get()) && Shown(shop->WatchRewardedButton.Get());
    }
    // Not the opposite of ButtonsShown: with just one of the two visible both functions return
    // false, so a half-hidden pair fails either check.
    bool ButtonsHidden() const {
        return !Shown(shop->UnlockRandomButton.Get()) && !Shown(shop->WatchRewardedButton.Get());
    }
    // The fixture's HUD counts level starts. Tests compare it with an earlier value, because the
    // count keeps growing across cases.
    int LevelLoads() const { return screens.hud->LevelStarts; }
};

// ---- opening ----

TEST_F(ShopTest, OpeningBuildsEveryPageNumbersTheSkinsAndClosingDestroysThem) {
    shop->Activate();
    EXPECT_TRUE(shop->IsCanvasActive());
    EXPECT_TRUE(shop->Enabled());
    EXPECT_TRUE(shop->IsRewardedCheckRunning());
    ASSERT_EQ(shop->Pages.size(), 3u);
    ASSERT_EQ(shop->BackgroundPages.size(), 2u);
    // Progress materials first, then the chest ones, nine a page.
    std::vector<int> skins;
    for (const auto& page : shop->Pages)
        for (const auto& item : page->MaterialItems) skins.push_back(item->Id);
    // The list in page order must be 0 to 25 without gaps, although the page files gave each slot
    // the id 0.
    std::vector<int> expected;
    for (int id = 0; id < kProgressMaterials + kChestMaterials; ++id) expected.push_back(id);
    EXPECT_EQ(skins, expected);
    EXPECT_EQ(shop->Pages[1]->MaterialItems.front()->Id, 9);
    EXPECT_EQ(shop->BackgroundPages[1]->MaterialItems.front()->Id, 9);
    EXPECT_TRUE(Shown(shop->Scroll.Get()));
    EXPECT_FALSE(Shown(shop->WallPaperScroll.Get()));
    EXPECT_EQ(SpriteOf(shop->SkinsTab.Get()), "UISprites/TabSkin");
    EXPECT_EQ(SpriteOf(shop->WallpapersTab.Get()), "UISprites/TabGray");
    EXPECT_EQ(shop->RewardText->Content(), "+100");

    shop->ActivateWallpaperTab();
    EXPECT_FALSE(Shown(shop->Scroll.Get()));
    EXPECT_TRUE(Shown(shop->WallPaperScroll.Get()));
    EXPECT_EQ(SpriteOf(shop->SkinsTab.Get()), "UISprites/TabGray");
    EXPECT_EQ(SpriteOf(shop->WallpapersTab.Get()), "UISprites/TabWallpaper");

    // Taken while the shop is open; the container stays when its pages are destroyed, so it can be
    // counted afterwards.
    Transform* content = shop->Scroll->ContentContainer->transform();
    shop->Deactivate();
    // The destroyed pages leave the container's child count only once a frame has passed. The same
    // holds after the repeated opening further down.
    rt.StepFrame();
    EXPECT_FALSE(shop->IsCanvasActive());
    EXPECT_FALSE(shop->IsRewardedCheckRunning());
    EXPECT_EQ(content->ChildCount(), 0u) << "page objects live only while the shop is open";

    // A second opening builds the pages again from the data prepared once; opening it while it
    // is open rebuilds them rather than doubling them.
    shop->Activate();
    EXPECT_EQ(shop->Pages.size(), 3u);
    EXPECT_EQ(content->ChildCount(), 3u);
    // The first chest material is still found under its id, so a second opening keeps the
    // numbering of the first.
    EXPECT_EQ(Material(kProgressMaterials)->Id, kProgressMaterials);
    shop->Activate();
    rt.StepFrame();
    EXPECT_EQ(content->ChildCount(), 3u);
    EXPECT_EQ(shop->Pages.size(), 3u);
}

// ---- wallpaper prices and the purchase ----

struct PriceCase {
    // Ids as the player data may hold them, in any order and with repeats.
    std::vector<int32_t> claimed;
    int cost;
};

TEST_F(ShopTest, TheWallpaperPriceRisesWithEachDistinctWallpaperOwnedAndDuplicatesDoNotCount) {
    const PriceCase cases[] = {
        {{0}, 100},       {{0, 5}, 150},       {{0, 5, 9}, 200},
        {{0, 0, 0}, 100}, {{0, 5, 5, 0}, 150}, {{3, 3, 7, 7, 3}, 150},
    };
    OpenWallpapers();
    for (const PriceCase& c : cases) {
        Model().ClaimedBackgroundIds = c.claimed;
        // The model was changed behind the shop's back, so the price text has to be refreshed by
        // hand.
        shop->UpdateBackgroundTabInfo();
        EXPECT_EQ(shop->GetBackgroundCost(), c.cost) << ::testing::PrintToString(c.claimed);
        EXPECT_EQ(shop->CoinCostText->Content(), std::to_string(c.cost))
            << ::testing::PrintToString(c.claimed);
    }
}

TEST_F(ShopTest, PurchasesPay100Then150Then200AndTheExactPriceLeavesNoCoins) {
    // Two entries but one distinct wallpaper, so the first price is 100.
    Model().ClaimedBackgroundIds = {0, 0};
    // Exactly 100 + 150 + 200. The balance goes 450, 350, 200, 0, so the last purchase is made
    // with precisely its price in hand.
    Model().TotalCoins = 450;
    OpenWallpapers();
    for (const int price : {100, 150, 200}) {
        const int before = Model().TotalCoins;
        // Read before the purchase, to show that the previous one has already put the next price
        // on the button.
        EXPECT_EQ(shop->CoinCostText->Content(), std::to_string(price));
        shop->OnUnlockRandom();
        EXPECT_EQ(Model().TotalCoins, before - price);
        EXPECT_EQ(shop->TotalCoinsText->Content(), std::to_string(before - price));
    }
    EXPECT_EQ(Model().TotalCoins, 0);
    EXPECT_EQ(Stored().TotalCoins, 0);
}

TEST_F(ShopTest, TheRandomUnlockSpendsTheCoinsPicksALockedWallpaperEquipsItSavesAndReloads) {
    // Owned with duplicates; the purchases go on until nothing is left to buy.
    Model().ClaimedBackgroundIds = {0, 4, 4, 0};
    // Far more than is needed: the prices from 150 up to 900 add up to 8400, so no purchase here
    // can fail for lack of coins.
    Model().TotalCoins = 100000;
    OpenWallpapers();
    // Holds distinct ids, unlike the model's list, and so gives the count that the expected price
    // is worked out from.
    std::set<int32_t> owned{0, 4};
    while (owned.size() < size_t(UIShop::kWallpaperCount)) {
        SCOPED_TRACE("owning " + std::to_string(owned.size()));
        // Taken before the purchase, since it changes all three.
        const int coins = Model().TotalCoins, cost = shop->GetBackgroundCost(), loads = LevelLoads();
        EXPECT_EQ(cost, 100 + 50 * int(owned.size() - 1));
        shop->OnUnlockRandom();
        // The purchase equips what it picked, so the selected id tells which wallpaper the random
        // choice fell on.
        const int32_t pick = Model().SelectedBackgroundId;
        EXPECT_EQ(owned.count(pick), 0u) << pick << " was owned already";
        EXPECT_GE(pick, 0);
        EXPECT_LT(pick, UIShop::kWallpaperCount);
        owned.insert(pick);
        EXPECT_EQ(Model().TotalCoins, coins - cost);
        EXPECT_EQ(Model().ClaimedBackgroundIds.back(), pick);
        const PlayerDataModel stored = Stored();
        EXPECT_EQ(stored.SelectedBackgroundId, pick);
        EXPECT_EQ(stored.TotalCoins, coins - cost);
        EXPECT_EQ(LevelLoads(), loads + 1) << "the level reloads with the new wallpaper";
        // Whole-number division gives the page: wallpaper 11 with nine a page is on page 1. The
        // target is compared because no frame has run in which the pager could move there.
        EXPECT_EQ(shop->WallPaperScroll->TargetIndex(), pick / UIShop::kItemsPerPage);
        UIBackgroundItemModel* item = Wallpaper(pick);
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(Shown(item->IconImage.Get()));
        EXPECT_TRUE(Shown(item->OutlineImage.Get())) << "the bought wallpaper is the equipped one";
    }
    EXPECT_TRUE(ButtonsHidden());

    // Nothing is left to buy: the button does nothing.
    const int coins = Model().TotalCoins, loads = LevelLoads();
    shop->OnUnlockRandom();
    EXPECT_EQ(Model().TotalCoins, coins);
    EXPECT_EQ(LevelLoads(), loads);
}

TEST_F(ShopTest, WithSeventeenOwnedThePurchaseTakesTheLastOneAndHidesBothButtons) {
    Model().ClaimedBackgroundIds.clear();
    for (int32_t id = 0; id < UIShop::kWallpaperCount; ++id)
        if (id != 11) Model().ClaimedBackgroundIds.push_back(id);
    // The price with seventeen distinct wallpapers, 900. With one id left the random pick has a
    // single possible result, so it can be checked exactly.
    Model().TotalCoins = 100 + 50 * 16;
    OpenWallpapers();
    EXPECT_TRUE(ButtonsShown());
    shop->OnUnlockRandom();
    EXPECT_EQ(Model().SelectedBackgroundId, 11);
    EXPECT_EQ(Model().TotalCoins, 0);
    EXPECT_TRUE(ButtonsHidden());
    EXPECT_EQ(shop->WallPaperScroll->TargetIndex(), 1);

    // Hidden at the next opening too.
    shop->Deactivate();
    // The pages and buttons are set up again at this opening, so hiding them must follow from what
    // is owned, not from the purchase just made.
    OpenWallpapers();
    EXPECT_TRUE(ButtonsHidden());
}

TEST_F(ShopTest, TooFewCoinsBuyNothing) {
    Model().ClaimedBackgroundIds = {0, 1};
    // Two distinct wallpapers make the price 150, so this is one coin short.
    Model().TotalCoins = 149;
    Model().SelectedBackgroundId = 1;
    OpenWallpapers();
    const int loads = LevelLoads();
    shop->OnUnlockRandom();
    EXPECT_EQ(Model().TotalCoins, 149);
    EXPECT_EQ(Model().ClaimedBackgroundIds, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Model().SelectedBackgroundId, 1);
    EXPECT_EQ(LevelLoads(), loads);
}

// ---- equipping ----

struct EquipCase {
    const char* what;
    // Decides which tab is opened, which items are searched and which selected id is compared.
    bool wallpaper;
    int id;
    bool reloads;
};

TEST_F(ShopTest, TappingAnOwnedItemEquipsItAndReloadsTheLevelWhileTheEquippedOrALockedOneDoesNothing) {
    // Ids 2 and 6 are owned but not equipped, 1 and 3 are equipped, 15 and 12 are not owned.
    const EquipCase cases[] = {
        {"owned material", false, 2, true},     {"equipped material", false, 1, false},
        {"locked material", false, 15, false},  {"owned wallpaper", true, 6, true},
        {"equipped wallpaper", true, 3, false}, {"locked wallpaper", true, 12, false},
    };
    for (const EquipCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Set anew for each case, because an earlier one may have changed what is equipped. No
        // levels passed keeps material 15 out of reach.
        Model().ClaimedThemeIds = {0, 1, 2};
        Model().SelectedMaterialId = 1;
        Model().ClaimedBackgroundIds = {0, 3, 6};
        Model().SelectedBackgroundId = 3;
        Model().LevelsPassed = 0;
        // Stored as well, so that the stored selection checked later can differ only through the
        // tap.
        Save();
        shop->Activate();
        if (c.wallpaper) shop->ActivateWallpaperTab();
        const int loads = LevelLoads();
        // Turns false when the level object is destroyed, which shows a real rebuild rather than
        // just another counted start.
        const Ref<GameObject> level(LevelManager::Instance()->Level->gameObject());
        // The two item types need a common base here, as both branches of the choice must have one
        // type.
        UIShopItemModel* item = c.wallpaper ? static_cast<UIShopItemModel*>(Wallpaper(c.id)) : Material(c.id);
        Tap(item);
        const int32_t selected = c.wallpaper ? Model().SelectedBackgroundId : Model().SelectedMaterialId;
        const int32_t stored = c.wallpaper ? Stored().SelectedBackgroundId : Stored().SelectedMaterialId;
        if (c.reloads) {
            EXPECT_EQ(selected, c.id);
            EXPECT_EQ(stored, c.id);
            EXPECT_EQ(LevelLoads(), loads + 1);
            // The old level is gone only after a frame has passed.
            rt.StepFrame();
            EXPECT_FALSE(level) << "the old level is gone";
            EXPECT_TRUE(Shown(item->OutlineImage.Get()));
            EXPECT_EQ(SpriteOf(item->OutlineImage.Get()), "UISprites/BorderClaimed");
            // The item pops: up to 1.1 and back to 1 within 0.25 s.
            float peak = 0;
            // 20 frames are a third of a second, longer than the whole pop, so both the peak and
            // the return to 1 fall inside the loop.
            for (int f = 0; f < 20; ++f) {
                rt.StepFrame();
                peak = std::max(peak, item->BaseImage->transform()->LocalScale().x);
            }
            // The scale is seen only once a frame, so the highest value read may lie slightly
            // under the true peak.
            EXPECT_NEAR(peak, 1.1f, 0.01f);
            EXPECT_FLOAT_EQ(item->BaseImage->transform()->LocalScale().x, 1.0f);
        } else {
            EXPECT_EQ(LevelLoads(), loads);
            EXPECT_TRUE(level);
        }
        // Only the equipped item of its tab has the outline of the equipped one.
        for (int id = 0; id < 3; ++id) {
            const int equipped = c.wallpaper ? Model().SelectedBackgroundId : Model().SelectedMaterialId;
            // Goes through the owned items only: wallpapers 0, 3 and 6 or materials 0, 1 and 2.
            // After an equip this covers both the new item and the one that lost its outline.
            UIShopItemModel* other =
                c.wallpaper ? static_cast<UIShopItemModel*>(Wallpaper(id * 3)) : Material(id);
            EXPECT_EQ(Shown(other->OutlineImage.Get()), other->Id == equipped) << other->Id;
        }
        shop->Deactivate();
        rt.StepFrame();
    }
}

struct HandOverCase {
    // When set, a wallpaper is equipped between the win and the hand-over.
    bool equipDuringWin;
    int handOvers;
};

// The 2.8 s hand-over belongs to the level that was won: equipping during the win animation
// reloads the level, and the won level's level end never opens over the new one.
TEST_F(ShopTest, EquippingDuringTheWinAnimationCancelsTheWonLevelsHandOver) {
    for (const HandOverCase c : {HandOverCase{false, 1}, HandOverCase{true, 0}}) {
        SCOPED_TRACE(c.equipDuringWin ? "equipped during the win" : "left alone");
        Model().ClaimedBackgroundIds = {0, 5};
        Model().SelectedBackgroundId = 0;
        // Either the level end or the chest screen may follow a win, so the two are counted
        // together.
        const int endsBefore = screens.levelEnd->Activations + screens.chest->Activations;
        const int passed = Model().LevelsPassed;
        LevelManager::Instance()->WinGame();
        // Waits until the win is recorded, for at most 120 frames or 2 s, so that a win which is
        // not recorded fails the ASSERT below instead of hanging the test.
        for (int f = 0; f < 120 && Model().LevelsPassed == passed; ++f) rt.StepFrame();
        ASSERT_EQ(Model().LevelsPassed, passed + 1);
        // One second, which is still inside the 2.8 s delay, so the hand-over is pending when the
        // wallpaper is equipped.
        rt.StepFrames(60);
        if (c.equipDuringWin) {
            OpenWallpapers();
            // Wallpaper 5 is owned and not equipped, so this tap reloads the level.
            Tap(Wallpaper(5));
            shop->Deactivate();
        }
        // The full delay and half a second more, about 198 frames. A hand-over that was merely
        // late would still be counted.
        rt.StepFrames(int(60 * (LevelManager::kHandOverDelay + 0.5f)));
        EXPECT_EQ(screens.levelEnd->Activations + screens.chest->Activations - endsBefore, c.handOvers);
        rt.StepFrames(5);
    }
}

// ---- materials: item states and the rewarded unlock ----

struct MaterialViewCase {
    const char* what;
    int id;
    int levelsPassed;
    // Which of the item's four parts are expected to be visible; the two strings below are
    // compared only when their part is.
    bool icon, outline, rewardedText, unlockText;
    const char* unlockCaption;  ///< when the unlock text shows
    const char* outlineSprite;  ///< when the outline shows
};

TEST_F(ShopTest, MaterialItemsShowOwnedReachedProgressLockedAndChestOnlyStates) {
    // ProgressGaps 3, 4, 5, 6: index 1 unlocks at level 3, index 2 at 7, index 3 at 12.
    const MaterialViewCase cases[] = {
        {"owned and equipped", 1, 0, true, true, false, false, "", "UISprites/BorderClaimed"},
        {"owned", 4, 0, true, false, false, false, "", ""},
        {"index 0 is reached from the first level", 0, 0, false, true, true, false, "",
         "UISprites/BorderRewarded"},
        {"index 2 before 7 levels", 2, 6, false, false, false, true, "关卡 7", ""},
        {"index 2 at 7 levels", 2, 7, false, true, true, false, "", "UISprites/BorderRewarded"},
        {"index 3 far ahead", 3, 0, false, false, false, true, "关卡 12", ""},
        {"chest only, however far the progress", kProgressMaterials + 1, 1000, false, false, false, true,
         "CHEST", ""},
    };
    for (const MaterialViewCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Material 0 is left out on purpose of the case table: unowned, it shows the reached state
        // even with no level passed.
        Model().ClaimedThemeIds = {1, 4};
        Model().SelectedMaterialId = 1;
        // Set before opening, because the items take their state from the player data when the
        // pages are built.
        Model().LevelsPassed = c.levelsPassed;
        shop->Activate();
        UIMaterialItemModel* item = Material(c.id);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(Shown(item->IconImage.Get()), c.icon);
        // The picture is assigned even while the icon is hidden, so this holds for locked items
        // too.
        EXPECT_EQ(SpriteOf(item->IconImage.Get()), "UnlockSprites/" + std::to_string(c.id));
        EXPECT_EQ(Shown(item->OutlineImage.Get()), c.outline);
        EXPECT_EQ(Shown(item->RewardedText.Get()), c.rewardedText);
        EXPECT_EQ(Shown(item->UnlockText.Get()), c.unlockText);
        if (c.unlockText) {
            EXPECT_EQ(item->UnlockText->Content(), c.unlockCaption);
            EXPECT_EQ(SpriteOf(item->BaseImage.Get()), "UISprites/LockedBase");
        }
        if (c.outline) {
            EXPECT_EQ(SpriteOf(item->OutlineImage.Get()), c.outlineSprite);
        }
        shop->Deactivate();
        rt.StepFrame();
    }
}

TEST_F(ShopTest, AReachedMaterialIsUnlockedOnlyByACompletedVideoAndAChestOneNeverAsksForOne) {
    for (const Video video : {Video::Completes, Video::Closed, Video::NoneLoaded}) {
        SCOPED_TRACE(VideoName(video));
        ads.video = video;
        ads.places.clear();
        Model().ClaimedThemeIds = {0};
        Model().SelectedMaterialId = 0;
        Model().LevelsPassed = 3;  // index 1 reached
        Save();
        shop->Activate();
        const int loads = LevelLoads();
        // Kept as a starting count, because events from earlier cases stay in the record.
        const size_t unlocks = OfType(*analytics, "unlock_with_rewarded").size();

        Tap(Material(kProgressMaterials));  // a chest material: no video is even asked for
        EXPECT_TRUE(ads.places.empty());

        Tap(Material(1));
        const bool granted = video == Video::Completes;
        // With no video loaded the shop does not even ask: the simulated ads would have recorded a
        // request. The coin button differs in this, as its own test shows.
        EXPECT_EQ(ads.places, video == Video::NoneLoaded ? std::vector<std::string>{}
                                                         : std::vector<std::string>{"shop_material"});
        const std::vector<int32_t> expectedClaimed =
            granted ? std::vector<int32_t>{0, 1} : std::vector<int32_t>{0};
        EXPECT_EQ(Model().ClaimedThemeIds, expectedClaimed);
        // A completed video also equips the material at once, without a second tap, and so reloads
        // the level.
        EXPECT_EQ(Model().SelectedMaterialId, granted ? 1 : 0);
        EXPECT_EQ(Stored().SelectedMaterialId, granted ? 1 : 0);
        EXPECT_EQ(LevelLoads(), loads + (granted ? 1 : 0));
        EXPECT_EQ(OfType(*analytics, "unlock_with_rewarded").size(), unlocks + (granted ? 1 : 0));
        UIMaterialItemModel* item = Material(1);
        EXPECT_EQ(Shown(item->IconImage.Get()), granted) << "owned now, or still waiting for a video";
        EXPECT_EQ(Shown(item->RewardedText.Get()), !granted);
        shop->Deactivate();
        rt.StepFrame();
    }
}

// ---- the coin video and its button ----

TEST_F(ShopTest, TheCoinVideoCountsUpAndSavesItsCoinsOnlyWhenItCompletes) {
    for (const Video video : {Video::Completes, Video::Closed, Video::NoneLoaded}) {
        SCOPED_TRACE(VideoName(video));
        ads.video = video;
        ads.places.clear();
        Model().TotalCoins = 40;
        Model().ClaimedBackgroundIds = {0};
        Save();
        OpenWallpapers();
        shop->OnRewardedButton();
        // Requested in all three cases, even when none is loaded; only the answer decides about
        // the coins.
        EXPECT_EQ(ads.places, std::vector<std::string>{"shop_coin"});
        // 40 coins to begin with and 100 for the video. The model and the store have them at once,
        // while the text follows later.
        const int expected = video == Video::Completes ? 140 : 40;
        EXPECT_EQ(Model().TotalCoins, expected);
        EXPECT_EQ(Stored().TotalCoins, expected);
        EXPECT_EQ(shop->TotalCoinsText->Content(), "40") << "the count-up waits 0.15 s";
        std::set<std::string> shown;
        // 45 frames are 0.75 s, enough for the wait and the count-up. Each distinct text is kept,
        // so a jump from 40 straight to 140 would leave only two.
        for (int f = 0; f < 45; ++f) {
            rt.StepFrame();
            shown.insert(shop->TotalCoinsText->Content());
        }
        EXPECT_EQ(shop->TotalCoinsText->Content(), std::to_string(expected));
        if (video == Video::Completes) {
            EXPECT_GT(shown.size(), 5u) << "the total counts up rather than jumping";
        }
        shop->Deactivate();
        rt.StepFrame();
    }
}

TEST_F(ShopTest, TheCoinVideoButtonDimsEachSecondThatNoVideoIsLoaded) {
    ads.video = Video::NoneLoaded;
    OpenWallpapers();
    // No frame has run yet, so opening itself makes the first check instead of waiting a second
    // for it.
    EXPECT_FLOAT_EQ(shop->WatchRewardedButton->GetColor().a, 0.5f);
    EXPECT_FLOAT_EQ(shop->RewardText->GetColor().a, 0.5f);
    ads.video = Video::Completes;
    rt.StepFrames(30);
    EXPECT_FLOAT_EQ(shop->WatchRewardedButton->GetColor().a, 0.5f) << "checked once a second";
    // 62 frames since the opening, just past the one-second mark at which the next check is due.
    rt.StepFrames(32);
    EXPECT_FLOAT_EQ(shop->WatchRewardedButton->GetColor().a, 1.0f);
    EXPECT_FLOAT_EQ(shop->RewardText->GetColor().a, 1.0f);

    // Closed, the check stops.
    shop->Deactivate();
    ads.video = Video::NoneLoaded;
    // More than two seconds, so a check that was still running would have dimmed the button again.
    rt.StepFrames(130);
    EXPECT_FLOAT_EQ(shop->WatchRewardedButton->GetColor().a, 1.0f);
}

// ---- the layout as shipped ----

// Through real touches: a drag over the skins pager turns one page, and a tap on an owned item of
// that page equips it.
TEST_F(ShopTest, ADragTurnsTheSkinsPageAndATapOnAnItemThereEquipsIt) {
    // Material 10 lies on the second page, as ids 9 to 17 do, so it can be tapped only after the
    // page has turned.
    Model().ClaimedThemeIds = {0, 10};
    Model().SelectedMaterialId = 0;
    Save();
    shop->Activate();
    rt.StepFrame();  // laid out
    Transform* viewport = shop->Scroll->transform()->Find("Viewport");
    ASSERT_NE(viewport, nullptr);
    const Rect view = viewport->gameObject()->GetComponent<RectTransform>()->ScreenRect();
    const Vec2 c = view.Center();
    ScriptedInput drag;
    // Moves left by 0.6 of the viewport's width, starting and ending inside it, level with its
    // middle.
    drag.Drag(0, {c.x + 0.3f * view.width, c.y}, {c.x - 0.3f * view.width, c.y}, 0, 20);
    rt.AddInputSource(&drag);
    // Two seconds cover the drag and the snap to the page after it.
    rt.StepFrames(120);
    rt.RemoveInputSource(&drag);
    EXPECT_EQ(shop->Scroll->CurrentIndex(), 1);
    EXPECT_FALSE(shop->Scroll->IsSnapping());
    // The second of three pages is halfway along: 1 / (3 - 1) = 0.5.
    EXPECT_FLOAT_EQ(shop->Scroll->GetComponent<ScrollView>()->HorizontalNormalizedPosition(), 0.5f);
    ASSERT_EQ(shop->Scroll->PageDots().size(), 3u);
    EXPECT_EQ(SpriteOf(shop->Scroll->PageDots()[1].Get()), "UISprites/PageDotOn");
    EXPECT_EQ(Model().SelectedMaterialId, 0) << "a drag never taps";

    UIMaterialItemModel* item = Material(10);
    ASSERT_NE(item, nullptr);
    // Measured after the page has settled, since the items move with the pager.
    const Rect box = item->BaseImage->rectTransform()->ScreenRect();
    ASSERT_TRUE(view.Contains(box.Center())) << "material 10 is on the page in view";
    const int loads = LevelLoads();
    ScriptedInput tap;
    // Press and release at the same point, two frames apart, so that it counts as a tap and not as
    // another drag.
    tap.At(0).Down(0, box.Center()).At(2).Up(0, box.Center());
    rt.AddInputSource(&tap);
    rt.StepFrames(4);
    rt.RemoveInputSource(&tap);
    EXPECT_EQ(Model().SelectedMaterialId, 10);
    EXPECT_EQ(LevelLoads(), loads + 1);
}

TEST_F(ShopTest, TheLayoutsButtonsReachTheShop) {
    Model().TotalCoins = 1000;
    Model().ClaimedBackgroundIds = {0};
    shop->Activate();
    // The wallpapers tab button, then the purchase button, as taps.
    shop->WallpapersTab->GetComponent<Button>()->Press();
    EXPECT_TRUE(Shown(shop->WallPaperScroll.Get()));
    // With one wallpaper owned the price is 100, which takes 1000 coins to 900. The completed
    // video below brings them back to 1000.
    shop->UnlockRandomButton->GetComponent<Button>()->Press();
    EXPECT_EQ(Model().TotalCoins, 900);
    shop->WatchRewardedButton->GetComponent<Button>()->Press();
    EXPECT_EQ(Model().TotalCoins, 1000);
    shop->SkinsTab->GetComponent<Button>()->Press();
    EXPECT_TRUE(Shown(shop->Scroll.Get()));
    // The close button is found by its path under the shop, so renaming or moving it in the layout
    // breaks this test.
    Transform* closeObject = shop->transform()->Find("Panel/Close");
    ASSERT_NE(closeObject, nullptr);
    Button* close = closeObject->gameObject()->GetComponent<Button>();
    ASSERT_NE(close, nullptr);
    close->Press();
    EXPECT_FALSE(shop->IsCanvasActive());
}

}  // namespace

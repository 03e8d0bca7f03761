/*
 * Builds the shop's pages from page data and carries out its coin purchases and coin rewards. The
 * first Activate has PreparePages read the page data and fill in the skins' ids and icons; each
 * opening then creates new page objects from that data, and closing destroys them. Purchases and
 * rewards change the player data first and save it, and the items, texts and buttons are redrawn
 * from it afterwards. A repeating check keeps the coin video button's look current while the
 * screen is open. References to layout parts are tested before use, so an absent part loses its
 * own display and the rest carries on.
 */
#include "game/ui/ui_shop.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <type_traits>

#include "engine/log.h"
#include "engine/resources.h"
#include "engine/ui/fields.h"
#include "game/game_config.h"
#include "game/game_igniter.h"
#include "game/level_manager.h"
#include "game/player_data.h"
#include "game/random.h"
#include "game/ui/screen_ads.h"

namespace pinwood {

using namespace engine;

// ---- the game it works on ----

GameConfig* UIShop::Config() {
    // The igniter is looked up on each call and nothing is kept, so callers must be ready for null
    // at any time.
    GameIgniter* igniter = GameIgniter::Instance();
    return igniter ? igniter->Config.get() : nullptr;
}

PlayerData* UIShop::Player() {
    GameIgniter* igniter = GameIgniter::Instance();
    return igniter ? igniter->PlayerData.get() : nullptr;
}

void UIShop::ReloadLevel() {
    if (LevelManager* levels = LevelManager::Instance()) levels->LoadLevel();
}

// ---- opening and closing ----

void UIShop::PreparePages() {
    pages = UIPageData::LoadAll(kSkinPageData);
    // Progress materials first, then the chest ones, nine to a page.
    std::vector<int32_t> ids;
    if (const GameConfig* config = Config()) {
        // The list is copied because the chest ids are appended to it. With 12 progress ids, the
        // first chest id gets index 12 and lands on page 1, slot 3, counting from zero.
        ids = config->ProgressSkinIds;
        ids.insert(ids.end(), config->ChestSkinIds.begin(), config->ChestSkinIds.end());
    }
    for (size_t i = 0; i < ids.size(); ++i) {
        const size_t page = i / kItemsPerPage, slot = i % kItemsPerPage;
        // The layout of the page data limits what can be shown: an id needs an existing page and
        // an existing slot on it. One that has neither is logged and skipped, and the loop goes on
        // with the next id.
        if (page >= pages.size() || !pages[page] || slot >= pages[page]->PageItems.size()) {
            Debug::LogError("UIShop: the skins page data has no slot " + std::to_string(slot) + " on page " +
                            std::to_string(page) + " for material " + std::to_string(ids[i]) +
                            "; it is not shown");
            continue;
        }
        // The id and icon are written into the shared page data itself, so later openings reuse
        // them without running this again. For id 12 the sprite path is "UnlockSprites/12".
        PageItemModel& item = pages[page]->PageItems[slot];
        item.Id = ids[i];
        item.Icon = Sprite::Load("UnlockSprites/" + std::to_string(ids[i]));
    }
    // Wallpaper entries are used as loaded; unlike the skins, they get no ids or icons from the
    // configuration here.
    wallpaperPages = UIPageData::LoadAll(kWallpaperPageData);
    // A differing count is reported but changes nothing: Activate builds one page per page data
    // entry, whatever PageCount says.
    const auto checkCount = [](UIPagedScroll* pager, size_t count, const char* what) {
        if (pager && static_cast<size_t>(pager->PageCount) != count)
            Debug::LogWarning(std::string("UIShop: the ") + what + " pager has " +
                              std::to_string(pager->PageCount) + " pages in the layout and " +
                              std::to_string(count) + " in its page data");
    };
    checkCount(Scroll.Get(), pages.size(), "skins");
    checkCount(WallPaperScroll.Get(), wallpaperPages.size(), "wallpapers");
}

void UIShop::Activate() {
    // Opened again while open (a second tap of the HUD's button): the pages are rebuilt, not doubled.
    DestroyPages();
    // DestroyPages leaves the references in the lists, so they are cleared here before build
    // appends the new pages.
    Pages.clear();
    BackgroundPages.clear();
    Resources& resources = Resources::Get();
    std::shared_ptr<Template> materialPage = resources.LoadTemplate(kMaterialPageTemplate);
    std::shared_ptr<Template> backgroundPage = resources.LoadTemplate(kBackgroundPageTemplate);
    // The data has to be ready before build walks through it. The flag keeps later openings from
    // reading it again.
    if (!_isPagesCreated) {
        _isPagesCreated = true;
        PreparePages();
    }
    // One routine serves both page types. The kind argument is a null pointer that is never read;
    // its type alone tells which page behaviour to look for on the new object.
    const auto build = [&](auto& out, const std::shared_ptr<Template>& tmpl, UIPagedScroll* pager,
                           const std::vector<std::shared_ptr<UIPageData>>& data, auto* kind,
                           const char* path) {
        using Page = std::remove_pointer_t<decltype(kind)>;
        RectTransform* content = pager ? pager->ContentContainer.Get() : nullptr;
        if (!tmpl || !content) {
            Debug::LogError(std::string("UIShop: no ") + (tmpl ? "pager content" : "page template") +
                            " for '" + path + "'; its tab stays empty");
            // Leaves this tab empty but lets Activate continue, so the other tab and the screen
            // itself still open.
            return;
        }
        for (const std::shared_ptr<UIPageData>& d : data) {
            GameObject* go = resources.Instantiate(*tmpl, content->transform());
            Page* page = go ? go->GetComponent<Page>() : nullptr;
            if (!page) {
                Debug::LogError(std::string("UIShop: the page template '") + path +
                                "' lacks its page behaviour");
                // An object without the expected behaviour would sit in the pager as a page nobody
                // can fill, so it is removed and not added to the list.
                if (go) Destroy(go);
                continue;
            }
            if (d) page->Setup(*d, this);
            out.emplace_back(page);
        }
    };
    build(Pages, materialPage, Scroll.Get(), pages, static_cast<UIMaterialPage*>(nullptr),
          kMaterialPageTemplate);
    build(BackgroundPages, backgroundPage, WallPaperScroll.Get(), wallpaperPages,
          static_cast<UIBackgroundPage*>(nullptr), kBackgroundPageTemplate);
    if (Text* reward = RewardText.Get())
        if (const GameConfig* config = Config())
            reward->SetText("+" + std::to_string(config->Model.CoinFromRewarded));
    ActivateSkinsTab();
    // Stopping first matters when the shop is opened while already open: otherwise two checks
    // would run and the handle would know only the newer one.
    StopRoutine(_rewardedCheck);
    _rewardedCheck = StartRoutine(RewardedCheckLoop());
    SetEnabled(true);
    ActivateCanvas();
}

void UIShop::DestroyPages() {
    for (const Ref<UIMaterialPage>& page : Pages)
        if (page) Destroy(page->gameObject());
    for (const Ref<UIBackgroundPage>& page : BackgroundPages)
        if (page) Destroy(page->gameObject());
}

void UIShop::Deactivate() {
    // The pages are given up before the unload request, as they are users of the assets it is
    // meant to release.
    DestroyPages();
    Resources::Get().UnloadUnusedAssets();
    StopRoutine(_rewardedCheck);
    _rewardedCheck = {};
    SetEnabled(false);
    DeactivateCanvas();
}

// The loop has no exit of its own and depends on StopRoutine through the stored handle. The button
// is updated ahead of the first wait, so it does not show a stale look for a second.
Routine UIShop::RewardedCheckLoop() {
    for (;;) {
        UpdateRewardedButton();
        co_await WaitSeconds(1.0f);
    }
}

bool UIShop::IsRewardedCheckRunning() const {
    // Deactivate leaves an empty handle, which answers false without asking the runtime.
    return _rewardedCheck && Runtime::Get().Routines().IsRunning(_rewardedCheck);
}

// ---- tabs ----

void UIShop::ActivateSkinsTab() {
    if (UIPagedScroll* s = Scroll.Get()) s->gameObject()->SetActive(true);
    if (UIPagedScroll* w = WallPaperScroll.Get()) w->gameObject()->SetActive(false);
    if (Image* tab = SkinsTab.Get()) tab->SetSprite(TabSkinSprite);
    if (Image* tab = WallpapersTab.Get()) tab->SetSprite(TabGraySprite);
}

void UIShop::ActivateWallpaperTab() {
    if (UIPagedScroll* s = Scroll.Get()) s->gameObject()->SetActive(false);
    if (UIPagedScroll* w = WallPaperScroll.Get()) w->gameObject()->SetActive(true);
    if (Image* tab = SkinsTab.Get()) tab->SetSprite(TabGraySprite);
    if (Image* tab = WallpapersTab.Get()) tab->SetSprite(TabWallpaperSprite);
    // Coins and price are refreshed on entering the tab, because they may have changed while the
    // skins were showing.
    UpdateBackgroundTabInfo();
}

void UIShop::UpdateBackgroundTabInfo() {
    const PlayerData* player = Player();
    if (!player) return;
    _coinCount.Kill();  // a count-up still running would overwrite the total
    if (Text* coins = TotalCoinsText.Get()) coins->SetText(std::to_string(player->Model.TotalCoins));
    if (Text* cost = CoinCostText.Get()) cost->SetText(std::to_string(GetBackgroundCost()));
    const bool anyLeft = !player->IsAllBackgroundsClaimed();
    if (Image* b = UnlockRandomButton.Get()) b->gameObject()->SetActive(anyLeft);
    if (Image* b = WatchRewardedButton.Get()) b->gameObject()->SetActive(anyLeft);
}

// ---- wallpapers and coins ----

int UIShop::GetBackgroundCost() const {
    const GameConfig* config = Config();
    const PlayerData* player = Player();
    if (!config || !player) return 0;
    // The first wallpaper owned does not raise the price. With a base cost of 100, an increase of
    // 50 and 3 wallpapers owned, the next one costs 100 + 50 x 2 = 200.
    return config->Model.BackgroundCost +
           config->Model.BackgroundCostIncrease * (player->GetClaimedBackgroundCount() - 1);
}

void UIShop::OnUnlockRandom() {
    PlayerData* player = Player();
    if (!player) return;
    // The price is taken once, before the new wallpaper is added to the owned list, since adding
    // it raises the result of GetBackgroundCost.
    const int cost = GetBackgroundCost();
    if (player->Model.TotalCoins < cost || player->IsAllBackgroundsClaimed()) return;
    player->Model.TotalCoins -= cost;
    std::vector<int32_t> candidates;
    const std::vector<int32_t>& claimed = player->Model.ClaimedBackgroundIds;
    // Wallpaper ids run from 0 to kWallpaperCount - 1, and that same numbering gives the page
    // below: id 13 is on page 13 / 9 = 1.
    for (int32_t id = 0; id < kWallpaperCount; ++id)
        if (std::find(claimed.begin(), claimed.end(), id) == claimed.end()) candidates.push_back(id);
    const int32_t pick = Utility::GetRandom(candidates);
    const size_t pageIndex = static_cast<size_t>(pick / kItemsPerPage);
    if (pageIndex < BackgroundPages.size())
        if (UIBackgroundPage* page = BackgroundPages[pageIndex].Get())
            for (const auto& item : page->MaterialItems)
                if (item && item->Id == pick) item->AnimateEquip();
    // Ownership and selection are both set before the save and the redraw, because the items ask
    // the player data whether they are claimed and equipped.
    player->Model.ClaimedBackgroundIds.push_back(pick);
    player->Model.SelectedBackgroundId = pick;
    player->SaveData();
    OnBackgroundItemUpdated();
    // Shows the reduced balance and the next, higher price, and hides both buttons if this was the
    // last wallpaper.
    UpdateBackgroundTabInfo();
    if (UIPagedScroll* pager = WallPaperScroll.Get()) pager->ScrollTo(pick / kItemsPerPage);
    ReloadLevel();
}

void UIShop::OnRewardedButton() {
    // The video's callback may run after the shop is gone, so it holds a reference it can test and
    // not a bare pointer to the shop.
    Ref<UIShop> self(this);
    ScreenAds::Current().ShowRewardedVideo(
        [self](bool completed) {
            UIShop* shop = self.Get();
            PlayerData* player = Player();
            const GameConfig* config = Config();
            if (!completed || !player || !config) return;
            const int from = player->Model.TotalCoins;
            const int reward = config->Model.CoinFromRewarded;
            player->Model.TotalCoins = from + reward;
            // The coins are stored and saved before the shop is looked at, so the reward counts
            // even if there is no shop left to show it.
            player->SaveData();
            if (!shop) return;
            if (Text* coins = shop->TotalCoinsText.Get()) {
                // Two count-ups would write to the same text in turn. The new one starts from the
                // stored balance, not from the number on screen: with 120 coins and a reward of 50
                // it shows 120, waits 0.15 s, then climbs to 170 in 0.5 s.
                shop->_coinCount.Kill();
                auto shown = std::make_shared<float>(static_cast<float>(from));
                Ref<Text> text(coins);
                coins->SetText(std::to_string(from));
                shop->_coinCount =
                    Tweens::Get()
                        .To([shown] { return *shown; },
                            [shown, text](float v) {
                                *shown = v;
                                // The text is looked up again on each step because it can
                                // disappear during the count.
                                if (Text* t = text.Get())
                                    t->SetText(std::to_string(static_cast<int>(std::lround(v))));
                            },
                            static_cast<float>(from + reward), 0.5f)
                        .SetDelay(0.15f)
                        .SetLink(coins->gameObject());
            }
            // Updates the button right after the video without waiting for the next pass of the
            // check.
            shop->UpdateRewardedButton();
        },
        "shop_coin");
}

void UIShop::UpdateRewardedButton() {
    // Changes the colour alone; whether the button takes taps is not affected.
    const Color color =
        ScreenAds::Current().IsRewardedLoaded(false) ? Color(1, 1, 1, 1) : Color(1, 1, 1, 0.5f);
    if (Image* b = WatchRewardedButton.Get()) b->SetColor(color);
    if (Text* t = RewardText.Get()) t->SetColor(color);
}

void UIShop::OnItemUpdated() {
    // All items are redrawn because equipping one also takes the outline away from the one
    // equipped before.
    for (const Ref<UIMaterialPage>& page : Pages)
        if (page)
            for (const auto& item : page->MaterialItems) item->UpdateView();
}

void UIShop::OnBackgroundItemUpdated() {
    for (const Ref<UIBackgroundPage>& page : BackgroundPages)
        if (page)
            for (const auto& item : page->MaterialItems) item->UpdateView();
}

// ---- layout ----

void UIShop::Load(const Json& fields, TemplateContext& context) {
    UIElement::Load(fields, context);
    // The quoted names are the keys of the layout's fields and must stay in step with it.
    FieldReader f(fields, context, this);
    f.ReadRef("Scroll", Scroll);
    f.ReadRef("WallPaperScroll", WallPaperScroll);
    f.ReadRef("SkinsTab", SkinsTab);
    f.ReadRef("WallpapersTab", WallpapersTab);
    f.ReadRef("UnlockRandomButton", UnlockRandomButton);
    f.ReadRef("WatchRewardedButton", WatchRewardedButton);
    f.ReadRef("TotalCoinsText", TotalCoinsText);
    f.ReadRef("CoinCostText", CoinCostText);
    f.ReadRef("RewardText", RewardText);
    f.ReadSprite("RewardedBorderSprite", RewardedBorderSprite);
    f.ReadSprite("ClaimedBorderSprite", ClaimedBorderSprite);
    f.ReadSprite("LockedBaseSprite", LockedBaseSprite);
    f.ReadSprite("TabGraySprite", TabGraySprite);
    f.ReadSprite("TabSkinSprite", TabSkinSprite);
    f.ReadSprite("TabWallpaperSprite", TabWallpaperSprite);
}

bool UIShop::OnHandlerCall(HandlerCall& call) {
    // Matching stops at the first name that fits; a name not listed here is passed to the base
    // class.
    return call.Match("ActivateSkinsTab", [this] { ActivateSkinsTab(); }) ||
           call.Match("ActivateWallpaperTab", [this] { ActivateWallpaperTab(); }) ||
           call.Match("OnUnlockRandom", [this] { OnUnlockRandom(); }) ||
           call.Match("OnRewardedButton", [this] { OnRewardedButton(); }) || UIElement::OnHandlerCall(call);
}

}  // namespace pinwood

/*
 * Creates the item records of a shop page and handles their looks, taps and equipping. A page
 * instantiates the item template once per data entry, takes the model out of the holder, gives it
 * the entry and the shop, and keeps it in MaterialItems. From then on a tap goes from the button
 * to the model, which changes the player data, saves it, reloads the level and has the shop redraw
 * the items of its kind. Models store no state of their own about ownership or selection: they
 * read both from the player data each time, so a redraw must follow the change.
 */
#include "game/ui/ui_shop_items.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/resources.h"
#include "engine/tween/shortcuts.h"
#include "game/analytic_manager.h"
#include "game/game_config.h"
#include "game/player_data.h"
#include "game/ui/screen_ads.h"
#include "game/ui/ui_shop.h"

namespace pinwood {

using namespace engine;

namespace {
bool Contains(const std::vector<int32_t>& ids, int32_t id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}
// Gives -1 for an id that is not in the list; the callers pass the result straight on to
// GetContentUnlockLevel.
int IndexOf(const std::vector<int32_t>& ids, int32_t id) {
    auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() ? -1 : static_cast<int>(it - ids.begin());
}
// Accepts null, so an item template may leave out parts.
void Show(Component* c, bool shown) {
    if (c) c->gameObject()->SetActive(shown);
}
}  // namespace

// ---- both kinds ----

void UIShopItemModel::Setup(const PageItemModel& dataPageItem, UIShop* shopRef) {
    // The shop and the id must be set before UpdateView, which takes the border and base sprites
    // from the shop and looks up the state by id.
    _shop = shopRef;
    Id = dataPageItem.Id;
    if (Image* icon = IconImage.Get()) icon->SetSprite(dataPageItem.Icon);
    UpdateView();
}

void UIShopItemModel::AnimateEquip() {
    Image* base = BaseImage.Get();
    if (!base) return;
    // A second tap can interrupt a pop halfway, say at scale 1.06. The old animation is stopped
    // and the scale set back to 1, so that the new one starts from the normal size. SetTarget
    // below is what lets KillTarget find it.
    Tweens::Get().KillTarget(base->transform());
    base->transform()->SetLocalScale({1, 1, 1});
    CreateSequence()
        .Append(ScaleTo(base->transform(), 1.1f, 0.15f).SetEase(Ease::OutQuad))
        .Append(ScaleTo(base->transform(), 1.0f, 0.1f).SetEase(Ease::InQuad))
        .SetTarget(base->transform())
        .SetLink(base->gameObject());
}

void UIShopItemModel::ShowClaimed() {
    if (Image* outline = OutlineImage.Get()) {
        Show(outline, CheckEquipped());
        // Materials use the same outline image for the reached state with another sprite, so the
        // sprite is set again here.
        if (UIShop* shop = Shop()) outline->SetSprite(shop->ClaimedBorderSprite);
    }
    Show(UnlockText.Get(), false);
    Show(RewardedText.Get(), false);
    Show(IconImage.Get(), true);
}

void UIShopItemModel::ShowLocked(const std::string& caption) {
    Show(OutlineImage.Get(), false);
    if (Image* base = BaseImage.Get())
        if (UIShop* shop = Shop()) base->SetSprite(shop->LockedBaseSprite);
    Show(IconImage.Get(), false);
    if (Text* unlock = UnlockText.Get()) {
        Show(unlock, true);
        unlock->SetText(caption);
    }
    Show(RewardedText.Get(), false);
}

// The model is not a behaviour and has no Load; its holder passes on the reader for the template's
// fields.
void UIShopItemModel::ReadParts(const FieldReader& f) {
    f.ReadRef("BaseImage", BaseImage);
    f.ReadRef("OutlineImage", OutlineImage);
    f.ReadRef("IconImage", IconImage);
    f.ReadRef("BaseButton", BaseButton);
    f.ReadRef("UnlockText", UnlockText);
    f.ReadRef("RewardedText", RewardedText);
}

// ---- materials ----

bool UIMaterialItemModel::CheckClaimed() const {
    const PlayerData* player = UIShop::Player();
    // Without player data nothing counts as owned, and taps then do nothing.
    return player && Contains(player->Model.ClaimedThemeIds, Id);
}

bool UIMaterialItemModel::CheckEquipped() const {
    const PlayerData* player = UIShop::Player();
    return player && player->Model.SelectedMaterialId == Id;
}

bool UIMaterialItemModel::CheckReached() const {
    const GameConfig* config = UIShop::Config();
    const PlayerData* player = UIShop::Player();
    // Chest ids are ruled out before the level test, since they have no place in ProgressSkinIds
    // to take an unlock level from.
    if (!config || !player || Contains(config->ChestSkinIds, Id)) return false;
    // The position in ProgressSkinIds decides the unlock level, so reordering that list moves the
    // levels. Reaching the level exactly is enough: an unlock level of 20 is met with 20 levels
    // passed.
    return player->Model.LevelsPassed >= config->GetContentUnlockLevel(IndexOf(config->ProgressSkinIds, Id));
}

void UIMaterialItemModel::UpdateView() {
    // Ownership is tested first because an owned material normally meets the level test too and
    // would otherwise be offered for a video again.
    if (CheckClaimed()) {
        ShowClaimed();
    } else if (CheckReached()) {
        if (Image* outline = OutlineImage.Get()) {
            Show(outline, true);
            if (UIShop* shop = Shop()) outline->SetSprite(shop->RewardedBorderSprite);
        }
        Show(UnlockText.Get(), false);
        Show(RewardedText.Get(), true);
        Show(IconImage.Get(), false);
    } else {
        const GameConfig* config = UIShop::Config();
        std::string caption;
        if (config && Contains(config->ChestSkinIds, Id))
            caption = "CHEST";
        else if (config)
            caption =
                "关卡 " + std::to_string(config->GetContentUnlockLevel(IndexOf(config->ProgressSkinIds, Id)));
        ShowLocked(caption);
    }
}

void UIMaterialItemModel::OnClicked() {
    if (CheckClaimed()) {
        // Tapping the equipped material does nothing, which avoids a pointless save and level
        // reload. A locked one passes neither test and ignores the tap.
        if (!CheckEquipped()) Equip();
    } else if (CheckReached()) {
        WatchRewarded();
    }
}

void UIMaterialItemModel::WatchRewarded() {
    ScreenAds& ads = ScreenAds::Current();
    if (!ads.IsRewardedLoaded(true)) return;
    // The shop may close while the video plays, and its pages with it: the reward then still
    // claims, selects and applies the material, without the item's animation.
    std::weak_ptr<UIShopItemModel> weak = weak_from_this();
    // The id is copied so that the callback can still grant the material after the model has been
    // freed.
    const int32_t id = Id;
    ads.ShowRewardedVideo(
        [weak, id](bool completed) {
            if (!completed) return;
            PlayerData* player = UIShop::Player();
            if (!player) return;
            // Keeps the owned list free of duplicates if the material was claimed in the meantime.
            if (!Contains(player->Model.ClaimedThemeIds, id)) player->Model.ClaimedThemeIds.push_back(id);
            std::shared_ptr<UIShopItemModel> self = weak.lock();
            // Both tests are needed, because the model can outlive its shop. Equip also saves,
            // which stores the claim added above; the other branch has to do its own save and
            // reload.
            if (self && self->Shop()) {
                self->Equip();
            } else {
                player->Model.SelectedMaterialId = id;
                player->SaveData();
                UIShop::ReloadLevel();
            }
            if (AnalyticManager* analytics = AnalyticManager::Instance()) analytics->OnUnlockWithRewarded();
        },
        "shop_material");
}

void UIMaterialItemModel::Equip() {
    AnimateEquip();
    if (PlayerData* player = UIShop::Player()) {
        // The selection is set and saved before the level reload, and the redraw comes last so
        // that the outline moves from the old item to this one.
        player->Model.SelectedMaterialId = Id;
        player->SaveData();
    }
    UIShop::ReloadLevel();
    if (UIShop* shop = Shop()) shop->OnItemUpdated();
}

// ---- wallpapers ----

bool UIBackgroundItemModel::CheckClaimed() const {
    const PlayerData* player = UIShop::Player();
    return player && Contains(player->Model.ClaimedBackgroundIds, Id);
}

bool UIBackgroundItemModel::CheckEquipped() const {
    const PlayerData* player = UIShop::Player();
    return player && player->Model.SelectedBackgroundId == Id;
}

// Wallpapers have two looks only, as videos do not unlock them and progress plays no part.
void UIBackgroundItemModel::UpdateView() {
    if (CheckClaimed())
        ShowClaimed();
    else
        ShowLocked("");
}

void UIBackgroundItemModel::OnClicked() {
    if (CheckClaimed() && !CheckEquipped()) Equip();
}

// Used for wallpapers already owned. A purchase sets the selection in UIShop::OnUnlockRandom and
// calls just AnimateEquip on the item.
void UIBackgroundItemModel::Equip() {
    AnimateEquip();
    if (PlayerData* player = UIShop::Player()) {
        player->Model.SelectedBackgroundId = Id;
        player->SaveData();
    }
    UIShop::ReloadLevel();
    if (UIShop* shop = Shop()) shop->OnBackgroundItemUpdated();
}

// ---- holders and pages ----

template <class Model>
std::shared_ptr<Model> UIItemRefHolder<Model>::SetupAndDestroy() {
    // This shared pointer keeps the model alive once the holder and its own pointer are gone.
    std::shared_ptr<Model> model = RefModel;
    if (Button* button = model->BaseButton.Get()) {
        // The listener holds the model weakly, so ownership stays with the page's MaterialItems.
        // After the page drops the model, a tap finds nothing to lock and is ignored.
        std::weak_ptr<Model> weak = model;
        button->onClick.AddListener([weak] {
            if (std::shared_ptr<Model> m = weak.lock()) m->OnClicked();
        });
    } else {
        Debug::LogError("Shop item '" + gameObject()->Name() + "' has no BaseButton; it cannot be tapped");
    }
    Destroy(this);
    return model;
}

template <class Model>
void UIItemRefHolder<Model>::Load(const Json& fields, TemplateContext& context) {
    // RefModel exists from the holder's construction, so the template's fields can be read into it
    // before SetupAndDestroy hands it over.
    FieldReader f(fields, context, this);
    RefModel->ReadParts(f);
}

template <class Model, class Holder>
void UIShopPage<Model, Holder>::Setup(const UIPageData& data, UIShop* shop) {
    // Forgets the models but leaves their objects under the page, so filling a page a second time
    // calls for DestroyChildren first.
    MaterialItems.clear();
    std::shared_ptr<Template> item = Resources::Get().LoadTemplate(ItemTemplate());
    if (!item) {
        Debug::LogError(std::string("Shop page: the item template '") + ItemTemplate() + "' is missing");
        return;
    }
    for (const PageItemModel& entry : data.PageItems) {
        GameObject* go = Resources::Get().Instantiate(*item, transform());
        Holder* holder = go ? go->GetComponent<Holder>() : nullptr;
        if (!holder) {
            Debug::LogError(std::string("Shop page: the item template '") + ItemTemplate() +
                            "' lacks its reference holder");
            if (go) Destroy(go);
            // A skipped entry shifts the ones after it, so an item has to be found by its Id and
            // not by its position in MaterialItems.
            continue;
        }
        std::shared_ptr<Model> model = holder->SetupAndDestroy();
        model->Setup(entry, shop);
        MaterialItems.push_back(std::move(model));
    }
}

template <class Model, class Holder>
void UIShopPage<Model, Holder>::DestroyChildren() {
    // Goes through the page's child objects, not the models, so it also removes children that have
    // no model.
    for (Transform* child : transform()->Children()) Destroy(child->gameObject());
    MaterialItems.clear();
}

// The template members are defined in this source file, so other sources can link against them
// only for the types listed here. A new kind of item needs its own holder and page lines.
template class UIItemRefHolder<UIMaterialItemModel>;
template class UIItemRefHolder<UIBackgroundItemModel>;
template class UIShopPage<UIMaterialItemModel, UIMaterialItemRefHolder>;
template class UIShopPage<UIBackgroundItemModel, UIBackgroundItemRefHolder>;

}  // namespace pinwood

#pragma once
// The shop's pages and items. A page object (UIMaterialPage / UIBackgroundPage, from the templates
// "UIPrefabs/UIMaterialPage" and "UIPrefabs/UIBackgroundPage") builds one item object per entry of
// its page data from "UIPrefabs/UIMaterialItem" / "UIPrefabs/UIBackgroundItem". The item template
// carries a holder behaviour whose fields name the item's images, button and texts; the page takes
// the filled item model from it and the holder removes itself, so an item is then a plain record
// that its button calls.
//
// Item states: claimed (owned), equipped (the selected one), and for materials reached (the
// progress has got to it, so a rewarded video unlocks it). A chest material is never reached.

#include <memory>
#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/fields.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "game/ui/ui_page_data.h"

namespace pinwood {

class UIShop;

/// What both kinds of item share: the content id, the item's parts, its owning shop.
class UIShopItemModel : public std::enable_shared_from_this<UIShopItemModel> {
  public:
    virtual ~UIShopItemModel() = default;

    int32_t Id = 0;
    engine::Ref<engine::Image> BaseImage;
    engine::Ref<engine::Image> OutlineImage;
    engine::Ref<engine::Image> IconImage;
    engine::Ref<engine::Button> BaseButton;
    engine::Ref<engine::Text> UnlockText;
    engine::Ref<engine::Text> RewardedText;

    /// Stores the shop, copies the id, shows the icon, then UpdateView().
    void Setup(const PageItemModel& dataPageItem, UIShop* shopRef);
    /// The item's button.
    virtual void OnClicked() = 0;
    /// Select it, save, reload the level so the new look shows, refresh the shop's items.
    virtual void Equip() = 0;
    virtual void UpdateView() = 0;
    virtual bool CheckClaimed() const = 0;
    virtual bool CheckEquipped() const = 0;
    /// The base pops to 1.1 (0.15 s, out-quad) and back to 1 (0.1 s, in-quad).
    void AnimateEquip();

    UIShop* Shop() const { return _shop.Get(); }
    /// The item's parts by path from its template.
    void ReadParts(const engine::FieldReader& f);

  protected:
    /// The claimed look (outline only when equipped) shared by both kinds.
    void ShowClaimed();
    /// The locked base with the icon and outline hidden; the unlock text shows `caption`.
    void ShowLocked(const std::string& caption);

    engine::Ref<UIShop> _shop;
};

/// A piece material (skin).
class UIMaterialItemModel : public UIShopItemModel {
  public:
    /// With a video loaded: on its completion the material is claimed, equipped and reported.
    virtual void WatchRewarded();
    void Equip() override;
    void UpdateView() override;
    /// Not a chest material, and the levels passed have reached its unlock level.
    virtual bool CheckReached() const;
    bool CheckClaimed() const override;
    bool CheckEquipped() const override;
    void OnClicked() override;
};

/// A wallpaper (board background).
class UIBackgroundItemModel : public UIShopItemModel {
  public:
    void Equip() override;
    void UpdateView() override;
    bool CheckClaimed() const override;
    bool CheckEquipped() const override;
    void OnClicked() override;
};

/// On the item template: the item's parts, handed to the page once.
template <class Model>
class UIItemRefHolder : public engine::Behaviour {
  public:
    std::shared_ptr<Model> RefModel = std::make_shared<Model>();

    /// Wires the model's OnClicked to its button, removes this holder from the item, returns the model.
    std::shared_ptr<Model> SetupAndDestroy();
    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
};
class UIMaterialItemRefHolder final : public UIItemRefHolder<UIMaterialItemModel> {};
class UIBackgroundItemRefHolder final : public UIItemRefHolder<UIBackgroundItemModel> {};

/// One page object: its items, built from page data under the page.
template <class Model, class Holder>
class UIShopPage : public engine::Behaviour {
  public:
    std::vector<std::shared_ptr<Model>> MaterialItems;

    /// One item per entry of data.PageItems, in order, from the item template.
    void Setup(const UIPageData& data, UIShop* shop);
    /// Destroys every item object and forgets the models.
    void DestroyChildren();

  protected:
    virtual const char* ItemTemplate() const = 0;
};
class UIMaterialPage final : public UIShopPage<UIMaterialItemModel, UIMaterialItemRefHolder> {
  protected:
    const char* ItemTemplate() const override { return "UIPrefabs/UIMaterialItem"; }
};
class UIBackgroundPage final : public UIShopPage<UIBackgroundItemModel, UIBackgroundItemRefHolder> {
  protected:
    const char* ItemTemplate() const override { return "UIPrefabs/UIBackgroundItem"; }
};

}  // namespace pinwood

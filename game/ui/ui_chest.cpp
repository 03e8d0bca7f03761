/*
 * Runs the chest screen, where the player opens one of three chests and wins a skin or gets coins
 * as consolation. Activate resets the pictures and hands out one key, and a click leads through
 * OnChestClicked to OpenChest, which spends the key, draws the result and shows it after a delay
 * through RewardAnim or LoseAnim. After a loss a rewarded video gives another key. CanOpenChest
 * (the key) and _totalWatchedRewardedCount steer this flow, and Deactivate ends it by loading the
 * level.
 */
#include "game/ui/ui_chest.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/math.h"
#include "engine/render/geometry.h"
#include "engine/tween/shortcuts.h"
#include "engine/ui/fields.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_tweens.h"
#include "game/analytic_manager.h"
#include "game/game_igniter.h"
#include "game/level_manager.h"
#include "game/random.h"
#include "game/ui/screen_ads.h"

namespace pinwood {

using namespace engine;

namespace {

// The titles read "Chest", "New skin!" and "No keys left".
constexpr const char* kEntryTitle = "宝箱";
constexpr const char* kWinTitle = "新皮肤!";
constexpr const char* kLoseTitle = "没有钥匙了";
constexpr const char* kRewardedPlace = "chest";

// A null component is skipped here and in the setters below, so a screen whose layout leaves a
// field out still runs.
void SetShown(const Component* c, bool shown) {
    if (c) c->gameObject()->SetActive(shown);
}

void SetSprite(Image* image, const std::shared_ptr<Sprite>& sprite) {
    if (image) image->SetSprite(sprite);
}

void SetText(Text* text, std::string value) {
    if (text) text->SetText(std::move(value));
}

/// A chest's picture lies on its own object; the sad face, the coupon and the sparkles are laid
/// out beside the chests, so its anchored position is theirs too.
Vec2 AnchoredOf(const Component* c) {
    const RectTransform* rt = c ? c->GetComponent<RectTransform>() : nullptr;
    return rt ? rt->AnchoredPosition() : Vec2{};
}

// The search has to reach inactive objects: Activate hides this text and LoseAnim must find it
// again to show it.
Text* OpenedTextOf(const Canvas* chest) {
    return chest ? chest->gameObject()->GetComponentInChildren<Text>(true) : nullptr;
}

UIChestAnimator* AnimatorOf(const Canvas* chest) {
    return chest ? chest->GetComponent<UIChestAnimator>() : nullptr;
}

// Without an igniter the values are those of a default-constructed model.
const GameConfigModel& Tuning() {
    static const GameConfigModel defaults;
    GameIgniter* igniter = GameIgniter::Instance();
    return igniter ? igniter->Config->Model : defaults;
}

}  // namespace

// Ids count from 0, so 1 is Chest2; any id other than 1 and 2 gives Chest1.
Canvas* UIChest::ChestOf(int id) const {
    switch (id) {
        case 1:
            return Chest2.Get();
        case 2:
            return Chest3.Get();
        default:
            return Chest1.Get();
    }
}

// The active text is the only mark of an opened chest: LoseAnim shows it and Activate hides it. It
// stays up when a video brings a new key, which keeps a lost chest from being opened again.
bool UIChest::IsOpened(const Canvas* chest) {
    const Text* text = OpenedTextOf(chest);
    return text && text->gameObject()->ActiveSelf();
}

// Finds where the next useful tap would go, in screen coordinates. With a key it is the first
// unopened chest in the order 1, 2, 3; without one it is the "no thanks" text, once that is
// visible. It returns false, leaving screenPoint untouched, while the screen is closed, a chest is
// opening or there is no target.
bool UIChest::NextTap(Vec2& screenPoint) const {
    if (!IsCanvasActive() || _openCall.IsActive()) return false;
    const Component* target = nullptr;
    if (CanOpenChest) {
        for (Canvas* c : {Chest1.Get(), Chest2.Get(), Chest3.Get()}) {
            const UIChestAnimator* anim = AnimatorOf(c);
            if (anim && anim->IsPlaying()) return false;  // still arriving
            if (!target && c && c->Enabled() && !IsOpened(c)) target = c;
        }
    } else if (NoThanksText && NoThanksText->gameObject()->ActiveInHierarchy()) {
        target = NoThanksText.Get();
    }
    const RectTransform* rt = target ? target->GetComponent<RectTransform>() : nullptr;
    if (!rt) return false;
    screenPoint = rt->ScreenRect().Center();
    return true;
}

void UIChest::ShowEntryTitle() {
    SetSprite(TitleBackImage.Get(), EntrySprite);
    SetText(TitleText.Get(), kEntryTitle);
}

void UIChest::Activate() {
    GameIgniter* igniter = GameIgniter::Instance();
    SetText(TotalCoinText.Get(), std::to_string(igniter ? igniter->PlayerData->Model.TotalCoins : 0));
    // DecideChest reads this count, so each visit starts again with the first-try chance.
    _totalWatchedRewardedCount = 0;
    CanOpenChest = true;
    if (UIBurst* sun = SunParticle.Get()) sun->Emit(1);
    for (Canvas* chest : {Chest1.Get(), Chest2.Get(), Chest3.Get()}) {
        if (!chest) continue;
        chest->SetEnabled(true);
        // Clears the opened mark that the last visit may have left.
        SetShown(OpenedTextOf(chest), false);
    }
    SetSprite(KeyImage.Get(), FullKeySprite);
    SetShown(KeyImage.Get(), true);
    SetShown(OpenChestDescText.Get(), true);
    if (UIShinyButton* video = WatchRewardedButton.Get()) video->Deactivate();
    SetShown(NoThanksText.Get(), false);
    SetShown(RewardImage.Get(), false);
    if (Image* sad = SadFaceImage.Get())
        if (Canvas* c = sad->GetComponent<Canvas>()) c->SetEnabled(false);
    SetShown(FreeCouponImage.Get(), false);
    ShowEntryTitle();
    for (Canvas* chest : {Chest1.Get(), Chest2.Get(), Chest3.Get()})
        if (UIChestAnimator* anim = AnimatorOf(chest)) anim->Play(UIChestAnimator::kEntry);
    UIElement::Activate();
}

void UIChest::OnChestClicked(int id) {
    Canvas* chest = ChestOf(id);
    // An opened chest ignores clicks, with or without a key.
    if (!chest || IsOpened(chest)) return;
    if (!CanOpenChest) {
        OnChestClickedWithNoKeys(chest);
        return;
    }
    OpenChest(chest);
}

// Shared by a click with a key and by the end of a video. The result is drawn here, before the
// animation, and handed to the delayed call, so nothing that happens during the delay can change
// it.
void UIChest::OpenChest(Canvas* chest) {
    // The key is spent at once, so a tap on another chest during the delay cannot open that one
    // too.
    CanOpenChest = false;
    const bool right = DecideChest();
    if (right)
        if (UIBurst* sparkles = CorrectBoxParticle.Get()) {
            // The sparkles are one shared object, moved to the winning chest before they play.
            if (RectTransform* rt = sparkles->GetComponent<RectTransform>())
                rt->SetAnchoredPosition(AnchoredOf(chest));
            sparkles->Play();
        }
    if (UIChestAnimator* anim = AnimatorOf(chest)) anim->Play(UIChestAnimator::kOpen);
    // The callback holds a Ref and checks it, because the chest could be gone by the time the
    // delay is over.
    Ref<Canvas> opened = chest;
    _openCall = DelayedCall(kOpenDelay, [this, opened, right] {
                    if (Canvas* c = opened.Get()) OnChestOpen(c, right);
                }).SetLink(gameObject());
}

// Here the video stands for the tap itself: once watched to the end, it opens the chest that was
// clicked. OnWatchRewarded only returns the key and leaves the choice to the player.
void UIChest::OnChestClickedWithNoKeys(Canvas* chest) {
    if (!ScreenAds::Current().IsRewardedLoaded(true)) return;
    // The video ends at some later time, when the screen may no longer exist, so the callback goes
    // through Refs and not through this.
    Ref<UIChest> self = this;
    Ref<Canvas> target = chest;
    ScreenAds::Current().ShowRewardedVideo(
        [self, target](bool completed) {
            UIChest* screen = self.Get();
            if (!completed || !screen) return;
            // Must come before OpenChest: it raises the count that DecideChest reads and hands out
            // the key that OpenChest then spends.
            screen->OnRewardedWatched();
            if (AnalyticManager* a = AnalyticManager::Instance())
                a->OnChestOpenWithRewarded(screen->_totalWatchedRewardedCount);
            if (Canvas* c = target.Get()) screen->OpenChest(c);
        },
        kRewardedPlace);
}

void UIChest::OnWatchRewarded() {
    if (!ScreenAds::Current().IsRewardedLoaded(true)) return;
    Ref<UIChest> self = this;
    ScreenAds::Current().ShowRewardedVideo(
        [self](bool completed) {
            UIChest* screen = self.Get();
            if (!completed || !screen) return;
            screen->OnRewardedWatched();
            if (AnalyticManager* a = AnalyticManager::Instance())
                a->OnChestOpenWithRewarded(screen->_totalWatchedRewardedCount);
        },
        kRewardedPlace);
}

// Takes the screen from the lost state back to the state with a key, keeping opened chests marked
// and counting the video.
void UIChest::OnRewardedWatched() {
    // A timer still pending from LoseAnim would otherwise show the "no thanks" text after the key
    // is back.
    _noThanksTween.Kill();
    CanOpenChest = true;
    _totalWatchedRewardedCount += 1;
    SetShown(OpenChestDescText.Get(), true);
    if (UIShinyButton* video = WatchRewardedButton.Get()) video->Deactivate();
    SetShown(NoThanksText.Get(), false);
    SetShown(RewardImage.Get(), false);
    if (Image* sad = SadFaceImage.Get())
        if (Canvas* c = sad->GetComponent<Canvas>()) c->SetEnabled(false);
    SetShown(FreeCouponImage.Get(), false);
    ShowEntryTitle();
    SetSprite(KeyImage.Get(), FullKeySprite);
}

void UIChest::OnNoThanks() {
    Deactivate();
}

void UIChest::OnChestOpen(Canvas* chest, bool isRightChest) {
    if (isRightChest)
        RewardAnim(chest);
    else
        LoseAnim(chest);
}

// The odds follow the number of videos watched in this visit. With none, the first-try chance
// applies; after one, the second-try chance; after two, the chest wins for certain. So a player
// who loses twice and watches both videos gets the skin on the third chest. A chance of 0 can
// never win, as no roll from 0 upwards is below it.
bool UIChest::DecideChest() const {
    const GameConfigModel& tuning = Tuning();
    switch (_totalWatchedRewardedCount) {
        case 2:
            return true;
        case 1:
            return Utility::RandomRange(0, 100) < tuning.ChestSecondTryChance;
        default:
            return Utility::RandomRange(0, 100) < tuning.ChestFirstTryChance;
    }
}

// Draws among the chest skins the player does not own yet. With chest skins 20, 21 and 22 and skin
// 21 claimed, the draw is between 20 and 22. Without an igniter the result is 0.
int32_t UIChest::GetRandomChestItem() const {
    GameIgniter* igniter = GameIgniter::Instance();
    if (!igniter) return 0;
    const std::vector<int32_t>& claimed = igniter->PlayerData->Model.ClaimedThemeIds;
    std::vector<int32_t> open;
    for (int32_t id : igniter->Config->ChestSkinIds)
        if (std::find(claimed.begin(), claimed.end(), id) == claimed.end()) open.push_back(id);
    return Utility::GetRandom(open);
}

// Gives the skin first and plays the show afterwards: the item is claimed, equipped and saved
// before the first tween starts, so closing the game during the animation does not lose it.
void UIChest::RewardAnim(Canvas* chest) {
    SetShown(KeyImage.Get(), false);
    _noThanksTween.Kill();

    const int32_t item = GetRandomChestItem();
    std::shared_ptr<Sprite> picture = Sprite::Load("UnlockSprites/" + std::to_string(item));
    if (GameIgniter* igniter = GameIgniter::Instance()) {
        PlayerDataModel& player = igniter->PlayerData->Model;
        player.SelectedMaterialId = item;
        player.ClaimedThemeIds.push_back(item);
        igniter->PlayerData->SaveData();
    }

    SetSprite(TitleBackImage.Get(), WinSprite);
    SetText(TitleText.Get(), kWinTitle);
    if (UIShinyButton* video = WatchRewardedButton.Get()) video->Deactivate();
    SetShown(NoThanksText.Get(), false);
    SetShown(OpenChestDescText.Get(), false);
    Image* reward = RewardImage.Get();
    if (reward) {
        reward->SetSprite(picture);
        // Starts at zero size because the sequence below grows it to full size.
        reward->transform()->SetLocalScale({0, 0, 0});
        SetShown(reward, true);
    }

    Image* coupon = FreeCouponImage.Get();
    if (coupon) {
        // Starts transparent and low, in the column of the opened chest, for the fade and rise
        // below. The scale is set back to 1 since an earlier win shrank it to 0.
        coupon->SetColor({1, 1, 1, 0});
        if (RectTransform* rt = coupon->rectTransform())
            rt->SetAnchoredPosition({AnchoredOf(chest).x, kRiseFromY});
        SetShown(coupon, true);
        coupon->transform()->SetLocalScale({1, 1, 1});
    }

    _freeCouponAnim.Kill();
    // The timeline, in seconds: the coupon fades in and rises until 0.3, the chests vanish at 0.8,
    // the reward grows until 1.6 while the coupon shrinks away by 1.2, and the screen closes at
    // 4.9. Where a picture is missing, an interval of the same length keeps these times.
    Sequence seq = CreateSequence();
    if (coupon)
        seq.Append(FadeTo(coupon, 1, 0.3f)).Join(AnchorPosYTo(coupon->rectTransform(), kRiseToY, 0.3f));
    else
        seq.AppendInterval(0.3f);
    seq.AppendInterval(0.5f).AppendCallback([this] {
        for (Canvas* c : {Chest1.Get(), Chest2.Get(), Chest3.Get()})
            if (c) c->SetEnabled(false);
    });
    if (reward)
        seq.Append(ScaleTo(reward->transform(), 1.0f, 0.8f).SetEase(Ease::OutBack));
    else
        seq.AppendInterval(0.8f);
    // Join starts this together with the step appended last, the growing reward.
    if (coupon) seq.Join(ScaleTo(coupon->transform(), 0.0f, 0.4f));
    seq.AppendInterval(3.3f).AppendCallback([this] { Deactivate(); }).SetLink(gameObject());
    _freeCouponAnim = seq;
}

// Shows the sad face and the consolation, pays the coins and offers a video for another key.
void UIChest::LoseAnim(Canvas* chest) {
    SetSprite(TitleBackImage.Get(), LoseSprite);
    SetText(TitleText.Get(), kLoseTitle);
    SetSprite(KeyImage.Get(), EmptyKeySprite);
    _noThanksTween.Kill();
    _sadFaceAnim.Kill();

    Image* sad = SadFaceImage.Get();
    Text* coinText = CoinRewardText.Get();
    if (sad) {
        sad->SetColor({1, 1, 1, 0});
        if (RectTransform* rt = sad->rectTransform())
            rt->SetAnchoredPosition({AnchoredOf(chest).x, kRiseFromY});
    }
    if (coinText) coinText->SetColor({1, 1, 1, 0});

    // Besides showing the text, this marks the chest as opened for IsOpened.
    SetShown(OpenedTextOf(chest), true);
    Ref<Text> noThanks = NoThanksText.Get();
    // The way out appears only after a delay, while the video button is offered right away.
    // OnRewardedWatched and Deactivate cancel the timer.
    _noThanksTween =
        DelayedCall(kNoThanksDelay, [noThanks] { SetShown(noThanks.Get(), true); }).SetLink(gameObject());

    if (sad)
        if (Canvas* c = sad->GetComponent<Canvas>()) c->SetEnabled(true);
    const int32_t coins = Tuning().CoinFromChest;
    SetShown(coinText, true);
    SetText(coinText, std::to_string(coins) + "\n金币!");

    if (GameIgniter* igniter = GameIgniter::Instance()) {
        PlayerDataModel& player = igniter->PlayerData->Model;
        const int32_t before = player.TotalCoins;
        // Only the figure on screen counts up; the record gets its new total at once. With 100
        // coins and a reward of 25, the text waits 0.15 s and then runs from 100 to 125 in 0.5 s,
        // rounded to whole coins, while the record already holds 125.
        _countedCoins = float(before);
        _coinCountTween.Kill();
        if (Text* total = TotalCoinText.Get()) {
            Ref<Text> totalRef = total;
            _coinCountTween = To([this] { return _countedCoins; },
                                 [this, totalRef](float v) {
                                     _countedCoins = v;
                                     SetText(totalRef.Get(), std::to_string(Mathf::RoundToInt(v)));
                                 },
                                 float(before + coins), 0.5f)
                                  .SetDelay(0.15f)
                                  .SetLink(gameObject());
        }
        // Saved now: a consolation paid must survive the game being killed before the next level.
        player.TotalCoins = before + coins;
        igniter->PlayerData->SaveData();
    }

    if (UIShinyButton* video = WatchRewardedButton.Get()) {
        video->Activate();
        video->Animate();
    }
    SetShown(OpenChestDescText.Get(), false);

    Sequence seq = CreateSequence();
    // The face's fade opens the sequence, and the coin text's fade and the rise are joined to it,
    // so all of them run over the same 0.3 s.
    if (sad) seq.Append(FadeTo(sad, 1, 0.3f));
    if (coinText) seq.Join(FadeTo(coinText, 1, 0.3f));
    if (sad) seq.Join(AnchorPosYTo(sad->rectTransform(), kRiseToY, 0.3f));
    _sadFaceAnim = seq.SetLink(gameObject());
}

// Every way out of the screen ends here: the "no thanks" tap and the end of the win sequence. It
// hides what the animations showed and kills their tweens, so that none of them acts on the closed
// screen.
void UIChest::Deactivate() {
    if (UIBurst* sparkles = CorrectBoxParticle.Get()) sparkles->Clear();
    for (Canvas* c : {Chest1.Get(), Chest2.Get(), Chest3.Get()})
        if (c) c->SetEnabled(false);
    if (Image* sad = SadFaceImage.Get())
        if (Canvas* c = sad->GetComponent<Canvas>()) c->SetEnabled(false);
    SetShown(FreeCouponImage.Get(), false);
    SetShown(RewardImage.Get(), false);
    if (UIShinyButton* video = WatchRewardedButton.Get()) video->Deactivate();
    _noThanksTween.Kill();
    _sadFaceAnim.Kill();
    _freeCouponAnim.Kill();
    // A chest tapped just before closing must not open on a closed screen.
    _openCall.Kill();
    if (UIBurst* sun = SunParticle.Get()) sun->Clear();
    // Closing the chest screen is what moves the game on to its level, so leaving this out would
    // end the flow here.
    if (LevelManager* lm = LevelManager::Instance()) lm->LoadLevel();
    UIElement::Deactivate();
}

void UIChest::Load(const Json& fields, TemplateContext& context) {
    // The base class reads its own fields first; the names below must match the layout's keys.
    UIElement::Load(fields, context);
    FieldReader f(fields, context, this);
    f.ReadRef("SunParticle", SunParticle);
    f.ReadRef("CorrectBoxParticle", CorrectBoxParticle);
    f.ReadRef("TitleBackImage", TitleBackImage);
    f.ReadRef("TitleText", TitleText);
    f.ReadRef("RewardImage", RewardImage);
    f.ReadRef("SadFaceImage", SadFaceImage);
    f.ReadRef("FreeCouponImage", FreeCouponImage);
    f.ReadRef("KeyImage", KeyImage);
    f.ReadRef("WatchRewardedButton", WatchRewardedButton);
    f.ReadRef("Chest1", Chest1);
    f.ReadRef("Chest2", Chest2);
    f.ReadRef("Chest3", Chest3);
    f.ReadRef("OpenChestDescText", OpenChestDescText);
    f.ReadRef("NoThanksText", NoThanksText);
    f.ReadRef("CoinRewardText", CoinRewardText);
    f.ReadRef("TotalCoinText", TotalCoinText);
    f.ReadSprite("LoseSprite", LoseSprite);
    f.ReadSprite("WinSprite", WinSprite);
    f.ReadSprite("EntrySprite", EntrySprite);
    f.ReadSprite("FullKeySprite", FullKeySprite);
    f.ReadSprite("EmptyKeySprite", EmptyKeySprite);
    // The code shows and hides the face only through the enabled flag of this Canvas, so without
    // one those steps do nothing.
    if (SadFaceImage && !SadFaceImage->GetComponent<Canvas>())
        f.Warn("SadFaceImage", "needs a Canvas of its own (it shows and hides the consolation)");
}

bool UIChest::OnHandlerCall(HandlerCall& call) {
    // The calls are tried in turn and the first match ends the chain; names unknown here fall
    // through to the base class.
    return call.Match("OnChestClicked", [this](int id) { OnChestClicked(id); }) ||
           call.Match("OnWatchRewarded", [this] { OnWatchRewarded(); }) ||
           call.Match("OnNoThanks", [this] { OnNoThanks(); }) || UIElement::OnHandlerCall(call);
}

}  // namespace pinwood

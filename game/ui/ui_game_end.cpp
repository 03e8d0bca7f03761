/*
 * Runs the screen at the end of a level: it pays the level's coins, moves a material's progress
 * picture on by one step and leads to the next level. Activate works out the step, picks one of
 * three variants from it, saves the reward and builds a single sequence for the main animation.
 * Plain moves on by itself; Multiply and Unlock wait for a button or the decline text, and their
 * videos pay out through callbacks. NextLevel is the common way out, and Deactivate cancels the
 * sequence and the delayed close.
 */
#include "game/ui/ui_game_end.h"

#include <string>

#include "engine/log.h"
#include "engine/resources.h"
#include "engine/tween/shortcuts.h"
#include "engine/ui/canvas.h"
#include "engine/ui/fields.h"
#include "engine/ui/ui_tweens.h"
#include "game/analytic_manager.h"
#include "game/game_igniter.h"
#include "game/haptic.h"
#include "game/level_manager.h"
#include "game/ui/screen_ads.h"

namespace pinwood {

using namespace engine;

namespace {

void SetShown(Component* c, bool shown) {
    if (c) c->gameObject()->SetActive(shown);
}

void SetScale(Component* c, float s) {
    if (c) c->transform()->SetLocalScale({s, s, s});
}

Image* PictureOf(UIShinyButton* button) {
    return button ? button->ButtonImage.Get() : nullptr;
}

/// The picture at a resource path, or none (silently: a material without pictures shows none).
std::shared_ptr<Sprite> OptionalPicture(const std::string& path) {
    std::shared_ptr<Texture> texture = Resources::Get().LoadTexture(path);
    return texture ? Sprite::FromTexture(std::move(texture), path) : nullptr;
}

void RequestInterstitial() {
    ScreenAds::Current().ShowInterstitial([] {}, false);
}

}  // namespace

UIGameEnd::Variant UIGameEnd::ChooseVariant(int step, int coinRewardGap) {
    // Step 0 wins over the coin gap. With a coinRewardGap of 2, step 2 gives Multiply and steps 1
    // and 3 give Plain.
    if (step == 0) return Variant::Unlock;
    if (coinRewardGap != 0 && step == coinRewardGap) return Variant::Multiply;
    return Variant::Plain;
}

bool UIGameEnd::ContentIsCompleted() const {
    const GameIgniter* igniter = GameIgniter::Instance();
    if (!igniter) return false;
    // Summed in 64 bits so large gaps cannot overflow. With gaps 3, 4 and 5 the sum is 12: 12
    // levels passed still get this screen, 13 do not.
    int64_t sum = 0;
    for (int32_t gap : igniter->Config->Model.ProgressGaps) sum += gap;
    return igniter->PlayerData->Model.LevelsPassed > sum;
}

int UIGameEnd::GetMaterialId() const {
    const GameIgniter* igniter = GameIgniter::Instance();
    if (!igniter) return 0;
    const GameConfig& config = *igniter->Config;
    const std::vector<int32_t>& ids = config.ProgressSkinIds;
    // With two ids, an index of 1 is the last in range; an index of 2 is logged and falls back to
    // ids[1]. An empty list gives 0.
    const int index = config.GetProgressOrder(-1) + 1;
    if (index >= 0 && index < static_cast<int>(ids.size())) return ids[static_cast<size_t>(index)];
    // More progress segments than authored materials: the last material stands in.
    Debug::LogError("UIGameEnd: no progress material at index " + std::to_string(index) + " of " +
                    std::to_string(ids.size()));
    return ids.empty() ? 0 : ids.back();
}

void UIGameEnd::SetCanvasOf(Component* c, bool on) {
    if (!c) return;
    if (Canvas* own = c->GetComponent<Canvas>()) own->SetEnabled(on);
}

void UIGameEnd::CountCoins(Text* text, float from, float to, const char* prefix) {
    if (!text) return;
    // A count still running on this text would go on writing its own numbers over the new one.
    Tweens::Get().KillTarget(text);
    const std::string p = prefix;
    text->SetText(p + std::to_string(Mathf::RoundToInt(from)));
    // The running value is shared by both lambdas, which outlive this call; the Ref lets the
    // setter notice that the text is gone.
    auto value = std::make_shared<float>(from);
    Ref<Text> target(text);
    To([value] { return *value; },
       [value, target, p](float v) {
           *value = v;
           if (Text* t = target.Get()) t->SetText(p + std::to_string(Mathf::RoundToInt(v)));
       },
       to, kCountSeconds)
        .SetDelay(kCountDelay)
        .SetTarget(text)
        .SetLink(text->gameObject());
}

void UIGameEnd::Activate() {
    GameIgniter* igniter = GameIgniter::Instance();
    if (!igniter) {
        Debug::LogError("UIGameEnd: no game igniter; nothing to show");
        return;
    }
    GameConfig& config = *igniter->Config;
    PlayerData& player = *igniter->PlayerData;
    // Past the last progress segment there is nothing to advance, so the next level loads and the
    // screen is not shown.
    if (ContentIsCompleted()) {
        if (LevelManager* lm = LevelManager::Instance()) lm->LoadLevel();
        return;
    }
    // A close left over from an earlier opening would shut this one; clearing _multiplied allows
    // one multiplied payout again.
    _anim.Kill();
    _closeCall.Kill();
    _multiplied = false;
    const int32_t levels = player.Model.LevelsPassed;
    const int32_t reward = config.Model.CoinRewardByLevel;
    // Read before the reward is added below, so the total counts up from the old value.
    const int32_t coinsBefore = player.Model.TotalCoins;

    // The tick tween starts from _fillTicks and a haptic needs a tick above _vibCounter, so values
    // left from the last opening would keep it silent.
    _vibCounter = 0;
    _fillTicks = 0;
    if (Text* t = CompletedText.Get()) t->SetText("关卡 " + std::to_string(levels) + "\n完成!");

    const int materialId = GetMaterialId();
    const int mod = config.GetProgressMod(0);
    const int gap = config.GetProgressGap(-1);
    // The step within the current segment: with a gap of 5, a mod of 2 gives step 2 and a mod of 5
    // gives step 0, which means the segment is full.
    const int step = gap != 0 ? mod % gap : 0;
    const std::string id = std::to_string(materialId);
    Image* base = UnlockBaseImage.Get();
    Image* fill = UnlockFillImage.Get();
    if (base) base->SetSprite(OptionalPicture("UnlockSprites/" + id + "base"));
    if (fill) fill->SetSprite(OptionalPicture("UnlockSprites/" + id + "fill"));
    // The Unlock reveal hides the fill, so it has to be shown again for the next opening.
    SetShown(fill, true);

    UIShinyButton* earn = EarnButton.Get();
    UIShinyButton* multiply = MultiplyButton.Get();
    Text* lose = LoseText.Get();
    _variant = ChooseVariant(step, config.Model.CoinRewardGap);
    float startFill = 0, endFill = 0;
    const float g = static_cast<float>(gap);
    if (_variant == Variant::Unlock) {
        // The last step of the segment: with a gap of 5 the fill goes from 0.8 to 1.
        startFill = (g - 1) / g;
        endFill = 1;
        SetShown(lose, true);
        if (lose) lose->rectTransform()->SetAnchoredPosition3D({0, kLoseTextUnlockY, 0});
        if (earn) earn->Activate();
        if (multiply) multiply->Deactivate();
        // The decline text and the button's picture start at scale 0; the sequence grows the
        // picture, then shows the text 3 s later.
        SetScale(lose, 0);
        SetScale(PictureOf(earn), 0);
        _revealSprite = OptionalPicture("UnlockSprites/" + id);
        if (ParticleSystem* sun = SunParticle.Get()) sun->Emit(1);
        SetShown(EarnedCoinText.Get(), false);
        SetShown(CoinIcon.Get(), false);
    } else {
        // With a gap of 5, step 2 fills from 0.2 to 0.4.
        startFill = static_cast<float>(step - 1) / g;
        endFill = static_cast<float>(step) / g;
        const bool interstitialDue = config.Model.AdMode == 1 && levels > config.Model.WaitXLevelsForInter;
        // The first level's end never asks for an interstitial (the rate-us prompt, were one due,
        // is reached through the interstitial path, not from here).
        if (levels != 1 && interstitialDue) RequestInterstitial();
        if (earn) earn->Deactivate();
        if (_variant == Variant::Multiply) {
            SetShown(lose, true);
            if (lose) lose->rectTransform()->SetAnchoredPosition3D({0, kLoseTextMultiplyY, 0});
            if (multiply) multiply->Activate();
            SetScale(lose, 0);
            SetScale(PictureOf(multiply), 0);
            if (Text* t = MultiplyText.Get())
                t->SetText("x" + std::to_string(config.Model.CoinRewardMultiplier));
        } else {
            SetShown(lose, false);
            if (multiply) multiply->Deactivate();
        }
        SetShown(EarnedCoinText.Get(), true);
        if (Text* t = EarnedCoinText.Get()) t->SetText("+" + std::to_string(reward));
        CountCoins(TotalCoinText.Get(), static_cast<float>(coinsBefore),
                   static_cast<float>(int64_t(coinsBefore) + reward), "");
        SetShown(CoinIcon.Get(), true);
    }

    // Paid in each variant, Unlock included, although that one hides the earned amount. It is
    // saved before the animation starts, so leaving early does not cost the player the coins.
    player.Model.TotalCoins += reward;
    player.SaveData();

    SetScale(base, 0);
    if (fill) fill->SetFillAmount(startFill);

    // With all three parts present the text takes 0.3 s, the base 0.4 s, and the fill runs from
    // 0.7 to 1.0 s. A missing fill leaves an interval of the same length, so the ticks joined to
    // it keep their time.
    Sequence seq = CreateSequence();
    if (Text* t = CompletedText.Get()) seq.Append(ScaleTo(t->transform(), 1.0f, 0.3f).SetEase(Ease::OutBack));
    if (base) seq.Append(ScaleTo(base->transform(), 1.0f, 0.4f).SetEase(Ease::OutBack));
    if (fill)
        seq.Append(FillTo(fill, endFill, 0.3f));
    else
        seq.AppendInterval(0.3f);
    seq.Join(To([this] { return _fillTicks; },
                [this](float v) {
                    _fillTicks = v;
                    const int ticks = Mathf::RoundToInt(v);
                    // Only a rise in the rounded value fires: a frame that goes from 2 to 4 gives
                    // one haptic, not two.
                    if (ticks > _vibCounter) {
                        _vibCounter = ticks;
                        HapticRequest(HapticType::LightImpact);
                    }
                },
                static_cast<float>(kFillTicks), 0.3f)
                 .SetLink(gameObject()));
    Ref<UIGameEnd> self(this);
    switch (_variant) {
        case Variant::Plain:
            // With all parts present the pause ends at 1.6 s. NextLevel then kills this same
            // sequence through Deactivate, so a step appended after it would not run.
            seq.AppendInterval(0.6f).AppendCallback([self] {
                if (UIGameEnd* s = self.Get()) s->NextLevel();
            });
            break;
        case Variant::Multiply:
            if (Image* picture = PictureOf(multiply))
                seq.Append(ScaleTo(picture->transform(), 1.0f, 0.3f).SetEase(Ease::OutBack));
            seq.AppendCallback([self] {
                   if (UIShinyButton* b = self ? self->MultiplyButton.Get() : nullptr) {
                       b->Activate();
                       b->Animate();
                   }
               })
                .AppendInterval(3.0f)
                .AppendCallback([self] {
                    if (UIGameEnd* s = self.Get()) SetScale(s->LoseText.Get(), 1);
                });
            break;
        case Variant::Unlock:
            // Once the fill reaches 1, the base takes the reveal picture loaded earlier and the
            // fill is hidden. The base then grows to 1.2, and the next Activate puts it back to 0.
            seq.AppendCallback([self] {
                UIGameEnd* s = self.Get();
                if (!s) return;
                if (Image* b = s->UnlockBaseImage.Get()) b->SetSprite(s->_revealSprite);
                SetShown(s->UnlockFillImage.Get(), false);
            });
            if (base) seq.Append(ScaleTo(base->transform(), 1.2f, 0.4f).SetEase(Ease::OutBack));
            if (Image* picture = PictureOf(earn))
                seq.Append(ScaleTo(picture->transform(), 1.0f, 0.3f).SetEase(Ease::OutBack));
            seq.AppendCallback([self] {
                   if (UIShinyButton* b = self ? self->EarnButton.Get() : nullptr) {
                       b->Activate();
                       b->Animate();
                   }
               })
                .AppendInterval(3.0f)
                .AppendCallback([self] {
                    if (UIGameEnd* s = self.Get()) SetScale(s->LoseText.Get(), 1);
                });
            break;
    }
    seq.SetLink(gameObject());
    _anim = seq;
    SetCanvasOf(base, true);
    // The multiply video's callback reads this flag to tell whether the screen is still open.
    SetEnabled(true);
    ActivateCanvas();
}

void UIGameEnd::Deactivate() {
    SetCanvasOf(UnlockBaseImage.Get(), false);
    if (UIShinyButton* b = EarnButton.Get()) b->Deactivate();
    if (UIShinyButton* b = MultiplyButton.Get()) b->Deactivate();
    if (ParticleSystem* sun = SunParticle.Get()) sun->Clear();
    _anim.Kill();
    // Declining while the delayed close is waiting would otherwise load a level a second time.
    _closeCall.Kill();
    SetEnabled(false);
    DeactivateCanvas();
}

void UIGameEnd::NextLevel() {
    if (LevelManager* lm = LevelManager::Instance()) lm->LoadLevel();
    Deactivate();
}

void UIGameEnd::OnLoseIt() {
    NextLevel();
}

void UIGameEnd::OnClaimButton() {
    if (!ScreenAds::Current().IsRewardedLoaded(true)) {
        MaterialAccepted();  // no video to watch: the material is given
        return;
    }
    Ref<UIGameEnd> self(this);
    ScreenAds::Current().ShowRewardedVideo(
        [self](bool completed) {
            // A video that was not completed gives nothing and leaves the screen open, so the
            // player can still claim or decline.
            UIGameEnd* s = self.Get();
            if (!completed || !s) return;
            s->MaterialAccepted();
            if (AnalyticManager* analytics = AnalyticManager::Instance()) analytics->OnUnlockWithRewarded();
        },
        "new_material");
}

void UIGameEnd::MaterialAccepted() {
    GameIgniter* igniter = GameIgniter::Instance();
    if (!igniter) return;
    PlayerData& player = *igniter->PlayerData;
    // Worked out afresh, not kept from Activate, so it matches the picture shown only while the
    // progress behind it stays unchanged.
    const int id = GetMaterialId();
    player.Model.SelectedMaterialId = id;
    player.Model.ClaimedThemeIds.push_back(id);
    player.SaveData();
    NextLevel();
}

void UIGameEnd::OnMultiplyButton() {
    Ref<UIGameEnd> self(this);
    ScreenAds::Current().ShowRewardedVideo(
        [self](bool completed) {
            UIGameEnd* s = self.Get();
            GameIgniter* igniter = GameIgniter::Instance();
            // Paid once per opening; a video that ends after the screen closed pays nothing.
            if (!completed || !s || !igniter || !s->Enabled() || s->_multiplied) return;
            s->_multiplied = true;
            const GameConfigModel& config = igniter->Config->Model;
            PlayerData& player = *igniter->PlayerData;
            const int64_t b = config.CoinRewardByLevel, m = config.CoinRewardMultiplier;
            const int64_t total = player.Model.TotalCoins;
            // Activate has already paid the reward once, so only the rest is added. With a reward
            // of 50, a multiplier of 3 and a total of 250, extra is 100: the earned text counts
            // from +50 to +150 and the total from 250 to 350.
            const int64_t extra = b * (m - 1);
            s->CountCoins(s->EarnedCoinText.Get(), float(b), float(b * m), "+");
            s->CountCoins(s->TotalCoinText.Get(), float(total), float(total + extra), "");
            player.Model.TotalCoins = static_cast<int32_t>(total + extra);
            player.SaveData();
            s->_closeCall = DelayedCall(
                                kMultiplyCloseSeconds,
                                [self] {
                                    if (UIGameEnd* e = self.Get()) e->NextLevel();
                                },
                                true)
                                .SetLink(s->gameObject());
        },
        "multiply_coin");
}

void UIGameEnd::Awake() {
    if (ParticleSystem* sun = SunParticle.Get()) {
        // With no speed and no spin, the one particle Activate emits stays where it appears and
        // does not turn.
        ParticleSettings& s = sun->Settings();
        s.shape = ParticleShape::Dot;
        s.blend = BlendMode::Additive;
        s.spinMin = s.spinMax = 0;
        s.speedMin = s.speedMax = 0;
    }
}

void UIGameEnd::Load(const Json& fields, TemplateContext& context) {
    UIElement::Load(fields, context);
    // A layout may leave parts out: the code above tests each of these references before using it.
    FieldReader f(fields, context, this);
    f.ReadRef("SunParticle", SunParticle);
    f.ReadRef("EarnButton", EarnButton);
    f.ReadRef("MultiplyButton", MultiplyButton);
    f.ReadRef("UnlockBaseImage", UnlockBaseImage);
    f.ReadRef("UnlockFillImage", UnlockFillImage);
    f.ReadRef("CoinIcon", CoinIcon);
    f.ReadRef("EarnedCoinText", EarnedCoinText);
    f.ReadRef("TotalCoinText", TotalCoinText);
    f.ReadRef("MultiplyText", MultiplyText);
    f.ReadRef("LoseText", LoseText);
    f.ReadRef("CompletedText", CompletedText);
}

bool UIGameEnd::OnHandlerCall(HandlerCall& call) {
    return call.Match("NextLevel", [this] { NextLevel(); }) ||
           call.Match("OnLoseIt", [this] { OnLoseIt(); }) ||
           call.Match("OnClaimButton", [this] { OnClaimButton(); }) ||
           call.Match("OnMultiplyButton", [this] { OnMultiplyButton(); }) || UIElement::OnHandlerCall(call);
}

}  // namespace pinwood

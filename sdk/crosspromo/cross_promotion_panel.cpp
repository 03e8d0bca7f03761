/*
 * Plays the cached promotional video on a UI panel and reports its impression and click. Show
 * takes the chosen game from VeskCrossPromo, fills in the texts and starts a routine that prepares
 * the player, waits for it and starts playback; Update then advances the player and copies new
 * pictures into a texture. The player reports its start and its errors through callbacks set in
 * Awake. Two flags carry an error raised inside Prepare back to the routine, while later errors
 * hide the panel directly.
 */
#include "sdk/crosspromo/cross_promotion_panel.h"

#include <stdexcept>

#include "engine/time.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "platform/url_opener.h"
#include "sdk/analytics/vesk_analytics.h"
#include "sdk/core/constants.h"
#include "sdk/core/engine_storage.h"
#include "sdk/core/log.h"
#include "sdk/core/request_runner.h"
#include "sdk/crosspromo/vesk_cross_promo.h"

namespace vesk {

namespace {
// Throws rather than returning null, so callers deal with a missing game in their catch blocks.
// The reference is to VeskCrossPromo's own game, so use it within the call and don't store it.
const GetCrossPromotionResponse& ChosenGame() {
    VeskCrossPromo* promo = VeskCrossPromo::Instance();
    if (!promo || !promo->Game()) throw std::runtime_error("no cross promo game");
    return *promo->Game();
}

// An empty link means there is nothing to track and is no error. A link that isn't a web address,
// or a missing runner, throws, and the caller's remaining steps are then skipped.
void Track(const std::string& url) {
    if (url.empty()) return;
    if (!platform::IsOpenableUrl(url, platform::UrlSchemes::Web))
        throw std::runtime_error("not a web tracking link: " + url);
    RequestRunner* runner = RequestRunner::Instance();
    if (!runner) throw std::runtime_error("no request runner");
    runner->AttributionTrack(url);
}
}  // namespace

void CrossPromotionPanel::Awake() {
    AutoSceneSingleton::Awake();
    // A panel that isn't the registered one stops here without a player. That is why the other
    // methods test _player before using it.
    if (NullableInstance() != this) return;
    engine::DontDestroyOnLoad(gameObject());
    _player = platform::CreateVideoPlayer();
    // The callbacks hold a Ref and check it on each call, so a late one finds null instead of a
    // destroyed panel.
    engine::Ref<CrossPromotionPanel> self(this);
    _player->Started = [self] {
        if (CrossPromotionPanel* p = self.Get()) p->PlayerOnStarted();
    };
    _player->Error = [self](const std::string& message) {
        if (CrossPromotionPanel* p = self.Get()) p->PlayerOnError(message);
    };
}

void CrossPromotionPanel::OnDestroy() {
    if (_player) {
        // The callbacks are cleared before Stop, so nothing it raises can reach a panel that is
        // being destroyed.
        _player->Started = nullptr;
        _player->Error = nullptr;
        _player->Stop();
    }
}

void CrossPromotionPanel::Show() {
    // No stored game is a normal state, so Show returns without logging an error. VeskCrossPromo
    // deletes this key when it drops its local data.
    if (!EngineStorage::Instance().HasKey(Constants::CrossPromotionData)) return;
    try {
        Log::Instance().Info("Showing Cross Promotion panel...", "Show");
        // Ends a routine left from an earlier Show; otherwise two of them would drive the same
        // player.
        StopAllRoutines();
        if (!_player) throw std::runtime_error("no video player");
        const GetCrossPromotionResponse& game = ChosenGame();
        _player->SetUrl("file://" + VeskCrossPromo::Instance()->VideoPath(game));
        if (HeadlineText) HeadlineText->SetText(game.Text);
        if (ButtonText) ButtonText->SetText(game.ButtonText);
        StartRoutine(PlayRoutine());
    } catch (const std::exception& e) {
        Log::Instance().Exception(e, "Show");
        Hide();
    }
}

engine::Routine CrossPromotionPanel::PlayRoutine() {
    if (CrossPromoGO) CrossPromoGO->SetActive(true);
    // Forgets the last copied number; otherwise a new video's picture with the same number would
    // be taken for one already shown.
    _copiedFrame = -1;
    // An error found while preparing ends this routine here, not from inside its own call.
    _preparing = true;
    _player->Prepare();
    _preparing = false;
    // PlayerOnError only sets this flag during Prepare, because Hide would stop the routines while
    // this one is running. The cleanup is therefore done here, and the flag is cleared for the
    // next Show.
    if (_prepareFailed) {
        _prepareFailed = false;
        if (CrossPromoGO) CrossPromoGO->SetActive(false);
        _player->Stop();
        co_return;
    }
    // _preparing is false by now, so an error during the wait goes to Hide, which ends this
    // routine.
    co_await engine::WaitUntil([this] { return _player->IsPrepared(); });
    CopyFrame();
    // CopyFrame hands the texture to the image only when it creates one, so a texture kept from an
    // earlier video is set here.
    if (Image) Image->SetTexture(_texture);
    _player->Play();
}

void CrossPromotionPanel::Hide() {
    if (CrossPromoGO) CrossPromoGO->SetActive(false);
    StopAllRoutines();
    if (_player) _player->Stop();
}

void CrossPromotionPanel::Update() {
    if (!_player || !_player->IsPlaying()) return;
    _player->Advance(engine::Time::DeltaTime());
    CopyFrame();
}

void CrossPromotionPanel::CopyFrame() {
    const platform::VideoFrame& frame = _player->Frame();
    // Skips a frame that has no picture yet (negative number or empty size) and one that was
    // already copied, so pixels are copied only on a change.
    if (frame.number < 0 || frame.number == _copiedFrame || frame.width <= 0 || frame.height <= 0) return;
    // A change of size, say from 640x360 to 480x360, needs a new texture. At the same size the
    // object is reused, and the raised revision marks its contents as changed.
    if (!_texture || _texture->width != frame.width || _texture->height != frame.height) {
        _texture = engine::Texture::FromPixels(frame.width, frame.height, frame.rgba);
        if (Image) Image->SetTexture(_texture);
    } else {
        _texture->pixels = frame.rgba;
        ++_texture->revision;
    }
    _copiedFrame = frame.number;
}

// Called by the player, so failures are logged here and don't pass back into it. Playback goes on
// even if tracking fails.
void CrossPromotionPanel::PlayerOnStarted() {
    Log::Instance().Debug("VideoPlayer: started", "PlayerOnStarted");
    try {
        const GetCrossPromotionResponse& game = ChosenGame();
        Track(game.ImpressionUrl);
        if (analytics::VeskAnalytics* a = analytics::VeskAnalytics::Instance())
            a->LogCrossPromoImpression(game.GameId, game.GameName, game.Creative);
    } catch (const std::exception& e) {
        Log::Instance().Exception(e, "PlayerOnStarted");
    }
}

void CrossPromotionPanel::PlayerOnError(const std::string& message) {
    Log::Instance().Debug("VideoPlayer: error: " + message, "PlayerOnError");
    if (_preparing) {
        _prepareFailed = true;
        return;
    }
    Hide();
}

void CrossPromotionPanel::OnPlayClick() {
    try {
        const GetCrossPromotionResponse& game = ChosenGame();
        Track(game.ClickUrl);
        if (analytics::VeskAnalytics* a = analytics::VeskAnalytics::Instance())
            a->LogCrossPromoClick(game.GameId, game.GameName, game.Creative);
        if (!platform::OpenUrl(kStorePrefix + game.AndroidBundleId, platform::UrlSchemes::WebAndStore))
            throw std::runtime_error("store page refused for " + game.AndroidBundleId);
    } catch (const std::exception& e) {
        Log::Instance().Exception(e, "OnPlayClick");
    }
}

// The panel component goes on the root and not on the "CrossPromo" child, because Hide deactivates
// that child and the panel has to stay active to be shown again.
CrossPromotionPanel* BuildCrossPromotionPanel() {
    engine::GameObject* root = engine::CreateUIObject("CrossPromotionPanel");
    root->AddComponent<engine::Canvas>()->SetSortingOrder(CrossPromotionPanel::kSortingOrder);
    root->AddComponent<engine::GraphicRaycaster>();
    engine::GameObject* shown = engine::CreateUIObject("CrossPromo", root->transform());
    shown->GetComponent<engine::RectTransform>()->Stretch();
    shown->AddComponent<engine::Image>()->SetColor({0.05f, 0.04f, 0.03f, 0.85f});

    engine::GameObject* video = engine::CreateUIObject("Video", shown->transform());
    // Offsets are from the centre: the video spans -140 to 220 vertically, the headline 250 to 330
    // and the button -280 to -180, so they don't overlap.
    video->GetComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, {480, 360}, {0, 40});
    engine::GameObject* headline = engine::CreateUIObject("Headline", shown->transform());
    headline->GetComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, {480, 80}, {0, 290});
    auto* headlineText = headline->AddComponent<engine::Text>();
    headlineText->SetFontSize(36);
    headlineText->SetAlignment(engine::TextAnchor::MiddleCenter);

    engine::GameObject* button = engine::CreateUIObject("Button", shown->transform());
    button->GetComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, {300, 100}, {0, -230});
    button->AddComponent<engine::Image>()->SetColor({0.36f, 0.62f, 0.25f, 1});
    engine::GameObject* label = engine::CreateUIObject("Label", button->transform());
    label->GetComponent<engine::RectTransform>()->Stretch();
    auto* labelText = label->AddComponent<engine::Text>();
    labelText->SetFontSize(32);
    labelText->SetAlignment(engine::TextAnchor::MiddleCenter);

    // The way back to the game: a player who does not want the game closes the panel.
    engine::GameObject* close = engine::CreateUIObject("Close", shown->transform());
    // The right edge, 204 + 36 = 240, lines up with the video's, and the bottom, 380 - 36 = 344,
    // clears the headline's top at 330.
    close->GetComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, {72, 72}, {204, 380});
    close->AddComponent<engine::Image>()->SetColor({0.55f, 0.52f, 0.48f, 1});
    engine::GameObject* cross = engine::CreateUIObject("Label", close->transform());
    cross->GetComponent<engine::RectTransform>()->Stretch();
    auto* crossText = cross->AddComponent<engine::Text>();
    crossText->SetFontSize(40);
    crossText->SetAlignment(engine::TextAnchor::MiddleCenter);
    crossText->SetText("X");

    shown->SetActive(false);
    auto* panel = root->AddComponent<CrossPromotionPanel>();
    panel->CrossPromoGO = shown;
    panel->Image = video->AddComponent<engine::RawImage>();
    panel->HeadlineText = headlineText;
    panel->ButtonText = labelText;
    engine::Ref<CrossPromotionPanel> self(panel);
    button->AddComponent<engine::Button>()->onClick.AddListener([self] {
        if (CrossPromotionPanel* p = self.Get()) p->OnPlayClick();
    });
    close->AddComponent<engine::Button>()->onClick.AddListener([self] {
        if (CrossPromotionPanel* p = self.Get()) p->Hide();
    });
    CrossPromotionPanel* registered = CrossPromotionPanel::NullableInstance();
    return registered ? registered : panel;
}

}  // namespace vesk

#pragma once
// CrossPromotionPanel: the panel that plays the cached cross-promotion video with the promoted
// game's headline and a button. The game places it in its scene and calls Show(); nothing in the
// SDK does. The button's handler OnPlayClick fires the click tracking link, logs the click event
// and opens the game's store page. The start of playback fires the impression link and event.
// Tracking links are requested, never opened in a browser.
//
// Fields, set by whoever builds the panel: HeadlineText, ButtonText, Image (shows the video's
// texture), CrossPromoGO (the part that shows and hides). The player is made at Awake from the
// platform's factory.
//
// Main thread only.

#include <memory>
#include <string>

#include "engine/object.h"
#include "engine/resources.h"
#include "engine/routine.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "platform/video_player.h"
#include "sdk/core/auto_scene_singleton.h"

namespace vesk {

class CrossPromotionPanel : public AutoSceneSingleton<CrossPromotionPanel> {
  public:
    static constexpr const char* kStorePrefix = "market://details?id=";
    /// The built panel's canvas order: above the game's screens.
    static constexpr int kSortingOrder = 90;

    engine::Ref<engine::Text> HeadlineText;
    engine::Ref<engine::Text> ButtonText;
    engine::Ref<engine::RawImage> Image;
    engine::Ref<engine::GameObject> CrossPromoGO;

    void Show();
    void Hide();
    void OnPlayClick();

    platform::VideoPlayer* Player() const { return _player.get(); }
    /// The texture the video's pictures go to (null before the first).
    const std::shared_ptr<engine::Texture>& VideoTexture() const { return _texture; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

  private:
    engine::Routine PlayRoutine();
    void PlayerOnStarted();
    void PlayerOnError(const std::string& message);
    /// Copies the player's picture into the texture when it changed.
    void CopyFrame();

    std::unique_ptr<platform::VideoPlayer> _player;
    std::shared_ptr<engine::Texture> _texture;
    int64_t _copiedFrame = -1;
    bool _preparing = false;
    bool _prepareFailed = false;
};

/// The panel on a canvas of its own (drawn above the game's screens): a dimmed backdrop, the video
/// in the middle, the headline above it and the button below, wired to OnPlayClick, and a close
/// button ("CrossPromo/Close") wired to Hide. The shown part starts hidden. Returns the panel, the registered
/// one if another is built later.
CrossPromotionPanel* BuildCrossPromotionPanel();

}  // namespace vesk

/*
 * Fills the "Game" section of the debug panel with buttons for ads, consent, restart and data
 * deletion, and with numbers that can be edited while the game runs. Each number is bound to a
 * field of the configuration or the player record, which Config() and Player() look up through the
 * scene's GameIgniter at every read and write. InstallDebugOptions lists the one shared instance
 * on the panel and starts a per-frame service. While the panel is open, that service calls
 * AnnounceChanges, which compares the numbers with those last announced and reports the ones that
 * differ.
 */
#include "game/ui/debug_options.h"

#include <limits>

#include "engine/runtime.h"
#include "engine/tween/tween.h"
#include "game/game_config.h"
#include "game/player_data.h"
#include "game/ui/screen_ads.h"
#include "sdk/ads/vesk_ads.h"
#include "sdk/consent/gdpr_ui.h"

namespace pinwood {

using namespace engine;

// Made on the first call and kept until the process ends. The option callbacks hold this object's
// address, and InstallDebugOptions needs the same pointer each time to take the old listing off
// the panel.
const std::shared_ptr<DebugOptions>& DebugOptions::Instance() {
    static const std::shared_ptr<DebugOptions> instance = std::make_shared<DebugOptions>();
    return instance;
}

DebugOptions::DebugOptions() : OptionsContainer("Game") {
    AddAction("Ads", "TryShowInter", [this] { TryShowInter(); });
    AddAction("Ads", "TryShowRewarded", [this] { TryShowRewarded(); });
    AddAction("Ads", "HideBanner", [this] { HideBanner(); });
    AddAction("Ads", "DestroyBanner", [this] { DestroyBanner(); });
    AddAction("Ads", "ShowBanner", [this] { ShowBanner(); });
    AddAction("GDPR", "ShowGDPRSettings", [this] { ShowGDPRSettings(); });
    AddAction("Utilities", "Restart", [this] { Restart(); });
    AddAction("Utilities", "DeletePlayerData", [this] { DeletePlayerData(); });

    // A field of the running game's record, saved at once when written; 0 outside the game scene.
    auto configFloat = [this](const char* category, const char* name, float GameConfigModel::*field) {
        // The member pointer picks the field, so one helper serves every float: with
        // &GameConfigModel::CameraY the getter reads c->Model.CameraY. The lambdas keep the field,
        // not the configuration, so they still work after a scene change has replaced it.
        AddFloat(
            category, name,
            [this, field] {
                GameConfig* c = Config();
                return c ? c->Model.*field : 0.0f;
            },
            [this, field](float v) {
                if (GameConfig* c = Config()) {
                    c->Model.*field = v;
                    c->SaveData();
                }
            });
    };
    auto configInt = [this](const char* category, const char* name, int32_t GameConfigModel::*field) {
        AddInt(
            category, name,
            [this, field] {
                GameConfig* c = Config();
                return c ? int(c->Model.*field) : 0;
            },
            [this, field](int v) {
                if (GameConfig* c = Config()) {
                    c->Model.*field = v;
                    c->SaveData();
                }
            });
    };
    // Works as configInt does, but on the player record, which has its own SaveData.
    auto playerInt = [this](const char* category, const char* name, int32_t PlayerDataModel::*field) {
        AddInt(
            category, name,
            [this, field] {
                PlayerData* p = Player();
                return p ? int(p->Model.*field) : 0;
            },
            [this, field](int v) {
                if (PlayerData* p = Player()) {
                    p->Model.*field = v;
                    p->SaveData();
                }
            });
    };
    // The name is what the panel lists and what AnnounceChanges reports, and it need not match the
    // field: "PieceSpeed" edits PieceForce, "Progress" edits LevelsPassed and "SelectedTheme"
    // edits SelectedMaterialId.
    configFloat("Gameplay", "PieceSpeed", &GameConfigModel::PieceForce);
    configFloat("Gameplay", "PositionTolerance", &GameConfigModel::PositionTolerance);
    configFloat("Gameplay", "RotationTolerance", &GameConfigModel::RotationTolerance);
    configInt("Loop", "ProgressGap", &GameConfigModel::ProgressGap);
    playerInt("Player", "Progress", &PlayerDataModel::LevelsPassed);
    playerInt("Player", "CurrentLevelId", &PlayerDataModel::CurrentLevelId);
    playerInt("Player", "SelectedTheme", &PlayerDataModel::SelectedMaterialId);
    configFloat("Camera", "CameraFOV", &GameConfigModel::CameraFOV);
    configFloat("Camera", "CameraAngle", &GameConfigModel::CameraAngle);
    configFloat("Camera", "CameraY", &GameConfigModel::CameraY);
    configFloat("Camera", "CameraZ", &GameConfigModel::CameraZ);
    // NaN is equal to nothing, so the first check announces every number whatever its value. This
    // has to follow the last option added, because the size is taken here and AnnounceChanges
    // stops at the shorter list.
    _announced.assign(Options().size(), std::numeric_limits<double>::quiet_NaN());
}

// Finds changes by polling, so game code needn't report what it writes. If LevelsPassed goes from
// 4 to 5, the next call sees 5 against the stored 4, keeps 5 and reports "Progress"; the call
// after that finds them equal and stays quiet.
void DebugOptions::AnnounceChanges() {
    const std::vector<Option>& options = Options();
    for (size_t i = 0; i < options.size() && i < _announced.size(); ++i) {
        const Option& o = options[i];
        double now = 0;
        // Floats and 32-bit integers both fit a double exactly, so the plain comparison below
        // can't see a change that is only rounding. Actions have no value and are skipped.
        if (o.kind == Kind::Float)
            now = o.getFloat();
        else if (o.kind == Kind::Int)
            now = o.getInt();
        else
            continue;
        if (now == _announced[i]) continue;
        // Stored before the notification, so a listener that leads back into this method finds the
        // value already announced.
        _announced[i] = now;
        NotifyPropertyChanged(o.name);
    }
}

GameConfig* DebugOptions::Config() {
    // Looked up without the singleton accessor, which logs a line for every miss: the panel reads
    // these values while it is open, in scenes without a game too.
    if (!_igniter) _igniter = Runtime::Get().FindObjectOfType<GameIgniter>();
    GameIgniter* igniter = _igniter.Get();
    // Null both without an igniter and while the igniter holds no configuration, so callers check
    // once. The igniter keeps ownership; use the pointer at once and don't store it across frames.
    return igniter ? igniter->Config.get() : nullptr;
}

// Shares the cached igniter with Config(), so whichever runs first does the scene search for both.
PlayerData* DebugOptions::Player() {
    if (!_igniter) _igniter = Runtime::Get().FindObjectOfType<GameIgniter>();
    GameIgniter* igniter = _igniter.Get();
    return igniter ? igniter->PlayerData.get() : nullptr;
}

void DebugOptions::TryShowInter() {
    ScreenAds::Current().ShowInterstitial([] {}, true);
}

void DebugOptions::TryShowRewarded() {
    // The callback drops the result, so this button itself grants no reward.
    ScreenAds::Current().ShowRewardedVideo([](bool) {}, "test_sr_options");
}

void DebugOptions::HideBanner() {
    vesk::ads::VeskAds::Instance().HideBanner();
}

void DebugOptions::DestroyBanner() {
    vesk::ads::VeskAds::Instance().DestroyBanner();
}

void DebugOptions::ShowBanner() {
    vesk::ads::VeskAds::Instance().ShowBanner([](float) {});
}

void DebugOptions::ShowGDPRSettings() {
    // The resident consent canvas, put up here when the SDK's start has not done it yet.
    if (vesk::GDPRUI* ui = vesk::GDPRUI::Resident()) ui->ActivateSettingsPanel();
}

void DebugOptions::Restart() {
    // Tweens are stopped before the reload, so none goes on driving objects of the scene being
    // left.
    Tweens::Get().KillAll();
    Runtime& rt = Runtime::Get();
    rt.LoadScene(rt.ActiveSceneName());
}

void DebugOptions::DeletePlayerData() {
    // Does nothing when no game is running. The scene isn't reloaded here; Restart is a separate
    // button.
    if (PlayerData* p = Player()) p->DeleteData();
}

namespace {

// The panel shows a value as it was last announced; the game changes some on its own.
class DebugOptionsWatch final : public RuntimeService {
  public:
    DebugOptionsWatch() : panel_(DebugPanel::Get()) {}
    void OnFrame(FramePhase phase) override {
        // Checked in one phase only, so once a frame, and late enough to catch what the frame's
        // Update calls changed. Changes made while the panel is closed are not lost: they still
        // differ from the stored values and are announced in the first check after it opens.
        if (phase == FramePhase::LateUpdate && panel_.IsOpen()) DebugOptions::Instance()->AnnounceChanges();
    }

  private:
    DebugPanel& panel_;  // made before this service, so it outlives it
};

}  // namespace

void InstallDebugOptions() {
    DebugPanel& panel = DebugPanel::Get();
    // Listed once on this runtime's panel, however often it is called.
    panel.RemoveOptions(DebugOptions::Instance());
    panel.AddOptions(DebugOptions::Instance());
    Runtime::Get().Service<DebugOptionsWatch>();
}

}  // namespace pinwood

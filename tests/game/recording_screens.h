#pragma once
// Screens that count what the gameplay hands them, for scenes without the real ones. The level
// end and the chest close at once, loading the next level, as a screen that needs no input would.
//
//   auto screens = AddRecordingScreens();   // then UIContext::UpdateElements()
//   EXPECT_EQ(screens.hud->LevelStarts, 1);

#include "engine/object.h"
#include "game/level_manager.h"
#include "game/screens.h"

namespace pinwood_test {

class RecordingHud final : public pinwood::IngameScreen {
  public:
    void OnLevelStart() override { ++LevelStarts; }
    void OnFirstInput() override { ++FirstInputs; }
    void PlayConfetti() override { ++Confettis; }
    int LevelStarts = 0, FirstInputs = 0, Confettis = 0;
};

template <class Base>
class ClosingScreen final : public Base {
  public:
    void Activate() override {
        ++Activations;
        if (pinwood::LevelManager* lm = pinwood::LevelManager::Instance()) lm->LoadLevel();
    }
    int Activations = 0;
};
using RecordingLevelEnd = ClosingScreen<pinwood::LevelEndScreen>;
using RecordingChest = ClosingScreen<pinwood::ChestScreen>;

struct RecordingScreens {
    engine::Ref<RecordingHud> hud;
    engine::Ref<RecordingLevelEnd> levelEnd;
    engine::Ref<RecordingChest> chest;
};

/// The three screens, each on an object of its own in the current scene.
inline RecordingScreens AddRecordingScreens() {
    RecordingScreens s;
    s.hud = engine::GameObject::Create("RecordingHud")->AddComponent<RecordingHud>();
    s.levelEnd = engine::GameObject::Create("RecordingLevelEnd")->AddComponent<RecordingLevelEnd>();
    s.chest = engine::GameObject::Create("RecordingChest")->AddComponent<RecordingChest>();
    return s;
}

}  // namespace pinwood_test

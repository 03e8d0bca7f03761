#pragma once
// Shared set-up of the UI tests: a runtime on a manual clock (exact 1/60 s frames), a screen
// size, and small builders for canvases and elements. No graphics context: layout, routing and
// handlers need none.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/render/screen.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "engine/ui/ui.h"

namespace ui_test {

using namespace engine;

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        runtime_ = std::make_unique<Runtime>(std::make_unique<ManualClock>());
        Screen::SetResolution(540, 960);
        Screen::SetDpi(160);
        UI::RegisterComponents();
        EventSystem::Get();
        runtime_->AddInputSource(&script_);
    }
    void TearDown() override {
        runtime_->RemoveInputSource(&script_);
        runtime_.reset();
    }

    /// A root canvas with a ray-caster.
    GameObject* MakeCanvas(const std::string& name, int order = 0) {
        GameObject* go = CreateUIObject(name);
        go->AddComponent<Canvas>()->SetSortingOrder(order);
        go->AddComponent<GraphicRaycaster>();
        return go;
    }
    /// A plain image: anchored at the parent's centre, size in canvas units, pivot centred.
    Image* MakeImage(GameObject* parent, const std::string& name, Vec2 size, Vec2 pos = {}) {
        GameObject* go = CreateUIObject(name, parent->transform());
        go->GetComponent<RectTransform>()->Place({0.5f, 0.5f}, size, pos);
        return go->AddComponent<Image>();
    }
    Button* MakeButton(GameObject* parent, const std::string& name, Vec2 size, Vec2 pos, int* clicks) {
        Image* image = MakeImage(parent, name, size, pos);
        auto* b = image->gameObject()->AddComponent<Button>();
        b->onClick.AddListener([clicks] { ++*clicks; });
        return b;
    }
    /// Script frames count from the first frame stepped: this is the next one.
    int64_t Next() const { return Time::FrameCount(); }
    /// A tap (down, then up two frames later) at a screen point, from the next frame on.
    void Tap(Vec2 at, int finger = 0) {
        const int64_t f = Next();
        script_.At(f).Down(finger, at).At(f + 2).Up(finger, at);
        runtime_->StepFrames(4);
    }
    /// A drag from a to b over `frames` moves, then up; steps through it.
    void Drag(Vec2 a, Vec2 b, int frames, int finger = 0) {
        const int64_t f = Next();
        script_.At(f).Down(finger, a);
        for (int i = 1; i <= frames; ++i)
            script_.At(f + i).Move(finger, Vec2::Lerp(a, b, float(i) / float(frames)));
        script_.At(f + frames + 1).Up(finger, b);
        runtime_->StepFrames(frames + 3);
    }

    std::unique_ptr<Runtime> runtime_;
    ScriptedInput script_;
};

}  // namespace ui_test

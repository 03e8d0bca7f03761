#pragma once
// Input as the gameplay hears it: three events carrying a screen position, raised from the
// first touch. A touch that begins over a UI element (as the UI event system sees it) is dropped
// until it ends.

#include <functional>

#include "engine/event.h"
#include "engine/math.h"
#include "game/scene_singleton.h"

namespace pinwood {

class InputManager : public SceneSingleton<InputManager> {
  public:
    /// Set by the settings screen while it is open: no events at all.
    bool IsInputDisabled = false;
    engine::Event<engine::Vec2> InputEvent;
    engine::Event<engine::Vec2> InputDownEvent;
    engine::Event<engine::Vec2> InputUpEvent;

    virtual void OnInput(engine::Vec2 pos) { InputEvent.Invoke(pos); }
    virtual void OnInputDown(engine::Vec2 pos) { InputDownEvent.Invoke(pos); }
    virtual void OnInputUp(engine::Vec2 pos) { InputUpEvent.Invoke(pos); }

    /// False with no finger down; otherwise whether the first touch's pointer is over UI.
    bool IsOverUiElement() const;
    /// Answers "is this finger over UI?" in place of the UI event system (tests of the touch
    /// rules without screens). Empty: the event system answers.
    static inline std::function<bool(int fingerId)> PointerOverUi;
};

class DefaultInputManager : public InputManager {
  public:
    void Update() override;
    void OnInput(engine::Vec2 pos) override;
    void OnInputDown(engine::Vec2 pos) override;
    void OnInputUp(engine::Vec2 pos) override;
    bool HasCatchedOnInputDown() const { return _hasCatchedOnInputDown; }

  private:
    bool _hasCatchedOnInputDown = false;
};

}  // namespace pinwood

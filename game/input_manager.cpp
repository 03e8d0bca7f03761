/*
 * Turns the phase of the first touch into down, move and up calls on each Update, and passes them
 * to the base class, which raises the events. One flag links the three handlers: a press that does
 * not begin over UI sets it, moves and the release are dropped without it, and the release clears
 * it.
 */
#include "game/input_manager.h"

#include "engine/input.h"
#include "engine/ui/event_system.h"

namespace pinwood {

bool InputManager::IsOverUiElement() const {
    if (engine::Input::TouchCount() == 0) return false;
    const int finger = engine::Input::GetTouch(0).fingerId;
    if (PointerOverUi) return PointerOverUi(finger);
    // Created on first use: then it routes this frame's touches before it answers.
    return engine::EventSystem::Get().IsPointerOverGameObject(finger);
}

void DefaultInputManager::Update() {
    if (IsInputDisabled || engine::Input::TouchCount() == 0) return;
    const engine::Touch touch = engine::Input::GetTouch(0);
    switch (touch.phase) {
        case engine::TouchPhase::Ended:
            OnInputUp(touch.position);
            break;
        case engine::TouchPhase::Began:
            OnInputDown(touch.position);
            break;
        default:
            OnInput(touch.position);
            break;  // a cancelled touch gives no up event
    }
}

void DefaultInputManager::OnInputDown(engine::Vec2 pos) {
    if (IsOverUiElement()) return;
    _hasCatchedOnInputDown = true;
    InputManager::OnInputDown(pos);
}

void DefaultInputManager::OnInput(engine::Vec2 pos) {
    if (_hasCatchedOnInputDown) InputManager::OnInput(pos);
}

void DefaultInputManager::OnInputUp(engine::Vec2 pos) {
    if (!_hasCatchedOnInputDown) return;
    // Cleared before the event is raised, so a listener asking HasCatchedOnInputDown during the up
    // event already gets false.
    _hasCatchedOnInputDown = false;
    InputManager::OnInputUp(pos);
}

}  // namespace pinwood

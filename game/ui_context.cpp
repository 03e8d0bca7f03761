/*
 * Caches the screens found by a scene search. Without a runtime, Elements() returns the list
 * unfilled and leaves _filled false, so a later lookup tries again once a runtime exists.
 */
#include "game/ui_context.h"

#include "engine/runtime.h"

namespace pinwood {

std::vector<engine::Ref<UIElement>>& UIContext::Elements() {
    if (!_filled && engine::Runtime::Current()) {
        _elements.clear();
        for (UIElement* e : engine::FindObjectsOfType<UIElement>(true)) _elements.emplace_back(e);
        _filled = true;
    }
    return _elements;
}

void UIContext::UpdateElements() {
    _elements.clear();
    for (UIElement* e : engine::FindObjectsOfType<UIElement>(false)) _elements.emplace_back(e);
    _filled = true;
}

void UIContext::Reset() {
    _elements.clear();
    _filled = false;
}

}  // namespace pinwood

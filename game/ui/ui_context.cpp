/*
 * Keeps one shared list of UI elements, filled by a search on first use, rebuilt by UpdateElements
 * and emptied by Reset.
 */
#include "game/ui/ui_context.h"

#include "engine/runtime.h"

namespace pinwood {

std::vector<engine::Ref<UIElement>>& UIContext::Elements() {
    // Without a runtime the list stays unfilled, so a later call searches again.
    if (!filled && engine::Runtime::Current()) {
        elements.clear();
        for (UIElement* e : engine::FindObjectsOfType<UIElement>(true)) elements.emplace_back(e);
        filled = true;
    }
    return elements;
}

void UIContext::UpdateElements() {
    elements.clear();
    for (UIElement* e : engine::FindObjectsOfType<UIElement>(false)) elements.emplace_back(e);
    filled = true;
}

void UIContext::Reset() {
    elements.clear();
    filled = false;
}

}  // namespace pinwood

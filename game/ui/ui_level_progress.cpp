/*
 * Turns a state number into a fill amount and tweens the bar to it. SetState is the entry point
 * for layouts and relies on FillFor for the target, while the two level captions are set
 * separately and do not affect the bar.
 */
#include "game/ui/ui_level_progress.h"

#include "engine/log.h"
#include "engine/ui/fields.h"
#include "engine/ui/ui_tweens.h"

namespace pinwood {

using namespace engine;

float UILevelProgress::FillFor(int state) const {
    const int last = TotalStates - 2;
    // Tested first, so with TotalStates 2 state 0 gives a full bar, not StartFill. The formula
    // below would end at 1 - StartFill, 0.83 for 0.17, hence the separate case.
    if (state == last) return 1.0f;
    // Two states or fewer leave nothing to spread the middle over: a state other than the last
    // shows the start.
    if (last <= 0) return StartFill;
    return StartFill + (1.0f - 2.0f * StartFill) * static_cast<float>(state) / static_cast<float>(last);
}

void UILevelProgress::SetState(int state) {
    // Two tweens must not write the same fill amount, so the old one stops before the new one
    // starts.
    _filltween.Kill();
    Image* fill = FillImage.Get();
    if (!fill) {
        Debug::LogError("UILevelProgress on '" + gameObject()->Name() + "' has no FillImage");
        return;
    }
    _filltween = FillTo(fill, FillFor(state), kFillSeconds);
}

void UILevelProgress::SetLevelTexts(const std::string& first, const std::string& second) {
    if (Text* t = FirstLevelText.Get()) t->SetText(first);
    if (Text* t = SecondLevelText.Get()) t->SetText(second);
}

void UILevelProgress::Load(const Json& fields, TemplateContext& context) {
    FieldReader f(fields, context, this);
    f.ReadRef("FillImage", FillImage);
    f.ReadRef("FirstLevelText", FirstLevelText);
    f.ReadRef("SecondLevelText", SecondLevelText);
    f.Read("StartFill", StartFill);
    f.Read("TotalStates", TotalStates);
}

bool UILevelProgress::OnHandlerCall(HandlerCall& call) {
    return call.Match("SetState", [this](int state) { SetState(state); });
}

}  // namespace pinwood

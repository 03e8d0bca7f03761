/*
 * Finds the graphic beside this component, preferring an image over text, and keeps an endless
 * alpha fade running on it until the component is disabled.
 */
#include "game/ui/logo_anim.h"

#include "engine/log.h"
#include "engine/ui/graphic.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_tweens.h"

namespace pinwood {

using namespace engine;

void LogoAnim::Start() {
    Graphic* graphic = GetComponent<Image>();
    if (!graphic) graphic = GetComponent<Text>();
    if (!graphic) {
        Debug::LogWarning("LogoAnim on '" + gameObject()->Name() + "' finds no image or text to fade");
        return;
    }
    // Yoyo plays every second loop backwards, so one full down-and-up cycle takes 1 s.
    anim = CreateSequence().Append(FadeTo(graphic, 0.35f, 0.5f)).SetLoops(-1, LoopType::Yoyo);
}

void LogoAnim::OnDisable() {
    anim.Kill();
}

}  // namespace pinwood

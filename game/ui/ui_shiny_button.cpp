/*
 * Runs two independent endless sequences, a shine sweep and a scale pulse, on a button whose own
 * canvas shows or hides it. Animate starts from wherever the images stand, while KillAnim returns
 * them to their rest values. Activate does that reset before showing the canvas, so calling
 * Animate after it gives the full sweep from edge to edge.
 */
#include "game/ui/ui_shiny_button.h"

#include "engine/log.h"
#include "engine/tween/shortcuts.h"
#include "engine/ui/fields.h"
#include "engine/ui/ui_tweens.h"

namespace pinwood {

using namespace engine;

void UIShinyButton::Awake() {
    _canvas = GetComponent<Canvas>();
    if (!_canvas) Debug::LogError("UIShinyButton '" + gameObject()->Name() + "' needs a Canvas of its own");
}

void UIShinyButton::Animate() {
    // A second Animate would leave the first pair running unseen behind the new handles.
    _shineSeq.Kill();
    _scaleSeq.Kill();
    // A missing image only drops its own animation; the other one still runs.
    if (Image* shine = ShineImage.Get()) {
        // Restart loops replay from the start value read on the first run: where the shine was now.
        _shineSeq = CreateSequence()
                        .Append(AnchorPos3DTo(shine->rectTransform(), {kShineTo, 0, 0}, 0.4f))
                        .AppendInterval(2.0f)
                        .SetLoops(-1, LoopType::Restart);
    }
    if (Image* button = ButtonImage.Get()) {
        // One beat lasts 0.35 + 0.35 = 0.7 s. It ends at kPulseLow, where KillAnim also leaves the
        // button, so after a reset each restart joins without a jump.
        _scaleSeq = CreateSequence()
                        .Append(ScaleTo(button->transform(), 1.0f, 0.35f).SetEase(Ease::OutQuad))
                        .Append(ScaleTo(button->transform(), kPulseLow, 0.35f).SetEase(Ease::InQuad))
                        .SetLoops(-1, LoopType::Restart);
    }
}

void UIShinyButton::KillAnim() {
    // Stopped before the reset, since a live tween would overwrite the values set below.
    _shineSeq.Kill();
    _scaleSeq.Kill();
    if (Image* shine = ShineImage.Get())
        if (RectTransform* rt = shine->rectTransform()) rt->SetAnchoredPosition3D({kShineFrom, 0, 0});
    if (Image* button = ButtonImage.Get())
        button->transform()->SetLocalScale({kPulseLow, kPulseLow, kPulseLow});
}

void UIShinyButton::Activate() {
    KillAnim();
    if (_canvas) _canvas->SetEnabled(true);
}

void UIShinyButton::Deactivate() {
    // Hidden first, so the jump back to the rest values is not seen.
    if (_canvas) _canvas->SetEnabled(false);
    KillAnim();
}

void UIShinyButton::Load(const Json& fields, TemplateContext& context) {
    FieldReader f(fields, context, this);
    f.ReadRef("ButtonImage", ButtonImage);
    f.ReadRef("ShineImage", ShineImage);
}

bool UIShinyButton::OnHandlerCall(HandlerCall& call) {
    return call.Match("Activate", [this] { Activate(); }) ||
           call.Match("Deactivate", [this] { Deactivate(); }) ||
           call.Match("Animate", [this] { Animate(); }) || call.Match("KillAnim", [this] { KillAnim(); });
}

}  // namespace pinwood

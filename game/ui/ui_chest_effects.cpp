/*
 * Tween animations for two layout components. A chest's Play names a state, drops the sequence
 * that was running and builds a new one that scales the object and swaps its picture. A burst's
 * Emit takes idle child pictures from a pool, or makes more, and sends each along its own
 * sequence, which hides the picture at the end so that it can be taken again. An active sequence
 * is what marks a piece as in use.
 */
#include "game/ui/ui_chest_effects.h"

#include <cmath>

#include "engine/log.h"
#include "engine/tween/shortcuts.h"
#include "engine/ui/fields.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_tweens.h"

namespace pinwood {

using namespace engine;

// ---- UIChestAnimator ----

void UIChestAnimator::Play(const std::string& state) {
    Transform* t = transform();
    Image* image = GetComponent<Image>();
    // Tested before anything is killed, so an unknown name leaves the running animation and
    // State() as they were.
    if (state != kEntry && state != kOpen) {
        Debug::LogWarning("UIChestAnimator '" + gameObject()->Name() + "' has no state \"" + state + "\"");
        return;
    }
    _anim.Kill();
    _state = state;
    if (state == kEntry) {
        // From the start: closed, and too small to see until its turn comes.
        if (image && ClosedSprite) image->SetSprite(ClosedSprite);
        t->SetLocalScale({0, 0, 0});
        t->SetLocalEulerAngles({0, 0, 0});
        _anim = CreateSequence()
                    .AppendInterval(EntryDelay)
                    .Append(ScaleTo(t, 1.0f, kEntrySeconds).SetEase(Ease::OutBack))
                    .SetUpdate(true)
                    .SetLink(gameObject());
        return;
    }
    // Open: squashed down as the lid strains, then up with the lid thrown back.
    t->SetLocalScale({1, 1, 1});
    // The squash takes 0.105 s of the 0.3 s and the rise 0.195 s; the picture changes between
    // them, at the flattest point. The scale was put back to 1 first because an entry killed
    // midway leaves it smaller.
    _anim = CreateSequence()
                .Append(ScaleTo(t, Vec3{1.12f, 0.86f, 1}, kOpenSeconds * 0.35f).SetEase(Ease::OutQuad))
                .AppendCallback([this, image] {
                    if (image && OpenSprite) image->SetSprite(OpenSprite);
                })
                .Append(ScaleTo(t, 1.0f, kOpenSeconds * 0.65f).SetEase(Ease::OutBack))
                .SetUpdate(true)
                .SetLink(gameObject());
}

void UIChestAnimator::Load(const Json& fields, TemplateContext& context) {
    FieldReader f(fields, context, this);
    f.ReadSprite("ClosedSprite", ClosedSprite);
    f.ReadSprite("OpenSprite", OpenSprite);
    f.Read("EntryDelay", EntryDelay);
}

bool UIChestAnimator::OnHandlerCall(HandlerCall& call) {
    return call.Match("Play", [this](const std::string& s) { Play(s); });
}

// ---- UIBurst ----

UIBurst::Piece& UIBurst::FreePiece() {
    // The reference returned lasts only until the next call, since push_back may move the vector;
    // Emit finishes with one piece before asking for another.
    for (Piece& p : _pieces)
        if (!p.anim.IsActive() && p.image) return p;
    GameObject* go = CreateUIObject(gameObject()->Name() + "Piece", transform());
    Image* image = go->AddComponent<Image>();
    image->SetRaycastTarget(false);
    go->SetActive(false);
    _pieces.push_back({image, {}});
    return _pieces.back();
}

void UIBurst::Emit(int n) {
    constexpr float kTau = 6.2831853f;
    for (int i = 0; i < n; ++i) {
        Piece& p = FreePiece();
        Image* image = p.image.Get();
        RectTransform* rt = image->rectTransform();
        image->SetSprite(Sprite);
        // Also undoes the fade: a reused picture was left at alpha 0.
        image->SetColor(Color);
        rt->SetSizeDelta(Size);
        rt->SetAnchoredPosition({0, 0});
        // The draws come in a fixed order (turn, angle, distance, spin side); changing it changes
        // the pictures a given seed produces.
        const float turn = Range(0, 360);
        Transform* t = image->transform();
        t->SetLocalEulerAngles({0, 0, turn});
        t->SetLocalScale({StartScale, StartScale, 1});
        image->gameObject()->SetActive(true);
        const float angle = Range(0, kTau);
        const float distance = Range(DistanceMin, DistanceMax);
        const Vec2 to{distance * std::cos(angle), distance * std::sin(angle)};
        const float spin = Spin * (Range(0, 1) < 0.5f ? -1.0f : 1.0f);
        // With Lifetime 0.9 the flight, scaling and turn run from 0 to 0.9 s, and the fade from
        // 0.45 to 0.9 s. Assigning the sequence marks the piece as busy, so the next round of the
        // loop cannot pick it again.
        p.anim = CreateSequence()
                     .Append(AnchorPosTo(rt, to, Lifetime).SetEase(Ease::OutCubic))
                     .Join(ScaleTo(t, Vec3{EndScale, EndScale, 1}, Lifetime).SetEase(Ease::OutQuad))
                     .Join(To([t] { return t->LocalEulerAngles().z; },
                              [t](float z) {
                                  t->SetLocalEulerAngles({0, 0, z});
                              },
                              turn + spin, Lifetime)
                               .SetEase(Ease::Linear))
                     .Insert(Lifetime * 0.5f, FadeTo(image, 0, Lifetime * 0.5f).SetEase(Ease::InQuad))
                     .AppendCallback([image] { image->gameObject()->SetActive(false); })
                     .SetUpdate(true)
                     .SetLink(gameObject());
    }
}

void UIBurst::Clear() {
    for (Piece& p : _pieces) {
        // A killed sequence never reaches its hiding callback, so the picture is hidden by hand.
        p.anim.Kill();
        if (Image* image = p.image.Get()) image->gameObject()->SetActive(false);
    }
}

int UIBurst::AliveCount() const {
    int n = 0;
    for (const Piece& p : _pieces) n += p.anim.IsActive() ? 1 : 0;
    return n;
}

void UIBurst::OnDestroy() {
    for (Piece& p : _pieces) p.anim.Kill();
}

void UIBurst::Load(const Json& fields, TemplateContext& context) {
    FieldReader f(fields, context, this);
    f.ReadSprite("Sprite", Sprite);
    f.Read("Count", Count);
    f.Read("Lifetime", Lifetime);
    f.Read("DistanceMin", DistanceMin);
    f.Read("DistanceMax", DistanceMax);
    f.Read("Size", Size);
    f.Read("StartScale", StartScale);
    f.Read("EndScale", EndScale);
    f.Read("Spin", Spin);
    f.Read("Color", Color);
    if (Lifetime <= 0) {
        f.Warn("Lifetime", "must be above 0; 1 s is used");
        Lifetime = 1.0f;
    }
    // uniform_real_distribution needs a lower bound no greater than the upper: a minimum of 300
    // with a maximum of 250 becomes 300 for both.
    if (DistanceMax < DistanceMin) DistanceMax = DistanceMin;
}

bool UIBurst::OnHandlerCall(HandlerCall& call) {
    return call.Match("Play", [this] { Play(); }) || call.Match("Emit", [this](int n) { Emit(n); }) ||
           call.Match("Clear", [this] { Clear(); });
}

}  // namespace pinwood

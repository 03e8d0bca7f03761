#include "game/autoplay.h"

#include <algorithm>
#include <vector>

#include "engine/layers.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/runtime.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "game/game_igniter.h"
#include "game/level_manager.h"
#include "game/piece_actor.h"
#include "game/player_controller.h"
#include "game/screens.h"
#include "game/ui_context.h"

namespace pinwood {

using engine::Vec2;
using engine::Vec3;

Vec2 AutoplayBot::Screen(engine::Camera* cam, Vec3 world) {
    // Aim at the face of the piece, on the hit plane's side of the board.
    const Vec3 s = cam->WorldToScreenPoint({world.x, world.y, -0.1f});
    return {s.x, s.y};
}

bool AutoplayBot::GrabPoint(PieceActor* piece, engine::Camera* cam, Vec3& local) {
    engine::Transform* pt = piece->transform();
    const Vec3 pin = pt->Position();
    // Collider box centres in world space, farthest from the pin first: the longer the lever,
    // the easier the piece turns.
    std::vector<std::pair<float, Vec3>> candidates;
    auto collect = [&](engine::Transform* t) {
        auto* boxes = t->gameObject()->GetComponent<engine::BoxCompoundCollider>();
        if (!boxes) return;
        for (const engine::BoxCompoundCollider::Box& b : boxes->Boxes()) {
            const Vec3 w = t->TransformPoint(b.center);
            const float dx = w.x - pin.x, dy = w.y - pin.y;
            candidates.push_back({dx * dx + dy * dy, w});
        }
    };
    collect(pt);
    for (engine::Transform* child : pt->Children()) collect(child);
    std::sort(candidates.begin(), candidates.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    const uint32_t mask = engine::Layers::GetMask({"Piece"});
    // Try the far points first; a point another piece covers picks that piece instead.
    size_t tries = 0;
    for (const auto& [d2, world] : candidates) {
        if (++tries > 64) break;
        const engine::Ray ray = cam->ScreenPointToRay(Screen(cam, world));
        engine::RaycastHit hit;
        if (!engine::Physics::Raycast(ray.origin, ray.direction, hit, PlayerController::kRayLength, mask))
            continue;
        if (!hit.gameObject || hit.gameObject->GetComponentInParent<PieceActor>() != piece) continue;
        const Vec3 l = pt->Rotation().Inverse() * (world - pin);
        local = {l.x, l.y, 0};
        return true;
    }
    return false;
}

void AutoplayBot::Release(engine::InputState& input) {
    if (!_held && !_heldFrames) return;
    input.TouchUp(0, _finger);
    _held = nullptr;
    _heldFrames = 0;
}

bool AutoplayBot::PlayScreens(engine::InputState& input) {
    // A person's pause before each tap on a screen: 0.4 s at 60 frames per second.
    constexpr int kLookFrames = 24;
    if (_chestTapDown) {
        input.TouchUp(0, _finger);
        _chestTapDown = false;
        return true;
    }
    ChestScreen* chest = UIContext::GetElement<ChestScreen>();
    if (!chest || !chest->IsCanvasActive()) {
        _chestFrames = 0;
        return false;
    }
    if (_held || _heldFrames) Release(input);
    Vec2 tap;
    if (!chest->NextTap(tap) || ++_chestFrames < kLookFrames) return true;
    _chestFrames = 0;
    _finger = tap;
    input.TouchDown(0, tap);
    _chestTapDown = true;
    return true;
}

bool AutoplayBot::PlayLevelEnd(engine::InputState& input) {
    UIElement* screen = UIContext::GetElement<LevelEndScreen>();
    if (!screen || !screen->IsCanvasActive()) {
        if (_screenFinger) input.TouchUp(0, _finger);
        _screenFinger = false;
        _screenFrames = 0;
        _screenTaps = 0;
        return false;
    }
    if (_screenFinger) {  // the tap's second half, on the frame after it went down
        input.TouchUp(0, _finger);
        _screenFinger = false;
        return true;
    }
    if (++_screenFrames % 90 != 0) return true;
    // The buttons a finger could press now: shown, interactable, and not scaled away.
    std::vector<engine::Button*> buttons;
    screen->gameObject()->GetComponentsInChildren(buttons);
    std::vector<engine::Rect> pressable;
    for (engine::Button* b : buttons) {
        engine::Graphic* g = b->TargetGraphic();
        engine::Canvas* canvas = g ? g->GetCanvas() : nullptr;
        engine::RectTransform* rect = b->GetComponent<engine::RectTransform>();
        if (!b->Enabled() || !b->Interactable() || !canvas || !canvas->IsShown() || !rect) continue;
        const engine::Rect r = rect->ScreenRect();
        if (r.width > 4 && r.height > 4) pressable.push_back(r);
    }
    if (pressable.empty()) return true;
    const engine::Rect r = _screenTaps == 0 ? pressable.front() : pressable.back();
    _finger = {r.x + r.width / 2, r.y + r.height / 2};
    input.TouchDown(0, _finger);
    _screenFinger = true;
    ++_screenTaps;
    return true;
}

bool AutoplayBot::TapButton(engine::InputState& input, const char* path) {
    const std::string p(path);
    const size_t slash = p.find('/');
    engine::GameObject* root = engine::Runtime::Get().Find(p.substr(0, slash));
    engine::Transform* t =
        root && slash != std::string::npos ? root->transform()->Find(p.substr(slash + 1)) : nullptr;
    engine::Button* button = t ? t->gameObject()->GetComponent<engine::Button>() : nullptr;
    engine::Graphic* g = button ? button->TargetGraphic() : nullptr;
    engine::Canvas* canvas = g ? g->GetCanvas() : nullptr;
    engine::RectTransform* rect = t ? t->gameObject()->GetComponent<engine::RectTransform>() : nullptr;
    if (!button || !button->Enabled() || !button->Interactable() || !canvas || !canvas->IsShown() || !rect ||
        !t->gameObject()->ActiveInHierarchy())
        return false;
    const engine::Rect r = rect->ScreenRect();
    if (r.width <= 4 || r.height <= 4) return false;
    _finger = {r.x + r.width / 2, r.y + r.height / 2};
    input.TouchDown(0, _finger);
    return true;
}

bool AutoplayBot::VisitShop(engine::InputState& input) {
    // A person's pause before each tap: 0.5 s at 60 frames per second.
    constexpr int kLookFrames = 30;
    static constexpr const char* kTaps[] = {"UIIngame/Shop", "UIShop/Panel/WallpapersTab",
                                            "UIShop/Panel/WallpaperPager/UnlockRandom", "UIShop/Panel/Close"};
    constexpr int kTapCount = int(sizeof kTaps / sizeof kTaps[0]);
    if (_shopTapDown) {
        input.TouchUp(0, _finger);
        _shopTapDown = false;
        return true;
    }
    if (_shopStep < 0) {
        // A visit starts at a fresh level, before its first touch, every kShopEvery levels won.
        GameIgniter* igniter = GameIgniter::Instance();
        const int won = igniter ? igniter->PlayerData->Model.LevelsPassed : 0;
        if (!igniter || won == 0 || won % kShopEvery != 0 || won == _shopVisitedAt || _held || _heldFrames ||
            _touches > 0)
            return false;
        _shopVisitedAt = won;
        _shopStep = 0;
        _shopFrames = 0;
    }
    if (++_shopFrames < kLookFrames) return true;
    _shopFrames = 0;
    if (TapButton(input, kTaps[_shopStep])) {
        _shopTapDown = true;
    } else if (_shopStep == 0) {
        _shopStep = -1;  // no shop button to press: no visit this time
        return false;
    }
    // A button that is not there (the purchase left the shop, say) is passed over.
    if (++_shopStep == kTapCount) _shopStep = -1;
    return true;
}

bool AutoplayBot::AcceptConsent(engine::InputState& input) {
    // A person reads a little before each tap: 0.5 s at 60 frames per second.
    constexpr int kLookFrames = 30;
    static constexpr const char* kTaps[] = {
        "GDPRCanvas/InitialScreen/Card/PrivacyToggle", "GDPRCanvas/InitialScreen/Card/AdsToggle",
        "GDPRCanvas/InitialScreen/Card/AgeToggle", "GDPRCanvas/InitialScreen/Card/Start"};
    constexpr int kTapCount = int(sizeof kTaps / sizeof kTaps[0]);
    if (_consentTapDown) {
        input.TouchUp(0, _finger);
        _consentTapDown = false;
        return true;
    }
    engine::GameObject* canvas = engine::Runtime::Get().Find("GDPRCanvas");
    engine::Transform* screen = canvas ? canvas->transform()->Find("InitialScreen") : nullptr;
    if (!screen || !screen->gameObject()->ActiveInHierarchy()) {
        _consentStep = 0;
        _consentFrames = 0;
        return false;
    }
    if (_held || _heldFrames) Release(input);
    if (++_consentFrames < kLookFrames) return true;
    _consentFrames = 0;
    // The start button takes a tap only once the toggles it needs are on; the toggles start off
    // each time the screen is shown, so a screen shown again is tapped through again.
    if (TapButton(input, kTaps[_consentStep % kTapCount])) _consentTapDown = true;
    ++_consentStep;
    return true;
}

bool AutoplayBot::AnswerRateUs(engine::InputState& input) {
    // A person reads the question before answering: 0.5 s at 60 frames per second.
    constexpr int kLookFrames = 30;
    if (_rateUsTapDown) {
        input.TouchUp(0, _finger);
        _rateUsTapDown = false;
        return true;
    }
    engine::Runtime& rt = engine::Runtime::Get();
    engine::GameObject* window = rt.Find("StoreReviewWindow");
    engine::GameObject* review = rt.Find("_Vesk_Review");
    engine::Transform* panel = review ? review->transform()->Find("Panel") : nullptr;
    const bool panelShown = panel && panel->gameObject()->ActiveInHierarchy();
    if (!window) _rateUsStarred = false;
    if (!panelShown) _rateUsAnswered = false;
    if (!window && !panelShown) {
        _rateUsFrames = 0;
        return false;
    }
    if (_held || _heldFrames) Release(input);
    if (++_rateUsFrames < kLookFrames) return true;
    _rateUsFrames = 0;
    if (window) {
        const char* tap = _rateUsStarred ? "StoreReviewWindow/Card/Submit" : "StoreReviewWindow/Card/Star3";
        if (TapButton(input, tap)) {
            _rateUsTapDown = true;
            _rateUsStarred = true;
        }
    } else if (!_rateUsAnswered && TapButton(input, "_Vesk_Review/Panel/Card/Yes")) {
        // Once: the panel says goodbye for a moment before it closes.
        _rateUsTapDown = true;
        _rateUsAnswered = true;
    }
    return true;
}

bool AutoplayBot::AnswerCrossPromotion(engine::InputState& input) {
    constexpr int kWatchFrames = 120;  // two seconds of the video before the tap on the game
    constexpr int kLookFrames = 60;    // then a second before closing
    if (_promoTapDown) {
        input.TouchUp(0, _finger);
        _promoTapDown = false;
        return true;
    }
    engine::GameObject* root = engine::Runtime::Get().Find("CrossPromotionPanel");
    engine::Transform* shown = root ? root->transform()->Find("CrossPromo") : nullptr;
    if (!shown || !shown->gameObject()->ActiveInHierarchy()) {
        _promoFrames = 0;
        _promoClicked = false;
        return false;
    }
    if (_held || _heldFrames) Release(input);
    if (++_promoFrames < (_promoClicked ? kLookFrames : kWatchFrames)) return true;
    const char* tap =
        _promoClicked ? "CrossPromotionPanel/CrossPromo/Close" : "CrossPromotionPanel/CrossPromo/Button";
    if (TapButton(input, tap)) {
        _promoTapDown = true;
        _promoClicked = true;
        _promoFrames = 0;
    }
    return true;
}

void AutoplayBot::Pump(engine::InputState& input, int64_t) {
    if (AcceptConsent(input)) return;
    if (AnswerRateUs(input)) return;
    if (AnswerCrossPromotion(input)) return;
    if (PlayScreens(input)) return;
    if (VisitShop(input)) return;
    if (!_held && PlayLevelEnd(input)) return;
    LevelManager* lm = LevelManager::Instance();
    engine::Camera* cam = engine::Camera::Main();
    if (!lm || !lm->Level || !cam) {
        if (_held) Release(input);
        return;
    }
    if (_level.Get() != lm->Level.Get()) {
        _level = lm->Level;
        _last = nullptr;
    }
    if (PieceActor* p = _held.Get()) {
        PlayerController* pc = PlayerController::Instance();
        // Lift when the piece is in, when the touch picked something else, or after a while.
        const bool wrongPick = _heldFrames == 1 && pc && pc->SelectedPiece.Get() != p && !p->IsSnapped;
        if (p->IsSnapped || wrongPick || ++_heldFrames > kHoldFrames) {
            input.TouchUp(0, _finger);
            _held = nullptr;
            _heldFrames = 0;
            _last = p;
            return;
        }
        const Vec3 pin = p->transform()->Position();
        const float current = p->transform()->EulerAngles().z;
        const float delta = engine::Mathf::DeltaAngle(current, p->CorrectTransform.Rotation.z);
        const float ahead = current + std::clamp(delta, -kLeadDegrees, kLeadDegrees);
        _finger = Screen(cam, pin + engine::Quat::Euler(0, 0, ahead) * _grabLocal);
        input.TouchMove(0, _finger);
        return;
    }
    if (_heldFrames) {  // a piece held until it went away with its level
        input.TouchUp(0, _finger);
        _heldFrames = 0;
        return;
    }
    // The next free piece in the level's order; the one just given up on goes last.
    PieceActor* pick = nullptr;
    for (const auto& ref : lm->Level->PieceTransforms) {
        PieceActor* p = ref.Get();
        if (!p || p->IsSnapped || (p->DependentPiece && !p->DependentPiece->IsSnapped)) continue;
        if (!pick || pick == _last.Get()) pick = p;
    }
    if (!pick || !GrabPoint(pick, cam, _grabLocal)) {
        _last = pick;
        return;
    }
    _finger = Screen(cam, pick->transform()->Position() + pick->transform()->Rotation() * _grabLocal);
    input.TouchDown(0, _finger);
    _held = pick;
    _heldFrames = 1;
    ++_touches;
}

}  // namespace pinwood

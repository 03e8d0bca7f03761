/*
 * Acts out the store's two-step review: a request posts back a numbered ReviewInfo, and a launch
 * with it builds the window and keeps the caller's answer in pending_ until CloseWindow hands it
 * over. Both buttons, the headless timer and outside callers end in CloseWindow, so closing has
 * one path. A launch that can't show a window answers with an error through the main-thread queue
 * instead, never from inside the call.
 */
#include "platform/desktop_store_review.h"

#include <string>
#include <vector>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/object.h"
#include "engine/render/graphics.h"
#include "engine/runtime.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "platform/service_slot.h"

namespace platform {

namespace {

constexpr const char* kTag = "store review: ";
// Over the consent canvas and the simulated ads: the store's window is the system's.
constexpr int kSortingOrder = 32500;
constexpr int kStarCount = 5;

ServiceSlot<StoreReview>& Slot() {
    static ServiceSlot<StoreReview> slot([] { return std::make_unique<DesktopStoreReview>(); });
    return slot;
}

// Decides whether the window must close by itself. No runtime, no graphics service and graphics
// that aren't ready all count as untappable, just like a headless run.
bool CanTap() {
    engine::Runtime* rt = engine::Runtime::Current();
    const engine::Graphics* g = rt ? rt->FindService<engine::Graphics>() : nullptr;
    return g && g->IsReady() && !g->IsHeadless();
}

engine::Text* MakeText(engine::GameObject* parent, const std::string& name, const std::string& text,
                       engine::Vec2 size, engine::Vec2 pos, float fontSize, engine::Color color, bool bold) {
    engine::GameObject* go = engine::CreateUIObject(name, parent->transform());
    go->GetComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, size, pos);
    auto* t = go->AddComponent<engine::Text>();
    t->SetText(text);
    t->SetFontSize(fontSize);
    t->SetColor(color);
    t->SetBold(bold);
    t->SetAlignment(engine::TextAnchor::MiddleCenter);
    // The label covers its whole button, so it must let taps through to the button beneath it.
    t->SetRaycastTarget(false);
    return t;
}

engine::Button* MakeButton(engine::GameObject* parent, const std::string& name, const std::string& label,
                           engine::Vec2 size, engine::Vec2 pos, engine::Color fill, engine::Color ink) {
    engine::GameObject* go = engine::CreateUIObject(name, parent->transform());
    go->GetComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, size, pos);
    go->AddComponent<engine::Image>()->SetColor(fill);
    auto* button = go->AddComponent<engine::Button>();
    MakeText(go, "Label", label, size, {0, 0}, 44, ink, true);
    return button;
}

}  // namespace

const char* ReviewErrorName(ReviewErrorCode code) {
    switch (code) {
        case ReviewErrorCode::NoError:
            return "NoError";
        case ReviewErrorCode::ErrorRequestingFlow:
            return "ErrorRequestingFlow";
        case ReviewErrorCode::ErrorLaunchingFlow:
            return "ErrorLaunchingFlow";
        case ReviewErrorCode::PlayStoreNotFound:
            return "PlayStoreNotFound";
        case ReviewErrorCode::InvalidRequest:
            return "InvalidRequest";
    }
    return "Unknown";
}

StoreReview& StoreReviewService() {
    return Slot().Get();
}

void InstallStoreReview(std::unique_ptr<StoreReview> review) {
    Slot().Install(std::move(review));
}

struct DesktopStoreReview::Window {
    // The scene owns these objects; a reference reads null once its object is gone, so each use
    // checks Get() first.
    engine::Ref<engine::GameObject> root;
    std::vector<engine::Ref<engine::Image>> stars;
    engine::Tween headlessClose;
};

DesktopStoreReview::DesktopStoreReview() : window_(std::make_unique<Window>()) {}

DesktopStoreReview::~DesktopStoreReview() {
    // The timer's callback captures this object, so it has to go before the members do. An answer
    // still pending is dropped without being called.
    window_->headlessClose.Kill();
    if (engine::Runtime::Current())
        if (engine::GameObject* go = window_->root.Get()) engine::Destroy(go);
}

void DesktopStoreReview::RequestReviewFlow(RequestAnswer answer) {
    ++requests_;
    // Numbers start at 1, so the first id is desktop-review-1. An id is never empty, which is what
    // LaunchReviewFlow tests for.
    ReviewInfo info{"desktop-review-" + std::to_string(++issued_)};
    engine::Debug::Log(std::string(kTag) + "review flow requested (" + info.id + ")");
    engine::MainThread::Post([answer = std::move(answer), info = std::move(info)] {
        if (answer) answer(info, ReviewErrorCode::NoError);
    });
}

void DesktopStoreReview::LaunchReviewFlow(const ReviewInfo& info, LaunchAnswer answer) {
    ++launches_;
    engine::Debug::Log(std::string(kTag) + "review flow launched (" + info.id + ")");
    // A window that went with an earlier runtime answers nobody any more.
    if (pending_ && !WindowShowing()) pending_ = nullptr;
    // An empty id gives InvalidRequest even while a window is up; an open flow or a missing
    // runtime gives ErrorLaunchingFlow. The refusal leaves pending_ and lastStars_ alone, so the
    // open window keeps its own answer and stars.
    if (info.id.empty() || pending_ || !engine::Runtime::Current()) {
        // A flow shows once at a time, and only from information the store handed out.
        const ReviewErrorCode error =
            info.id.empty() ? ReviewErrorCode::InvalidRequest : ReviewErrorCode::ErrorLaunchingFlow;
        engine::MainThread::Post([answer = std::move(answer), error] {
            if (answer) answer(error);
        });
        return;
    }
    pending_ = std::move(answer);
    // Cleared for each window, so Submit without a tap reports 0 and not the previous window's
    // stars.
    lastStars_ = 0;
    BuildWindow();
}

bool DesktopStoreReview::WindowShowing() const {
    return window_->root.Get() != nullptr;
}

void DesktopStoreReview::BuildWindow() {
    using engine::Color;
    engine::UI::RegisterComponents();
    engine::GameObject* root = engine::CreateUIObject("StoreReviewWindow");
    // A scene change must not take the window away while its answer is still owed.
    engine::DontDestroyOnLoad(root);
    root->AddComponent<engine::Canvas>()->SetSortingOrder(kSortingOrder);
    root->AddComponent<engine::GraphicRaycaster>();
    window_->root = root;

    // The dim backdrop keeps touches from reaching the game under the window.
    engine::GameObject* dim = engine::CreateUIObject("Dim", root->transform());
    auto* rect = dim->GetComponent<engine::RectTransform>();
    rect->SetAnchors({0, 0}, {1, 1});
    rect->SetSizeDelta({0, 0});
    dim->AddComponent<engine::Image>()->SetColor(Color(0, 0, 0, 0.55f));

    engine::GameObject* card = engine::CreateUIObject("Card", root->transform());
    card->GetComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, {900, 720}, {0, 0});
    card->AddComponent<engine::Image>()->SetColor(Color(0.97f, 0.97f, 0.98f, 1));
    const Color ink(0.13f, 0.13f, 0.15f, 1);
    MakeText(card, "Title", "Rate " + engine::Application::ProductName(), {820, 90}, {0, 260}, 60, ink, true);
    MakeText(card, "Text", "Tap a star to rate it on the store.", {820, 70}, {0, 170}, 38,
             Color(0.35f, 0.35f, 0.38f, 1), false);

    const auto empty = engine::Sprite::Load("UISprites/StarEmpty");
    window_->stars.clear();
    for (int i = 0; i < kStarCount; ++i) {
        engine::GameObject* star = engine::CreateUIObject("Star" + std::to_string(i), card->transform());
        // With i from 0 to 4 the centres lie at -300, -150, 0, 150 and 300, so 130-wide stars have
        // gaps of 20. The 2 is the middle index of kStarCount and has to change with it.
        star->GetComponent<engine::RectTransform>()->Place({0.5f, 0.5f}, {130, 130},
                                                           {float(i - 2) * 150.0f, 20});
        auto* image = star->AddComponent<engine::Image>();
        if (empty)
            image->SetSprite(empty);
        else
            image->SetColor(Color(0.8f, 0.8f, 0.82f, 1));
        // Indexes start at 0 and stars at 1: tapping the middle star, i = 2, picks 3.
        star->AddComponent<engine::Button>()->onClick.AddListener([this, i] { PickStars(i + 1); });
        window_->stars.push_back(image);
    }

    MakeButton(card, "NotNow", "Not now", {360, 110}, {-200, -240}, Color(0.88f, 0.88f, 0.9f, 1), ink)
        ->onClick.AddListener([this] { CloseWindow(false); });
    MakeButton(card, "Submit", "Submit", {360, 110}, {200, -240}, Color(0.1f, 0.45f, 0.85f, 1),
               Color::White())
        ->onClick.AddListener([this] { CloseWindow(true); });

    if (!CanTap()) {
        // Closes as "Not now", which still answers NoError, so the caller goes on as after a real
        // player's choice.
        window_->headlessClose =
            engine::DelayedCall(kHeadlessCloseSeconds, [this] { CloseWindow(false); }).SetLink(root);
    }
}

// Repaints the whole row, so a lower pick takes stars back: after 5, picking 3 leaves indexes 0 to
// 2 lit and clears 3 and 4.
void DesktopStoreReview::PickStars(int stars) {
    lastStars_ = stars;
    const auto filled = engine::Sprite::Load("UISprites/StarFull");
    const auto empty = engine::Sprite::Load("UISprites/StarEmpty");
    for (size_t i = 0; i < window_->stars.size(); ++i) {
        engine::Image* image = window_->stars[i].Get();
        if (!image) continue;
        const bool on = int(i) < stars;
        // The sprites are used only as a pair; if either is missing, every star shows its state by
        // colour.
        if (filled && empty)
            image->SetSprite(on ? filled : empty);
        else
            image->SetColor(on ? engine::Color(1.0f, 0.76f, 0.1f, 1) : engine::Color(0.8f, 0.8f, 0.82f, 1));
    }
}

void DesktopStoreReview::CloseWindow(bool submitted) {
    // A button may have closed the window before the timer ran out; left alive, the timer would
    // close a later window.
    window_->headlessClose.Kill();
    if (engine::GameObject* go = window_->root.Get()) engine::Destroy(go);
    // Reset before the answer runs, so WindowShowing is already false in the callback, however
    // soon the object itself goes.
    window_->root.Reset();
    window_->stars.clear();
    engine::Debug::Log(std::string(kTag) + "review window closed" +
                       (submitted ? ", " + std::to_string(lastStars_) + " stars submitted" : ", not now"));
    // The store never says whether the player rated: a closed window is a finished flow.
    if (LaunchAnswer answer = std::move(pending_)) {
        // Moving a callback out need not leave the source empty, so it is emptied by hand before
        // the call. The callback can then launch another review, and a second close finds nothing
        // to answer.
        pending_ = nullptr;
        answer(ReviewErrorCode::NoError);
    }
}

}  // namespace platform

/*
 * Loads the gallery layout, starts its animations and, in a scripted run, plays a fixed tour and
 * records what happened. RegisterGalleryScene sets up the component types and the scene; on
 * loading, GalleryDirector is added to the layout's root and finds its widgets by path in Start.
 * If the run is scripted, Start queues all touches in advance, and Update then checks results and
 * takes pictures at set frames. Touches and checks share one frame timeline, so a change to one
 * needs a look at the other.
 */
#include "gallery_scene.h"

#include <filesystem>

#include "engine/log.h"
#include "engine/render/graphics.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "engine/ui/ui.h"
#include "game/ui/game_ui.h"

namespace gallery {

using namespace engine;
using namespace pinwood;

namespace {

GalleryReport gReport;

// The settings popup: a plain screen that pops its panel in when shown.
class GalleryPopup : public UIElement {
  public:
    Ref<RectTransform> Panel;

    // Shrinks the panel to 0.8 and lets it grow to full size in 0.3 s; OutBack runs slightly past
    // 1 before it comes to rest. Without a panel the popup just appears.
    void Activate() override {
        UIElement::Activate();
        if (RectTransform* p = Panel.Get()) {
            p->transform()->SetLocalScale({0.8f, 0.8f, 1});
            ScaleTo(p->transform(), 1.0f, 0.3f).SetEase(Ease::OutBack);
        }
    }
    void Load(const Json& fields, TemplateContext& context) override {
        UIElement::Load(fields, context);
        FieldReader(fields, context, this).ReadRef("Panel", Panel);
    }
};

// Starts the animations, and in scripted runs plays the tour and takes the pictures.
class GalleryDirector : public Behaviour {
  public:
    // Filled in by the scene builder right after the component is added; Start depends on it.
    GalleryOptions options;

    void Start() override {
        GameObject* root = gameObject();
        shiny_ = Find<UIShinyButton>(root, "Main/Claim");
        pager_ = Find<UIPagedScroll>(root, "Main/Board/Pager");
        popup_ = Find<GalleryPopup>(root, "Second");
        if (shiny_) {
            shiny_->Activate();
            shiny_->Animate();
        }
        // The piece fills up and empties again; the bar follows it.
        if (auto* piece = Find<Image>(root, "Main/Progress/PieceFill")) {
            piece->SetFillAmount(0.2f);
            // The piece and the bar run on two separate tweens. They stay level because start,
            // end, time and ease are the same, so change both together.
            FillTo(piece, 0.9f, 1.6f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
        }
        if (auto* bar = Find<Image>(root, "Main/Progress/Bar/Fill")) {
            bar->SetFillAmount(0.2f);
            FillTo(bar, 0.9f, 1.6f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo);
        }
        percent_ = Find<Text>(root, "Main/Progress/Bar/Percent");
        bar_ = Find<Image>(root, "Main/Progress/Bar/Fill");

        // IsReady is tested first, so the headless question isn't put to graphics that haven't
        // been set up.
        const bool headless = Graphics::Get().IsReady() && Graphics::Get().IsHeadless();
        scripted_ = options.script == GalleryOptions::Script::On ||
                    (options.script == GalleryOptions::Script::Auto && headless);
        if (scripted_) Script();
    }

    void Update() override {
        if (percent_ && bar_) {
            // Adding 0.5 rounds to the nearest whole percent: a fill of 0.456 gives 46. The text
            // is set again just when that number changes.
            const int pct = static_cast<int>(bar_->FillAmount() * 100 + 0.5f);
            if (pct != shownPercent_) {
                shownPercent_ = pct;
                percent_->SetText(std::to_string(pct) + "%");
            }
        }
        if (!scripted_) return;
        // Frames since the script began. The checks below test for equality, so each one fires on
        // a single frame.
        const int64_t f = Time::FrameCount() - startFrame_;
        if (shiny_ && shiny_->IsAnimating()) gReport.shinyPulsing = true;
        // The finger lifts 12 frames into a swipe, which leaves the pager 58 frames to come to
        // rest before its page is read. The picture follows 5 frames later.
        if (f == kSwipe1 + 70 || f == kSwipe2 + 70)
            gReport.pagesSeen.push_back(pager_ ? pager_->CurrentIndex() : -1);
        if (f == kOpen + 40 && popup_) gReport.secondScreenOpened = popup_->IsCanvasActive();
        if (f == kClose + 30 && popup_) gReport.secondScreenClosed = !popup_->IsCanvasActive();
        for (const auto& [frame, name] : kShots)
            if (f == frame) Shot(name);
        // Frame 340, five frames after the last picture is asked for.
        if (f == kClose + 40) gReport.scriptDone = true;
    }

    // The runtime was given a pointer to script_, a member of this object, so it must be taken
    // back before the object goes away.
    void OnDestroy() override {
        if (Runtime* rt = Runtime::Current()) rt->RemoveInputSource(&script_);
    }

  private:
    // Start frames of the four steps, spaced so that each step's check and picture come before the
    // next one begins.
    static constexpr int64_t kSwipe1 = 40, kSwipe2 = 130, kOpen = 220, kClose = 300;
    static constexpr std::pair<int64_t, const char*> kShots[] = {{8, "gallery_1_first_page"},
                                                                 {kSwipe1 + 75, "gallery_2_second_page"},
                                                                 {kSwipe2 + 75, "gallery_3_third_page"},
                                                                 {kOpen + 45, "gallery_4_settings"},
                                                                 {kClose + 35, "gallery_5_closed"}};

    // Logs the missing path and returns null, both when the object isn't there and when it lacks
    // the component.
    template <class T>
    static T* Find(GameObject* root, const char* path) {
        Transform* t = root->transform()->Find(path);
        T* c = t ? t->gameObject()->GetComponent<T>() : nullptr;
        if (!c) Debug::LogError(std::string("Gallery: the layout has no ") + path);
        return c;
    }
    static Vec2 Centre(GameObject* root, const char* path) {
        Transform* t = root->transform()->Find(path);
        auto* rt = t ? t->gameObject()->GetComponent<RectTransform>() : nullptr;
        return rt ? rt->ScreenRect().Center() : Vec2{};
    }

    // Script frame 0 is the frame after this one, where f is already 1. That is why touches are
    // queued one frame early: At(39) lands on f = 40.
    void Script() {
        GameObject* root = gameObject();
        startFrame_ = Time::FrameCount();
        // Script frames count from the first frame the script is pumped in: the next one.
        const Rect pager = root->transform()
                               ->Find("Main/Board/Pager")
                               ->gameObject()
                               ->GetComponent<RectTransform>()
                               ->ScreenRect();
        const Vec2 right{pager.x + pager.width * 0.8f, pager.Center().y},
            left{pager.x + pager.width * 0.2f, pager.Center().y};
        // The finger goes from 80% to 20% of the pager's width in 12 moves, 5% at a time, so the
        // drag reads as a swipe and not a jump.
        for (int64_t start : {kSwipe1, kSwipe2}) {
            script_.At(start - 1).Down(0, right);
            for (int i = 1; i <= 12; ++i)
                script_.At(start - 1 + i).Move(0, Vec2::Lerp(right, left, float(i) / 12));
            script_.At(start + 12).Up(0, left);
        }
        const Vec2 settings = Centre(root, "Main/Settings");
        // The finger stays down for three frames, long enough to be seen as a press and a release.
        script_.At(kOpen - 1).Down(0, settings).At(kOpen + 2).Up(0, settings);
        const Vec2 close = Centre(root, "Second/Panel/Close");
        script_.At(kClose - 1).Down(0, close).At(kClose + 2).Up(0, close);
        Runtime::Get().AddInputSource(&script_);
        std::error_code ec;
        std::filesystem::create_directories(options.screenshotDir, ec);
    }

    // Notes the file name when the picture is asked for, so the list shows requests in order.
    void Shot(const char* name) {
        const std::string file =
            (std::filesystem::path(options.screenshotDir) / (std::string(name) + ".png")).string();
        Graphics::Get().CaptureScreenshot(file);
        gReport.screenshots.push_back(file);
        Debug::Log("Gallery: screenshot " + file);
    }

    ScriptedInput script_;
    UIShinyButton* shiny_ = nullptr;
    UIPagedScroll* pager_ = nullptr;
    GalleryPopup* popup_ = nullptr;
    Text* percent_ = nullptr;
    Image* bar_ = nullptr;
    // -1 can't be a real percentage, so the first update writes the text.
    int shownPercent_ = -1;
    bool scripted_ = false;
    int64_t startFrame_ = 0;
};

}  // namespace

void RegisterGalleryScene(int index) {
    RegisterGalleryScene(index, GalleryOptions{});
}

// The component types must be known before the layout is loaded, since it creates them by name.
// The options are copied into the scene's builder, so the caller's object needn't outlive this
// call.
void RegisterGalleryScene(int index, const GalleryOptions& options) {
    RegisterUIComponents();
    ComponentRegistry::Register<GalleryPopup>("GalleryPopup");
    Runtime::Get().RegisterScene(index, {"Gallery", [options] {
                                             gReport = {};
                                             GameObject* root = UI::LoadLayout("UI/Gallery");
                                             // Without the layout the scene stays empty and the
                                             // report keeps its defaults, with scriptDone false.
                                             if (!root) return;
                                             root->AddComponent<GalleryDirector>()->options = options;
                                         }});
}

const GalleryReport& GalleryResult() {
    return gReport;
}

}  // namespace gallery

#pragma once
// VeskReview: the rate-us prompt, asked for once per device. It takes one interstitial's place:
// the ads facade asks it, for every interstitial the game requests, whether the prompt is due
// (ShouldShowThisLevel) and, when it is, shows it (Show) instead of the ad. The configuration
// picks what shows: "rate_us_type" 0 is the SDK's own panel (RateUsPanelMiddle, a yes/no question
// whose "yes" leads to the store's review), any other value the store's review flow directly.
// When it is due:
//
//   "rate_us_show_level" L alone (session -1): at the play count L
//   "rate_us_show_session" S alone (level -1): in session S, right after its first completed level
//   both set, or both -1 (the defaults): never
//
// Once shown, "Vesk.RateUsShown" is stored and the prompt never comes again. Show sends a
// "rate_us_impression"; the panel's answers send a "rate_us_choice".
//
// Both behaviours live on the resident template "Prefabs/RateUS", which the SDK's start builds
// before the first scene. The store's review flow itself is run by the SDK's root, which installs
// its routine here (SetStoreReviewStarter) and the prompt into the ads facade:
//
//   ads::VeskAds::Instance().SetRateUsPrompt(VeskReview::Prompt());
//   VeskReview::SetStoreReviewStarter([root] { return root->StartReview(); });
//
// Main thread only.

#include <cstdint>
#include <functional>

#include "engine/routine.h"
#include "engine/ui/handlers.h"
#include "sdk/ads/vesk_ads.h"
#include "sdk/core/auto_scene_singleton.h"
#include "sdk/review/rate_us_panel.h"

namespace vesk {

/// The facts the rate-us rules decide on.
struct RateUsFacts {
    bool ShownBefore = false;
    int32_t ShowLevel = -1;        ///< "rate_us_show_level"
    int32_t ShowSession = -1;      ///< "rate_us_show_session"
    int32_t PlayCount = 0;         ///< levels finished on this device
    int32_t Session = 0;           ///< the session number
    int32_t SessionCompleted = 0;  ///< levels completed in this session
};

/// Whether the prompt is due for these facts (the rules above).
bool RateUsDue(const RateUsFacts& facts);

class VeskReview : public AutoSceneSingleton<VeskReview>, public engine::IHandlerTarget {
  public:
    /// The object's name once it has woken.
    static constexpr const char* kObjectName = "_Vesk_Review";
    /// Makes the routine that launches the store's review flow; it runs on this object.
    using StoreReviewStarter = std::function<engine::Routine()>;

    /// The SDK panel, set in the template.
    engine::Ref<RateUsPanelMiddle> RateUsPanel;

    /// Logs the facts, then says whether the prompt is due now.
    bool ShouldShowThisLevel();
    /// The prompt: the store's flow or the panel, as "rate_us_type" says; then the impression event
    /// and the stored flag.
    void Show();
    /// The panel's "yes": the choice event, the panel's farewell, then the store's review flow.
    void OnYesButtonClicked();
    /// The panel's "no": the panel closes, the choice event.
    void OnNoButtonClicked();
    /// The play count at which the prompt showed (0 before).
    int32_t LastShowedLevel() const { return _lastShowedLevel; }

    /// The facts as they are now: stored flag, configuration, the analytics user record.
    static RateUsFacts CurrentFacts();
    /// The seam the ads facade calls: the resident VeskReview's rules and Show; with none
    /// resident, never due.
    static ads::RateUsPrompt Prompt();
    /// Null: a review that is due only logs that no review information is held.
    static void SetStoreReviewStarter(StoreReviewStarter starter);

    void Awake() override;
    void Load(const engine::Json& fields, engine::TemplateContext& context) override;
    bool OnHandlerCall(engine::HandlerCall& call) override;

  private:
    void StartReview();

    int32_t _lastShowedLevel = 0;
};

/// The resident template of the rate-us prompt.
inline constexpr const char* kRateUsTemplate = "Prefabs/RateUS";

/// Registers VeskReview and RateUsPanelMiddle with the layout loader (idempotent).
void RegisterReviewComponents();

}  // namespace vesk

/*
 * Decides when to ask the player for a rating, shows the question and acts on the answer. Prompt
 * gives the ads code two functions: one gathers the facts and applies RateUsDue, the other calls
 * Show. Show goes straight to the store review or opens the panel, whose buttons come back through
 * OnHandlerCall, and a "yes" leads to StartReview. The stored RateUs key links the two ends: Show
 * writes it, and from then on CurrentFacts reports the prompt as shown.
 */
#include "sdk/review/vesk_review.h"

#include <memory>
#include <utility>

#include "engine/ui/fields.h"
#include "engine/ui/ui.h"
#include "sdk/analytics/events/events.h"
#include "sdk/analytics/vesk_analytics.h"
#include "sdk/core/constants.h"
#include "sdk/core/engine_storage.h"
#include "sdk/core/game_config.h"
#include "sdk/core/log.h"
#include "sdk/core/text.h"

namespace vesk {

namespace {

using K = GlobalConfigKeys;
using R = RemoteConfigGlobalConfigKeys;

VeskReview::StoreReviewStarter& Starter() {
    // One starter for the whole process, kept outside any VeskReview so that it can be set before
    // an instance exists. It is empty until SetStoreReviewStarter is called.
    static VeskReview::StoreReviewStarter starter;
    return starter;
}

int32_t ConfigInt(const char* key, const char* remoteKey) {
    return VeskGameConfig::Instance().GetIntValueWithOverride(key, remoteKey);
}

/// The session number of the analytics user record (0 without one).
int32_t AmountSession() {
    const analytics::VeskAnalytics* a = analytics::VeskAnalytics::NullableInstance();
    const analytics::UserData* user = a ? a->UserData() : nullptr;
    return user ? user->AmountSession : 0;
}

}  // namespace

// Uses either the level rule or the session rule, with -1 switching a setting off. Level 5 and
// session -1 is due at exactly PlayCount 5, not at 6. Level -1 and session 2 is due in session 2
// once exactly one level is completed in it. With both set, or both -1, it is never due.
bool RateUsDue(const RateUsFacts& f) {
    if (f.ShownBefore) return false;
    if (f.ShowSession == -1) return f.ShowLevel != -1 && f.PlayCount == f.ShowLevel;
    return f.ShowLevel == -1 && f.Session == f.ShowSession && f.SessionCompleted == 1;
}

void RegisterReviewComponents() {
    // The static's initializer runs once, even with several threads, so repeated calls do not
    // register the components again.
    static const bool registered = [] {
        engine::UI::RegisterComponents();
        engine::ComponentRegistry::Register<VeskReview>("VeskReview");
        engine::ComponentRegistry::Register<RateUsPanelMiddle>("RateUsPanelMiddle");
        return true;
    }();
    (void)registered;
}

RateUsFacts VeskReview::CurrentFacts() {
    RateUsFacts f;
    // Only the key's presence counts, not its value.
    f.ShownBefore = EngineStorage::Instance().HasKey(Constants::RateUs);
    f.ShowLevel = ConfigInt(K::RateUsShowLevel, R::RateUsShowLevel);
    f.ShowSession = ConfigInt(K::RateUsShowSession, R::RateUsShowSession);
    // Without analytics, or without a user record in it, the counts keep the defaults of
    // RateUsFacts.
    if (const analytics::VeskAnalytics* a = analytics::VeskAnalytics::NullableInstance()) {
        if (const analytics::UserData* user = a->UserData()) {
            f.PlayCount = user->PlayCount;
            f.Session = user->AmountSession;
        }
        f.SessionCompleted = a->SessionCompletedLevelCount();
    }
    return f;
}

ads::RateUsPrompt VeskReview::Prompt() {
    // Both functions look the instance up when called instead of capturing it, so the prompt may
    // be made before the component exists or outlive it; without one the answer is false and
    // showing does nothing.
    return {[] {
                VeskReview* review = NullableInstance();
                return review && review->ShouldShowThisLevel();
            },
            [] {
                if (VeskReview* review = NullableInstance()) review->Show();
            }};
}

void VeskReview::SetStoreReviewStarter(StoreReviewStarter starter) {
    Starter() = std::move(starter);
}

void VeskReview::Awake() {
    AutoSceneSingleton::Awake();
    if (NullableInstance() != this) return;  // a second prompt stays inert
    engine::DontDestroyOnLoad(gameObject());
    gameObject()->SetName(kObjectName);
}

bool VeskReview::ShouldShowThisLevel() {
    const RateUsFacts f = CurrentFacts();
    Log::Instance().Debug(Format("Trying to show RateUS: ShowedBefore: {0} ShowType: {1} ShowLevel: {2} "
                                 "ShowSession: {3} PlayCount: {4} CurrentSession: {5}",
                                 f.ShownBefore, ConfigInt(K::RateUsType, R::RateUsType), f.ShowLevel,
                                 f.ShowSession, f.PlayCount, f.Session),
                          "ShouldShowThisLevel");
    return RateUsDue(f);
}

void VeskReview::Show() {
    Log::Instance().Debug("Showing rate us", "Show");
    // Any type but 0 skips the panel, so no yes or no is logged on that path.
    if (ConfigInt(K::RateUsType, R::RateUsType) != 0) {
        StartReview();
    } else if (RateUsPanelMiddle* panel = RateUsPanel.Get()) {
        panel->Open(nullptr);
    } else {
        Log::Instance().Error("The rate-us panel is not set: nothing shows", "Show");
    }
    const analytics::VeskAnalytics* a = analytics::VeskAnalytics::NullableInstance();
    const analytics::UserData* user = a ? a->UserData() : nullptr;
    // Kept for the choice event, so the answer is logged with the play count at which the question
    // appeared, even if the count has moved on by the click.
    _lastShowedLevel = user ? user->PlayCount : 0;
    if (analytics::VeskAnalytics* facade = analytics::VeskAnalytics::NullableInstance();
        facade && facade->AnalyticsServer)
        facade->AnalyticsServer->Send(std::make_unique<analytics::events::RateUsImpressionEvent>());
    // Flushed at once: a prompt shown must stay shown whatever happens next.
    EngineStorage::Instance().SetInt(Constants::RateUs, 1);
}

void VeskReview::OnYesButtonClicked() {
    if (analytics::VeskAnalytics* a = analytics::VeskAnalytics::NullableInstance())
        a->LogRateUsChoice(AmountSession(), _lastShowedLevel, true);
    // The panel calls back only after its closing animation, over a second later. The Ref is asked
    // again then, and nothing starts if this component is gone.
    const engine::Ref<VeskReview> self(this);
    auto review = [self] {
        if (VeskReview* r = self.Get()) r->StartReview();
    };
    if (RateUsPanelMiddle* panel = RateUsPanel.Get())
        panel->OnYes(std::move(review));
    else
        review();
}

void VeskReview::OnNoButtonClicked() {
    // Unlike a "yes", this closes without an animation and starts nothing afterwards.
    if (RateUsPanelMiddle* panel = RateUsPanel.Get()) panel->Close(nullptr);
    if (analytics::VeskAnalytics* a = analytics::VeskAnalytics::NullableInstance())
        a->LogRateUsChoice(AmountSession(), _lastShowedLevel, false);
}

void VeskReview::StartReview() {
    // Calling an empty std::function would throw, so a missing starter ends here with a warning.
    if (!Starter()) {
        Log::Instance().Warn("StartReview - No Review Info", "StartReview");
        return;
    }
    // The first call fetches the stored function, the second runs it to get the routine.
    StartRoutine(Starter()());
}

void VeskReview::Load(const engine::Json& fields, engine::TemplateContext& context) {
    engine::FieldReader f(fields, context, this);
    f.ReadRef("RateUsPanel", RateUsPanel);
}

bool VeskReview::OnHandlerCall(engine::HandlerCall& call) {
    // The strings are the handler names the panel's buttons use, so renaming a method here must
    // leave them as they are. The second is tried only when the first does not match.
    return call.Match("OnYesButtonClicked", [this] { OnYesButtonClicked(); }) ||
           call.Match("OnNoButtonClicked", [this] { OnNoButtonClicked(); });
}

}  // namespace vesk

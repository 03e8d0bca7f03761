#pragma once
// The outcome of the consent flow for this run: whether the user must be asked at all, and what
// they allow for advertising. The consent flow sets it; the ads facade and the settings screens
// read it. None until the flow's first outcome. Main thread only.

#include <optional>

namespace vesk {

struct SessionConsentResult {
    bool NeedsConsent = false;  ///< the user is where consent must be asked
    bool AdsConsent = false;    ///< the user allows data sharing for advertising
    bool operator==(const SessionConsentResult&) const = default;
};

struct SessionConsent {
    /// The latest outcome since the application started; none before the first.
    static const std::optional<SessionConsentResult>& Current();
    static void Set(const SessionConsentResult& result);
    /// Back to no outcome (tests, and a new run in the same process).
    static void Clear();
    /// Consent must be asked and the user did not allow ads: requests go out non-personalised.
    static bool AdsRestricted() {
        const auto& c = Current();
        return c && c->NeedsConsent && !c->AdsConsent;
    }
};

}  // namespace vesk

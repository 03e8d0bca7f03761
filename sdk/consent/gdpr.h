#pragma once
// GDPR: the consent flow. At start it asks the consent service whether this user must give
// data-protection consent; the answer either settles the outcome at once or opens the consent
// screens (gdpr_ui.h), whose choice comes back through GiveConsent. The outcome goes to the
// start-up chain's handler once, and stays readable for the run (SessionConsent):
//
//   GDPR::Instance().Start(advertisingId, [](const SessionConsentResult& r) { ...start the ads... });
//   GDPR::Instance().GiveConsent(true);   // a screen's accept button
//
// Nothing of the choice is kept on the device: each start asks the service again. A failed
// request goes on as if no consent were needed. Main thread only.

#include <functional>
#include <optional>
#include <string>

#include "sdk/core/auto_singleton.h"
#include "sdk/core/session_consent.h"
#include "sdk/wire/consent_records.h"
#include "sdk/wire/request_records.h"

namespace vesk {

class GDPR : public AutoSingleton<GDPR> {
  public:
    using CompleteAction = std::function<void(const vesk::SessionConsentResult&)>;

    /// Keeps `onComplete` and asks the consent service (GDPRGetConsent) about this user.
    void Start(const std::string& userAdvertisingId, CompleteAction onComplete);
    /// The user's choice: the outcome (true, adsConsent) is stored and handed to a waiting
    /// start-up handler, the service hears of it (GDPRSetConsent), and the consent event goes to
    /// the analytics transport.
    void GiveConsent(bool adsConsent);

    /// The latest outcome since the application started; none until the first.
    const std::optional<vesk::SessionConsentResult>& SessionConsentResult() const {
        return SessionConsent::Current();
    }
    /// Forgets the waiting handler and the outcome (tests, and a new run in the same process).
    void Reset() {
        _completeAction = nullptr;
        SessionConsent::Clear();
    }
    /// A start-up handler is still waiting for the outcome.
    bool IsWaiting() const { return static_cast<bool>(_completeAction); }

    // The request's two ends (the request runner calls them; public for tests).
    void OnGetConsentSuccess(const GetConsentResponse& response);
    void OnConsentFailed(const RequestError& error);

    /// The base fields of a consent request as this device fills them.
    static void FillBaseRequest(BaseRequest& request, const std::string& userAdvertisingId);

  private:
    friend class AutoSingleton<GDPR>;
    GDPR() = default;

    /// Stores the outcome and hands it to the waiting handler, once.
    void Complete(const vesk::SessionConsentResult& result);

    CompleteAction _completeAction;
};

}  // namespace vesk

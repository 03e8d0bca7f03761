/*
 * Settles the consent outcome at start and reports the user's choice back. Start keeps the
 * caller's handler and posts the request; the answer either reaches Complete at once or opens a
 * screen, and then the handler waits in _completeAction until GiveConsent brings the outcome. Both
 * paths end in Complete, which writes SessionConsent and releases the handler. GiveConsent may
 * also run with no handler waiting, for a choice made later in the settings panels.
 */
#include "sdk/consent/gdpr.h"

#include <exception>
#include <utility>

#include "sdk/analytics/events/events.h"
#include "sdk/analytics/vesk_analytics.h"
#include "sdk/consent/gdpr_ui.h"
#include "sdk/core/constants.h"
#include "sdk/core/device_utils.h"
#include "sdk/core/engine_storage.h"
#include "sdk/core/log.h"
#include "sdk/core/request_runner.h"
#include "sdk/core/version.h"

namespace vesk {

void GDPR::FillBaseRequest(BaseRequest& request, const std::string& userAdvertisingId) {
    request.UserAdvertisingId = userAdvertisingId;
    request.BundleId = DeviceDataUtil::BundleId();
    request.Locale = DeviceUtils::GetLocale();
    request.OperatingSystem = "android";
    request.AppVersion = DeviceDataUtil::AppVersion();
    request.SdkVersion = Version::Number;
    request.DeviceId = DeviceDataUtil::DeviceId();
    request.GDPRVersion = "v3";
    request.TarnId = DeviceDataUtil::GameId();
}

void GDPR::Start(const std::string& userAdvertisingId, CompleteAction onComplete) {
    _completeAction = std::move(onComplete);
    GetConsentRequest request;
    FillBaseRequest(request, userAdvertisingId);
    RequestRunner::Post<GetConsentResponse>(
        RequestType::GDPRGetConsent, request, false,
        [this](const GetConsentResponse& response) { OnGetConsentSuccess(response); },
        [this](const RequestError& error) { OnConsentFailed(error); });
}

void GDPR::Complete(const vesk::SessionConsentResult& result) {
    // Stored before the handler runs, so a handler that reads SessionConsentResult() already sees
    // this outcome.
    SessionConsent::Set(result);
    // Taken out first: the handler may start what asks for consent again.
    CompleteAction action = std::move(_completeAction);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly;
    // IsWaiting() relies on that.
    _completeAction = nullptr;
    if (action) action(result);
}

void GDPR::OnGetConsentSuccess(const GetConsentResponse& response) {
    // A choice the service already knows wins over the checks below: HasConsent and NeedsConsent
    // true with AdsConsent false gives {true, false} and the banner, with no screen.
    if (response.HasConsent) {
        if (!response.AdsConsent)
            if (GDPRUI* ui = GDPRUI::Resident()) ui->ActivateSupportBanner();
        Complete({response.NeedsConsent, response.AdsConsent});
        return;
    }
    if (!response.NeedsConsent) {
        Complete({false, true});
        return;
    }
    // Must come before the screen is activated, because panels read these texts when they start.
    // Without Text, a JSON null overwrites whatever an earlier start stored.
    try {
        const Json texts = response.Text ? Json(*response.Text) : Json(nullptr);
        EngineStorage::Instance().SetString(Constants::GDPRPrefKey, texts.dump());
    } catch (const std::exception& e) {
        Log::Instance().Exception(e, "OnGetConsentSuccess");
    }
    GDPRUI* ui = GDPRUI::Resident();
    if (!ui || !ui->InitialScreen) {
        // Nobody can be asked: nothing is shared for advertising, and the start goes on.
        Log::Instance().Error("The consent screens are missing: going on without ads consent",
                              "OnGetConsentSuccess");
        Complete({true, false});
        return;
    }
    ui->ActivateFirstConsentScreen();
    if (analytics::VeskAnalytics* facade = analytics::VeskAnalytics::Instance())
        facade->LogGenericEvent("gdpr_consent_screen_show");
}

void GDPR::OnConsentFailed(const RequestError& /*error*/) {
    Complete({false, true});
}

void GDPR::GiveConsent(bool adsConsent) {
    Complete({true, adsConsent});

    SetConsentRequest request;
    // Looked up after Complete, so a facade set up by the start-up handler is found.
    analytics::VeskAnalytics* facade = analytics::VeskAnalytics::Instance();
    const analytics::UserData* user = facade ? facade->UserData() : nullptr;
    FillBaseRequest(request, "");
    // Replaces the empty id passed above; without a facade or user the field is absent, not "".
    request.UserAdvertisingId = user ? user->AdvertisingIdentifier : std::nullopt;
    request.AdsConsent = adsConsent;
    RequestRunner::Post<SetConsentResponse>(
        RequestType::GDPRSetConsent, request, false,
        [](const SetConsentResponse&) {
            Log::Instance().Debug("GDPRSetConsent success", "OnSetConsentSuccess");
        },
        [](const RequestError&) { Log::Instance().Debug("GDPRSetConsent failed", "OnSetConsentError"); });

    if (facade && facade->AnalyticsServer)
        facade->AnalyticsServer->Send(std::make_unique<analytics::events::GDPRGaveConsentEvent>(adsConsent));
}

}  // namespace vesk

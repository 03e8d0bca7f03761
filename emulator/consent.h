#pragma once
// The consent service by scenario. What GDPRGetConsent answers follows a chosen scenario, the
// language of the device and what GDPRSetConsent recorded, as a real consent service would:
//
//   not_needed     {"needs_consent": false, "has_consent": false, "ads_consent": true} (the default)
//   needs_consent  {"needs_consent": true, "has_consent": false, ...}: the SDK shows its screens
//   has_consent    a choice on record with ads allowed: {"needs_consent": true, "has_consent": true,
//                  "ads_consent": true}
//   refused_ads    a choice on record without: "ads_consent": false (the game's support banner)
//   service_down   both consent endpoints fail with 503, as a fault of the service "consent" would
//                  (a fault set for an endpoint or for the service itself comes first)
//
// Every answer carries the consent screens' texts ("text", 49 fields) in English or Simplified
// Chinese: by the request's "locale" (the device's country code: CN, TW, HK, SG and MO read
// Chinese, any other English) unless "language" forces one. A GDPRSetConsent with its "ac" flag
// puts that choice on record, so that later answers say "has_consent": true with it; choosing a
// scenario starts afresh (has_consent and refused_ads put their own choice on record). With
// "forced" the answers stay as the scenario says and a set choice is acknowledged, not recorded.
//
// The state, as the admin API (GET, PUT /_emulator/consent), a scenario document's member
// "consent" and the kept state write it; every member is optional when it is applied:
//
//   {"scenario": "needs_consent", "language": "auto"|"en"|"zh", "forced": false,
//    "recorded": null|true|false}
//
// The answer table's GDPRGetConsent record stays the base: a flag or text set there (PATCH
// answers/GDPRGetConsent) wins over the scenario; one left out or null follows it, and a "text"
// object only replaces the fields it names. Choosing a scenario puts that record back to following
// it in everything, so that what was set there for another scenario (or kept by an older
// emulator) does not linger.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vesk::emulator {

using Json = nlohmann::ordered_json;

enum class ConsentScenario { NotNeeded, NeedsConsent, HasConsent, RefusedAds, ServiceDown };
enum class ConsentLanguage { Auto, English, Chinese };

/// Every scenario's name, in the order above.
inline constexpr std::array<std::string_view, 5> kConsentScenarioNames{
    "not_needed", "needs_consent", "has_consent", "refused_ads", "service_down"};

std::string_view ConsentScenarioName(ConsentScenario scenario);
std::optional<ConsentScenario> ConsentScenarioByName(std::string_view name);
/// "auto", "en", "zh".
std::string_view ConsentLanguageName(ConsentLanguage language);
std::optional<ConsentLanguage> ConsentLanguageByName(std::string_view name);

/// The language for a device's country code: Chinese for CN, TW, HK, SG and MO (in any case),
/// English for every other code and for none.
ConsentLanguage LanguageForLocale(std::string_view countryCode);

/// The texts' field names, in the record's order.
inline constexpr size_t kConsentTextFieldCount = 49;
const std::array<std::string_view, kConsentTextFieldCount>& ConsentTextFields();
/// The consent screens' texts in `language` (English for Auto), every field set. Titles hold
/// "[REPLACE_GAME_NAME]", longer texts "\n" escapes for their line breaks, and the delete text a
/// link to "{{emulator}}/privacy/request" (filled in with the rest of the answer).
const Json& ConsentTexts(ConsentLanguage language);

/// The GDPRGetConsent record of the answer table at the start: everything follows the scenario.
Json DefaultConsentAnswer();
/// Puts the answer table's GDPRGetConsent record back to following the scenario.
void FollowConsentScenario(Json& answers);
/// The members of the answer table's GDPRGetConsent record that are set there and so win over the
/// scenario: some of "needs_consent", "has_consent", "ads_consent", "text".
Json ConsentAnswerOverrides(const Json& answers);

struct ConsentState {
    ConsentScenario scenario = ConsentScenario::NotNeeded;
    ConsentLanguage language = ConsentLanguage::Auto;
    bool forced = false;
    /// The choice on record: the scenario's own, or what GDPRSetConsent sent since.
    std::optional<bool> recorded;

    Json ToJson() const;
    /// Applies a state (format above) or a scenario's name alone. All or nothing: on an error
    /// (with the reason) nothing changes. A scenario named puts its own choice on record, unless
    /// "recorded" says otherwise.
    bool Apply(const Json& json, std::string* error);

    /// Completes a GDPRGetConsent answer for `request`: the flags and texts it leaves out or null.
    void FillAnswer(const Json& request, Json& answer) const;
    /// Takes the choice of a GDPRSetConsent request ("ac"). False when it holds none; true when
    /// it does, `changed` saying whether the record changed (never when forced).
    bool RecordChoice(const Json& request, bool* changed);
};

}  // namespace vesk::emulator

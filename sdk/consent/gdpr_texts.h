#pragma once
// Texts and links of the consent screens. The texts are the GDPRLocalization the consent service
// sent, kept as JSON under "Vesk.GDPR"; a panel sets each of its text elements from one field,
// keeping the layout's text where the field is empty:
//
//   const auto texts = ReadStoredTexts();            // none: nothing (readable) stored
//   SetText(TitleText, texts ? texts->initial_text_title : std::nullopt, ReplaceName::Yes);
//
// The four privacy links are pages of the publisher's privacy site (the settings' PrivacyBaseUrl)
// and open in the system browser, http and https only.

#include <optional>
#include <string>
#include <string_view>

#include "engine/ui/text.h"
#include "sdk/wire/consent_records.h"

namespace vesk {

/// What the game-name placeholder in a title becomes: the application's product name.
inline constexpr std::string_view kGameNamePlaceholder = "[REPLACE_GAME_NAME]";

/// The texts stored under `key`: none when absent, empty or JSON null; throws when the value is
/// not readable as texts (the caller logs it and keeps the layout's texts).
std::optional<GDPRLocalization> ReadStoredTexts(std::string_view key);
/// The same for "Vesk.GDPR".
std::optional<GDPRLocalization> ReadStoredTexts();

/// Every placeholder in `text` replaced by the product name.
std::string ReplaceGameName(std::string text);

enum class ReplaceName { No, Yes };
/// element = StringUtils::GetValueOrOriginal(field, element's text), with the placeholder
/// replaced in both first when asked. A missing element is skipped.
void SetText(const engine::Ref<engine::Text>& element, const OptString& field,
             ReplaceName replace = ReplaceName::No);

/// The privacy site's pages: PrivacyBaseUrl (without a trailing slash) + the page's path.
std::string PrivacyPolicyLink();  ///< "/privacy"
std::string ConsentLink();        ///< "/consent": consent and partners
std::string TermsLink();          ///< "/terms"
std::string DataRequestLink();    ///< "/request": access to the data, changes, deletion
/// Opens a web address in the system browser; false (logged) unless it is http or https.
bool OpenWebLink(const std::string& url);

}  // namespace vesk

/*
 * Reads stored consent texts, writes them into text elements, and builds and opens the privacy
 * links. ReadStoredTexts turns the saved JSON into a record whose fields callers hand one by one
 * to SetText. Nothing is cached here, so each call reads storage or settings again.
 */
#include "sdk/consent/gdpr_texts.h"

#include "engine/application.h"
#include "platform/url_opener.h"
#include "sdk/core/constants.h"
#include "sdk/core/device_utils.h"
#include "sdk/core/engine_storage.h"
#include "sdk/core/settings.h"

namespace vesk {

std::optional<GDPRLocalization> ReadStoredTexts(std::string_view key) {
    const std::string stored = EngineStorage::Instance().GetString(key, "");
    if (stored.empty()) return std::nullopt;
    const Json json = Json::parse(stored);
    if (json.is_null()) return std::nullopt;
    return json.get<GDPRLocalization>();
}

std::optional<GDPRLocalization> ReadStoredTexts() {
    return ReadStoredTexts(Constants::GDPRPrefKey);
}

std::string ReplaceGameName(std::string text) {
    const std::string& name = engine::Application::ProductName();
    // The search resumes after the inserted name, so a product name that itself holds the
    // placeholder can't loop forever.
    for (size_t at = text.find(kGameNamePlaceholder); at != std::string::npos;
         at = text.find(kGameNamePlaceholder, at + name.size()))
        text.replace(at, kGameNamePlaceholder.size(), name);
    return text;
}

void SetText(const engine::Ref<engine::Text>& element, const OptString& field, ReplaceName replace) {
    engine::Text* text = element.Get();
    if (!text) return;
    std::string value = field.value_or("");
    std::string original = text->Content();
    // Both strings get the name because an empty field leaves the element's current text, which
    // may hold the placeholder too.
    if (replace == ReplaceName::Yes) {
        value = ReplaceGameName(std::move(value));
        original = ReplaceGameName(std::move(original));
    }
    text->SetText(StringUtils::GetValueOrOriginal(value, original));
}

namespace {
// Trailing slashes are dropped since each path brings its own: a base ending in "//" still gives
// one slash before "privacy".
std::string PrivacyPage(const char* path) {
    std::string base = Settings::Instance().PrivacyBaseUrl;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return base + path;
}
}  // namespace

std::string PrivacyPolicyLink() {
    return PrivacyPage("/privacy");
}
std::string ConsentLink() {
    return PrivacyPage("/consent");
}
std::string TermsLink() {
    return PrivacyPage("/terms");
}
std::string DataRequestLink() {
    return PrivacyPage("/request");
}

bool OpenWebLink(const std::string& url) {
    return platform::OpenUrl(url, platform::UrlSchemes::Web);
}

}  // namespace vesk

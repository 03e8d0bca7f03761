/*
 * Starts the game: fetches remote tuning values, turns them into the stored configuration, starts
 * the SDK and switches to the game scene. Start hands the service the default texts and begins a
 * fetch; its callback only sets shared flags, which Update polls until the fetch ends or the time
 * limit passes. ChangeScene then closes the flags to late callbacks and has BuildAndStoreConfig
 * parse and save the values. One table of keys drives both the defaults and the parsing, so a
 * default text must pass the same parser as a fetched one. Bad data skips the SDK, but the game
 * scene is loaded all the same.
 */
#include "game/scene_loader.h"

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string_view>

#include "engine/application.h"
#include "engine/log.h"
#include "engine/player_prefs.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "game/game_config.h"
#include "game/player_data.h"
#include "game/records.h"
#include "platform/mobile_analytics.h"
#include "platform/remote_config.h"
#include "sdk/ads/vesk_ads.h"

namespace pinwood {

namespace {

// Text of blanks alone gives an empty view here, so the second search below is sure to find a
// character. For "  12\n" the first is at 2 and the last at 3, which leaves "12".
std::string_view Trim(std::string_view s) {
    constexpr std::string_view kBlanks = " \t\r\n";
    const size_t first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

// A leading '+' before a digit, which from_chars does not take.
std::string_view DropPlus(std::string_view s) {
    // The digit check keeps "+-5" whole, so from_chars still refuses it; dropping the plus blindly
    // would let it pass as -5.
    if (s.size() > 1 && s[0] == '+' && s[1] >= '0' && s[1] <= '9') s.remove_prefix(1);
    return s;
}

using Apply = bool (*)(GameConfigModel&, const std::string&);

// The field is a template argument, so each use is a plain function that fits the Apply pointer in
// the table. A text that doesn't parse leaves the field as it was.
template <float GameConfigModel::*Field>
bool SetFloat(GameConfigModel& m, const std::string& text) {
    return ParseRemoteFloat(text, m.*Field);
}

template <int32_t GameConfigModel::*Field>
bool SetInt(GameConfigModel& m, const std::string& text) {
    return ParseRemoteInt(text, m.*Field);
}

// Any whole number is accepted, but only 1 switches vibration on: "2" is stored as false and still
// counts as a good value.
bool SetVibration(GameConfigModel& m, const std::string& text) {
    int32_t value = 0;
    if (!ParseRemoteInt(text, value)) return false;
    m.AndroidVibrationEnabled = value == 1;
    return true;
}

// The order and the gaps are taken modulo and summed by the level flow and the progress track:
// an empty list, or a gap below 1, is as unusable as text that is no list.
bool SetLevelOrder(GameConfigModel& m, const std::string& text) {
    // Parsed into a local list first, so a refused text leaves the model's order untouched.
    std::vector<int32_t> order;
    if (!ParseRemoteIntList(text, order) || order.empty()) return false;
    m.LevelOrder = std::move(order);
    return true;
}

bool SetProgressGaps(GameConfigModel& m, const std::string& text) {
    std::vector<int32_t> gaps;
    if (!ParseRemoteIntList(text, gaps) || gaps.empty()) return false;
    // One bad entry refuses the whole list: "[7,0,7]" fails and the model keeps its earlier gaps.
    for (int32_t g : gaps)
        if (g < 1) return false;
    m.ProgressGaps = std::move(gaps);
    return true;
}

// Where a key's value ends up: Config goes into GameConfigModel through the row's apply function,
// Preference is stored as an integer in PlayerPrefs under the key's own name, and DefaultOnly is
// given to the remote service as a default and not read back here.
enum class Target { Config, Preference, DefaultOnly };

// One row per remote key. The expected text ends the error line after "not", so it is needed
// wherever a value is parsed; DefaultOnly rows are skipped before that and leave it null.
struct TuningKey {
    const char* key;
    std::string defaultText;
    Target target;
    Apply apply;  // Target::Config only
    const char* expected;
};

// Written as a single flat JSON array, which is the form ParseRemoteIntList accepts when this
// default is read back.
std::string LevelOrderText() {
    return nlohmann::json(SceneLoader::RemoteLevelOrder()).dump();
}

// Built once, on the first call. Rows are parsed in this order and parsing stops at the first
// failure, so the order decides which bad key is reported. A new Config row needs an apply
// function, because it is called without a null check.
const std::vector<TuningKey>& TuningKeys() {
    constexpr const char* kDecimal = "a decimal number";
    constexpr const char* kInteger = "an integer";
    constexpr const char* kList = "a non-empty JSON array of integers";
    using M = GameConfigModel;
    static const std::vector<TuningKey> keys = {
        {"PositionTolerance", "0.25", Target::Config, SetFloat<&M::PositionTolerance>, kDecimal},
        {"RotationTolerance", "10", Target::Config, SetFloat<&M::RotationTolerance>, kDecimal},
        {"PieceForce", "120", Target::Config, SetFloat<&M::PieceForce>, kDecimal},
        {"AdMode", "0", Target::Config, SetInt<&M::AdMode>, kInteger},
        {"ColorMode", "1", Target::Config, SetInt<&M::ColorMode>, kInteger},
        {"WoodMode", "1", Target::Config, SetInt<&M::WoodMode>, kInteger},
        {"ParticleMode", "1", Target::Config, SetInt<&M::ParticleMode>, kInteger},
        {"ProgressGap", "10", Target::Config, SetInt<&M::ProgressGap>, kInteger},
        {"ChestGap", "5", Target::Config, SetInt<&M::ChestGap>, kInteger},
        {"ChestFirstTryChance", "25", Target::Config, SetInt<&M::ChestFirstTryChance>, kInteger},
        {"ChestSecondTryChance", "70", Target::Config, SetInt<&M::ChestSecondTryChance>, kInteger},
        {"LevelEndSpriteEnabled", "1", Target::Config, SetInt<&M::LevelEndSpriteEnabled>, kInteger},
        {"HapticMode", "0", Target::Config, SetInt<&M::HapticMode>, kInteger},
        {"HardMode", "2", Target::Config, SetInt<&M::HardMode>, kInteger},
        {"CoinRewardByLevel", "50", Target::Config, SetInt<&M::CoinRewardByLevel>, kInteger},
        {"BackgroundCost", "200", Target::Config, SetInt<&M::BackgroundCost>, kInteger},
        {"BackgroundCostIncrease", "100", Target::Config, SetInt<&M::BackgroundCostIncrease>, kInteger},
        {"CoinFromChest", "50", Target::Config, SetInt<&M::CoinFromChest>, kInteger},
        {"AndroidVibrationEnabled", "0", Target::Config, SetVibration, kInteger},
        {"CoinRewardGap", "3", Target::Config, SetInt<&M::CoinRewardGap>, kInteger},
        {"CoinRewardMultiplier", "5", Target::Config, SetInt<&M::CoinRewardMultiplier>, kInteger},
        {"CoinFromRewarded", "100", Target::Config, SetInt<&M::CoinFromRewarded>, kInteger},
        {"InterTimer", "20", Target::Config, SetInt<&M::InterTimer>, kInteger},
        {"WaitXLevelsForInter", "0", Target::Config, SetInt<&M::WaitXLevelsForInter>, kInteger},
        {"SkipLevelRestartCount", "2", Target::Config, SetInt<&M::SkipLevelRestartCount>, kInteger},
        {"ProgressGaps", "[7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7,7]", Target::Config, SetProgressGaps,
         "a non-empty JSON array of integers from 1"},
        {"LevelOrder", LevelOrderText(), Target::Config, SetLevelOrder, kList},
        {"stepback_path_enabled", "0", Target::Preference, nullptr, kInteger},
        // The SDK reads -1 as "no stepback configuration". Without this default a first start
        // without network would find no value here and take the corrupt-data path.
        {"stepback_config_id", "-1", Target::Preference, nullptr, kInteger},
        {"p_t", "0", Target::Preference, nullptr, kInteger},
        {"p_cv_t", "4", Target::Preference, nullptr, kInteger},
        {"p_f_n_s", "3600", Target::Preference, nullptr, kInteger},
        {"mediation_mode", "0", Target::DefaultOnly, nullptr, nullptr},
    };
    return keys;
}

// One shared callback: the banner's height is of no use here.
const std::function<void(float)>& OnBannerDisplayed() {
    // Static, so the returned reference stays valid after the call.
    static const std::function<void(float)> callback = [](float) {};
    return callback;
}

// Keeps a long value from flooding the log: a text of 100 characters shows its first 80 and then
// "...".
std::string Quoted(const std::string& text) {
    constexpr size_t kShown = 80;
    return "\"" + (text.size() > kShown ? text.substr(0, kShown) + "..." : text) + "\"";
}

}  // namespace

// ---- remote values ----

bool ParseRemoteFloat(const std::string& text, float& out) {
    const std::string_view s = DropPlus(Trim(text));
    if (s.empty()) return false;
    float value = 0;
    // The end pointer must reach the end of the text, so "0.25x" and "0,25" are refused instead of
    // being read in part. from_chars also accepts "inf" and "nan", hence the finite check; out is
    // written only on success.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, std::chars_format::general);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

bool ParseRemoteInt(const std::string& text, int32_t& out) {
    const std::string_view s = DropPlus(Trim(text));
    if (s.empty()) return false;
    int32_t value = 0;
    // Stricter than the list parser: "3.0" stops at the point and is refused, while 3.0 inside a
    // list reads as 3. A number beyond 32 bits comes back as an error code, not a wrapped value.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    out = value;
    return true;
}

bool ParseRemoteIntList(const std::string& text, std::vector<int32_t>& out) {
    // A list of integers opens one bracket; refusing nested ones first keeps a hostile value from
    // building a deep document.
    if (text.find('[') != text.rfind('[')) return false;
    // With exceptions off, malformed text gives a discarded value. An empty array is a valid
    // result here; the callers that need entries refuse it themselves.
    const engine::Json j = engine::Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_array()) return false;
    std::vector<int32_t> values;
    values.reserve(j.size());
    for (const auto& v : j) {
        int32_t value = 0;
        if (!records::Reader::ToInt32(v, value)) return false;
        values.push_back(value);
    }
    out = std::move(values);
    return true;
}

// Gives every row's default text, the DefaultOnly ones included, so the service knows keys that
// are not parsed here.
const std::vector<std::pair<std::string, std::string>>& SceneLoader::RemoteDefaults() {
    static const std::vector<std::pair<std::string, std::string>> defaults = [] {
        std::vector<std::pair<std::string, std::string>> d;
        for (const TuningKey& k : TuningKeys()) d.emplace_back(k.key, k.defaultText);
        return d;
    }();
    return defaults;
}

std::vector<int32_t> SceneLoader::RemoteLevelOrder() {
    std::vector<int32_t> order;
    // Leaves out ids 46 to 49: 0 to 45 gives 46 ids and 50 to 243 gives 194, so the list holds
    // 240.
    for (int32_t id = 0; id <= 243; ++id)
        if (id < 46 || id > 49) order.push_back(id);
    return order;
}

// ---- life cycle ----

SceneLoader* CreateSceneLoader(std::function<void()> startSdk, vesk::ads::VeskAds* ads,
                               std::function<bool()> sdkReady) {
    engine::GameObject* go = engine::GameObject::Create("SceneLoader");
    // Inactive while its fields are set: its set-up (the banner subscription) runs on activation.
    go->SetActive(false);
    auto* loader = go->AddComponent<SceneLoader>();
    // Each argument may be empty: without startSdk nothing is started, without ads OnEnable falls
    // back to the shared instance, and without sdkReady the switch doesn't wait for the SDK.
    loader->StartSdk = std::move(startSdk);
    loader->Ads = ads;
    loader->SdkReady = std::move(sdkReady);
    go->SetActive(true);
    return loader;
}

void SceneLoader::Awake() {
    engine::DontDestroyOnLoad(gameObject());
}

void SceneLoader::OnEnable() {
    // A held token means the subscription exists already, so enabling the object again doesn't ask
    // for the banner twice.
    if (_adsRequestedToken) return;
    vesk::ads::VeskAds& ads = Ads ? *Ads : vesk::ads::VeskAds::Instance();
    Ads = &ads;
    _adsRequestedToken = ads.AdsRequested.Add([&ads] { ads.ShowBanner(OnBannerDisplayed()); });
}

void SceneLoader::OnDestroy() {
    // The subscription lasts as long as this object, which survives every scene switch.
    if (_adsRequestedToken && Ads) Ads->AdsRequested.Remove(_adsRequestedToken);
    _adsRequestedToken = 0;
}

// The defaults go in before the fetch begins, so keys have a text to fall back on when no fresh
// value arrives. The callback holds its own share of the flags and doesn't touch the loader, so it
// may end after the loader is gone.
void SceneLoader::Start() {
    platform::RemoteConfig& service = platform::RemoteConfigService();
    platform::RemoteConfig::Values defaults;
    for (const auto& [key, text] : RemoteDefaults()) defaults[key] = text;
    service.SetDefaults(std::move(defaults));
    // Cache age zero: every start asks for fresh values.
    service.Fetch(
        0, [flags = _flags, rc = &service](bool succeeded) { OnFetchCompleted(flags, *rc, succeeded); });
}

// Runs when the fetch ends, under the lock that ChangeScene also takes. The service's status, not
// the succeeded argument, decides whether values are activated. Every outcome, failure included,
// sets IsReady, so a failed fetch moves the game on at once instead of using up the time limit.
void SceneLoader::OnFetchCompleted(const std::shared_ptr<Flags>& flags, platform::RemoteConfig& service,
                                   bool succeeded) {
    std::lock_guard lock(flags->mutex);
    // A fetch that ends after the switch has begun is ignored: its values wait for the next start.
    if (flags->_isCompleted) return;
    if (succeeded) engine::Debug::Log("Completed");
    switch (service.LastFetchStatus()) {
        case platform::FetchStatus::Pending:
            engine::Debug::Log("Pending");
            break;
        case platform::FetchStatus::Failure:
            if (service.LastFailureReason() == platform::FetchFailureReason::Throttled)
                engine::Debug::Log("Throttled");
            else if (service.LastFailureReason() == platform::FetchFailureReason::Error)
                engine::Debug::Log("Error");
            break;
        case platform::FetchStatus::Success:
            engine::Debug::Log("Success");
            flags->_isRemoteFetched = true;
            service.Activate();
            break;
        case platform::FetchStatus::NoFetchYet:
            break;
    }
    flags->IsReady = true;
}

// Passes through three stages: waiting for the fetch, switching once, then waiting for the SDK if
// it isn't ready. Both waits share one timer that is not reset between them: 3 seconds spent on
// the fetch are taken off the SDK's wait, and a fetch that ran out of time leaves the SDK only
// until the next frame.
void SceneLoader::Update() {
    if (_awaitingSdk) {
        _timer += engine::Time::DeltaTime();
        if (SdkReady() || _timer > kFetchLimitSeconds) {
            _awaitingSdk = false;
            engine::Runtime::Get().LoadScene(kGameSceneIndex);
        }
        return;
    }
    // The loader outlives the scene switch and keeps being updated, so this check stops it from
    // switching again.
    if (_flags->_isCompleted) return;
    if (!_flags->IsReady && _timer <= kFetchLimitSeconds) {
        _timer += engine::Time::DeltaTime();
        return;
    }
    ChangeScene();
}

// ---- the switch ----

void SceneLoader::ChangeScene() {
    {
        // Under the lock a callback either finishes before this point, with its values activated,
        // or finds _isCompleted set and changes nothing. From here on _isRemoteFetched holds still
        // while the configuration is built.
        std::lock_guard lock(_flags->mutex);
        _flags->IsReady = false;
        _flags->_isCompleted = true;
    }
    std::string error;
    if (BuildAndStoreConfig(&error)) {
        // The SDK starts only after the configuration and preferences are stored.
        if (StartSdk) StartSdk();
        if (SdkReady && !SdkReady()) {
            _awaitingSdk = true;  // Update loads the game scene
            return;
        }
    } else {
        engine::Debug::LogError("SceneLoader: the remote data is corrupt: " + error +
                                "; the configuration is not stored and the SDK is not started");
        platform::MobileAnalyticsService().LogEvent(kCorruptDataEvent, {});
    }
    engine::Runtime::Get().LoadScene(kGameSceneIndex);
}

// Builds the model from the stored record, the remote values or both, and saves it. Returns false
// with a reason in error when PlayerData or a remote value can't be read; the caller then doesn't
// start the SDK.
bool SceneLoader::BuildAndStoreConfig(std::string* error) {
    namespace PlayerPrefs = engine::PlayerPrefs;
    GameConfigModel model;

    // After an update of the game the stored configuration is rebuilt from remote or default values.
    if (PlayerPrefs::StoredKind(PlayerData::kPrefsKey) == "string") {
        PlayerDataModel player;
        std::string why;
        if (!PlayerDataModel::FromText(PlayerPrefs::GetString(PlayerData::kPrefsKey), player, &why)) {
            *error = "the stored PlayerData can't be read (" + why + ")";
            return false;
        }
        // Deleting the record makes the read below find nothing, which forces the rebuild even
        // when no fetch succeeded.
        if (player.CurrentVersion != engine::Application::Version()) {
            PlayerPrefs::DeleteKey(GameConfig::kPrefsKey);
            PlayerPrefs::Save();
        }
    }

    // A stored record that can't be read is kept aside and rebuilt like a missing one: were it
    // taken as corrupt data, no later start would ever store a configuration or start the SDK.
    const std::string stored = records::ReadStoredRecord(GameConfig::kPrefsKey, "it is rebuilt");
    bool haveStored = !stored.empty();
    if (haveStored) {
        std::string why;
        if (!GameConfigModel::FromText(stored, model, &why)) {
            const std::string slot = records::KeepAside(GameConfig::kPrefsKey, stored);
            engine::Debug::LogError("SceneLoader: the stored GameConfig can't be read (" + why +
                                    "); it is kept under \"" + slot + "\" and rebuilt");
            // Starts again from a new model, so nothing from the failed read can carry over into
            // the rebuilt one.
            model = GameConfigModel{};
            haveStored = false;
        }
    }

    // Without a successful fetch a readable stored record is used as it is. With one, the table's
    // Config values are laid over the stored model, and fields that have no row keep their stored
    // values.
    if (_flags->_isRemoteFetched || !haveStored) {
        const platform::RemoteConfig& service = platform::RemoteConfigService();
        std::vector<std::pair<const char*, int32_t>> preferences;
        for (const TuningKey& k : TuningKeys()) {
            if (k.target == Target::DefaultOnly) continue;
            const std::string text = service.GetValue(k.key);
            int32_t preference = 0;
            const bool ok =
                k.target == Target::Config ? k.apply(model, text) : ParseRemoteInt(text, preference);
            if (!ok) {
                *error = std::string("\"") + k.key + "\" is " + Quoted(text) + ", not " + k.expected;
                return false;
            }
            if (k.target == Target::Preference) preferences.emplace_back(k.key, preference);
        }
        // Written only after every key has parsed. A bad value in the last row therefore leaves
        // all the preferences as they were, not half of them changed.
        for (const auto& [key, value] : preferences) PlayerPrefs::SetInt(key, value);
        PlayerPrefs::Save();
    }

    GameConfig config;
    config.Model = std::move(model);
    config.SaveData();
    return true;
}

}  // namespace pinwood

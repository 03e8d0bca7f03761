#pragma once
// VeskGameConfig: where every tunable number of the SDK comes from. Three layers, highest first:
//   1. a per-key override from the remote-config service (only for reads "WithOverride", and only
//      when the service holds a non-empty text for the override key),
//   2. the flat table fetched from the publisher's configuration service,
//   3. the built-in defaults below;
// then the empty string, which the typed getters turn into -1 or false. Main thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sdk/core/auto_singleton.h"
#include "sdk/core/log.h"
#include "sdk/wire/request_records.h"
#include "sdk/wire/stepback_records.h"

namespace vesk {

/// Keys of the configuration service's table.
struct GlobalConfigKeys {
    static constexpr const char* FirstInterstitialDelaySeconds = "first_interstitial_delay_seconds";
    static constexpr const char* InterstitialIntervalSeconds = "interstitial_interval_seconds";
    static constexpr const char* RewardedGraceSeconds = "rewarded_grace_seconds";
    static constexpr const char* StepbackConfigId = "stepback_config_id";
    static constexpr const char* ForceLogLevel = "force_log_level";
    static constexpr const char* LogLevel = "log_level";
    static constexpr const char* UseCrossPromotion = "use_cross_promotion";
    static constexpr const char* LTVConversionType = "ltv_conversion_type";
    static constexpr const char* LTVTrigger = "ltv_trigger";
    static constexpr const char* LTVTriggerDelay = "ltv_trigger_delay";
    static constexpr const char* LTVPredictionFirstNSeconds = "ltv_prediction_first_n_seconds";
    static constexpr const char* EnableLTVPrediction = "enable_ltv_prediction";
    static constexpr const char* LineItemSamplingPercentage = "line_item_sampling_percentage";
    static constexpr const char* StepbackSamplingPercentage = "stepback_sampling_percentage";
    static constexpr const char* StepbackSamplingConfigId = "stepback_sampling_config_id";
    static constexpr const char* StepbackSamplingResetInSessions = "stepback_sampling_reset_in_sessions";
    static constexpr const char* AdIntervalConfigId = "ad_interval_config_id";
    static constexpr const char* AdIntervalDaysConfig = "ad_interval_days_config";
    static constexpr const char* AdIntervalSessionsConfig = "ad_interval_sessions_config";
    static constexpr const char* AdIntervalAdsConfig = "ad_interval_ads_config";
    static constexpr const char* AdIntervalSessionAdsConfig = "ad_interval_session_ads_config";
    static constexpr const char* AdPreventInterstitialOnLostLevels = "ad_prevent_interstitial_on_lost_levels";
    static constexpr const char* HttpServerImplementationProtocol = "server_implementation_protocol";
    static constexpr const char* RateUsTitleText = "rate_us_title_text";
    static constexpr const char* RateUsText = "rate_us_text";
    static constexpr const char* RateUsType = "rate_us_type";
    static constexpr const char* RateUsShowLevel = "rate_us_show_level";
    static constexpr const char* RateUsShowSession = "rate_us_show_session";
};

/// Remote-config keys, each overriding the configuration key of the same property.
struct RemoteConfigGlobalConfigKeys {
    static constexpr const char* StepbackConfigId = "sb";
    static constexpr const char* FirstInterstitialDelaySeconds = "vesk_first_interstitial_delay_seconds";
    static constexpr const char* InterstitialIntervalSeconds = "vesk_interstitial_interval_seconds";
    static constexpr const char* RewardedGraceSeconds = "vesk_rewarded_grace";
    static constexpr const char* AdIntervalConfigId = "ad_interval_config_id";
    static constexpr const char* AdIntervalDaysConfig = "ad_interval_days_config";
    static constexpr const char* AdIntervalSessionsConfig = "ad_interval_sessions_config";
    static constexpr const char* AdIntervalAdsConfig = "ad_interval_ads_config";
    static constexpr const char* AdIntervalSessionAdsConfig = "ad_interval_session_ads_config";
    static constexpr const char* AdPreventInterstitialOnLostLevels = "ad_prevent_interstitial_on_lost_levels";
    static constexpr const char* RateUsTitleText = "rate_us_title_text";
    static constexpr const char* RateUsText = "rate_us_text";
    static constexpr const char* RateUsType = "rate_us_type";
    static constexpr const char* RateUsShowLevel = "rate_us_show_level";
    static constexpr const char* RateUsShowSession = "rate_us_show_session";
};

/// A list of no-argument handlers. A handler that throws is logged; the others still run.
class ConfigEvent {
  public:
    using Handler = std::function<void()>;
    /// Returns a token for Remove.
    int Add(Handler handler);
    void Remove(int token);
    void Clear() { handlers_.clear(); }
    size_t Count() const { return handlers_.size(); }
    void Raise();

  private:
    std::vector<std::pair<int, Handler>> handlers_;
    int next_ = 1;
};

class VeskGameConfig : public AutoSingleton<VeskGameConfig> {
  public:
    /// Raised once when a fetch ends, successfully or not.
    ConfigEvent GameConfigFetched;
    /// The last stepback configuration received.
    std::optional<StepbackConfig> CachedStepbackConfig;

    /// Empty tables plus the built-in defaults. Call once before any read (the SDK's start does).
    void Init();
    /// Ask the configuration service for its table; GameConfigFetched follows either way.
    void Fetch(const std::string& userAdvertisingId);

    std::string GetValue(const std::string& key) const;
    std::string GetStringValue(const std::string& key) const { return GetValue(key); }
    /// -1 for an empty or unparsable value (the latter logged).
    int32_t GetIntValue(const std::string& key) const;
    /// True exactly when the value is the integer 1; "true", "2", "01x" are false.
    bool GetBoolValue(const std::string& key) const;
    double GetDoubleValue(const std::string& key) const;
    float GetFloatValue(const std::string& key) const;
    /// The value parsed from JSON into T; T{} when empty or unparsable (the latter logged), an
    /// integer (or an entry of a list of them) beyond its type included.
    template <class T>
    T GetJsonObject(const std::string& key) const {
        const std::string value = GetValue(key);
        if (value.empty()) return T{};
        try {
            return json::GetValue<T>(Json::parse(value), key.c_str());
        } catch (const std::exception& e) {
            Log::Instance().Exception(e, "GetJsonObject");
            return T{};
        }
    }

    /// The remote-config service holds a non-empty text for the key.
    bool HasOverride(const std::string& remoteConfigKey) const;
    /// The override parsed as an integer when there is one, else GetIntValue(veskKey). An
    /// override that doesn't parse is logged and skipped: a typo in a hosted table must not
    /// take the game down.
    int32_t GetIntValueWithOverride(const std::string& veskKey, const std::string& remoteConfigKey) const;
    std::string GetStringValueWithOverride(const std::string& veskKey,
                                           const std::string& remoteConfigKey) const;

    /// Ask for the stepback configuration `configId`; the answer is cached, then handed over.
    void GetStepbackConfig(const std::string& idfa, int32_t configId,
                           std::function<void(const StepbackConfig&)> onSuccess,
                           std::function<void(const RequestError&)> onError);

    void OnGetGameConfigSuccess(const ConfigResponse& response);
    void OnGetGameConfigError(const RequestError& error);

    // Hooks for the layers above the core (analytics, cross-promotion), set when they start.
    /// The analytics user's id; none while there is no user record.
    std::function<std::optional<std::string>()> UserIdProvider;
    /// Starts cross-promotion when a cross-promotion panel is in the scene.
    std::function<void()> CrossPromotionStarter;

    /// The configuration service's table; absent before Init or after an answer without "data".
    const std::optional<std::map<std::string, std::string>>& RemoteData() const { return _remoteData; }

    /// Integer text as the configuration writes it: optional sign, digits, surrounding spaces.
    static std::optional<int32_t> ParseInt(const std::string& text);
    /// Decimal text with a '.' point (the invariant culture), exponent allowed.
    static std::optional<double> ParseDouble(const std::string& text);

  private:
    friend class AutoSingleton<VeskGameConfig>;
    VeskGameConfig() = default;
    void AddDefaults();
    /// The answer's table, the forced log level, cross-promotion and the ad conditions' line.
    void ApplyGameConfig(const ConfigResponse& response);

    std::map<std::string, std::string> _defaults;
    std::optional<std::map<std::string, std::string>> _remoteData;
};

}  // namespace vesk

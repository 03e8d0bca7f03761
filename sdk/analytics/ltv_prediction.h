#pragma once
// LTVPrediction: a new player's lifetime value as small integer conversion values. Within the
// first N seconds after the first touch it asks the prediction service for a predicted value;
// otherwise (or when that fails) it sends the first day's ad revenue and asks for its range (the
// day-0 range). Each answer is reported (PredictionEvent, D0RangeEvent) and kept in one persisted
// record (ConversionValueData under "Vesk.ConversionValueData"). A trigger (a level event, an
// interstitial impression or the pause) then consumes the latest answer: a higher conversion value
// than the last consumed one is consumed and reported; a lower or equal one is reported as not
// consumed. The consumed value only grows.
//
//   LTVPrediction& ltv = LTVPrediction::Instance();
//   ltv.Init();                 // the SDK start, after the analytics facade
//   ltv.OnImpression(0.012);    // the ads facade, per impression (hooked by the SDK root)
//   ltv.TriggerOnPause();       // the application is about to become inactive
//
// Analytics sits below the ads: the SDK root hands impressions down through the ads facade's
// hooks (OnImpression, OnInterstitialImpression). Level events reach it through the analytics
// facade's LTVLevelEventTrigger, which Init sets. Until Init, and when "enable_ltv_prediction" is
// off, every operation does nothing. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "engine/object.h"
#include "engine/routine.h"
#include "sdk/core/auto_singleton.h"
#include "sdk/wire/ltv_records.h"

namespace vesk::analytics {

class LTVPrediction : public AutoSingleton<LTVPrediction> {
  public:
    /// The settings read at Init; the values here are those before it.
    struct InitParams {
        TriggerConfig Trigger = TriggerConfig::LevelEvent;                          ///< "ltv_trigger"
        ConversionTypeConfig ConversionType = ConversionTypeConfig::PredictionD30;  ///< "ltv_conversion_type"
        int32_t TriggerDelay = 0;      ///< "ltv_trigger_delay", s
        int32_t FirstNSeconds = 3600;  ///< "ltv_prediction_first_n_seconds"
        bool Enabled = false;          ///< "enable_ltv_prediction"
    };

    /// Where the conversion routine runs: the SDK root names itself. Unset, or when it names
    /// none (the root is gone), the SDK's routine runner.
    using RoutineHost = std::function<engine::Behaviour*()>;

    /// Reads the settings and, when enabled, the stored state (a new record when there is none
    /// or it does not read; unreadable text is kept aside under kUnreadableDataKey). Hooks the
    /// analytics facade's level events. Each call starts over from the settings.
    void Init();
    /// Every ad impression's revenue (0 when none): summed over the first day, stored.
    void OnImpression(double revenue);
    /// Each interstitial impression: the conversion routine when the trigger is the impression.
    void OnInterstitialImpression();
    /// After each level event: the conversion routine when the trigger is the level event.
    void OnLevelEvent();
    /// Waits "ltv_trigger_delay" seconds (real time), then TriggerConversion. Ends at once when
    /// not enabled.
    engine::Routine TriggerConversionRoutine();
    /// Starts TriggerConversionRoutine on the routine host.
    void StartConversionRoutine();
    /// With the pause trigger: a new request (its answer consumes itself). Otherwise: consumes
    /// what earlier triggers fetched.
    void TriggerOnPause();
    /// The request half: a prediction within the first N seconds for types 1 to 3, a day-0 range
    /// within the first day for type 4, nothing for 0.
    void TriggerConversion();
    /// The consume half: the latest prediction within the first N seconds, else the latest day-0
    /// range within the first day, when it beats the value consumed before.
    void UpdateConversionValue();

    /// The trigger setting (LevelEvent before Init).
    TriggerConfig GetTriggerConfig() const { return _params.Trigger; }
    const InitParams& Params() const { return _params; }
    /// The state; none until Init with the feature enabled.
    const std::optional<ConversionValueData>& Data() const { return _data; }
    /// Both false without an analytics user record or when not enabled.
    bool InFirstDay() const;
    bool InFirstNSeconds() const;

    void SetRoutineHost(RoutineHost host) { _routineHost = std::move(host); }

    /// Where stored state that does not read is kept, so that nothing is lost to a bad write.
    static constexpr const char* kUnreadableDataKey = "Vesk.ConversionValueData.unreadable";

  private:
    friend class AutoSingleton<LTVPrediction>;
    LTVPrediction() = default;

    bool Enabled() const { return _data && _params.Enabled; }
    /// Seconds since the first touch; none without a user record.
    std::optional<double> AgeSeconds() const;
    void RequestPrediction();
    void OnPredictionReceived(const LTVPredictionResponse& answer);
    void OnPredictionError(int32_t code);
    void RequestD0Range();
    void OnD0RangeReceived(const LTVPredictionResponse& answer);
    void SendConsume(const LTVPredictionResponse& answer, ConsumeErrorCode result,
                     const std::string& timestamp,
                     const std::optional<LTVPredictionResponse>& previous) const;
    void Save() const;

    std::optional<ConversionValueData> _data;
    InitParams _params;
    RoutineHost _routineHost;
};

}  // namespace vesk::analytics

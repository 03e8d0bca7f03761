/*
 * Turns ad revenue and the service's answers into one conversion value that can only rise. A
 * trigger starts a delayed routine, the routine posts a request, and the answer's handler appends
 * the answer to a list in _data. UpdateConversionValue then picks the latest entry, compares it
 * with the last consumed value and reports the outcome. With the pause trigger the answer's
 * handler runs that step itself; with the other triggers answers wait in the lists until
 * TriggerOnPause. Init has to run first, because an empty _data makes the steps return early.
 */
#include "sdk/analytics/ltv_prediction.h"

#include <charconv>
#include <limits>
#include <memory>
#include <vector>

#include "sdk/analytics/events/events.h"
#include "sdk/analytics/vesk_analytics.h"
#include "sdk/core/constants.h"
#include "sdk/core/device_utils.h"
#include "sdk/core/engine_storage.h"
#include "sdk/core/game_config.h"
#include "sdk/core/log.h"
#include "sdk/core/request_runner.h"
#include "sdk/core/routine_runner.h"
#include "sdk/core/text.h"

namespace vesk::analytics {

namespace {

constexpr double kFirstDaySeconds = 86400;

/// A timestamp text as a number; an unreadable one ranks below every readable one.
double TimestampOf(const OptString& text) {
    // Minus infinity lets an entry without a timestamp still be picked when the list holds nothing
    // better.
    if (!text || text->empty()) return -std::numeric_limits<double>::infinity();
    double value = 0;
    const char* begin = text->data();
    const char* end = begin + text->size();
    const auto [at, ec] = std::from_chars(begin, end, value);
    // The whole text has to be a number: "1700" reads as 1700, while "1700ms" stops before the end
    // and ranks lowest.
    if (ec != std::errc() || at != end) return -std::numeric_limits<double>::infinity();
    return value;
}

/// The entry with the greatest timestamp; the earlier one on a tie; null for an empty list.
template <class Key>
const LTVPredictionResponse* Latest(const std::vector<LTVPredictionResponse>& list, Key key) {
    const LTVPredictionResponse* best = nullptr;
    double bestValue = 0;
    for (const LTVPredictionResponse& entry : list) {
        const double value = TimestampOf(entry.*key);
        // The first entry is taken whatever its value, even minus infinity. After that only a
        // strictly greater timestamp wins: for "100", "250", "250" the second entry is returned.
        if (!best || value > bestValue) {
            best = &entry;
            bestValue = value;
        }
    }
    // The pointer leads into the caller's list, so it must be copied from before that list is
    // cleared or grows.
    return best;
}

VeskAnalytics* Facade() {
    return VeskAnalytics::NullableInstance();
}

// Null without a facade as well as without a record. The age is then unknown, and both time
// windows count as closed.
const UserData* User() {
    VeskAnalytics* facade = Facade();
    return facade ? facade->UserData() : nullptr;
}

// Takes ownership: with no facade or no server the event is destroyed unsent, and the caller is
// not told.
void SendEvent(std::unique_ptr<EventBase> event) {
    if (VeskAnalytics* facade = Facade(); facade && facade->AnalyticsServer)
        facade->AnalyticsServer->Send(std::move(event));
}

std::string NowText() {
    return std::to_string(UnixMillis());
}

}  // namespace

// ---- settings and state ----

void LTVPrediction::Init() {
    constexpr const char* kTag = "Init";
    using K = GlobalConfigKeys;
    const VeskGameConfig& config = VeskGameConfig::Instance();
    _params.Trigger = static_cast<TriggerConfig>(config.GetIntValue(K::LTVTrigger));
    _params.ConversionType = static_cast<ConversionTypeConfig>(config.GetIntValue(K::LTVConversionType));
    _params.TriggerDelay = config.GetIntValue(K::LTVTriggerDelay);
    _params.FirstNSeconds = config.GetIntValue(K::LTVPredictionFirstNSeconds);
    _params.Enabled = config.GetBoolValue(K::EnableLTVPrediction);
    // Dropped before the settings are judged, so a repeated Init that finds the feature off leaves
    // no state from the earlier one.
    _data.reset();
    Log::Instance().Debug(Format("LTV prediction. Enabled: {0} Trigger: {1} Conversion type: {2} Delay: {3}s "
                                 "First N seconds: {4}",
                                 _params.Enabled, _params.Trigger, _params.ConversionType,
                                 _params.TriggerDelay, _params.FirstNSeconds),
                          kTag);
    // Set even when the feature is off, since the routine it leads to checks Enabled itself. The
    // facade must already exist here, or level events stay unhooked. The lambda captures nothing
    // and looks the instance up on each call.
    if (VeskAnalytics* facade = Facade())
        facade->LTVLevelEventTrigger = [] { LTVPrediction::Instance().OnLevelEvent(); };
    if (!_params.Enabled) return;

    EngineStorage& storage = EngineStorage::Instance();
    _data = ConversionValueData{};
    // A first run keeps the empty record in memory; storage gets it with the first Save.
    if (!storage.HasKey(Constants::ConversionValueData)) return;
    const std::string stored = storage.GetString(Constants::ConversionValueData, "{}");
    try {
        _data = Json::parse(stored).get<ConversionValueData>();
    } catch (const std::exception& e) {
        // Copied aside before anything else, because the next Save overwrites the main key with
        // the new record.
        storage.SetString(kUnreadableDataKey, stored);
        Log::Instance().Error(
            Format("The stored conversion values do not read ({0}); they are kept under {1} "
                   "and a new record is used",
                   e.what(), kUnreadableDataKey),
            kTag);
        _data = ConversionValueData{};
    }
}

std::optional<double> LTVPrediction::AgeSeconds() const {
    const UserData* user = User();
    if (!user) return std::nullopt;
    // The difference is taken in whole milliseconds and then divided as a double, so fractions
    // survive: 90500 ms gives 90.5 s.
    return static_cast<double>(UnixMillis() - user->FirstTouchTimestamp) / 1000.0;
}

bool LTVPrediction::InFirstDay() const {
    if (!Enabled()) return false;
    const std::optional<double> age = AgeSeconds();
    // The bound is exclusive: an age of 86399.9 s is inside the first day, 86400 s is not. An
    // unknown age counts as outside.
    return age && *age < kFirstDaySeconds;
}

bool LTVPrediction::InFirstNSeconds() const {
    if (!Enabled()) return false;
    const std::optional<double> age = AgeSeconds();
    // With FirstNSeconds at 3600, an age of 3599.5 s is inside and 3600 s is outside; a setting of
    // 0 closes the window from the first touch on.
    return age && *age < static_cast<double>(_params.FirstNSeconds);
}

// Writes the whole record as one JSON text, so lists, revenue sum and consumed value are replaced
// together.
void LTVPrediction::Save() const {
    if (!_data) return;
    // EngineStorage flushes every write.
    EngineStorage::Instance().SetString(Constants::ConversionValueData, Json(*_data).dump());
}

// ---- triggers ----

void LTVPrediction::OnImpression(double revenue) {
    if (!Enabled() || !InFirstDay()) return;
    // This sum is what RequestD0Range later sends. Impressions of 0.012 and 0.020 make it 0.032;
    // revenue after the first day is not added.
    _data->RevenueSum += revenue;
    Log::Instance().Debug(std::string("Current Revenue Sum: ") + ToText(_data->RevenueSum), "OnImpression");
    Save();
}

void LTVPrediction::OnInterstitialImpression() {
    if (GetTriggerConfig() == TriggerConfig::InterstitialImpression) StartConversionRoutine();
}

void LTVPrediction::OnLevelEvent() {
    if (GetTriggerConfig() == TriggerConfig::LevelEvent) StartConversionRoutine();
}

void LTVPrediction::StartConversionRoutine() {
    // The host is asked for at each start, not remembered, so one that has gone since can be
    // answered with null and the resident runner steps in. With neither, no routine starts.
    engine::Behaviour* host = _routineHost ? _routineHost() : nullptr;
    if (!host) host = RoutineRunner::Instance();
    // Calls are not merged: three level events within one delay start three routines, and each can
    // post its own request.
    if (host) host->StartRoutine(TriggerConversionRoutine());
}

engine::Routine LTVPrediction::TriggerConversionRoutine() {
    if (!Enabled()) co_return;
    // Real time: the SDK's delay does not stall while the game's time scale is 0.
    co_await engine::WaitRealSeconds(static_cast<float>(_params.TriggerDelay));
    // TriggerConversion checks Enabled and the time windows again, because either may have changed
    // during the wait.
    Instance().TriggerConversion();
}

void LTVPrediction::TriggerOnPause() {
    if (!Enabled()) return;
    // The pause trigger only posts here; consuming follows when the answer arrives. The other
    // triggers have fetched earlier, so their lists can be consumed at once.
    if (_params.Trigger == TriggerConfig::Pause)
        TriggerConversion();
    else
        UpdateConversionValue();
}

// ---- requests ----

void LTVPrediction::TriggerConversion() {
    if (!Enabled()) return;
    switch (_params.ConversionType) {
        case ConversionTypeConfig::PredictionD30:
        case ConversionTypeConfig::PredictionD07:
        case ConversionTypeConfig::PredictionD03:
            // The three prediction types share one request. Past the window nothing is sent, not
            // even a day-0 request: with 3600 s configured, an age of 4000 s ends here.
            if (InFirstNSeconds()) RequestPrediction();
            break;
        case ConversionTypeConfig::ActualD0:
            if (InFirstDay()) RequestD0Range();
            break;
        // Also catches numbers outside the enum, since Init casts the setting without a range
        // check.
        default:
            break;
    }
}

void LTVPrediction::RequestPrediction() {
    LTVPredictionRequest request;
    if (const UserData* user = User()) request.UserId = user->UserId;
    request.BundleId = DeviceDataUtil::BundleId();
    // "conversion_type" is left 0: the service knows the model it serves this game.
    RequestRunner::Post<LTVPredictionResponse>(
        RequestType::LtvRange, request, false,
        [](const LTVPredictionResponse& answer) { LTVPrediction::Instance().OnPredictionReceived(answer); },
        [](const RequestError&) {
            // A failed request is given an error code of its own, so it takes the same fallback as
            // an error reported inside an answer.
            LTVPrediction::Instance().OnPredictionError(static_cast<int32_t>(PredictionErrorCode::HttpError));
        });
}

void LTVPrediction::OnPredictionReceived(const LTVPredictionResponse& answer) {
    constexpr const char* kTag = "OnPredictionReceived";
    if (!Enabled()) return;
    Log::Instance().Debug("Received Prediction", kTag);
    Log::Instance().Debug(Json(answer).dump(), kTag);
    // A delivered answer can still carry an error code. Such an answer is neither reported as a
    // prediction nor stored, so UpdateConversionValue sees successful ones only.
    if (answer.ErrorCode != static_cast<int32_t>(PredictionErrorCode::Success))
        return OnPredictionError(answer.ErrorCode);
    SendEvent(std::make_unique<events::PredictionEvent>(answer, static_cast<int32_t>(_params.Trigger)));
    // Held in memory until the next Save, which comes from an impression or from consuming.
    _data->Predictions.push_back(answer);
    if (_params.Trigger == TriggerConfig::Pause) UpdateConversionValue();
}

void LTVPrediction::OnPredictionError(int32_t code) {
    if (!Enabled()) return;
    Log::Instance().Warn("Received error: " + PredictionErrorCodeName(code), "OnPredictionError");
    // The fallback makes no first-day check of its own; UpdateConversionValue applies that check
    // before it uses the range.
    RequestD0Range();
}

void LTVPrediction::RequestD0Range() {
    D0RangeRequest request;
    if (const UserData* user = User()) request.UserId = user->UserId;
    request.BundleId = DeviceDataUtil::BundleId();
    request.RevenueSum = _data ? _data->RevenueSum : 0;
    RequestRunner::Post<LTVPredictionResponse>(
        RequestType::D0Range, request, false,
        [](const LTVPredictionResponse& answer) { LTVPrediction::Instance().OnD0RangeReceived(answer); },
        [](const RequestError&) {
            // The chain ends here: no retry is made, and the next trigger starts afresh.
            Log::Instance().Debug("Received D0 Conversion value request error.", "RequestD0Range");
        });
}

void LTVPrediction::OnD0RangeReceived(const LTVPredictionResponse& answer) {
    if (!Enabled()) return;
    SendEvent(std::make_unique<events::D0RangeEvent>(answer, static_cast<int32_t>(_params.Trigger)));
    _data->D0Ranges.push_back(answer);
    if (_params.Trigger == TriggerConfig::Pause) UpdateConversionValue();
}

// ---- consuming ----

void LTVPrediction::SendConsume(const LTVPredictionResponse& answer, ConsumeErrorCode result,
                                const std::string& timestamp,
                                const std::optional<LTVPredictionResponse>& previous) const {
    // The answer's fields are copied into the item, then the outcome is added. The timestamp is
    // text: the current milliseconds for a consumed value, "0" for a refused one.
    ConversionValueAcknowledgeItem item =
        ConversionValueAcknowledgeItem::FromResponse(answer, DeviceDataUtil::BundleId());
    item.ConsumeResult = static_cast<int32_t>(result);
    item.ConsumeTimestamp = timestamp;
    SendEvent(std::make_unique<events::ConversionValueConsumeEvent>(item, previous,
                                                                    static_cast<int32_t>(_params.Trigger)));
}

void LTVPrediction::UpdateConversionValue() {
    constexpr const char* kTag = "UpdateConversionValue";
    if (!Enabled()) return;
    Log& log = Log::Instance();
    const bool inFirstNSeconds = InFirstNSeconds();
    const bool inFirstDay = InFirstDay();
    log.Debug(Format("InFirstNSeconds: {0}", inFirstNSeconds), kTag);
    log.Debug(Format("InFirstDay: {0}", inFirstDay), kTag);
    ConversionValueData& data = *_data;

    if (inFirstNSeconds) {
        const LTVPredictionResponse* found =
            Latest(data.Predictions, &LTVPredictionResponse::PredictionTimestamp);
        if (!found) {
            log.Warn(Format("Latest prediction was null. Predictions: {0}", data.Predictions.size()), kTag);
        } else {
            const LTVPredictionResponse latest = *found;  // the list is emptied below
            const std::optional<LTVPredictionResponse> previous = data.LatestConsumedConversionValue;
            // Equal values are refused too: with 12 consumed, a new 12 is reported as NotConsumed
            // and a 13 is applied.
            if (previous && previous->ConversionValue >= latest.ConversionValue) {
                log.Debug(
                    "This conversion value does not apply because latest consumed Prediction was higher",
                    kTag);
                SendConsume(latest, ConsumeErrorCode::NotConsumed, "0", previous);
            } else {
                log.Debug(
                    "Will be applying this prediction because it is greater than the latest prediction or "
                    "there were no predictions before",
                    kTag);
                SendConsume(latest, ConsumeErrorCode::Success, NowText(), previous);
                data.LatestConsumedConversionValue = latest;
            }
            // The list is emptied whatever the outcome, and older entries are never compared. With
            // value 9 at time 100 and value 4 at time 200, only the 4 is weighed and the 9 is
            // dropped.
            data.Predictions.clear();
            // Set for a refused prediction as well. It is stored with the record and not cleared
            // in this class, so day-0 ranges stay out of use from this call on.
            data.UsedPredictionInFirstHour = true;
            Save();
        }
    }

    // Reached within the first N seconds too when no prediction was found, so a fallback range can
    // be consumed that early.
    if (data.UsedPredictionInFirstHour || !inFirstDay) return;
    log.Debug("Prediction was not consumed. Using D0 revenue", kTag);
    const LTVPredictionResponse* found = Latest(data.D0Ranges, &LTVPredictionResponse::ProcessedTimestamp);
    if (!found) {
        log.Debug("No D0 conversion value found. Nothing else to do.", kTag);
        return;
    }
    // Copied because D0Ranges, which found points into, is cleared below.
    const LTVPredictionResponse d0 = *found;
    const std::optional<LTVPredictionResponse> previous = data.LatestConsumedConversionValue;
    // Without an earlier value any range is applied; with 3 consumed, a 5 is applied and a 3 is
    // not. In the refused case the lists stay as they are, so the same range can be weighed again
    // at the next call.
    if (!previous || previous->ConversionValue < d0.ConversionValue) {
        SendConsume(d0, ConsumeErrorCode::Success, NowText(), previous);
        // Predictions left over from the first N seconds go as well, since the consumed range
        // supersedes them.
        data.Predictions.clear();
        data.D0Ranges.clear();
        data.LatestConsumedConversionValue = d0;
        Save();
    } else {
        log.Debug(
            "This conversion value does not apply because latest consumed D0 Conversion Value was higher",
            kTag);
    }
}

}  // namespace vesk::analytics

/*
 * Decides whether an interstitial may appear by comparing the current time with two stamps, then
 * the session's failed-level count with a limit. AreConditionsMet reads the settings afresh and
 * only judges; the stamps move when the caller reports a finished ad through InterstitialDisplayed
 * or RewardedVideoDisplayed. The interval comes from GetCurrentAdInterval, which has ParseSchedule
 * check the configured text and ScheduleIndex turn a usage counter into a position in it. A
 * schedule that cannot supply an entry leads to the fixed interval setting, so a bad configuration
 * never stops the check.
 */
#include "sdk/ads/ad_conditions.h"

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/json.h"
#include "engine/runtime.h"
#include "engine/time.h"
#include "sdk/analytics/vesk_analytics.h"
#include "sdk/core/game_config.h"
#include "sdk/core/log.h"
#include "sdk/core/text.h"

namespace vesk::ads {

namespace {

using K = GlobalConfigKeys;
using R = RemoteConfigGlobalConfigKeys;
using analytics::VeskAnalytics;

// 24 * 60 * 60 * 1000. Dividing by it counts full 24-hour spans since the first touch, not changes
// of calendar date.
constexpr int64_t kMillisPerDay = 86'400'000;

/// Schedule kinds of "ad_interval_config_id".
enum ScheduleKind : int32_t { kDays = 1, kSessions = 2, kTotalAds = 3, kSessionAds = 4 };

float UnscaledNow() {
    // Without a running runtime (a tool, a teardown) there is no clock: time stands at start-up.
    if (!engine::Runtime::Current()) return 0.0f;
    // Narrowed to float because the stamps are floats: the current time and a stamp taken at the
    // same moment then compare equal.
    return static_cast<float>(engine::Time::UnscaledTime());
}

const VeskAnalytics* Facade() {
    // Never made here: an ad check must not be what brings the analytics facade to life.
    return VeskAnalytics::NullableInstance();
}

// Null both without a facade and without a user record, so callers test one pointer and substitute
// 0.
const analytics::UserData* User() {
    const VeskAnalytics* facade = Facade();
    return facade ? facade->UserData() : nullptr;
}

int32_t SessionFailedLevelCount() {
    const VeskAnalytics* facade = Facade();
    return facade ? facade->SessionCurrentFailedLevelCount() : 0;
}

/// A JSON array of 32-bit integers; none, with the reason in `error`, for anything else.
std::optional<std::vector<int32_t>> ParseSchedule(const std::string& text, std::string& error) {
    engine::Json json;
    try {
        json = engine::Json::parse(text);
    } catch (const engine::Json::exception& e) {
        error = e.what();
        return std::nullopt;
    }
    // An empty array passes here; it is the caller's range check that turns it into the fixed
    // interval.
    if (!json.is_array()) {
        error = "The interval schedule " + text + " is not a JSON array";
        return std::nullopt;
    }
    std::vector<int32_t> schedule;
    schedule.reserve(json.size());
    for (const auto& entry : json) {
        // The unsigned test must come first, since is_number_integer is also true for unsigned
        // values: 18446744073709551615 read as int64_t would turn into -1 and pass the range test.
        // Fractions such as 30.5, strings and nulls match neither branch and stay refused.
        bool fits = false;
        if (entry.is_number_unsigned())
            fits = entry.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
        else if (entry.is_number_integer())
            fits = entry.get<int64_t>() >= std::numeric_limits<int32_t>::min() &&
                   entry.get<int64_t>() <= std::numeric_limits<int32_t>::max();
        if (!fits) {
            // One bad entry rejects the whole schedule. Skipping it would shift the later entries
            // to the wrong day, session or ad count.
            error = "The interval schedule " + text + " holds " + entry.dump() +
                    ", not a whole number of seconds";
            return std::nullopt;
        }
        schedule.push_back(static_cast<int32_t>(entry.get<int64_t>()));
    }
    return schedule;
}

/// The schedule entry for the counter of `kind`; may fall outside a short (empty) schedule.
int64_t ScheduleIndex(int32_t kind, int64_t count) {
    Log& log = Log::Instance();
    const analytics::UserData* user = User();
    // The ads schedules count interstitials already seen: before the first, the first entry.
    const auto indexFor = [count](int64_t n) { return n < count ? std::max<int64_t>(n, 0) : count - 1; };
    // Counters past the end stay on the last entry. With three entries, 0, 1 and 2 interstitials
    // give indexes 0, 1 and 2, and 7 gives 2. An empty schedule yields -1 or 0, both of which the
    // caller rejects.
    switch (kind) {
        case kDays: {
            // Without a user record the first touch is 0, so the elapsed time is the whole Unix
            // time and the last entry normally applies, not the first.
            const int64_t firstTouch = user ? user->FirstTouchTimestamp : 0;
            int64_t elapsed = 0;
            // The stored record may carry any number: far past is the last entry, far future none.
            if (__builtin_sub_overflow(UnixMillis(), firstTouch, &elapsed))
                elapsed = firstTouch < 0 ? std::numeric_limits<int64_t>::max() : 0;
            // A first touch in the future (the device clock was moved back) counts as install day.
            if (elapsed < 1) return 0;
            // 36 hours are 129,600,000 ms, which divides to 1 and picks the second entry.
            const int64_t days = elapsed / kMillisPerDay;
            log.Debug(Format("TimeBased: Days since first_open: {0}", days), "GetCurrentAdInterval");
            return days < count ? days : count - 1;
        }
        case kSessions: {
            // With three entries, sessions 1, 2 and 3 give indexes 0, 1 and 2. A missing record
            // gives 0 sessions, which the clamp keeps at index 0 instead of -1.
            const int32_t sessions = user ? user->AmountSession : 0;
            log.Debug(Format("SessionBased: Number of Sessions: {0}", sessions), "GetCurrentAdInterval");
            // AmountSession counts the running session, so the first session takes the first entry.
            return sessions < count ? std::max<int64_t>(int64_t{sessions} - 1, 0) : count - 1;
        }
        case kTotalAds: {
            const int32_t inters = user ? user->AmountInterstitialImpressions : 0;
            log.Debug("AdsBased: Number of inters: " + ToText(inters), "GetCurrentAdInterval");
            return indexFor(inters);
        }
        case kSessionAds: {
            const VeskAnalytics* facade = Facade();
            const int32_t inters = facade ? facade->SessionInterCount() : 0;
            log.Debug("SessionAdBased: Number of inters: " + ToText(inters), "GetCurrentAdInterval");
            return indexFor(inters);
        }
        default:
            return -1;
    }
}

}  // namespace

// Changes nothing, so it may be asked repeatedly. The caller has to report the ad afterwards, or
// the next check still measures from the old stamp.
bool AdConditions::AreConditionsMet() const {
    VeskGameConfig& config = VeskGameConfig::Instance();
    Log& log = Log::Instance();
    const float now = UnscaledNow();
    const int32_t interval = GetCurrentAdInterval();
    const int32_t grace = config.GetIntValueWithOverride(K::RewardedGraceSeconds, R::RewardedGraceSeconds);
    const int32_t limit = config.GetIntValueWithOverride(K::AdPreventInterstitialOnLostLevels,
                                                         R::AdPreventInterstitialOnLostLevels);
    log.Debug(
        Format("Checking Ad Conditions: Interval: {0} Now: {1} Last Interstitial Time: {2} Last Rewarded "
               "Time: {3} PreventInterOnLostLevel: {4}",
               interval, now, _lastInterstitialShownTime, _lastRewardedShownTime, limit),
        "AreConditionsMet");

    // Float sums, like the stamps: the boundaries are decided at the precision the times are kept in.
    const float graceEnd = _lastRewardedShownTime + static_cast<float>(grace);
    // The end itself is already allowed: with a stamp of 100 and a grace of 30, 129.5 is refused
    // and 130 passes. A grace of 0 therefore never blocks.
    if (now < graceEnd) {
        log.Debug(Format("Rewarded Grace: {0}/{1} seconds left", graceEnd - now, grace), "AreConditionsMet");
        return false;
    }
    const float intervalEnd = _lastInterstitialShownTime + static_cast<float>(interval);
    // Here the end itself is still refused: with a stamp of 100 and an interval of 45, 145 fails
    // and only a later time passes. With both the clock and the stamp at 0, an interval of 0
    // refuses too.
    if (now <= intervalEnd) {
        log.Debug(Format("Inter Interval: {0}/{1} seconds left", intervalEnd - now, interval),
                  "AreConditionsMet");
        return false;
    }
    const int32_t failed = SessionFailedLevelCount();
    // A limit of 3 lets 2 failed levels pass and refuses at 3. A limit of 0 refuses even before
    // the first failure; any negative limit turns the rule off.
    if (limit < 0 || failed < limit) {
        log.Debug("Ad conditions pass", "AreConditionsMet");
        return true;
    }
    log.Debug(Format("Lost too many levels! SessionFailedLevelCount: {0} Config: {1}", failed, limit),
              "AreConditionsMet");
    return false;
}

// Leaves the rewarded stamp alone, so the interval and the grace period run independently and the
// later end decides.
void AdConditions::InterstitialDisplayed() {
    _lastInterstitialShownTime = UnscaledNow();
}

// A video that was not completed keeps the previous stamp, so a grace period already running is
// neither extended nor cut short.
void AdConditions::RewardedVideoDisplayed(bool completed) {
    if (completed) _lastRewardedShownTime = UnscaledNow();
}

// Only a valid entry returns early; each other outcome falls through to the fixed setting at the
// end.
int32_t AdConditions::GetCurrentAdInterval() const {
    VeskGameConfig& config = VeskGameConfig::Instance();
    const int32_t kind = config.GetIntValueWithOverride(K::AdIntervalConfigId, R::AdIntervalConfigId);
    const char* key = nullptr;
    const char* overrideKey = nullptr;
    // The key and its override key are chosen as a pair. An unknown kind leaves both null, which
    // skips the schedule.
    switch (kind) {
        case kDays:
            key = K::AdIntervalDaysConfig;
            overrideKey = R::AdIntervalDaysConfig;
            break;
        case kSessions:
            key = K::AdIntervalSessionsConfig;
            overrideKey = R::AdIntervalSessionsConfig;
            break;
        case kTotalAds:
            key = K::AdIntervalAdsConfig;
            overrideKey = R::AdIntervalAdsConfig;
            break;
        case kSessionAds:
            key = K::AdIntervalSessionAdsConfig;
            overrideKey = R::AdIntervalSessionAdsConfig;
            break;
        default:
            break;
    }
    if (key) {
        const std::string text = config.GetStringValueWithOverride(key, overrideKey);
        // An unset schedule is treated as a normal configuration and falls back without a debug
        // line, unlike one that fails to parse.
        if (!text.empty()) {
            std::string error;
            if (const auto schedule = ParseSchedule(text, error)) {
                const int64_t count = static_cast<int64_t>(schedule->size());
                const int64_t index = ScheduleIndex(kind, count);
                // Guards the vector access, as ScheduleIndex can return -1, or 0 for an empty
                // schedule.
                if (index >= 0 && index < count) return (*schedule)[static_cast<size_t>(index)];
                error = Format("The interval schedule {0} of {1} has no entry {2}", text, key, index);
            }
            Log::Instance().Debug(error, "GetCurrentAdInterval");
        }
    }
    return config.GetIntValueWithOverride(K::InterstitialIntervalSeconds, R::InterstitialIntervalSeconds);
}

}  // namespace vesk::ads

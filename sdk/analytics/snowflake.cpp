#include "sdk/analytics/snowflake.h"

#include <algorithm>

#include "sdk/core/text.h"

namespace vesk::analytics {

namespace {
constexpr int64_t kMaxTicks = (int64_t{1} << Snowflake::kTimeBits) - 1;
constexpr int64_t kMaxSequence = (int64_t{1} << Snowflake::kSequenceBits) - 1;
}  // namespace

int64_t Snowflake::Compose(int64_t ticks, int64_t generatorId, int64_t sequence) {
    return ((ticks & kMaxTicks) << (kGeneratorBits + kSequenceBits)) |
           ((generatorId & ((int64_t{1} << kGeneratorBits) - 1)) << kSequenceBits) |
           (sequence & kMaxSequence);
}

int64_t Snowflake::Generate() {
    // A clock before the epoch counts as the epoch itself.
    int64_t ticks = std::max<int64_t>(UnixMillis() - kEpochUnixMillis, 0);
    if (ticks > _lastTicks) {
        _sequence = 0;
    } else {
        // Same millisecond, or the clock stepped back: go on from the last one.
        ticks = _lastTicks;
        if (++_sequence > kMaxSequence) {
            ++ticks;
            _sequence = 0;
        }
    }
    _lastTicks = ticks;
    return Compose(ticks, kGeneratorId, _sequence);
}

}  // namespace vesk::analytics

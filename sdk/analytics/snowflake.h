#pragma once
// Snowflake: the session-id generator. An id is a positive 64-bit integer laid out as
//   41 bits  milliseconds since 2015-01-01T00:00:00 UTC
//   10 bits  generator id (0 here)
//   12 bits  sequence within the millisecond
// so ids made later compare greater. Time is UnixMillis() (sdk/core/text.h). Two calls in one
// millisecond count the sequence up; a 4097th call in one millisecond, or a clock that steps
// back, borrows the next millisecond instead of waiting, so every id is new and greater than the
// last. Main thread only.

#include <cstdint>

#include "sdk/core/auto_singleton.h"

namespace vesk::analytics {

class Snowflake : public AutoSingleton<Snowflake> {
  public:
    static constexpr int kTimeBits = 41;
    static constexpr int kGeneratorBits = 10;
    static constexpr int kSequenceBits = 12;
    /// 2015-01-01T00:00:00 UTC in Unix ms.
    static constexpr int64_t kEpochUnixMillis = 1420070400000;
    static constexpr int64_t kGeneratorId = 0;

    /// Instance() is the process's generator; one made apart (tests) keeps its own sequence.
    Snowflake() = default;

    /// A new id.
    int64_t Generate();

    /// The parts of an id.
    static int64_t TicksOf(int64_t id) { return id >> (kGeneratorBits + kSequenceBits); }
    static int64_t GeneratorOf(int64_t id) {
        return (id >> kSequenceBits) & ((int64_t{1} << kGeneratorBits) - 1);
    }
    static int64_t SequenceOf(int64_t id) { return id & ((int64_t{1} << kSequenceBits) - 1); }
    /// An id from its parts (the parts masked to their widths).
    static int64_t Compose(int64_t ticks, int64_t generatorId, int64_t sequence);

  private:
    int64_t _lastTicks = -1;
    int64_t _sequence = 0;
};

}  // namespace vesk::analytics

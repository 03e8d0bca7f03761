// Session ids: 41 bits of milliseconds since 2015-01-01 UTC, 10 bits of generator id (0), 12 bits
// of sequence within the millisecond. Every id is new and greater than the one before, even when
// the wall clock stands still or steps back.

#include "sdk/analytics/snowflake.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "sdk/core/text.h"

namespace vesk::analytics {
namespace {

int64_t gNow = 0;
int64_t FakeNow() {
    return gNow;
}

class SnowflakeTest : public ::testing::Test {
  protected:
    void SetUp() override { SetUnixMillisSource(FakeNow); }
    void TearDown() override { SetUnixMillisSource(nullptr); }
    Snowflake generator;
};

TEST_F(SnowflakeTest, AnIdIsTheMillisecondsSinceTheEpochAboveTheGeneratorAndSequence) {
    struct Case {
        int64_t unixMillis;
        int64_t id;
    };
    const std::vector<Case> cases = {
        {Snowflake::kEpochUnixMillis, 0},                                 // the epoch itself
        {Snowflake::kEpochUnixMillis + 1, int64_t{1} << 22},              // one tick above 22 low bits
        {1735689600000, (int64_t{1735689600000} - 1420070400000) << 22},  // 2025-01-01 UTC
        {Snowflake::kEpochUnixMillis - 5000, 0},                          // before the epoch: the epoch
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.unixMillis);
        Snowflake fresh;
        gNow = c.unixMillis;
        const int64_t id = fresh.Generate();
        EXPECT_EQ(id, c.id);
        EXPECT_GE(id, 0);
        EXPECT_EQ(Snowflake::GeneratorOf(id), 0);
        EXPECT_EQ(Snowflake::SequenceOf(id), 0);
    }
}

TEST_F(SnowflakeTest, TheSequenceCountsWithinAMillisecondAndRestartsOnTheNext) {
    gNow = 1766534400000;  // 2025-12-24 UTC
    const int64_t a = generator.Generate(), b = generator.Generate(), c = generator.Generate();
    gNow += 1;
    const int64_t d = generator.Generate();

    EXPECT_EQ(Snowflake::SequenceOf(a), 0);
    EXPECT_EQ(Snowflake::SequenceOf(b), 1);
    EXPECT_EQ(Snowflake::SequenceOf(c), 2);
    EXPECT_EQ(Snowflake::TicksOf(a), Snowflake::TicksOf(c));
    EXPECT_EQ(Snowflake::SequenceOf(d), 0);
    EXPECT_EQ(Snowflake::TicksOf(d), Snowflake::TicksOf(a) + 1);
}

TEST_F(SnowflakeTest, IdsStayNewAndRisingWhenTheClockStandsStillOrStepsBack) {
    gNow = 1766534400000;
    std::vector<int64_t> ids;
    // A full millisecond's sequence and one more, then the clock steps back a second.
    for (int i = 0; i < 4097; ++i) ids.push_back(generator.Generate());
    gNow -= 1000;
    ids.push_back(generator.Generate());

    for (size_t i = 1; i < ids.size(); ++i) ASSERT_GT(ids[i], ids[i - 1]) << "id " << i;
    EXPECT_EQ(std::set<int64_t>(ids.begin(), ids.end()).size(), ids.size());
    EXPECT_EQ(Snowflake::SequenceOf(ids[4095]), 4095);
    EXPECT_EQ(Snowflake::TicksOf(ids[4096]), Snowflake::TicksOf(ids[0]) + 1);  // borrowed, not waited for
    EXPECT_EQ(Snowflake::SequenceOf(ids[4096]), 0);
}

TEST_F(SnowflakeTest, ComposeAndThePartsAgree) {
    const int64_t id = Snowflake::Compose(123456789, 0, 42);
    EXPECT_EQ(Snowflake::TicksOf(id), 123456789);
    EXPECT_EQ(Snowflake::GeneratorOf(id), 0);
    EXPECT_EQ(Snowflake::SequenceOf(id), 42);
    EXPECT_EQ(&Snowflake::Instance(), &Snowflake::Instance());
}

}  // namespace
}  // namespace vesk::analytics

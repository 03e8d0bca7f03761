// The offline store at start: a readable one becomes the waiting events and stays until they are
// delivered; a damaged one is left as it is, with an error, and nothing is loaded.
#include <gtest/gtest.h>

#include "grpc_fixture.h"

namespace pinwood_test {
namespace {

TEST(VeskGrpcStoreTest, TheStoreIsLoadedAtStartOrLeftAloneWhenDamaged) {
    const std::string readable = vesk::tracker::EventsToJsonText({WireEvent(1), WireEvent(2)});
    struct Case {
        std::string text;
        size_t loaded;
        const char* line;
    };
    const Case cases[] = {
        {readable, 2, "Loaded 2 in failed requests from offline buffer"},
        {"not json", 0, "The offline buffer cannot be read (not JSON)"},
        {R"([{"ID": 5}])", 0, "The offline buffer cannot be read (element 0: event.ID is not a text)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        GrpcWorld w("127.0.0.1:9", "");  // never on the wire here
        vesk::EngineStorage::Instance().SetString(vesk::Constants::EventDatagRPC, c.text);
        engine::LogCapture log;
        VeskGRPC& grpc = w.Start();
        EXPECT_EQ(grpc.FailedCount(), c.loaded);
        EXPECT_TRUE(log.Contains(c.line));
        EXPECT_EQ(vesk::EngineStorage::Instance().GetString(vesk::Constants::EventDatagRPC), c.text)
            << "kept as it was";
    }
}

}  // namespace
}  // namespace pinwood_test

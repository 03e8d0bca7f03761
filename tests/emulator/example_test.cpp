// The emulator in one page: start it (its own process on a free port, with this test's payload key
// and folder), send it an encrypted record as the SDK does, and read through the admin API what
// it received and stored.
#include <gtest/gtest.h>

#include "emulator_fixture.h"

namespace {

using pinwood_test::Json;

class EmulatorExample : public pinwood_test::EmulatorTest {};

TEST_F(EmulatorExample, AnEventIsAnsweredLoggedAndStored) {
    Start();
    const Json event = SampleEvent("e-1", "level_start");                        // every key of the contract
    const auto exchange = client_->Call("/analytics/v3", event, /*form=*/true);  // encrypted both ways
    EXPECT_EQ(exchange.reply.status, 200);
    EXPECT_EQ(exchange.answer, (Json{{"ok", true}}));
    EXPECT_EQ(Admin("GET", "requests?endpoint=Analytics")[0]["request"], event)
        << "decrypted by the emulator";
    EXPECT_EQ(Admin("GET", "events").size(), 1u);
}

}  // namespace

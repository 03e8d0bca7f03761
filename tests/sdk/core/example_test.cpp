// The SDK core in one page: settings that point the services at a local emulator, one request
// through the RequestRunner (the record is encrypted on the way out, the answer decrypted on the
// way back), and frames stepped until the answer is in.
#include <gtest/gtest.h>

#include "sdk/core/request_runner.h"
#include "sdk_test_support.h"
#include "tests/support/emulator_suite.h"

namespace {

using Json = nlohmann::ordered_json;

class SdkExample : public pinwood_test::EmulatorSuite<> {};

TEST_F(SdkExample, ARequestReachesItsServiceAndTheAnswerComesBack) {
    pinwood_test::SdkWorld world(
        pinwood_test::SettingsFor(Emulator().BaseUrl()));  // runtime, device, settings
    Json answer;
    vesk::RequestRunner::Post<Json>(
        vesk::RequestType::GDPRSetConsent, Json{{"consent", true}}, false, [&](const Json& a) { answer = a; },
        nullptr);
    ASSERT_TRUE(world.StepUntil([&] { return !answer.is_null(); }));
    EXPECT_EQ(Emulator().Requests("GDPRSetConsent")[0]["request"], (Json{{"consent", true}}))
        << "the service decrypted what was sent";
}

}  // namespace

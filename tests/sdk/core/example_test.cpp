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
    vesk::GARequest request;  // a record of the wire: every key goes out, unset texts as null
    request.BundleId = "com.pinwood.test";
    request.Fot = "1700000000000";
    request.Os = "android";
    std::optional<vesk::GAResponse> answer;
    vesk::RequestRunner::Post<vesk::GAResponse>(
        vesk::RequestType::Ga, request, false, [&](const vesk::GAResponse& a) { answer = a; }, nullptr);
    ASSERT_TRUE(world.StepUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->Timestamp.value_or("").empty()) << "the service's time came back";
    EXPECT_EQ(Emulator().Requests("Ga")[0]["request"], Json(request))
        << "the service decrypted what was sent";
}

}  // namespace

// The root's store review: the flow requested at creation, launched with what the store handed
// out, requested again after a launch that went through, and the store's errors only logged; and
// the rate-us prompt of the resident template taking the ads facade's interstitial through the
// seam the root installs, straight into the store's review.

#include <gtest/gtest.h>

#include "sdk/core/constants.h"
#include "sdk/core/engine_storage.h"
#include "sdk/core/game_config.h"
#include "vesk_fixture.h"

namespace vesk {
namespace {

using platform::ReviewErrorCode;

class StoreReviewTest : public pinwood_test::VeskFixture {};

TEST_F(StoreReviewTest, TheFlowIsPreparedAtCreationUsedUpByEachLaunchAndPreparedAgain) {
    struct Case {
        const char* name;
        ReviewErrorCode request, launch;
        int launches, requestsAfter;
        const char* line;
    };
    const Case cases[] = {
        {"both go through", ReviewErrorCode::NoError, ReviewErrorCode::NoError, 1, 2, ""},
        {"the launch fails", ReviewErrorCode::NoError, ReviewErrorCode::ErrorLaunchingFlow, 1, 1,
         "[INFO]Vesk/StartReview: StartReview - ErrorLaunchingFlow"},
        {"the request fails", ReviewErrorCode::PlayStoreNotFound, ReviewErrorCode::NoError, 0, 1,
         "[ERROR]Vesk/GetReviewInfoAndroid: PlayStoreNotFound"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vesk& root = Boot();
        ASSERT_EQ(storeReview->requests, 1) << "requested when the root is made";
        storeReview->AnswerRequest(c.request, "info-1");
        rt->StepFrames(2);
        EXPECT_EQ(root.HasReviewInfo(), c.request == ReviewErrorCode::NoError);

        root.StartRoutine(root.StartReview());
        ASSERT_EQ(int(storeReview->launches.size()), c.launches);
        if (c.launches) {
            EXPECT_EQ(storeReview->launches[0].id, "info-1");
            storeReview->AnswerLaunch(c.launch);
            rt->StepFrames(2);
        } else {
            EXPECT_EQ(Lines("[WARN]Vesk/StartReview: StartReview - No Review Info"), 1u);
        }
        EXPECT_FALSE(root.HasReviewInfo()) << "a launch uses the information up";
        EXPECT_EQ(storeReview->requests, c.requestsAfter);
        if (*c.line) {
            EXPECT_EQ(Lines(c.line), 1u);
        }

        // The next case starts from a fresh store and a fresh log.
        rt.reset();
        platform::InstallStoreReview(std::make_unique<platform::RecordingStoreReview>());
        storeReview = static_cast<platform::RecordingStoreReview*>(&platform::StoreReviewService());
        log.Clear();
    }
}

TEST_F(StoreReviewTest, ADuePromptTakesTheFacadesInterstitialAndLaunchesTheStoreReview) {
    Boot();
    storeReview->AnswerRequest();
    rt->StepFrames(2);
    ConfigResponse config;
    config.Data = ConfigValues{{"rate_us_show_level", "0"}};
    VeskGameConfig::Instance().OnGetGameConfigSuccess(config);
    ads::VeskAds& facade = ads::VeskAds::Instance();
    facade.Init(ads::MediationMode::Mediated);
    mediation->initializedFlag = true;
    mediation->initialized.Raise();
    mediation->interstitialLoaded.Raise("inter-1");
    mediation->readyInterstitials.insert("inter-1");

    facade.ShowInterstitial([] {}, true);
    EXPECT_EQ(mediation->CountCalls("ShowInterstitial"), 0u);
    ASSERT_EQ(storeReview->launches.size(), 1u) << "rate_us_type 1: the store's review at once";
    EXPECT_EQ(storeReview->launches[0].id, "info");
    EXPECT_TRUE(EngineStorage::Instance().HasKey(Constants::RateUs));
    EXPECT_EQ(Lines("Trying to show RateUS: ShowedBefore: False ShowType: 1 ShowLevel: 0"), 1u);
    storeReview->AnswerLaunch();
    rt->StepFrames(2);

    facade.ShowInterstitial([] {}, true);
    EXPECT_EQ(mediation->CountCalls("ShowInterstitial"), 1u) << "once per device";
    EXPECT_EQ(storeReview->launches.size(), 1u);
}

}  // namespace
}  // namespace vesk

// The desktop's store review: a request is answered on a later frame with fresh information; a
// launch puts up our own review window over everything and answers when either button closes it,
// the stars the player tapped kept; a headless window closes by itself; a launch without
// information, or while a window shows, is refused; every request and launch is counted.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/log.h"
#include "engine/runtime.h"
#include "engine/ui/button.h"
#include "platform/desktop_store_review.h"

namespace platform {
namespace {

class DesktopStoreReviewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        rt = std::make_unique<engine::Runtime>(std::make_unique<engine::ManualClock>(),
                                               engine::ApplicationInfo{});
        engine::Debug::SetStderrEnabled(false);
    }
    void TearDown() override {
        review.reset();
        rt.reset();
        engine::Debug::SetStderrEnabled(true);
    }
    ReviewInfo Request() {
        std::optional<ReviewInfo> info;
        review->RequestReviewFlow([&](std::optional<ReviewInfo> i, ReviewErrorCode e) {
            EXPECT_EQ(e, ReviewErrorCode::NoError);
            info = std::move(i);
        });
        EXPECT_FALSE(info) << "answered inside the call";
        rt->StepFrame();
        EXPECT_TRUE(info);
        return info.value_or(ReviewInfo{});
    }
    /// Clicks the window's control at this path (under the window's root).
    void Click(const std::string& path) {
        engine::GameObject* root = nullptr;
        for (engine::GameObject* go : rt->Objects())
            if (go && go->Name() == "StoreReviewWindow") root = go;
        ASSERT_NE(root, nullptr);
        engine::Transform* t = root->transform()->Find(path);
        ASSERT_NE(t, nullptr) << path;
        t->gameObject()->GetComponent<engine::Button>()->onClick.Invoke();
    }

    std::unique_ptr<engine::Runtime> rt;
    std::unique_ptr<DesktopStoreReview> review = std::make_unique<DesktopStoreReview>();
    engine::LogCapture log;
};

TEST_F(DesktopStoreReviewTest, ALaunchShowsTheWindowUntilAButtonClosesIt) {
    for (const char* button : {"Card/Submit", "Card/NotNow"}) {
        SCOPED_TRACE(button);
        const ReviewInfo info = Request();
        EXPECT_FALSE(info.id.empty());
        std::optional<ReviewErrorCode> answer;
        review->LaunchReviewFlow(info, [&](ReviewErrorCode e) { answer = e; });
        EXPECT_TRUE(review->WindowShowing());
        rt->StepFrames(3);
        EXPECT_FALSE(answer) << "the window waits for the player";
        Click("Card/Star3");
        Click(button);
        EXPECT_EQ(answer, ReviewErrorCode::NoError);
        EXPECT_EQ(review->LastStars(), 4);
        rt->StepFrame();
        EXPECT_FALSE(review->WindowShowing());
    }
    EXPECT_EQ(review->Requests(), 2);
    EXPECT_EQ(review->Launches(), 2);
    EXPECT_TRUE(log.Contains("store review: review window closed, 4 stars submitted"));
}

TEST_F(DesktopStoreReviewTest, HeadlessTheWindowClosesByItselfAndABadLaunchIsRefused) {
    const ReviewInfo info = Request();
    std::optional<ReviewErrorCode> first, second, empty;
    review->LaunchReviewFlow(info, [&](ReviewErrorCode e) { first = e; });
    review->LaunchReviewFlow(info, [&](ReviewErrorCode e) { second = e; });
    review->LaunchReviewFlow(ReviewInfo{}, [&](ReviewErrorCode e) { empty = e; });
    rt->StepFrame();
    EXPECT_EQ(second, ReviewErrorCode::ErrorLaunchingFlow) << "one window at a time";
    EXPECT_EQ(empty, ReviewErrorCode::InvalidRequest);
    for (int i = 0; i < 60 * 4 + 5 && !first; ++i) rt->StepFrame(1.0 / 60);
    EXPECT_EQ(first, ReviewErrorCode::NoError);
    EXPECT_FALSE(review->WindowShowing());
    EXPECT_EQ(std::string(ReviewErrorName(static_cast<ReviewErrorCode>(42))), "Unknown");
}

}  // namespace
}  // namespace platform

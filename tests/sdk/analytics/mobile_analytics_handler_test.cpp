// The adapter to the mobile analytics service: each operation is one event whose name,
// parameter names, kinds and order are fixed, so a dashboard built on them keeps working.

#include "sdk/analytics/mobile_analytics_handler.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <variant>
#include <vector>

#include "engine/runtime.h"
#include "platform/fakes.h"
#include "sdk/core/settings.h"
#include "sdk/wire/stepback_records.h"

namespace platform {
// Readable failures: name, kind and value of each parameter.
void PrintTo(const AnalyticsParameter& p, std::ostream* os) {
    *os << p.name << "=";
    // The visit streams whichever alternative is held, and the suffix names its kind, because the
    // number alone can hide a mismatch: int64 2 and double 2.0 both print as "2". Anything neither
    // text nor int64 is labelled double.
    std::visit([&](const auto& v) { *os << v; }, p.value);
    *os << (std::holds_alternative<std::string>(p.value) ? " (text)"
            : std::holds_alternative<int64_t>(p.value)   ? " (int)"
                                                         : " (double)");
}
}  // namespace platform

namespace vesk::analytics {
namespace {

using platform::AnalyticsParameters;
using I = int64_t;

// Gives each test a fresh recording service and a handler built with no arguments. The handler
// member is constructed before SetUp installs the service, so these tests also rely on it finding
// the service when it logs, not when it is created.
class MobileAnalyticsHandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        auto fake = std::make_unique<platform::RecordingMobileAnalytics>();
        // The raw pointer has to be taken before the move, which hands ownership to the platform
        // and leaves `fake` empty. It is for use only until TearDown installs null in its place.
        service = fake.get();
        platform::InstallMobileAnalytics(std::move(fake));
    }
    void TearDown() override { platform::InstallMobileAnalytics(nullptr); }

    platform::RecordingMobileAnalytics* service = nullptr;
    MobileAnalyticsHandler handler;
};

// The numbers all differ (2, 5, 4, 840), so two swapped fields would fail the comparison. AdType
// does not show up in the expected ad_load event: its "type" is the lower-case "interstitial" that
// goes with the AdUnitType argument.
StepbackAdLoad AdLoad() {
    StepbackAdLoad r;
    r.AdType = "INTERSTITIAL";
    r.Stepback = 2;
    r.FillIndex = 5;
    r.PreviousFillIndex = 4;
    r.IsLat = true;
    r.Network = "admob";
    r.LineItemName = "li_7";
    r.CurrentFloor = "1.5";
    r.PreviousFloor = "2";
    r.Duration = 840;
    return r;
}

// Here AdType is passed through unchanged as "ad_type", and Duration goes out under "duration";
// the ad load sends its own as "load_time", in second place.
StepbackFillEvent Fill() {
    StepbackFillEvent r;
    r.AdType = "REWARDED_VIDEO";
    r.Stepback = 1;
    r.FillIndex = 3;
    r.PreviousFillIndex = 2;
    r.IsLat = false;
    r.Network = "unity";
    r.LineItemName = "li_3";
    r.CurrentFloor = "0.5";
    r.PreviousFloor = "0.7";
    r.Duration = 1200;
    return r;
}

TEST_F(MobileAnalyticsHandlerTest, EachOperationLogsItsEventWithTypedParametersInOrder) {
    // One extra of each kind a caller can pass. 1 << 40 does not fit in 32 bits, so a narrowing
    // conversion would show, and 2.5f is exact in binary, so it still equals 2.5 once widened to
    // double.
    const ExtraParams extras = {{"piece_count", int32_t{9}},
                                {"big", int64_t{1} << 40},
                                {"ratio", 2.5f},
                                {"exact", 0.25},
                                {"hard", true},
                                {"material", std::string("oak")},
                                {"nothing", std::monostate{}}};
    // Seven extras become six parameters in the same order: int32 9 widens to int64, the float to
    // double, the bool turns into the text "True", and the monostate entry is dropped.
    const AnalyticsParameters convertedExtras = {{"piece_count", I{9}}, {"big", I{1} << 40},
                                                 {"ratio", 2.5},        {"exact", 0.25},
                                                 {"hard", "True"},      {"material", "oak"}};
    struct Case {
        const char* what;
        // Taking the handler as an argument lets each case be a small lambda, in which the
        // literal's type picks the overload: 12 logs an integer level, "bonus_3" a text one.
        std::function<void(MobileAnalyticsHandler&)> call;
        const char* name;
        AnalyticsParameters parameters;
    };
    // The four fixed parameters come first and the converted extras are appended after them.
    // Success is expected as 1, while the Start case below expects 2.
    AnalyticsParameters levelWithExtras = {
        {"progress", I{4}}, {"level", I{12}}, {"status", I{1}}, {"duration", 61.5}};
    levelWithExtras.insert(levelWithExtras.end(), convertedExtras.begin(), convertedExtras.end());
    // Booleans do not share one form: "valid" and "choice" are integers 1 or 0, "is_lat",
    // "sampled" and the line item's "status" are the texts "1" or "0", and a bool among the extras
    // is "True". A rewarded place is added only when it is not empty, and a banner drops it even
    // when given.
    const std::vector<Case> cases = {
        {"level, integer, with extras",
         [&](auto& h) { h.LogLevelEvent(4, 12, LevelStatus::Success, 61.5, extras); }, "level_event",
         levelWithExtras},
        {"level, text",
         [](auto& h) { h.LogLevelEvent(0, "bonus_3", LevelStatus::Start, 0.0, {}); },
         "level_event",
         {{"progress", I{0}}, {"level", "bonus_3"}, {"status", I{2}}, {"duration", 0.0}}},
        {"market, integer id",
         [](auto& h) { h.LogMarketEvent("wallpaper", 7, 150.0); },
         "market",
         {{"type", "wallpaper"}, {"id", I{7}}, {"cost", 150.0}}},
        {"market, text id",
         [](auto& h) { h.LogMarketEvent("material", "oak", 0.5); },
         "market",
         {{"type", "material"}, {"id", "oak"}, {"cost", 0.5}}},
        {"purchase",
         [](auto& h) { h.LogInAppPurchase("no_ads", "EUR", 2.99, true); },
         "iap",
         {{"product", "no_ads"}, {"currency", "EUR"}, {"price", 2.99}, {"valid", I{1}}}},
        {"purchase, not validated",
         [](auto& h) { h.LogInAppPurchase("coins", "USD", 0.99, false); },
         "iap",
         {{"product", "coins"}, {"currency", "USD"}, {"price", 0.99}, {"valid", I{0}}}},
        {"generic", [](auto& h) { h.LogGenericEvent("market_click"); }, "market_click", {}},
        {"generic with extras", [&](auto& h) { h.LogGenericEventWithParams("chest_rewarded", extras); },
         "chest_rewarded", convertedExtras},
        {"generic with no extras", [](auto& h) { h.LogGenericEventWithParams("empty", {}); }, "empty", {}},
        {"banner impression, place ignored",
         [](auto& h) { h.LogAdImpression(AdUnitType::Banner, "admob", "p1", 0.01, "shop"); },
         "banner_impression",
         {{"network", "admob"}, {"revenue", 0.01}, {"placement_id", "p1"}}},
        {"rewarded impression with a place",
         [](auto& h) { h.LogAdImpression(AdUnitType::Rewarded, "unity", "p2", 0.2, "chest"); },
         "rewarded_impression",
         {{"network", "unity"}, {"revenue", 0.2}, {"placement_id", "p2"}, {"rewarded_place", "chest"}}},
        {"rewarded impression without a place",
         [](auto& h) { h.LogAdImpression(AdUnitType::Rewarded, "unity", "p2", 0.2, ""); },
         "rewarded_impression",
         {{"network", "unity"}, {"revenue", 0.2}, {"placement_id", "p2"}}},
        {"ad request",
         [](auto& h) { h.LogAdRequest(AdUnitType::Interstitial); },
         "ad_request",
         {{"type", "interstitial"}}},
        {"missed opportunity",
         [](auto& h) { h.LogMissedOpportunity(AdUnitType::Rewarded); },
         "missed_opportunity",
         {{"type", "rewarded"}}},
        {"ad load",
         [](auto& h) { h.LogAdStatistics(AdUnitType::Interstitial, AdLoad(), true); },
         "ad_load",
         {{"type", "interstitial"},
          {"load_time", I{840}},
          {"stepback", I{2}},
          {"previous_fill_index", I{4}},
          {"fill_index", I{5}},
          {"is_lat", "1"},
          {"network", "admob"},
          {"line_item_name", "li_7"},
          {"current_floor", "1.5"},
          {"previous_floor", "2"},
          {"sampled", "1"}}},
        {"line item",
         [](auto& h) { h.LogLineItemEvent(Fill(), false); },
         "line_item_request",
         {{"ad_type", "REWARDED_VIDEO"},
          {"stepback", I{1}},
          {"previous_fill_index", I{2}},
          {"fill_index", I{3}},
          {"is_lat", "0"},
          {"network", "unity"},
          {"line_item_name", "li_3"},
          {"current_floor", "0.5"},
          {"previous_floor", "0.7"},
          {"duration", I{1200}},
          {"status", "0"}}},
        {"cross-promotion impression",
         [](auto& h) { h.LogCrossPromoImpression("g1", "Knots", "video_a"); },
         "cross_promo_impression",
         {{"game_id", "g1"}, {"game_name", "Knots"}, {"creative", "video_a"}}},
        {"cross-promotion click",
         [](auto& h) { h.LogCrossPromoClick("g1", "Knots", "video_a"); },
         "cross_promo_click",
         {{"game_id", "g1"}, {"game_name", "Knots"}, {"creative", "video_a"}}},
        {"rate-us choice",
         [](auto& h) { h.LogRateUsChoice(3, 10, true); },
         "rate_us_choice",
         {{"showed_session", I{3}}, {"showed_level", I{10}}, {"choice", I{1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one recording service, so leftovers from the previous case would break
        // the count of one.
        service->events.clear();
        c.call(handler);
        // An ASSERT, because the next lines index events[0]; on failure it ends the whole test,
        // and later cases do not run.
        ASSERT_EQ(service->events.size(), 1u);
        EXPECT_EQ(service->events[0].name, c.name);
        // Vector equality makes order count, and variant equality makes kind count: an int64 1
        // does not match the text "1".
        EXPECT_EQ(service->events[0].parameters, c.parameters);
    }
}

TEST_F(MobileAnalyticsHandlerTest, ATokenBecomesFcmTokenReceivedOnTheMainThreadWhenPushIsOn) {
    for (const bool usePush : {false, true}) {
        SCOPED_TRACE(usePush);
        engine::Runtime rt(std::make_unique<engine::ManualClock>());
        Settings settings;
        settings.UsePushNotifications = usePush;
        // Set before the handler is built and initialised, since the listener counts after Init
        // must reflect it.
        Settings::Override(settings);
        auto fake = std::make_unique<platform::FakePushMessaging>();
        platform::FakePushMessaging* push = fake.get();
        platform::InstallPushMessaging(std::move(fake));
        std::vector<std::string> reported;
        {
            // This handler gets a callback, so the key lands in `reported` and the recording
            // service stays empty, as checked after the block. The inner scope destroys the
            // handler while the fake push service is still installed, so its listeners can be
            // counted afterwards.
            MobileAnalyticsHandler h([&](const std::string& key) { reported.push_back(key); });
            h.Init();
            EXPECT_EQ(push->tokenListeners.size(), usePush ? 1u : 0u);
            EXPECT_EQ(push->messageListeners.size(), usePush ? 1u : 0u);

            // With push off there is no listener, so the token goes nowhere. With push on, only
            // the fixed key is reported, not the token's text.
            push->DeliverToken("token-1");
            push->DeliverMessage({});       // heard and ignored
            EXPECT_TRUE(reported.empty());  // not before the main thread runs it
            rt.StepFrame();
            EXPECT_EQ(reported,
                      usePush ? std::vector<std::string>{"fcm_token_received"} : std::vector<std::string>{});
        }
        EXPECT_TRUE(push->tokenListeners.empty() && push->messageListeners.empty());  // gone with it
        EXPECT_TRUE(service->events.empty());
        // Done last, as `push` is read just above; together with the reset it keeps one pass's
        // push service and settings out of the next.
        platform::InstallPushMessaging(nullptr);
        Settings::Reset();
    }
}

}  // namespace
}  // namespace vesk::analytics

// The catalogue: each event's type name and its own parameters in their order, the ad type names,
// the optional parts of impressions and ad loads, extra maps, and every class read back from its
// stored form as itself.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "event_fixture.h"
#include "sdk/analytics/events/events.h"

namespace vesk::analytics::events {
namespace {

using Maker = std::function<std::unique_ptr<EventBase>()>;

template <class E, class... Args>
Maker Make(Args... args) {
    return [=] { return std::unique_ptr<EventBase>(std::make_unique<E>(args...)); };
}

StepbackAdLoad SomeAdLoad() {
    StepbackAdLoad r;
    r.AdType = "INTERSTITIAL";
    r.Stepback = 2;
    r.FillIndex = 3;
    r.PreviousFillIndex = 1;
    r.IsLat = true;
    r.Network = "admob";
    r.LineItemName = "li-7";
    r.CurrentFloor = "1.5";
    r.PreviousFloor = "2.5";
    r.Duration = 1234;
    return r;
}

StepbackFillEvent SomeFill() {
    StepbackFillEvent r;
    r.AdType = "REWARDED_VIDEO";
    r.Stepback = 4;
    r.FillIndex = 5;
    r.PreviousFillIndex = 6;
    r.Network = "unity";
    r.LineItemName = "li-9";
    r.CurrentFloor = "0.5";
    r.PreviousFloor = "0.75";
    r.Duration = 6000000000;
    return r;
}

AdExpired SomeExpiry() {
    AdExpired r;
    r.Line = "li-3";
    r.Network = "applovin";
    r.Stepback = 1;
    r.IsLat = true;
    r.AdType = "REWARDED_VIDEO";
    return r;
}

// One of every class, with the type name and the event data it must carry. The facade's state
// holds a user with play count 11 and stepback sampling on, and no stepback configuration is cached.
struct CatalogueCase {
    const char* tag;
    Maker make;
    const char* type;
    ParameterList data;
};

// A prediction answer with its optional texts partly missing (they go out empty).
LTVPredictionResponse SomeAnswer() {
    LTVPredictionResponse a;
    a.Range = 4;
    a.Prediction = 1.25;
    a.Model = "m30";
    a.PredictionTimestamp = "1766534400123";
    a.ConversionValue = 9;
    a.ConversionType = 1;
    a.ConversionValueBinaryFormat = "1001";
    a.RangeFormat = "1-2";
    a.ProcessedTimestamp = "1766534400200";
    return a;
}

ConversionValueAcknowledgeItem SomeItem() {
    ConversionValueAcknowledgeItem item = ConversionValueAcknowledgeItem::FromResponse(SomeAnswer(), "com.b");
    item.ConsumeResult = 1;
    item.ConsumeTimestamp = "1766534401000";
    return item;
}

std::vector<CatalogueCase> Catalogue() {
    return {
        {"SessionStartEvent",
         Make<SessionStartEvent>(int64_t{7212345678901234567}, 3),
         "session_start",
         {{"session_id", "7212345678901234567"}, {"session_number", "3"}}},
        {"FirstOpenEvent",
         Make<FirstOpenEvent>(int64_t{1717000000000}),
         "first_open",
         {{"first_open_time", "1717000000000"}}},
        {"AppUpdateEvent",
         Make<AppUpdateEvent>("1.0", "1.1"),
         "app_update",
         {{"from", "1.0"}, {"to", "1.1"}}},
        {"UserEngagement",
         Make<UserEngagement>(1500.5, "bg"),
         "engagement",
         {{"engagement_time_msec", "1500.5"}, {"origin", "bg"}}},
        {"LevelEvent",
         Make<LevelEvent>(12, LevelStatus::Success, 31.5f, ExtraParams{{"moves", 40}}),
         "level_event",
         {{"level", "12"},
          {"progress", "11"},
          {"duration", "31.5"},
          {"status", "1"},
          {"play_count", "11"},
          {"moves", "40"}}},
        {"MarketEvent",
         Make<MarketEvent>("wallpaper", 4, 250.0),
         "market_purchase",
         {{"type", "wallpaper"}, {"id", "4"}, {"cost", "250"}}},
        {"InAppPurchaseEvent",
         Make<InAppPurchaseEvent>("no_ads", "EUR", 2.99, true),
         "iap",
         {{"product", "no_ads"}, {"currency", "EUR"}, {"price", "2.99"}, {"valid", "1"}}},
        {"GenericEvent", Make<GenericEvent>("tutorial_done"), "tutorial_done", {}},
        {"GenericEventWithParams",
         Make<GenericEventWithParams>("shop_open", ExtraParams{{"from", std::string("hud")}, {"coins", 120}}),
         "shop_open",
         {{"from", "hud"}, {"coins", "120"}}},
        {"ImpressionEvent",
         Make<ImpressionEvent>(1, OptString("admob"), OptString("p1"), 0.0125, 2.5, 1.75, std::string("enc"),
                               false),
         "interstitial_impression",
         {{"clearing_price", "2.5"},
          {"last_cpm", "1.75"},
          {"encrypted_cpm", "enc"},
          {"network", "admob"},
          {"placement_id", "p1"},
          {"revenue", "0.0125"},
          {"mediation_mode", ImpressionEvent::MediationMode}}},
        {"AdRequestEvent", Make<AdRequestEvent>(2), "ad_request", {{"type", "rewarded"}}},
        {"MissedOpportunityEvent",
         Make<MissedOpportunityEvent>(1),
         "missed_opportunity",
         {{"type", "interstitial"}}},
        {"AdLoadEvent",
         Make<AdLoadEvent>(1, SomeAdLoad()),
         "ad_load",
         {{"type", "interstitial"},
          {"load_time", "1234"},
          {"stepback", "2"},
          {"previous_fill_index", "1"},
          {"fill_index", "3"},
          {"is_lat", "1"},
          {"network", "admob"},
          {"line_item_name", "li-7"},
          {"current_floor", "1.5"},
          {"previous_floor", "2.5"},
          {"sampled", "1"},
          {"impression_count", "4"},
          {"missed_count", "2"}}},
        {"StepbackFill",
         Make<StepbackFill>(2, SomeFill(), false),
         "line_item_request",
         {{"ad_type", "rewarded"},
          {"is_lat", "0"},
          {"network", "unity"},
          {"line_item_name", "li-9"},
          {"duration", "6000000000"},
          {"status", "0"},
          {"fill_index", "5"},
          {"previous_fill_index", "6"},
          {"current_floor", "0.5"},
          {"previous_floor", "0.75"}}},
        {"AdExpiredEvent",
         Make<AdExpiredEvent>(SomeExpiry()),
         "ad_expired",
         {{"type", "rewarded"},
          {"line_item_name", "li-3"},
          {"network", "applovin"},
          {"stepback", "1"},
          {"is_lat", "1"}}},
        {"CrossPromoImpressionEvent",
         Make<CrossPromoImpressionEvent>("g7", "Knots", "v2.mp4"),
         "cross_promo_impression",
         {{"game_id", "g7"}, {"game_name", "Knots"}, {"creative", "v2.mp4"}}},
        {"CrossPromoClickEvent",
         Make<CrossPromoClickEvent>("g7", "Knots", "v2.mp4"),
         "cross_promo_click",
         {{"game_id", "g7"}, {"game_name", "Knots"}, {"creative", "v2.mp4"}}},
        {"GDPRGaveConsentEvent", Make<GDPRGaveConsentEvent>(false), "gdpr_gave_consent", {{"consent", "0"}}},
        {"RateUsImpressionEvent",
         Make<RateUsImpressionEvent>(),
         "rate_us_impression",
         {{"config_show_level", "-1"}, {"config_show_session", "-1"}, {"config_show_type", "1"}}},
        {"RateUsChoiceEvent",
         Make<RateUsChoiceEvent>(5, 20, true, 4, 15, 2),
         "rate_us_choice",
         {{"showed_session", "5"},
          {"showed_level", "20"},
          {"choice", "1"},
          {"config_show_level", "15"},
          {"config_show_session", "4"},
          {"config_show_type", "2"}}},
        {"PredictionEvent",
         Make<PredictionEvent>(SomeAnswer(), 2),
         "prediction_event",
         {{"ltv_range", "4"},
          {"ltv_prediction", "1.25"},
          {"model", "m30"},
          {"model_version", ""},
          {"model_response_time", ""},
          {"prediction_timestamp", "1766534400123"},
          {"conversion_value", "9"},
          {"conversion_type", "1"},
          {"conversion_value_binary_format", "1001"},
          {"processed_timestamp", "1766534400200"},
          {"trigger_config", "2"},
          {"range_format", "1-2"}}},
        {"D0RangeEvent",
         Make<D0RangeEvent>(SomeAnswer(), 2),
         "d0_range_event",
         {{"ltv_range", "4"},
          {"ltv_prediction", "1.25"},
          {"model", "m30"},
          {"model_version", ""},
          {"model_response_time", ""},
          {"prediction_timestamp", "1766534400123"},
          {"conversion_value", "9"},
          {"conversion_type", "1"},
          {"conversion_value_binary_format", "1001"},
          {"processed_timestamp", "1766534400200"},
          {"trigger_config", "2"},
          {"range_format", "1-2"}}},
        {"ConversionValueConsumeEvent",
         Make<ConversionValueConsumeEvent>(SomeItem(), std::nullopt, 0),
         "conversion_value_event",
         {{"ltv_range", "4"},
          {"ltv_prediction", "1.25"},
          {"previous_ltv_range", "-1"},
          {"previous_ltv_prediction", "-1"},
          {"model", "m30"},
          {"model_version", ""},
          {"model_response_time", ""},
          {"prediction_timestamp", "1766534400123"},
          {"conversion_value", "9"},
          {"previous_conversion_value", "-1"},
          {"conversion_type", "1"},
          {"conversion_value_binary_format", "1001"},
          {"prediction_type", "0"},
          {"processed_timestamp", "1766534400200"},
          {"consume_result", "1"},
          {"consume_timestamp", "1766534401000"},
          {"trigger_config", "0"},
          {"range_format", "1-2"}}},
    };
}

class EventsTest : public pinwood_test::EventFixture {
  protected:
    void SetUp() override {
        EventFixture::SetUp();
        state.user = pinwood_test::SomeUser();
        state.samplingUser = true;
        state.banners = 1;
        state.inters = 4;
        state.rewarded = 6;
        state.missedInters = 2;
        state.missedRewarded = 3;
        VeskGameConfig::Instance().CachedStepbackConfig.reset();
    }
    void TearDown() override {
        VeskGameConfig::Instance().CachedStepbackConfig.reset();
        EventFixture::TearDown();
    }
};

TEST_F(EventsTest, EachEventCarriesItsTypeAndItsParametersInOrder) {
    for (const CatalogueCase& c : Catalogue()) {
        const std::unique_ptr<EventBase> e = c.make();
        EXPECT_EQ(e->TypeTag(), c.tag);
        EXPECT_EQ(e->EventType(), c.type) << c.tag;
        EXPECT_EQ(e->EventData, c.data) << c.tag;
        EXPECT_EQ(e->UserProperties.size(), 9u) << c.tag;  // the common part is built first
    }
    // Every class of the catalogue is in the table above, and the registry knows each.
    EXPECT_EQ(CatalogueClasses().size(), Catalogue().size());
}

TEST_F(EventsTest, EveryClassReadsBackAsItselfWithEveryMember) {
    std::vector<std::unique_ptr<EventBase>> written;
    for (const CatalogueCase& c : Catalogue()) written.push_back(c.make());
    const std::string text = EventsToJsonText(written);
    const auto back = EventsFromJsonText(text);
    ASSERT_EQ(back.size(), written.size());
    for (size_t i = 0; i < back.size(); ++i) {
        const EventBase& w = *written[i];
        const EventBase& r = *back[i];
        EXPECT_EQ(typeid(r), typeid(w)) << w.TypeTag();
        EXPECT_EQ(r.EventType(), w.EventType());
        EXPECT_EQ(r.WithTypeTag(), w.WithTypeTag()) << w.TypeTag();
        EXPECT_EQ(r.WithTypeTag().begin().key(), "$type");
    }
    EXPECT_EQ(EventsToJsonText(back), text);
    // A restored event is not rebuilt: it keeps its own id and time, not fresh ones.
    pinwood_test::FakeNowMillis() += 5000;
    EXPECT_EQ(EventFromJson(written[0]->WithTypeTag())->Time, written[0]->Time);
}

TEST_F(EventsTest, AdTypeNamesAndUpperCaseAdTypes) {
    const struct {
        int32_t type;
        const char* name;
    } names[] = {{0, "banner"}, {1, "interstitial"}, {2, "rewarded"}, {3, ""}, {-1, ""}};
    for (const auto& c : names) {
        EXPECT_EQ(AdTypeName(c.type), c.name);
        EXPECT_EQ(*AdRequestEvent(c.type).Data("type"), c.name);
        EXPECT_EQ(ImpressionEvent(c.type, {}, {}, 0, 0, 0, "", false).EventType(),
                  std::string(c.name) + "_impression");
    }
    const struct {
        const char* text;
        const char* name;
    } texts[] = {{"BANNER", "banner"}, {"INTERSTITIAL", "interstitial"}, {"REWARDED_VIDEO", "rewarded"},
                 {"VIDEO", "banner"},  {"rewarded_video", "banner"},     {"", "banner"}};
    for (const auto& c : texts) {
        EXPECT_EQ(AdTypeName(AdTypeFromText(c.text)), c.name) << c.text;
        AdExpired record = SomeExpiry();
        record.AdType = c.text;
        EXPECT_EQ(*AdExpiredEvent(record).Data("type"), c.name) << c.text;
    }
    AdExpired none;  // no ad type at all, no line or network
    const AdExpiredEvent e(none);
    EXPECT_EQ(*e.Data("type"), "banner");
    EXPECT_EQ(*e.Data("line_item_name"), "");
}

TEST_F(EventsTest, AdExpiredComesFromTheNotificationsText) {
    const auto e = AdExpiredEvent::FromJsonText(
        R"({"line":"li-3","network":"applovin","stepback":1,"is_lat":false,"ad_type":"VIDEO"})");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->EventData, (ParameterList{{"type", "banner"},
                                           {"line_item_name", "li-3"},
                                           {"network", "applovin"},
                                           {"stepback", "1"},
                                           {"is_lat", "0"}}));
    for (const char* text :
         {"", "not json", "[1,2]", "\"text\"", R"({"stepback":"two"})", R"({"is_lat":1})", R"({"line":7})"})
        EXPECT_FALSE(AdExpiredEvent::FromJsonText(text)) << text;
}

TEST_F(EventsTest, ImpressionsLeaveOutWhatTheyDoNotHave) {
    pinwood_test::FakeNowMillis() = 1718000090000;
    state.lastEngagementSent = 1718000000000;
    const struct {
        const char* name;
        ImpressionEvent e;
        std::vector<std::string> keys;
    } cases[] = {
        {"no prices, no encrypted cpm",
         {0, OptString("admob"), OptString("p1"), 0.01, 0, 0, "", false},
         {"network", "placement_id", "revenue", "mediation_mode"}},
        {"negative prices",
         {0, OptString("admob"), OptString("p1"), 0.01, -1, -0.5, "", false},
         {"network", "placement_id", "revenue", "mediation_mode"}},
        {"last cpm only",
         {2, OptString("admob"), OptString("p1"), 0.01, 0, 3, "", false},
         {"last_cpm", "network", "placement_id", "revenue", "mediation_mode"}},
        {"with engagement",
         {0, OptString("admob"), OptString("p1"), 0.01, 0, 0, "x", true},
         {"encrypted_cpm", "network", "placement_id", "revenue", "mediation_mode", "engagement_time_msec"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> keys;
        for (const auto& [k, v] : c.e.EventData) keys.push_back(k);
        EXPECT_EQ(keys, c.keys) << c.name;
    }
    EXPECT_EQ(*cases[3].e.Data("engagement_time_msec"), "90000");

    const ImpressionEvent missing(0, std::nullopt, std::nullopt, 0, 0, 0, "", false);
    EXPECT_EQ(*missing.Data("network"), "");
    EXPECT_EQ(*missing.Data("placement_id"), "");
    EXPECT_EQ(*missing.Data("revenue"), "0");
    EXPECT_EQ(*missing.Data("mediation_mode"), ImpressionEvent::MediationMode);
}

TEST_F(EventsTest, LevelEventsTakeIntegerOrTextLevelsAndTheirExtras) {
    const LevelEvent start(3, LevelStatus::Start, 0.0f);
    EXPECT_EQ(*start.Data("duration"), "0");
    EXPECT_EQ(*start.Data("status"), "2");
    EXPECT_EQ(*start.Data("progress"), *start.Data("play_count"));

    const ExtraParams extras = {{"int", int32_t{3}},
                                {"float", 2.5f},
                                {"long", int64_t{7}},
                                {"double", 0.125},
                                {"flag", true},
                                {"text", std::string("x")},
                                {"null", std::monostate{}},
                                {"level", std::string("shadowed")},
                                {"int", int32_t{4}}};
    const LevelEvent e(std::string("bonus-2"), LevelStatus::Fail, 12.25f, extras);
    EXPECT_EQ(e.EventData, (ParameterList{{"level", "bonus-2"},
                                          {"progress", "11"},
                                          {"duration", "12.25"},
                                          {"status", "0"},
                                          {"play_count", "11"},
                                          {"int", "3"},
                                          {"float", "2.5"},
                                          {"long", "7"},
                                          {"double", "0.125"},
                                          {"flag", "True"},
                                          {"text", "x"}}));

    // Without a user record the counters are 0 and nothing fails.
    state.user.reset();
    const LevelEvent early(1, LevelStatus::Start, 0.0f, {});
    EXPECT_EQ(*early.Data("progress"), "0");
    EXPECT_EQ(early.EventData.size(), 5u);
    EXPECT_TRUE(GenericEventWithParams("empty", {}).EventData.empty());
}

TEST_F(EventsTest, AdLoadsAddTheCachedTuningAndTheSessionCountersOfTheirType) {
    StepbackConfig config;
    config.BannerFirstSkip = "b-skip";
    config.BannerFirstScanGeneral = "b-gen";
    config.BannerFirstScanNetwork = "b-net";
    config.BannerStepbackAfterScan = 10;
    config.InterstitialFirstSkip = "i-skip";
    config.InterstitialFirstScanGeneral = "i-gen";
    config.InterstitialFirstScanNetwork = "i-net";
    config.InterstitialStepbackAfterScan = 11;
    config.RewardedFirstSkip = "r-skip";
    config.RewardedFirstScanGeneral = "r-gen";
    config.RewardedFirstScanNetwork = "r-net";
    config.RewardedStepbackAfterScan = 12;

    const struct {
        int32_t type;
        bool cached;
        ParameterList tail;  // what follows "sampled"
    } cases[] = {
        {0, false, {{"impression_count", "1"}}},
        {1, false, {{"impression_count", "4"}, {"missed_count", "2"}}},
        {2, false, {{"impression_count", "6"}, {"missed_count", "3"}}},
        {0,
         true,
         {{"first_skip", "b-skip"},
          {"first_scan_general", "b-gen"},
          {"first_scan_network", "b-net"},
          {"stepback_after_scan", "10"},
          {"impression_count", "1"}}},
        {1,
         true,
         {{"first_skip", "i-skip"},
          {"first_scan_general", "i-gen"},
          {"first_scan_network", "i-net"},
          {"stepback_after_scan", "11"},
          {"impression_count", "4"},
          {"missed_count", "2"}}},
        {2,
         true,
         {{"first_skip", "r-skip"},
          {"first_scan_general", "r-gen"},
          {"first_scan_network", "r-net"},
          {"stepback_after_scan", "12"},
          {"impression_count", "6"},
          {"missed_count", "3"}}},
        {3, true, {}},  // outside the ad types: stops after the record's own values
        {-1, false, {}},
    };
    for (const auto& c : cases) {
        if (c.cached)
            VeskGameConfig::Instance().CachedStepbackConfig = config;
        else
            VeskGameConfig::Instance().CachedStepbackConfig.reset();
        const AdLoadEvent e(c.type, SomeAdLoad());
        ASSERT_GE(e.EventData.size(), 11u);
        EXPECT_EQ(e.EventData[10].first, "sampled");
        const ParameterList tail(e.EventData.begin() + 11, e.EventData.end());
        EXPECT_EQ(tail, c.tail) << "type " << c.type << (c.cached ? " cached" : "");
    }
    state.samplingUser = false;
    EXPECT_EQ(*AdLoadEvent(0, SomeAdLoad()).Data("sampled"), "0");
}

TEST_F(EventsTest, RateUsImpressionReadsItsConfigurationWithOverrides) {
    remote->active["rate_us_show_level"] = "8";
    remote->active["rate_us_type"] = "not a number";  // a bad override falls back to the table
    const RateUsImpressionEvent e;
    EXPECT_EQ(e.EventData,
              (ParameterList{
                  {"config_show_level", "8"}, {"config_show_session", "-1"}, {"config_show_type", "1"}}));
}

}  // namespace
}  // namespace vesk::analytics::events

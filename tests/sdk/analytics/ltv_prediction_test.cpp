// The lifetime-value prediction: its two windows, the consume rules over stored answers, and the
// requests to the prediction service (the real emulator on loopback) from each trigger. The wall
// clock is the fixture's fake one, the routine's delay steps the manual clock.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/log.h"
#include "facade_fixture.h"
#include "sdk/analytics/ltv_prediction.h"
#include "sdk/core/constants.h"
#include "sdk/core/engine_storage.h"
#include "sdk/core/request_runner.h"
#include "tests/support/emulator_suite.h"
#include "transport_fixture.h"

namespace vesk::analytics {
namespace {

// Drives LTVPrediction against the emulator and reads the outcome from the events sent, the
// requests received and the stored ConversionValueData. A trigger asks for a prediction, the
// answer is stored and reported, and a pause later consumes it with a conversion_value_event. Two
// clocks are involved: Advance moves the wall clock that the windows use, while StepFrame moves
// the one the trigger delay runs on. The conversion record outlives StartRun, so tests plant or
// delete it before calling Start.
constexpr int64_t kSecond = 1000;

class LtvPredictionTest : public pinwood_test::EmulatorSuite<pinwood_test::FacadeFixture> {
  protected:
    void SetUp() override {
        EmulatorSuite::SetUp();
        // A skip in the base SetUp only returns from that function, so it is checked here before
        // the emulator is used.
        if (IsSkipped()) return;
        Settings::Override(pinwood_test::TransportSettings(Emulator().BaseUrl()));
    }

    /// The facade started (its user's first touch is now) and the prediction set up with these
    /// settings over the enabled defaults.
    LTVPrediction& Start(std::map<std::string, std::string> values = {}) {
        // As the tests below show, ltv_trigger 0 requests on a level event, 1 on an interstitial
        // and 2 on a pause. With ltv_conversion_type 0 nothing is requested, 1 asks LtvRange and
        // falls back to D0Range, and 4 asks D0Range alone.
        std::map<std::string, std::string> all{{"enable_ltv_prediction", "1"},
                                               {"ltv_trigger", "2"},
                                               {"ltv_trigger_delay", "0"},
                                               {"ltv_conversion_type", "1"},
                                               {"ltv_prediction_first_n_seconds", "3600"}};
        for (auto& [k, v] : values) all[k] = v;
        Configure(all);
        Started();
        LTVPrediction& ltv = LTVPrediction::Instance();
        // Comes last, once the settings and the user record with its first touch are in place.
        ltv.Init();
        return ltv;
    }

    /// Steps frames until `done` (bounded by real time: the emulator answers on its own threads).
    bool StepUntil(const std::function<bool()>& done) {
        // Real time, not the manual clock: stepping frames moves the manual clock far faster than
        // the emulator can answer.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            rt->StepFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));  // let the service answer
        }
        return true;
    }
    /// Steps until the transport holds `count` events of `type`.
    bool StepUntilSent(const std::string& type, size_t count = 1) {
        return StepUntil([&] { return Sent(type).size() >= count; });
    }
    // The pointers are borrowed from the transport. They stay valid while `sent` grows, because it
    // holds the events through smart pointers.
    std::vector<const EventBase*> Sent(const std::string& type) const {
        std::vector<const EventBase*> found;
        for (const auto& e : transport->sent)
            if (e->EventType() == type) found.push_back(e.get());
        return found;
    }
    // Counts what the emulator has recorded, so tests that loop over cases call Reset before each
    // one.
    size_t RequestsTo(const std::string& endpoint) const { return Emulator().Requests(endpoint).size(); }
    void Answer(const std::string& endpoint, Json patch) const {
        Emulator().Scenario(Json{{"answers", {{endpoint, std::move(patch)}}}});
    }
    // Range gets the same number as ConversionValue, so one expected value can serve for both
    // fields of the consume event.
    static LTVPredictionResponse AnswerWith(int32_t conversionValue, std::string predictionTs,
                                            std::string processedTs = "1") {
        LTVPredictionResponse a;
        a.ConversionValue = conversionValue;
        a.Range = conversionValue;
        a.PredictionTimestamp = std::move(predictionTs);
        a.ProcessedTimestamp = std::move(processedTs);
        return a;
    }
    /// A new process run with no conversion state stored.
    void FreshRun() {
        // The key is deleted after the run begins and before Start loads it. The user record
        // stays, and with it the first touch that both windows count from.
        StartRun();
        EngineStorage::Instance().Delete(Constants::ConversionValueData);
    }
    static void Store(const ConversionValueData& data) {
        // Must come before Start, since the prediction reads its record during Init.
        EngineStorage::Instance().SetString(Constants::ConversionValueData, Json(data).dump());
    }
};

TEST_F(LtvPredictionTest, WindowsCountFromTheFirstTouch) {
    struct Case {
        int64_t ageSeconds;
        bool firstN, firstDay;
    };
    // Both windows leave out their end: with 3600 seconds configured, age 3599 is inside and 3600
    // is not; the day ends in the same way between 86399 and 86400.
    for (const Case c : {Case{0, true, true}, Case{3599, true, true}, Case{3600, false, true},
                         Case{86399, false, true}, Case{86400, false, false}}) {
        SCOPED_TRACE(c.ageSeconds);
        StartRun();
        LTVPrediction& ltv = Start();
        Advance(c.ageSeconds * kSecond);
        EXPECT_EQ(ltv.InFirstNSeconds(), c.firstN);
        EXPECT_EQ(ltv.InFirstDay(), c.firstDay);
        // The user, and so the first touch, carries over to the next case. Winding the clock back
        // makes every age count from the same moment.
        Advance(-c.ageSeconds * kSecond);
    }
    // Disabled: neither window, no state, and the routine ends at once.
    LTVPrediction& off = Start({{"enable_ltv_prediction", "0"}});
    // The clock is back at the first touch, where both windows would hold if enabled, so the false
    // comes from the setting alone.
    EXPECT_FALSE(off.InFirstNSeconds());
    EXPECT_FALSE(off.InFirstDay());
    EXPECT_FALSE(off.Data().has_value());
    off.TriggerOnPause();
    off.OnImpression(1.0);
    EXPECT_EQ(RequestsTo("LtvRange"), 0u);
}

TEST_F(LtvPredictionTest, FirstDayRevenueIsSummedAndKeptAcrossRuns) {
    engine::LogCapture log;
    LTVPrediction& ltv = Start();
    ltv.OnImpression(0.25);
    ltv.OnImpression(0.5);
    EXPECT_TRUE(log.Contains("Current Revenue Sum: 0.75"));
    // Exactly one day after the first touch, the first moment at which revenue no longer counts.
    Advance(86400 * kSecond);
    ltv.OnImpression(10);  // past the first day: not counted
    StartRun();
    // Read back in a new run: 0.25 + 0.5 = 0.75, without the 10 that came too late.
    EXPECT_DOUBLE_EQ(Start().Data()->RevenueSum, 0.75);

    // Unreadable stored state: a new record, the text kept aside.
    EngineStorage::Instance().SetString(Constants::ConversionValueData, "{\"RevenueSum\": \"x\"");
    StartRun();
    EXPECT_DOUBLE_EQ(Start().Data()->RevenueSum, 0);
    EXPECT_EQ(EngineStorage::Instance().GetString(LTVPrediction::kUnreadableDataKey),
              "{\"RevenueSum\": \"x\"");
}

TEST_F(LtvPredictionTest, ConsumeRulesOverStoredAnswers) {
    struct Case {
        const char* name;
        int64_t ageSeconds;
        ConversionValueData stored;
        // What the consume event says: "" when none is sent.
        std::string consumeResult, consumedValue, previousValue;
        int32_t latestConsumedAfter;  // -1: none
        bool usedAfter;
        const char* logLine;
    };
    // A record whose last consumed value is 5, the number that the cases below have to beat.
    ConversionValueData withConsumed5;
    withConsumed5.LatestConsumedConversionValue = AnswerWith(5, "1");
    ConversionValueData noConsumed = ConversionValueData{};

    // Both helpers take the record by value, so the two base records stay unchanged from case to
    // case.
    auto predictions = [](ConversionValueData d, std::vector<LTVPredictionResponse> list) {
        d.Predictions = std::move(list);
        return d;
    };
    auto d0 = [](ConversionValueData d, std::vector<LTVPredictionResponse> list, bool used = false) {
        d.D0Ranges = std::move(list);
        d.UsedPredictionInFirstHour = used;
        return d;
    };
    // Ages choose the path: 10 s is within the first 3600 and looks at predictions first, 4000 s
    // is past them but within the day and looks only at day-0 ranges. With 5 consumed before, a
    // day-0 range of 6 is consumed and one of 4 sends nothing, whereas a prediction of 5 is still
    // reported, with result 0. That report alone sets UsedPredictionInFirstHour. Among 3 at 200, 7
    // at 300 and 9 at 300, the 7 wins as the first with the highest time.
    const std::vector<Case> cases{
        {"none consumed: the latest is consumed, zero included", 10,
         predictions(noConsumed, {AnswerWith(0, "5")}), "1", "0", "-1", 0, true,
         "Will be applying this prediction"},
        {"the latest by prediction time, the earlier on a tie", 10,
         predictions(noConsumed, {AnswerWith(3, "200"), AnswerWith(7, "300"), AnswerWith(9, "300")}), "1",
         "7", "-1", 7, true, "Will be applying"},
        {"equal to the consumed one: reported, not consumed", 10,
         predictions(withConsumed5, {AnswerWith(5, "9")}), "0", "5", "5", 5, true,
         "does not apply because latest consumed Prediction was higher"},
        {"no prediction: the day-0 range instead", 10,
         d0(noConsumed, {AnswerWith(4, "", "2"), AnswerWith(6, "", "3")}), "1", "6", "-1", 6, false,
         "Latest prediction was null. Predictions: 0"},
        {"after the first N seconds: the day-0 range beats the consumed one", 4000,
         d0(withConsumed5, {AnswerWith(6, "")}), "1", "6", "5", 6, false, "Using D0 revenue"},
        {"a lower day-0 range: no event", 4000, d0(withConsumed5, {AnswerWith(4, "")}), "", "", "", 5, false,
         "latest consumed D0 Conversion Value was higher"},
        {"a prediction was used: day-0 ranges never again", 4000, d0(noConsumed, {AnswerWith(6, "")}, true),
         "", "", "", -1, true, "InFirstDay: True"},
        {"after the first day: nothing", 86400, d0(noConsumed, {AnswerWith(6, "")}), "", "", "", -1, false,
         "InFirstDay: False"},
        {"nothing stored in either list", 4000, noConsumed, "", "", "", -1, false,
         "No D0 conversion value found. Nothing else to do."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartRun();
        engine::LogCapture log;
        Store(c.stored);
        // Trigger 0 keeps the pause from requesting and conversion type 0 rules out requests
        // altogether, so only the stored answers decide the outcome.
        LTVPrediction& ltv = Start({{"ltv_trigger", "0"}, {"ltv_conversion_type", "0"}});
        Advance(c.ageSeconds * kSecond);
        const int64_t now = pinwood_test::FacadeNow();
        ltv.TriggerOnPause();  // not the pause trigger: consumes what is stored
        EXPECT_TRUE(log.Contains(c.logLine));
        // No frame is stepped before this: the consuming is done by the time TriggerOnPause
        // returns.
        const auto consumed = Sent("conversion_value_event");
        if (c.consumeResult.empty()) {
            EXPECT_TRUE(consumed.empty());
        } else {
            ASSERT_EQ(consumed.size(), 1u);
            EXPECT_EQ(DataOf(*consumed[0], "consume_result"), c.consumeResult);
            EXPECT_EQ(DataOf(*consumed[0], "conversion_value"), c.consumedValue);
            EXPECT_EQ(DataOf(*consumed[0], "previous_conversion_value"), c.previousValue);
            EXPECT_EQ(DataOf(*consumed[0], "previous_ltv_range"), c.previousValue);
            // Only a value that was really consumed gets a time; a mere report carries 0.
            EXPECT_EQ(DataOf(*consumed[0], "consume_timestamp"),
                      c.consumeResult == "1" ? std::to_string(now) : "0");
            EXPECT_EQ(DataOf(*consumed[0], "trigger_config"), "0");
        }
        const ConversionValueData& after = *ltv.Data();
        EXPECT_EQ(
            after.LatestConsumedConversionValue ? after.LatestConsumedConversionValue->ConversionValue : -1,
            c.latestConsumedAfter);
        EXPECT_EQ(after.UsedPredictionInFirstHour, c.usedAfter);
        if (!c.consumeResult.empty()) {
            // The list is emptied even when the prediction was only reported, so the same answer
            // is not looked at again at the next pause.
            EXPECT_TRUE(after.Predictions.empty());
            // What was consumed is on disk for the next run.
            StartRun();
            // Copied out of the new run's state, which can only have come from storage.
            const auto reread = Start().Data()->LatestConsumedConversionValue;
            EXPECT_EQ(reread ? reread->ConversionValue : -1, c.latestConsumedAfter);
        }
        // Undoes the ageing, so that the next case starts at the first touch again.
        Advance(-c.ageSeconds * kSecond);
    }
}

TEST_F(LtvPredictionTest, APauseRequestsAPredictionAndConsumesItsAnswer) {
    // The three numbers differ, so a field filled from the wrong one would show.
    Answer("LtvRange", {{"conversion_value", 12}, {"ltv_range", 5}, {"ltv_prediction", 2.5}});
    LTVPrediction& ltv = Start();
    ltv.TriggerOnPause();
    ASSERT_TRUE(StepUntilSent("conversion_value_event"));
    const Json sent = Emulator().Requests("LtvRange");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["request"].value("user_id", ""), *Facade().UserData()->UserId);
    // The request carries 0 although ltv_conversion_type is 1: the setting is not passed on as it
    // stands.
    EXPECT_EQ(sent[0]["request"].value("conversion_type", -1), 0);
    ASSERT_EQ(Sent("prediction_event").size(), 1u);
    EXPECT_EQ(DataOf(*Sent("prediction_event")[0], "conversion_value"), "12");
    EXPECT_EQ(DataOf(*Sent("prediction_event")[0], "trigger_config"), "2");
    const EventBase& consumed = *Sent("conversion_value_event")[0];
    EXPECT_EQ(DataOf(consumed, "consume_result"), "1");
    EXPECT_EQ(DataOf(consumed, "ltv_prediction"), "2.5");
    EXPECT_EQ(ltv.Data()->LatestConsumedConversionValue->ConversionValue, 12);
    EXPECT_TRUE(ltv.Data()->UsedPredictionInFirstHour);
    // The day-0 range is a fallback only, so a prediction that arrives must leave it unasked.
    EXPECT_EQ(RequestsTo("D0Range"), 0u);
}

TEST_F(LtvPredictionTest, AFailedPredictionFallsBackToTheDay0Range) {
    struct Case {
        const char* name;
        Json scenario;
        const char* warning;
    };
    // A refusal inside a normal answer and a failed transfer are logged under different names, yet
    // both must lead to the day-0 request.
    const std::vector<Case> cases{
        {"error code", Json{{"answers", {{"LtvRange", {{"error_code", 1}}}}}},
         "Received error: UserDataMissing"},
        {"transport failure", Json{{"faults", {{"LtvRange", {{"outage", true}}}}}},
         "Received error: HttpError"},
        {"status 500", Json{{"faults", {{"LtvRange", {{"status", 500}}}}}}, "Received error: HttpError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Emulator().Reset();
        // Without a fresh record the revenue would add up over the cases, and the second would
        // send 1.0 instead of 0.5.
        FreshRun();
        engine::LogCapture log;
        Emulator().Scenario(c.scenario);
        // Added on top of the case's scenario, whose failure of LtvRange has to stay in force.
        Answer("D0Range", {{"conversion_value", 3}});
        LTVPrediction& ltv = Start();
        // Gives the day-0 request a revenue sum to carry; it is checked below.
        ltv.OnImpression(0.5);
        ltv.TriggerOnPause();
        ASSERT_TRUE(StepUntilSent("conversion_value_event"));
        EXPECT_TRUE(log.Contains(engine::LogChannel::Warning, c.warning));
        EXPECT_TRUE(Sent("prediction_event").empty());
        EXPECT_EQ(Sent("d0_range_event").size(), 1u);
        const Json d0 = Emulator().Requests("D0Range");
        ASSERT_EQ(d0.size(), 1u);
        EXPECT_DOUBLE_EQ(d0[0]["request"].value("revenue_sum", 0.0), 0.5);
        EXPECT_EQ(ltv.Data()->LatestConsumedConversionValue->ConversionValue, 3);
        // The value came from a day-0 range, so the flag stays clear and later day-0 ranges may
        // still be consumed.
        EXPECT_FALSE(ltv.Data()->UsedPredictionInFirstHour);
    }
}

TEST_F(LtvPredictionTest, AFailedDay0RequestStoresNothing) {
    Emulator().Scenario(Json{{"faults", {{"prediction", {{"status", 503}}}}}});
    engine::LogCapture log;
    LTVPrediction& ltv = Start({{"ltv_conversion_type", "4"}});
    ltv.TriggerOnPause();
    // A failed request sends no event to wait for, so the log line marks the moment the answer has
    // been handled.
    ASSERT_TRUE(StepUntil([&] { return log.Contains("Received D0 Conversion value request error."); }));
    // Conversion type 4 goes straight to the day-0 range, without trying a prediction first.
    EXPECT_EQ(RequestsTo("LtvRange"), 0u);
    EXPECT_EQ(RequestsTo("D0Range"), 1u);
    EXPECT_TRUE(ltv.Data()->D0Ranges.empty());
    EXPECT_TRUE(Sent("d0_range_event").empty());
}

TEST_F(LtvPredictionTest, EachTriggerRequestsAfterItsDelayAndOnlyAPauseConsumes) {
    struct Case {
        const char* name;
        const char* trigger;
        // Looks its target up through Instance when called, because the objects of a case's run do
        // not exist yet when the table is built.
        std::function<void()> fire;
        bool requests;
    };
    const std::vector<Case> cases{
        {"level event", "0", [] { VeskAnalytics::Instance()->LogLevelEvent(4, LevelStatus::Start); }, true},
        {"interstitial", "1", [] { LTVPrediction::Instance().OnInterstitialImpression(); }, true},
        {"interstitial, level trigger", "0", [] { LTVPrediction::Instance().OnInterstitialImpression(); },
         false},
        {"level event, interstitial trigger", "1",
         [] { VeskAnalytics::Instance()->LogLevelEvent(4, LevelStatus::Start); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Emulator().Reset();
        FreshRun();
        LTVPrediction& ltv = Start({{"ltv_trigger", c.trigger}, {"ltv_trigger_delay", "5"}});
        c.fire();
        // At 60 frames a second the delay of 5 s ends at frame 300, so a request seen by frame 290
        // would have ignored it.
        for (int frame = 0; frame < 290; ++frame) rt->StepFrame();  // 4.83 s
        EXPECT_EQ(RequestsTo("LtvRange"), 0u);
        if (!c.requests) continue;
        ASSERT_TRUE(StepUntilSent("prediction_event"));
        EXPECT_EQ(RequestsTo("LtvRange"), 1u);
        EXPECT_EQ(ltv.Data()->Predictions.size(), 1u);
        EXPECT_TRUE(Sent("conversion_value_event").empty());  // kept for the pause
        // With trigger 0 or 1 a pause asks for nothing new and consumes the stored answer within
        // the call, so no frames are needed before the checks.
        ltv.TriggerOnPause();
        EXPECT_EQ(Sent("conversion_value_event").size(), 1u);
        EXPECT_TRUE(ltv.Data()->Predictions.empty());
    }
}

TEST_F(LtvPredictionTest, ConversionTypeNoneNeverRequestsButAPauseStillConsumes) {
    ConversionValueData stored;
    stored.Predictions = {{AnswerWith(2, "7")}};
    Store(stored);
    LTVPrediction& ltv =
        Start({{"ltv_conversion_type", "0"}, {"ltv_trigger", "0"}, {"ltv_trigger_delay", "0"}});
    // Together with the level event below, this tries two ways of requesting; the zero delay means
    // that neither would be held back for long.
    ltv.TriggerConversion();
    Facade().LogLevelEvent(1, LevelStatus::Start);
    ltv.TriggerOnPause();
    // Half a second of frames gives a wrongly started request the chance to go out.
    for (int frame = 0; frame < 30; ++frame) rt->StepFrame();
    EXPECT_EQ(RequestsTo("LtvRange") + RequestsTo("D0Range"), 0u);
    // Exactly one: neither the conversion trigger nor the level event consumes, only the pause
    // does.
    EXPECT_EQ(Sent("conversion_value_event").size(), 1u);
}

TEST_F(LtvPredictionTest, APredictionConsumedAtAPauseReachesTheAnalyticsService) {
    VeskAnalytics::SetTransportFactory(nullptr);  // the shipped HTTP transport
    Answer("LtvRange", {{"conversion_value", 21}});
    Start().TriggerOnPause();
    Json stored;
    // The fixture's recorder is out of use here, so the wait polls the emulator until it has
    // stored both events.
    ASSERT_TRUE(StepUntil([&] {
        stored = Emulator().Events("event_type=prediction_event,conversion_value_event");
        return stored.is_array() && stored.size() >= 2;
    }));
    std::map<std::string, Json> byType;
    // Rows are looked up by type, so the order in which they were stored does not matter.
    for (const Json& row : stored) byType[row.value("event_type", "")] = row["event"]["event_data"];
    EXPECT_EQ(byType["prediction_event"].value("conversion_value", ""), "21");
    EXPECT_EQ(byType["conversion_value_event"].value("conversion_value", ""), "21");
    EXPECT_EQ(byType["conversion_value_event"].value("consume_result", ""), "1");
    // Nothing had been consumed before, which is reported as -1 and so stays distinct from a real
    // value of 0.
    EXPECT_EQ(byType["conversion_value_event"].value("previous_conversion_value", ""), "-1");
}

TEST_F(LtvPredictionTest, AnAcknowledgementHasNoAddressAndFailsAtOnce) {
    Start();
    ConversionValueAcknowledgeRequest request;
    request.Data.push_back(ConversionValueAcknowledgeItem::FromResponse(AnswerWith(1, "1"), "com.b"));
    std::vector<SDKError> errors;
    RequestRunner::Post<Json>(
        RequestType::ConversionValueConsume, request, false, [](const Json&) { ADD_FAILURE(); },
        [&](const RequestError& e) { errors.push_back(e.SDKError); });
    // No frame is stepped after Post: the error callback has already run when it returns, and it
    // ran exactly once.
    EXPECT_EQ(errors, std::vector<SDKError>{SDKError::InvalidRequestURL});
    EXPECT_EQ(Emulator().Requests().size(), 0u);
}

}  // namespace
}  // namespace vesk::analytics

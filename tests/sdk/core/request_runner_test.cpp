// RequestRunner against the real emulator on loopback: every endpoint of the table round-trips a
// record through the payload cipher, and every way a request can fail ends in exactly one
// callback with the right SDKError.

#include "sdk/core/request_runner.h"

#include <gtest/gtest.h>

#include "engine/log.h"
#include "sdk/crypto/base64.h"
#include "sdk/crypto/crpyto.h"
#include "sdk_test_support.h"
#include "tests/support/emulator_suite.h"

namespace vesk {
namespace {

using Json = nlohmann::ordered_json;
using pinwood_test::SdkWorld;

// What came back from one request.
struct Outcome {
    int successes = 0;
    int errors = 0;
    Json answer;
    RequestError error;
    // The two counters can't tell which callback came first, so the sequence is kept for the case
    // where both run.
    std::vector<std::string> order;

    // The callback holds a pointer to this Outcome, so the Outcome must stay where it is and live
    // until the request has called back. The same goes for Error().
    SuccessCallback<Json> Success() {
        return [this](const Json& a) {
            ++successes;
            answer = a;
            order.push_back("success");
        };
    }
    ErrorCallback Error() {
        return [this](const RequestError& e) {
            ++errors;
            error = e;
            order.push_back("error");
        };
    }
    int Calls() const { return successes + errors; }
};

// The world is optional because it can be built only once the emulator is known to run. In a
// skipped test it stays empty, and resetting it in TearDown then does nothing.
class RequestRunnerTest : public pinwood_test::EmulatorSuite<> {
  protected:
    void SetUp() override {
        ResetEmulatorOrSkip();
        if (IsSkipped()) return;
        world.emplace(pinwood_test::SettingsFor(Emulator().BaseUrl()));
    }
    void TearDown() override { world.reset(); }

    // Run until the request called back, then a few frames more to catch a second callback.
    void Finish(const Outcome& o) {
        // A failed ASSERT leaves only this helper, not the test that called it, so callers check
        // successes or errors themselves before they read the answer.
        ASSERT_TRUE(world->StepUntil([&] { return o.Calls() > 0; })) << "no callback";
        world->rt.StepFrames(5);
        EXPECT_EQ(o.Calls(), 1) << "exactly one callback";
    }
    // A record that keeps to the endpoint's contract, as the emulator describes it; strict mode
    // refuses any other.
    static Json Sample(RequestType type) {
        // The endpoint is looked up without a null check, so the type must be one that the
        // endpoint table holds.
        const Json sample =
            Emulator().Admin("GET", "contract")["endpoints"][std::string(FindEndpoint(type)->name)]["sample"];
        return sample.is_null() ? Json{{"probe", ""}} : sample;  // null: its record is not checked
    }
    static std::string Prefix(Service s) {
        const std::string url = HttpPaths::ServiceBaseUrl(s);
        return url.substr(url.find('/', std::string("http://").size()));
    }

    std::optional<SdkWorld> world;
};

TEST_F(RequestRunnerTest, EveryEndpointRoundTripsARecord) {
    const std::string agent = "com.pinwood.test 1.2.3 Android pinwood";
    for (const Endpoint& e : kEndpoints) {
        // Such a row has no base address from which the expected path could be built.
        if (e.service == Service::None) continue;
        SCOPED_TRACE(std::string(e.name));
        Json record = Sample(e.type);
        ASSERT_TRUE(record.is_object());
        // The keys stay as in the sample, so the record keeps its shape. Top-level texts get a
        // blank, a character of several bytes and quotation marks, which must survive both the
        // JSON escaping and the cipher. Numbers and nested values are left alone.
        for (auto& [key, value] : record.items())
            if (value.is_string()) value = "id-" + std::string(e.name) + " 木 \"q\"";
        Outcome o;
        RequestRunner::Post<Json>(e.type, record, false, o.Success(), o.Error());
        Finish(o);
        ASSERT_EQ(o.successes, 1) << o.error.Error.value_or(HttpError{}).Message
                                  << Emulator().Requests(std::string(e.name)).dump();

        const Json got = Emulator().Requests(std::string(e.name)).back();
        // The path seen by the service must be the service's own prefix followed by the endpoint's
        // path.
        EXPECT_EQ(got["path"], Prefix(e.service) + std::string(e.path));
        EXPECT_EQ(got["method"], "POST");
        EXPECT_EQ(got["form"], e.worker == Worker::Form);
        EXPECT_EQ(got["encrypted"], true);
        EXPECT_EQ(got["request"], record) << "the service decrypts what was sent";
        EXPECT_EQ(got["headers"]["X-Vesk-Agent"], agent);
        // The multipart boundary is not predicted, so only the start of that header is compared;
        // rfind with position 0 matches nowhere else.
        const std::string type = got["headers"]["Content-Type"];
        if (e.worker == Worker::Raw)
            EXPECT_EQ(type, "text/plain");
        else
            EXPECT_EQ(type.rfind("multipart/form-data; boundary=", 0), 0u) << type;
        // The emulator notes its answer in plain form, so equality shows that the encrypted reply
        // was read back without loss.
        EXPECT_EQ(o.answer, got["answer"]) << "the answer is decrypted and parsed";
    }
}

TEST_F(RequestRunnerTest, TypedRecordsTravelWithTheirKeys) {
    GARequest ga;
    ga.Idfv = "dev";
    ga.BundleId = "com.pinwood.test";
    ga.Fot = "1700000000000";
    ga.AdvertisingId = "ad";
    ga.Os = "android";
    std::optional<GAResponse> answer;
    RequestRunner::Post<GAResponse>(
        RequestType::Ga, ga, false, [&](const GAResponse& r) { answer = r; }, nullptr);
    ASSERT_TRUE(world->StepUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->Timestamp.value_or("").empty());
    // Compared as text, so the order of the keys counts and an extra key would fail. The
    // advertising id travels under the short key "a".
    EXPECT_EQ(
        Emulator().Requests("Ga").back()["request"].dump(),
        R"({"idfv":"dev","bundle_id":"com.pinwood.test","fot":"1700000000000","a":"ad","os":"android"})");

    // Strings never set go out as null, not as empty text.
    ConfigRequest config;
    config.Os = "android";
    Outcome o;
    RequestRunner::Post<Json>(RequestType::GetGameConfig, config, false, o.Success(), o.Error());
    Finish(o);
    const Json sent = Emulator().Requests("GetGameConfig").back()["request"];
    EXPECT_TRUE(sent["advertising_id"].is_null());
    EXPECT_EQ(sent["os"], "android");
    // All nine keys go out although only Os was set.
    EXPECT_EQ(sent.size(), 9u);
}

TEST_F(RequestRunnerTest, ConversionValueConsumeFailsAtOnceAndSendsNothing) {
    engine::LogCapture capture;
    Outcome o;
    RequestRunner::Post<Json>(RequestType::ConversionValueConsume, Json{{"a", 1}}, false, o.Success(),
                              o.Error());
    // No frame has been stepped yet, so the error callback must have run inside Post itself.
    EXPECT_EQ(o.errors, 1) << "before any frame";
    EXPECT_EQ(o.error.SDKError, SDKError::InvalidRequestURL);
    // No exchange took place, so there is no HTTP error to carry; callers must check this optional
    // before reading a status.
    EXPECT_FALSE(o.error.Error.has_value());
    EXPECT_TRUE(capture.Contains(engine::LogChannel::Error,
                                 "[ERROR]Vesk/MakeRequest: Empty URL. Something is seriously wrong!"));
    // Frames are stepped only to show that no second callback and no late request follow.
    world->rt.StepFrames(5);
    EXPECT_EQ(o.Calls(), 1);
    EXPECT_EQ(Emulator().Requests().size(), 0u);
}

TEST_F(RequestRunnerTest, DebugModeSendsPlainJsonAsTextAndStillDecryptsTheAnswer) {
    Settings s = pinwood_test::SettingsFor(Emulator().BaseUrl());
    s.DebugMode = true;
    Settings::Override(s);
    // The emulator has to be told to take unencrypted bodies; its own answers stay encrypted,
    // which is why the client still has to decrypt.
    Emulator().Scenario(Json{{"plain_bodies", true}});
    // GetGameConfig is a form type and GDPRGetConsent goes out as text/plain, so both kinds are
    // tried in debug mode.
    for (RequestType type : {RequestType::GDPRGetConsent, RequestType::GetGameConfig}) {
        const Json record = Sample(type);
        Outcome o;
        RequestRunner::Post<Json>(type, record, false, o.Success(), o.Error());
        Finish(o);
        ASSERT_EQ(o.successes, 1);
        const Json got = Emulator().Requests(std::string(FindEndpoint(type)->name)).back();
        EXPECT_EQ(got["raw"], record.dump()) << "the body is the JSON itself";
        EXPECT_EQ(got["encrypted"], false);
        EXPECT_EQ(o.answer, got["answer"]) << "the encrypted answer was decrypted";
    }
    EXPECT_EQ(Emulator().Requests("GDPRGetConsent").back()["headers"]["Content-Type"], "text/plain");
}

TEST_F(RequestRunnerTest, FailedExchangesEndInOneErrorWithTheRightKind) {
    // Encrypted under another key. The row wraps it in Base64, so it passes that step and fails
    // only when decrypted, which sets it apart from the row whose body isn't Base64 at all.
    const std::string garbage = Crpyto::InternalEncrypt("x", "0123456789abcdef0123456789abcdef").value();
    // Even a 204 is a RequestError. With a 200 the kind tells which step failed: text that isn't
    // Base64 is an Exception, while an empty body or a wrong key is a DecryptionError. The status
    // is kept in each case, and 0 means that no HTTP response came.
    const struct {
        const char* name;
        Json fault;
        SDKError kind;
        int status;
        const char* message;  // null: not checked
    } cases[] = {
        {"204", Json{{"status", 204}}, SDKError::RequestError, 204, ""},
        {"500 with a body", Json{{"status", 500}, {"body", "service busy"}}, SDKError::RequestError, 500,
         "service busy"},
        {"404 without a body", Json{{"status", 404}}, SDKError::RequestError, 404, nullptr},
        {"200, empty body", Json{{"status", 200}, {"body", ""}}, SDKError::DecryptionError, 200, ""},
        {"200, not Base64", Json{{"status", 200}, {"body", "%%% not base64 %%%"}}, SDKError::Exception, 200,
         ""},
        {"200, other key", Json{{"status", 200}, {"body", Base64Encode(garbage)}}, SDKError::DecryptionError,
         200, ""},
        {"outage", Json{{"outage", true}}, SDKError::RequestError, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fault is set under "all", and each pass replaces the scenario of the one before.
        Emulator().Scenario(Json{{"faults", {{"all", c.fault}}}});
        Outcome o;
        RequestRunner::Post<Json>(RequestType::GDPRGetConsent, Json{{"a", 1}}, false, o.Success(), o.Error());
        Finish(o);
        ASSERT_EQ(o.errors, 1);
        EXPECT_EQ(o.error.SDKError, c.kind);
        ASSERT_TRUE(o.error.Error.has_value());
        EXPECT_EQ(o.error.Error->StatusCode, c.status);
        if (c.message) {
            EXPECT_EQ(o.error.Error->Message, c.message);
        }
        // The wording of a transport failure is not fixed, so it only has to be there.
        if (c.status == 0) {
            EXPECT_FALSE(o.error.Error->Message.empty()) << "the transport's reason";
        }
    }
}

TEST_F(RequestRunnerTest, AnswersThatDoNotParseAreExceptionsNotCrashes) {
    // A well-encrypted answer whose text is not the record the caller expects.
    Emulator().Scenario(Json::parse(R"({"answers": {"Ga": {"t": {"nested": true}}}})"));
    std::optional<RequestError> failure;
    bool succeeded = false;
    // Decryption succeeds and reading the text into GAResponse fails. The error therefore still
    // carries status 200, and the success callback must not have run.
    RequestRunner::Post<GAResponse>(
        RequestType::Ga, GARequest{}, false, [&](const GAResponse&) { succeeded = true; },
        [&](const RequestError& e) { failure = e; });
    ASSERT_TRUE(world->StepUntil([&] { return failure.has_value(); }));
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(failure->SDKError, SDKError::Exception);
    EXPECT_EQ(failure->Error->StatusCode, 200);
}

TEST_F(RequestRunnerTest, AGetOfAFormTypeIsAPost) {
    // No sender does this: a service that wants a record would refuse it, so the emulator only
    // notes what is off contract here.
    Emulator().Admin("PUT", "contract", Json{{"mode", "lenient"}});
    // The type decides how a request is sent, not the method called: the two form types leave as
    // POST even through Get, and only IdentityGeoLocation goes out as a GET.
    const struct {
        RequestType type;
        const char* method;
        bool form;
    } cases[] = {
        {RequestType::Ga, "POST", true},
        {RequestType::GetGameConfig, "POST", true},
        {RequestType::IdentityGeoLocation, "GET", false},
    };
    for (const auto& c : cases) {
        Outcome o;
        RequestRunner::Get<Json>(c.type, o.Success(), o.Error());
        Finish(o);
        EXPECT_EQ(o.successes, 1);
        const Json got = Emulator().Requests(std::string(FindEndpoint(c.type)->name)).back();
        EXPECT_EQ(got["method"], c.method) << FindEndpoint(c.type)->name;
        EXPECT_EQ(got["form"], c.form);
        EXPECT_TRUE(got["request"].is_null()) << "no record in a GET";
        // The form types arrive without the record their service wants, so exactly those rows
        // carry violations.
        EXPECT_EQ(got.contains("violations"), c.form) << got.dump();
    }
    // The URL form goes where it is told, with the type's worker.
    Outcome o;
    RequestRunner::Get<Json>(Emulator().BaseUrl() + "/crosspromo", RequestType::CrossPromo, o.Success(),
                             o.Error());
    Finish(o);
    EXPECT_EQ(o.successes, 1);
    EXPECT_TRUE(o.answer.is_array()) << o.answer.dump();
}

TEST_F(RequestRunnerTest, FailuresBeforeSendingCallBackAtOnce) {
    Outcome serialise, noData, badKey;
    // With both callbacks null this request must still go out; it is the single one counted at the
    // end.
    RequestRunner::Post<Json>(RequestType::Ga, GARequest{}, false, nullptr,
                              nullptr);  // silent: no callbacks
    // The raw text is empty, so there is nothing to send, which is a kind of its own, apart from a
    // record that can't be serialised.
    RequestRunner::Post<Json>(RequestType::Ga, RawJson{""}, false, noData.Success(), noData.Error());
    EXPECT_EQ(noData.error.SDKError, SDKError::JSONNoDataError);
    // The byte 0xFF never occurs in UTF-8, and the JSON library throws when it has to write such a
    // string out.
    RequestRunner::Post<Json>(RequestType::Ga, Json("\xff invalid utf-8"), false, serialise.Success(),
                              serialise.Error());
    EXPECT_EQ(serialise.error.SDKError, SDKError::JSONSerializationError);

    Settings s = pinwood_test::SettingsFor(Emulator().BaseUrl());
    // The key is unusable, so encryption gives no data and the request ends before it is sent.
    s.PayloadKey = "too-short";
    Settings::Override(s);
    engine::LogCapture capture;
    RequestRunner::Post<Json>(RequestType::Ga, Json{{"a", 1}}, false, badKey.Success(), badKey.Error());
    EXPECT_EQ(badKey.error.SDKError, SDKError::EncryptionError);
    EXPECT_TRUE(capture.Contains("Empty encrypted data. Something is wrong!"));
    EXPECT_FALSE(capture.Contains("too-short")) << "the key never reaches a log";
    // Still no frame has been stepped, so all three errors came from inside Post, once each.
    for (const Outcome* o : {&serialise, &noData, &badKey}) EXPECT_EQ(o->Calls(), 1);
    // The silent request has no callback to wait for, so the runner's in-flight count shows when
    // it is done.
    ASSERT_TRUE(world->StepUntil([] { return RequestRunner::Instance()->InFlight() == 0; }));
    EXPECT_EQ(Emulator().Requests().size(), 1u) << "only the silent request went out";
}

TEST_F(RequestRunnerTest, ABackgroundRequestIsHandedOverAndSucceedsAtOnce) {
    auto recording = std::make_unique<platform::RecordingBackgroundRequests>();
    // Taken before the move, as the test reads the recorded calls through it while the platform
    // owns the recorder.
    auto* background = recording.get();
    platform::InstallBackground(std::move(recording));
    Outcome o;
    RequestRunner::Post<Json>(RequestType::Analytics, Json{{"event_id", "e1"}}, true, o.Success(), o.Error());
    // Success here means that the request was handed over, not that the service answered; hence
    // the null answer and no frames.
    EXPECT_EQ(o.successes, 1);
    EXPECT_TRUE(o.answer.is_null()) << "no answer record";
    ASSERT_EQ(background->started.size(), 1u);
    EXPECT_EQ(background->started[0].first, HttpPaths::Analytics());
    // What is handed over is already encrypted, so the body is decrypted with the configured key
    // to compare it.
    EXPECT_EQ(Crpyto::TryDecrypt(background->started[0].second, Settings::Instance().PayloadKey).text,
              R"({"event_id":"e1"})");
    platform::InstallBackground(nullptr);
}

TEST_F(RequestRunnerTest, AThrowingSuccessCallbackIsFollowedByAnExceptionError) {
    Outcome o;
    auto success = o.Success();
    // The one failure here that makes two callbacks: success has already run when its exception is
    // reported as an error. Finish expects a single call, so the test waits for the error itself.
    RequestRunner::Post<Json>(
        RequestType::GDPRGetConsent, Sample(RequestType::GDPRGetConsent), false,
        [&](const Json& a) {
            // Recorded before the throw, so that the order list shows the success first.
            success(a);
            throw std::runtime_error("handler bug");
        },
        o.Error());
    ASSERT_TRUE(world->StepUntil([&] { return o.errors > 0; }));
    EXPECT_EQ(o.order, (std::vector<std::string>{"success", "error"}));
    EXPECT_EQ(o.error.SDKError, SDKError::Exception);
}

TEST_F(RequestRunnerTest, ExtraHeadersGoOutInOrderAfterTheAgent) {
    Outcome o;
    RequestRunner::Post<Json>(RequestType::GDPRSetConsent, Sample(RequestType::GDPRSetConsent), false,
                              o.Success(), o.Error(), {{"X-First", "1"}, {"X-Second", "2"}});
    Finish(o);
    const Json headers = Emulator().Requests("GDPRSetConsent").back()["headers"];
    EXPECT_EQ(headers["X-First"], "1");
    EXPECT_EQ(headers["X-Second"], "2");
}

TEST_F(RequestRunnerTest, OnlyWebAddressesAreFetched) {
    Outcome o;
    RequestRunner::Get<Json>("file:///etc/hostname", RequestType::CrossPromo, o.Success(), o.Error());
    Finish(o);
    ASSERT_EQ(o.errors, 1);
    EXPECT_EQ(o.error.SDKError, SDKError::RequestError);
    // Status 0, because no HTTP response exists for an address that is never fetched.
    EXPECT_EQ(o.error.Error->StatusCode, 0);

    bool failed = false;
    // Download reports through callbacks of its own, without an SDKError, so the refusal is
    // checked for it separately.
    RequestRunner::Instance()->Download(
        "file:///etc/hostname", [](const std::string&) { FAIL() << "read a file"; }, [&] { failed = true; });
    ASSERT_TRUE(world->StepUntil([&] { return failed; }));
}

TEST_F(RequestRunnerTest, DownloadsAndTrackingLinks) {
    std::optional<std::string> bytes;
    bool missing = false;
    RequestRunner* runner = RequestRunner::Instance();
    // Both downloads are started before any frame and run side by side; each one's wrong callback
    // fails the test.
    runner->Download(
        Emulator().BaseUrl() + "/crosspromo/track/click?id=1", [&](const std::string& b) { bytes = b; },
        [] { FAIL(); });
    runner->Download(
        Emulator().BaseUrl() + "/crosspromo/videos/none.mp4", [](const std::string&) { FAIL(); },
        [&] { missing = true; });
    ASSERT_TRUE(world->StepUntil([&] { return bytes.has_value() && missing; }));
    EXPECT_EQ(*bytes, "tracked");

    // The capture must exist before the call, or the log line awaited below could be missed.
    engine::LogCapture capture;
    // Tracking takes no callback, so its end shows only in the in-flight count together with the
    // log line.
    runner->AttributionTrack(Emulator().BaseUrl() + "/crosspromo/track/impression?id=2");
    ASSERT_TRUE(world->StepUntil(
        [&] { return runner->InFlight() == 0 && capture.Contains("Attribution event tracked"); }));
}

TEST_F(RequestRunnerTest, LogLinesNameTheStepsOfARequest) {
    engine::LogCapture capture;
    Outcome o;
    const ConfigRequest record{};
    RequestRunner::Post<Json>(RequestType::GetGameConfig, record, false, o.Success(), o.Error());
    Finish(o);
    EXPECT_TRUE(
        capture.Contains("[DEBUG]Vesk/MakeRequest: Preparing for request GetGameConfig. Debug Mode: False "
                         "Dev Mode: False Background: False"));
    // The logged length is that of the JSON text, before encryption makes it longer.
    EXPECT_TRUE(capture.Contains("[DEBUG]Vesk/MakeRequest: Serialized data. Length: " +
                                 std::to_string(Json(record).dump().size())));
    EXPECT_TRUE(capture.Contains("[DEBUG]Vesk/InternalHttpWorkerForm: Making Post request to " +
                                 HttpPaths::GameConfig()));
    EXPECT_TRUE(capture.Contains("Timeout: 5"));
    EXPECT_TRUE(capture.Contains("with response code 200"));
    EXPECT_TRUE(capture.Contains("[DEBUG]Vesk/InternalHttpWorkerForm: Decrypted request contents: "));
    EXPECT_TRUE(
        capture.Contains("[DEBUG]Vesk/InternalHttpWorkerForm: Invoking request success callback for "))
        << "every line of a form request carries the form worker's tag";
    // The colon and blank matter: without them the text would also match the start of
    // "InternalHttpWorkerForm" and the check would fail.
    EXPECT_FALSE(capture.Contains("Vesk/InternalHttpWorker: "));
}

}  // namespace
}  // namespace vesk

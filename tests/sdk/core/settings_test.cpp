// The SDK's build-time settings: the shipped file, fields that are missing or of the wrong kind,
// a file that is not JSON, and the payload key, which never reaches a log.

#include "sdk/core/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "engine/resources.h"
#include "sdk/crypto/crpyto.h"
#include "sdk_test_support.h"

namespace vesk {
namespace {

using pinwood_test::ShippedSettingsFile;

// Reads the file directly instead of through Settings, so the test sees the raw keys and not what
// the loader made of them. A missing file fails the test too, because parsing an unreadable stream
// throws.
engine::Json ShippedJson() {
    std::ifstream in(ShippedSettingsFile());
    return engine::Json::parse(in);
}

TEST(SettingsTest, ShippedFileHasEveryFieldAndPointsAtTheLocalEmulator) {
    // The keys are collected in the order the JSON object yields them and compared as a list, so a
    // missing, extra or misplaced key fails.
    const engine::Json json = ShippedJson();
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
    const auto names = Settings::FieldNames();
    EXPECT_EQ(keys, std::vector<std::string>(names.begin(), names.end()))
        << "every field, in declaration order";

    std::vector<std::string> problems;
    const Settings s = Settings::FromJson(json, &problems);
    // The message after the check is evaluated only when the check fails, so front() is never
    // called on an empty list.
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_EQ(s.PayloadKey.size(), 32u);
    // rfind with start position 0 can match at the very beginning only, so a result of 0 means
    // "starts with this prefix".
    for (const std::string& url :
         {s.ConsentServiceUrl, s.ConfigServiceUrl, s.AnalyticsServiceUrl, s.IdentityServiceUrl,
          s.CrossPromoServiceUrl, s.PredictionServiceUrl, s.GAServiceUrl, s.RemoteConfigServiceUrl,
          s.PrivacyBaseUrl, s.StoreBaseUrl})
        EXPECT_EQ(url.rfind("http://127.0.0.1:8787/", 0), 0u) << url;
    // The tracker takes a bare host and port, with no scheme and no path, unlike the service
    // addresses above.
    EXPECT_EQ(s.TrackerAddress, "127.0.0.1:8788");
    EXPECT_TRUE(s.DisableAutoInit) << "the loading scene starts the SDK";
}

TEST(SettingsTest, MissingFieldsReadBlankAndWrongKindsAreNamed) {
    // Nine entries, four complaints: text for a flag, a log level of 7, a number for an address
    // and an unknown name. The null GameName and the fields left out are accepted silently, and
    // AttributionEnvironment 1 reads as Production.
    const engine::Json json = {
        {"TarnGameId", "g1"},
        {"DebugMode", "yes"},
        {"LogLevel", 7},
        {"HTTPRequestTimeout", 30},
        {"BannerBackgroundColor", {0.5, 0.25, 1, 1}},
        {"AttributionEnvironment", 1},
        {"GameName", nullptr},
        {"GAServiceUrl", 12},
        {"Typo", true},
    };
    std::vector<std::string> problems;
    const Settings s = Settings::FromJson(json, &problems);
    EXPECT_EQ(s.TarnGameId, "g1");
    EXPECT_EQ(s.HTTPRequestTimeout, 30);
    EXPECT_EQ(s.BannerBackgroundColor, (Color{0.5f, 0.25f, 1, 1}));
    EXPECT_EQ(s.AttributionEnvironment, AttributionEnvironment::Production);
    // Wrong kinds and absent fields read as empty, 0, false.
    EXPECT_FALSE(s.DebugMode);
    // 7 is a number, yet it is reported and the level falls back to Error.
    EXPECT_EQ(s.LogLevel, LogLevel::Error);
    EXPECT_EQ(s.GAServiceUrl, "");
    EXPECT_EQ(s.GameName, "");
    EXPECT_EQ(s.ConfigServiceUrl, "");
    EXPECT_FALSE(s.UseCrossPromotion);
    // An assertion that stops the test, because the lines below index the list. The position of
    // each problem is checked as well.
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_NE(problems[0].find("DebugMode"), std::string::npos);
    EXPECT_NE(problems[1].find("LogLevel"), std::string::npos);
    EXPECT_NE(problems[2].find("GAServiceUrl"), std::string::npos);
    EXPECT_NE(problems[3].find("unknown field Typo"), std::string::npos);
}

// The key is 16 characters long, half the required 32. The problem must name the field and the
// rule but not quote the value.
TEST(SettingsTest, ABadKeyIsReportedWithoutItsText) {
    const std::string key = "short-secret-key";
    std::vector<std::string> problems;
    const Settings s = Settings::FromJson({{"PayloadKey", key}}, &problems);
    EXPECT_EQ(s.PayloadKey, key) << "kept, so every encryption fails loudly rather than silently plain";
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("PayloadKey must be 32 ASCII characters"), std::string::npos);
    EXPECT_EQ(problems[0].find(key), std::string::npos);
}

// Gives each test its own resource folder and no loaded settings. A test writes its file first and
// then asks for the settings, because loading happens on first use.
struct SettingsResourceTest : ::testing::Test {
    void SetUp() override {
        root = pinwood_test::FreshDir("sdk_settings", pinwood_test::CurrentTestName());
        // Earlier roots are dropped so that a settings file from elsewhere cannot be found in
        // place of this folder's.
        engine::Resources::Get().ClearRoots();
        engine::Resources::Get().AddRoot(root.string());
        Settings::Reset();
    }
    // The loaded settings are process-wide and would otherwise carry this test's values into the
    // next one.
    void TearDown() override { Settings::Reset(); }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // caller loads it.
    void WriteSettings(const std::string& text) { std::ofstream(root / "VeskSettings.json") << text; }

    engine::Runtime rt{std::make_unique<engine::ManualClock>()};
    std::filesystem::path root;
};

TEST_F(SettingsResourceTest, LoadedOnceFromTheResource) {
    WriteSettings(R"({"TarnGameId": "from-file", "PayloadKey": "0123456789abcdef0123456789abcdef"})");
    // The capture has to exist before the first access below, which does the loading, or lines
    // logged during the load would be missed.
    engine::LogCapture capture;
    ASSERT_NE(Settings::NullableInstance(), nullptr);
    EXPECT_EQ(Settings::Instance().TarnGameId, "from-file");
    // The file really changes here, so the old value in the next check can come only from the kept
    // copy.
    WriteSettings(R"({"TarnGameId": "changed"})");
    EXPECT_EQ(Settings::Instance().TarnGameId, "from-file") << "kept for the process";
    EXPECT_FALSE(capture.Contains("0123456789abcdef")) << "the key never reaches a log";
    // The cipher's process key is the setting's.
    const std::string sealed = Crpyto::Encrypt("hello");
    EXPECT_EQ(Crpyto::TryDecrypt(sealed, "0123456789abcdef0123456789abcdef").text, "hello");
    // Its failures are SDK log lines: a failed tag check on the exception channel as it is, a
    // misuse as an error.
    EXPECT_EQ(Crpyto::Decrypt(Crpyto::TryEncrypt("hello", std::string(32, 'k')).text), "");
    EXPECT_TRUE(capture.Contains(engine::LogChannel::Exception, "mac check in GCM failed"));
    // Dropping the settings also takes the key from the cipher. Encrypt then returns empty text
    // and logs an error, and does not load the settings again by itself.
    Settings::Reset();
    EXPECT_FALSE(Crpyto::HasKey());
    EXPECT_EQ(Crpyto::Encrypt("hello"), "");
    EXPECT_TRUE(
        capture.Contains(engine::LogChannel::Error, "[ERROR]Vesk/InternalEncrypt: Key needs to be 256 bit!"));
}

// No file is written here. NullableInstance tells the caller that nothing was loaded, while
// Instance still returns a usable blank object.
TEST_F(SettingsResourceTest, MissingResourceIsBlankAndNullable) {
    EXPECT_EQ(Settings::NullableInstance(), nullptr);
    EXPECT_EQ(Settings::Instance().TarnGameId, "");
    EXPECT_FALSE(Settings::Instance().DebugMode);
}

// Each text has a good TarnGameId before the broken spot, and it must still read as empty: nothing
// parsed before the error is kept. The second literal is split after \x01 because the hex escape
// would otherwise swallow the letters "cdef" that follow.
TEST_F(SettingsResourceTest, MalformedFileIsAClearErrorAtLoad) {
    // Broken after the key, inside the key string (where the parser's own message would quote it),
    // and a number beyond a double's range (which the parser refuses with another exception).
    for (const char* text :
         {R"({"TarnGameId": "x", "PayloadKey": "0123456789abcdef0123456789abcdef",)",
          "{\"TarnGameId\": \"x\", \"PayloadKey\": \"0123456789abcdef0123456789ab\x01"
          "cdef\"}",
          R"({"TarnGameId": "x", "PayloadKey": "0123456789abcdef0123456789abcdef", "n": 6e666})"}) {
        SCOPED_TRACE(text);
        // The previous text's failed load is remembered, so without this the new file would not be
        // read.
        Settings::Reset();
        WriteSettings(text);
        // A new capture for each text, so an error logged for an earlier one cannot satisfy the
        // checks.
        engine::LogCapture capture;
        EXPECT_EQ(Settings::NullableInstance(), nullptr);
        EXPECT_EQ(Settings::Instance().TarnGameId, "");
        EXPECT_TRUE(capture.Contains(engine::LogChannel::Error, "is not valid JSON"));
        EXPECT_TRUE(capture.Contains(engine::LogChannel::Error, "every setting reads as empty"));
        // Looks for the first 16 characters, which stand before the break in each text, so a
        // partly quoted key is found too.
        EXPECT_FALSE(capture.Contains("0123456789abcdef"));
    }
}

}  // namespace
}  // namespace vesk

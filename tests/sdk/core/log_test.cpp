// The SDK logger: one line format, a threshold that decides what is written, and the start-up
// threshold taken from storage before settings.

#include "sdk/core/log.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/log.h"
#include "sdk/core/constants.h"
#include "sdk/core/engine_storage.h"
#include "sdk_test_support.h"

namespace vesk {
namespace {

using engine::LogChannel;

// The threshold goes to Debug first because at Error the Debug and Warn calls would write nothing,
// and the three lines indexed below would not be there.
TEST(LogTest, LinesReadLevelSdkTagMessage) {
    EXPECT_EQ(Log::Format("MakeRequest", "DEBUG", "Serialized data. Length: 120"),
              "[DEBUG]Vesk/MakeRequest: Serialized data. Length: 120");
    engine::LogCapture capture;
    Log& log = Log::Instance();
    log.SetLogLevel(LogLevel::Debug);
    // Placeholders are filled by index, so {0} takes "id", {1} takes 0.25 and {2} takes 200. The
    // second argument is the tag that follows "Vesk/".
    log.Debug(Format("Request returned ({0}) in {1}s with response code {2}", "id", 0.25, 200),
              "InternalHttpWorker");
    log.Warn(true, "Tag");
    log.Exception(std::runtime_error("boom"), "Ignored");
    // The Log instance is shared by the tests, so its threshold goes back to Error before the
    // ASSERT below, which can leave the test early.
    log.SetLogLevel(LogLevel::Error);
    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text,
              "[DEBUG]Vesk/InternalHttpWorker: Request returned (id) in 0.25s with response code 200");
    EXPECT_EQ(lines[0].channel, LogChannel::Normal);
    // A bool passed as the message is written as a word with a capital letter, not as 1 or true.
    EXPECT_EQ(lines[1].text, "[WARN]Vesk/Tag: True");
    EXPECT_EQ(lines[1].channel, LogChannel::Warning);
    EXPECT_EQ(lines[2].text, "boom") << "exceptions go out as they are: no tag, no format";
    EXPECT_EQ(lines[2].channel, LogChannel::Exception);
}

TEST(LogTest, ThresholdDecidesWhatIsWritten) {
    // Which operations write at each threshold: Debug, Info, Warn, Error, Editor.
    const struct {
        LogLevel level;
        // The columns match the order of words[] below; index i ties an expected flag to its
        // prefix.
        bool writes[5];
    } cases[] = {
        {LogLevel::Error, {false, false, false, true, true}},
        {LogLevel::Warning, {false, false, true, true, true}},
        {LogLevel::Info, {false, true, true, true, true}},
        {LogLevel::Debug, {true, true, true, true, true}},
    };
    const char* words[] = {"[DEBUG]", "[INFO]", "[WARN]", "[ERROR]", "[EDITOR]"};
    Log& log = Log::Instance();
    for (const auto& c : cases) {
        for (bool force : {false, true}) {
            log.SetLogLevel(c.level, force);
            EXPECT_EQ(log.GetLogLevel(), c.level) << "force changes nothing";
            // A new capture for each pass keeps lines written under an earlier threshold from
            // satisfying Contains. In the Warning row, for example, [DEBUG] and [INFO] must be
            // absent while the other three appear.
            engine::LogCapture capture;
            log.Debug("m", "T");
            log.Info("m", "T");
            log.Warn("m", "T");
            log.Error("m", "T");
            log.Editor("m", "T");
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(capture.Contains(words[i]), c.writes[i]) << int(c.level) << " " << words[i];
        }
    }
    log.SetLogLevel(LogLevel::Error);
}

TEST(LogTest, ThresholdMayBeReadAndWrittenFromManyThreads) {
    Log& log = Log::Instance();
    engine::LogCapture capture;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&log, t] {
            for (int i = 0; i < 200; ++i) {
                // The threshold flips between Debug and Error only, and Error lines are written at
                // both. The count is therefore 4 threads x 200 lines = 800, however the threads
                // interleave.
                log.SetLogLevel(i % 2 ? LogLevel::Debug : LogLevel::Error);
                log.Error(Format("t{0} {1}", t, i), "Threads");
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(capture.Count(LogChannel::Error), 800u);
    log.SetLogLevel(LogLevel::Error);
}

TEST(LogTest, StartupLevelPrefersTheStoredLevelOverSettings) {
    Settings settings;
    settings.LogLevel = LogLevel::Error;
    pinwood_test::SdkWorld world(settings);
    EXPECT_EQ(Log::StartupLevel(), LogLevel::Error) << "nothing stored: the settings' level";
    // The settings say Error, so a Debug result can only come from the stored number.
    EngineStorage::Instance().SetInt(Constants::ConfigLogLevel, 3);
    EXPECT_EQ(Log::StartupLevel(), LogLevel::Debug);
    // Out-of-range numbers (a failed read gives -1) are clamped, so errors are never silenced.
    EngineStorage::Instance().SetInt(Constants::ConfigLogLevel, -1);
    EXPECT_EQ(Log::StartupLevel(), LogLevel::Error);
    // Clamping moves 9 down to the top level. Had it been ignored, the settings' Error would come
    // back instead.
    EngineStorage::Instance().SetInt(Constants::ConfigLogLevel, 9);
    EXPECT_EQ(Log::StartupLevel(), LogLevel::Debug);
}

}  // namespace
}  // namespace vesk

// The kill test: a process hands events to the HTTP transport (analytics_kill_child) while the
// emulator's analytics service is down and is killed with SIGKILL at random moments, again and
// again; started once more with the service up, it delivers every event handed over before the
// last line it printed, and repeats come only as the same "event_id". Then 1,000 events against
// errors at a rate with latency: every one is stored. Loopback only; the child steps its frames
// on a manual clock, so only the network takes real time.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/emulator_process.h"
#include "tests/support/test_dir.h"
#include "transport_fixture.h"

namespace vesk::analytics {
namespace {

using pinwood_test::ChildProcess;
using pinwood_test::EmulatorEvents;
using pinwood_test::NumberedId;

constexpr int kPerFrame = 2;

// The N of the last "frame F handed N undelivered U" line in `text`; -1 when there is none.
int LastHanded(const std::string& text) {
    int handed = -1;
    size_t at = 0;
    while ((at = text.find(" handed ", at)) != std::string::npos) {
        at += 8;
        handed = std::stoi(text.substr(at));
    }
    return handed;
}

class TransportKillTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pinwood_test::EmulatorLaunch launch;
        launch.name = "transport_kill";
        launch.seed = 13;  // the error-rate rolls repeat from run to run
        emulator = std::make_unique<pinwood_test::EmulatorProcess>(launch);
        if (!emulator->Ok()) GTEST_SKIP() << emulator->Why();
        dataDir = pinwood_test::FreshDir("analytics", pinwood_test::CurrentTestName()).string();
    }

    /// `frameSeconds`: how far each frame moves the child's clock.
    std::unique_ptr<ChildProcess> Child(int run, int count, int perFrame,
                                        double frameSeconds = 1.0 / 60) const {
        auto child = std::make_unique<ChildProcess>(std::vector<std::string>{
            ANALYTICS_KILL_CHILD, dataDir, pinwood_test::ShippedSettingsFile().string(), emulator->BaseUrl(),
            std::to_string(run), std::to_string(count), std::to_string(perFrame),
            std::to_string(frameSeconds)});
        EXPECT_TRUE(child->Started()) << child->Why();
        return child;
    }
    /// Runs a child to its end; true when it drained and exited 0. Its frames are 1 s long, so
    /// each of the retry loop's waits of 1 or 2 seconds takes a frame or two. How long draining
    /// takes in real time is the network's affair (on a slow, busy machine it is many times what
    /// it is here), so the guard is on progress: the child fails when its undelivered count has
    /// not fallen for a whole hang guard, not when draining is merely slow.
    bool RunToDrained(int run, int count, int perFrame) const {
        auto child = Child(run, count, perFrame, 1.0);
        using Clock = std::chrono::steady_clock;
        Clock::time_point lastProgress = Clock::now();
        long fewest = -1;
        std::string last;
        bool drained = false;
        while (const std::optional<std::string> line = child->ReadLine()) {
            last = *line;
            if (last == "drained") {
                drained = true;
                break;
            }
            const size_t at = last.find(" undelivered ");
            if (at == std::string::npos) continue;
            const long undelivered = std::stol(last.substr(at + 13));
            if (fewest < 0 || undelivered < fewest) {
                fewest = undelivered;
                lastProgress = Clock::now();
            } else if (Clock::now() - lastProgress > pinwood_test::kHangGuard) {
                break;
            }
        }
        EXPECT_TRUE(drained) << "no progress for " << pinwood_test::kHangGuard.count()
                             << " s; the last line: " << last;
        if (!drained) child->Signal(SIGKILL);
        return child->Wait().ExitedWith(0) && drained;
    }

    std::unique_ptr<pinwood_test::EmulatorProcess> emulator;
    std::string dataDir;
};

TEST_F(TransportKillTest, KilledWhileTheServiceIsDownItDeliversEverythingOnceUp) {
    const uint32_t seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    emulator->Admin("PUT", "faults/analytics", Json{{"outage", true}});

    // Runs 1..5, each killed after a random number of frames, a random moment into the next one.
    std::map<int, int> printed;  // run -> events handed over before its last printed line
    for (int run = 1; run <= 5; ++run) {
        auto child = Child(run, 1'000'000, kPerFrame);
        const int frames = std::uniform_int_distribution<int>(3, 20)(rng);
        int handed = -1;
        for (int i = 0; i < frames; ++i) {
            const std::optional<std::string> line = child->ReadLine();
            ASSERT_TRUE(line.has_value()) << "run " << run;
            handed = LastHanded(*line);
        }
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 2000)(rng)));
        child->Signal(SIGKILL);
        const pinwood_test::ExitStatus status = child->Wait();
        EXPECT_EQ(status.signal, SIGKILL);
        // The lines it printed before it died and the test had not read yet count too.
        printed[run] = std::max(handed, LastHanded(child->ReadToEnd()));
        ASSERT_EQ(handed, frames * kPerFrame);
    }
    EXPECT_EQ(EmulatorEvents(*emulator).size(), 0u) << "nothing got through the outage";

    emulator->Admin("DELETE", "faults/analytics");
    ASSERT_TRUE(RunToDrained(6, 0, 0));

    const auto stored = EmulatorEvents(*emulator);
    int expected = 0, repeats = 0;
    for (const auto& [run, handed] : printed) {
        expected += handed;
        for (int n = 0; n < handed; ++n)
            EXPECT_TRUE(stored.count(NumberedId(run, n))) << "run " << run << " event " << n << " was lost";
    }
    for (const auto& [id, event] : stored) {
        // A repeat is the same event under the same id, never a second id for it.
        const int run = std::stoi(event.event["event_data"]["run"].get<std::string>());
        const int n = std::stoi(event.event["event_data"]["seq"].get<std::string>());
        EXPECT_EQ(id, NumberedId(run, n));
        ASSERT_TRUE(printed.count(run)) << id;
        EXPECT_LT(n, printed[run] + kPerFrame) << id << " was never handed over";
        repeats += event.received - 1;
    }
    EXPECT_GE(static_cast<int>(stored.size()), expected);
    std::printf(
        "kill test: %d events handed over before the last lines of 5 killed runs, %zu stored, "
        "%d repeated deliveries\n",
        expected, stored.size(), repeats);
}

TEST_F(TransportKillTest, AThousandEventsAgainstErrorsAndLatencyAreAllStored) {
    emulator->Admin("PUT", "faults/analytics",
                    Json{{"error_rate", 0.3}, {"status", 500}, {"latency_ms", 15}});
    ASSERT_TRUE(RunToDrained(7, 1000, 50));
    const auto stored = EmulatorEvents(*emulator);
    EXPECT_EQ(stored.size(), 1000u);
    for (int n = 0; n < 1000; ++n) {
        const auto it = stored.find(NumberedId(7, n));
        ASSERT_NE(it, stored.end()) << "event " << n << " was lost";
        EXPECT_EQ(it->second.event["event_data"]["seq"], std::to_string(n));
    }
    const Json requests = emulator->Requests("Analytics");
    size_t faults = 0;
    for (const Json& r : requests) faults += r.value("outcome", "") == "fault";
    EXPECT_GT(faults, 100u) << "the errors were injected";
}

}  // namespace
}  // namespace vesk::analytics

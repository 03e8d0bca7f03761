// A process that hands analytics events to the HTTP transport, for the kill test to SIGKILL at
// any moment: an engine runtime on a manual clock (frames back to back, 1/60 s each), the
// request runner, and the transport over the data directory's store.
//
//   analytics_kill_child DATA_DIR SETTINGS_FILE BASE_URL RUN COUNT PER_FRAME [FRAME_SECONDS]
//
// The SDK settings come from SETTINGS_FILE with the services' default address moved to BASE_URL.
// Hands over COUNT events, PER_FRAME before each frame, with the ids of run RUN numbered from 0
// (each carries "run" and "seq" parameters that repeat its id's numbers), then steps frames until
// nothing is undelivered. Each frame moves the clock by FRAME_SECONDS (default 1/60; a larger
// step makes the retry loop's waits of seconds cost fewer frames). After each frame it prints "frame F handed
// N undelivered U": every event handed over before that line is in the store. Prints "drained" and exits 0
// once all are delivered; exit 2: bad usage or no store; exit 3: not drained within the frame bound.

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/player_prefs.h"
#include "engine/runtime.h"
#include "sdk/analytics/analytics_server_http.h"
#include "sdk/core/log.h"
#include "sdk/core/request_runner.h"
#include "sdk/core/settings.h"

namespace {

// Far beyond what draining takes: a hang guard, not a goal.
constexpr long kMaxFrames = 3'000'000;

std::string NumberedId(int run, int n) {
    char id[40];
    std::snprintf(id, sizeof id, "%08x-0000-4000-8000-%012d", run, n);
    return id;
}

bool LoadSettings(const std::string& file, const std::string& base, vesk::Settings& s) {
    std::vector<std::string> problems;
    if (!vesk::Settings::LoadFile(file, s, &problems)) return false;
    for (std::string* url :
         {&s.ConsentServiceUrl, &s.ConfigServiceUrl, &s.AnalyticsServiceUrl, &s.IdentityServiceUrl,
          &s.CrossPromoServiceUrl, &s.PredictionServiceUrl, &s.GAServiceUrl, &s.RemoteConfigServiceUrl})
        if (url->rfind("http://127.0.0.1:8787", 0) == 0) *url = base + url->substr(21);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7 && argc != 8) {
        std::fprintf(stderr,
                     "usage: analytics_kill_child DATA_DIR SETTINGS_FILE BASE_URL RUN COUNT PER_FRAME "
                     "[FRAME_SECONDS]\n");
        return 2;
    }
    const int run = std::atoi(argv[4]), count = std::atoi(argv[5]), perFrame = std::atoi(argv[6]);
    const double frameSeconds = argc == 8 ? std::atof(argv[7]) : 1.0 / 60.0;
    if (frameSeconds <= 0 || frameSeconds > 1) {
        std::fprintf(stderr, "analytics_kill_child: FRAME_SECONDS must be in (0, 1]\n");
        return 2;
    }
    engine::ApplicationInfo app;
    app.dataDirectory = argv[1];
    engine::Runtime rt(std::make_unique<engine::ManualClock>(), app);
    std::string error;
    if (!engine::PlayerPrefs::Open(&error)) {
        std::fprintf(stderr, "analytics_kill_child: %s\n", error.c_str());
        return 2;
    }
    vesk::Settings settings;
    if (!LoadSettings(argv[2], argv[3], settings)) {
        std::fprintf(stderr, "analytics_kill_child: cannot read the settings %s\n", argv[2]);
        return 2;
    }
    vesk::Settings::Override(settings);
    vesk::RequestRunner::Instance();

    vesk::analytics::AnalyticsServerHttpImpl transport;
    transport.Init();
    int handed = 0;
    for (long frame = 1; frame <= kMaxFrames; ++frame) {
        for (int i = 0; i < perFrame && handed < count; ++i, ++handed) {
            auto e = std::make_unique<vesk::analytics::EventBase>();
            e->Id = NumberedId(run, handed);
            e->AppendData(vesk::analytics::EventParameter("run", run));
            e->AppendData(vesk::analytics::EventParameter("seq", handed));
            transport.Send(std::move(e));
        }
        rt.StepFrame(frameSeconds);
        std::printf("frame %ld handed %d undelivered %zu\n", frame, handed, transport.UndeliveredCount());
        std::fflush(stdout);
        if (handed == count && transport.UndeliveredCount() == 0) {
            std::puts("drained");
            return 0;
        }
        // Let the emulator answer. Once everything is handed over, the frames only wait for the
        // network: a millisecond each keeps this process from taking a core from the emulator
        // on a small machine, and a kill still lands anywhere in a frame.
        std::this_thread::sleep_for(std::chrono::microseconds(handed == count ? 1000 : 20));
    }
    return 3;
}

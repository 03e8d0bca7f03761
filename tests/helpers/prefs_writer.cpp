// Writes to a preference store from its own process, so tests can kill it at any moment.
//
//   prefs_writer DATA_DIR STEP...
//     int KEY N | float KEY X | string KEY TEXT | delete KEY   change a value (in memory)
//     save    Save, then print "saved"
//     kill    die by SIGKILL on the spot (no destructor, no Save)
//     count   forever: counter += 1 and mirror = "<counter>:<padding>", Save both, print the counter
// Ending the steps normally closes the store, which saves. Exit codes: 2 bad usage or Open failed,
// 3 a Save failed.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/prefs.h"

namespace {

// Makes each counting Save span several pages, so a kill can land in the middle of a commit.
constexpr size_t kPadding = 6000;
// A bound in case nobody kills us; a reader that goes away ends us sooner through SIGPIPE.
constexpr int kMaxCounts = 200000;

int Count(engine::Prefs& prefs) {
    const std::string padding(kPadding, 'x');
    int32_t next = prefs.GetInt("counter") + 1;
    for (int i = 0; i < kMaxCounts; ++i, ++next) {
        prefs.SetInt("counter", next);
        prefs.SetString("mirror", std::to_string(next) + ":" + padding);
        if (!prefs.Save()) return 3;
        if (std::printf("%d\n", next) < 0 || std::fflush(stdout) != 0) return 0;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: prefs_writer DATA_DIR STEP...\n");
        return 2;
    }
    std::string error;
    auto prefs = engine::Prefs::Open(argv[1], &error);
    if (!prefs) {
        std::fprintf(stderr, "prefs_writer: %s\n", error.c_str());
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const std::string_view step = argv[i];
        auto arg = [&](int n) -> const char* { return i + n < argc ? argv[i + n] : nullptr; };
        if (step == "save") {
            if (!prefs->Save()) return 3;
            std::puts("saved");
            std::fflush(stdout);
        } else if (step == "kill") {
            std::raise(SIGKILL);
        } else if (step == "count") {
            return Count(*prefs);
        } else if (step == "delete" && arg(1)) {
            prefs->DeleteKey(argv[++i]);
        } else if (step == "int" && arg(2)) {
            prefs->SetInt(argv[i + 1], static_cast<int32_t>(std::strtol(argv[i + 2], nullptr, 10)));
            i += 2;
        } else if (step == "float" && arg(2)) {
            prefs->SetFloat(argv[i + 1], std::strtof(argv[i + 2], nullptr));
            i += 2;
        } else if (step == "string" && arg(2)) {
            prefs->SetString(argv[i + 1], argv[i + 2]);
            i += 2;
        } else {
            std::fprintf(stderr, "prefs_writer: bad step '%s'\n", argv[i]);
            return 2;
        }
    }
    return 0;
}

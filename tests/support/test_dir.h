#pragma once
// A fresh, empty folder for a test under $PINWOOD_TEST_TMP (set by CTest to the build's
// tests/tmp), or /tmp when the binary runs by hand.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace pinwood_test {

inline std::filesystem::path FreshDir(const std::string& group, const std::string& name) {
    const char* base = std::getenv("PINWOOD_TEST_TMP");
    const auto dir = std::filesystem::path(base ? base : "/tmp") / group / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

}  // namespace pinwood_test

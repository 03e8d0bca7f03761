#pragma once
// Folders for tests and benchmarks. Everything a test writes goes under one root, so a run leaves
// nothing elsewhere and the next run starts clean.

#include <filesystem>
#include <string>

namespace pinwood_test {

/// $PINWOOD_TEST_TMP (CTest sets it to the build's tests/tmp), else <system temp>/pinwood-test.
std::filesystem::path TestTmpRoot();

/// A fresh, empty folder <TestTmpRoot()>/<group>/<name>: whatever an earlier run left there is
/// removed first. `name` may hold '/' (a parameterised test's name): sub-folders.
std::filesystem::path FreshDir(const std::string& group, const std::string& name);

/// The same under another root, for a benchmark that compares file systems.
std::filesystem::path FreshDirUnder(const std::filesystem::path& root, const std::string& group,
                                    const std::string& name);

}  // namespace pinwood_test

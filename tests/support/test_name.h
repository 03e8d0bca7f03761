#pragma once
// The running GoogleTest test's names, to name its folders and its emulator.

#include <gtest/gtest.h>

#include <string>

namespace pinwood_test {

/// "Suite.Test" of the running test ("Prefix/Suite.Test/0" when parameterised); "" outside one.
inline std::string CurrentTestName() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
}

/// The running test suite's name (also inside SetUpTestSuite); "" outside one.
inline std::string CurrentSuiteName() {
    const ::testing::TestSuite* suite = ::testing::UnitTest::GetInstance()->current_test_suite();
    return suite ? std::string(suite->name()) : std::string();
}

}  // namespace pinwood_test

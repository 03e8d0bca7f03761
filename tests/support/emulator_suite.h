#pragma once
// A test suite that shares one emulator: started before the suite's first test, stopped after its
// last; every test starts from a reset emulator, and is skipped when the emulator cannot start
// (a skip fails under CI=true: tests/support/test_main.cpp). Derive the suite's fixture from
// EmulatorSuite<> (or EmulatorSuite<YourBase>), reach the emulator with Emulator().

#include <gtest/gtest.h>

#include "tests/support/emulator_process.h"
#include "tests/support/test_name.h"

namespace pinwood_test {

template <class Base = ::testing::Test>
class EmulatorSuite : public Base {
  protected:
    static void SetUpTestSuite() { emulator_ = new EmulatorProcess(CurrentSuiteName()); }
    static void TearDownTestSuite() {
        delete emulator_;
        emulator_ = nullptr;
    }
    void SetUp() override {
        ResetEmulatorOrSkip();
        if (!::testing::Test::IsSkipped()) Base::SetUp();
    }
    /// For a SetUp of its own: skips the test when the emulator did not start, else resets it.
    /// Check IsSkipped() after it.
    void ResetEmulatorOrSkip() {
        if (!emulator_->Ok()) GTEST_SKIP() << emulator_->Why();
        emulator_->Reset();
    }

    static EmulatorProcess& Emulator() { return *emulator_; }

  private:
    static inline EmulatorProcess* emulator_ = nullptr;
};

}  // namespace pinwood_test

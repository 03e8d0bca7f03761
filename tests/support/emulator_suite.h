#pragma once
// A test suite that shares one emulator: started before the suite's first test, stopped after its
// last; every test starts from a reset emulator, and is skipped when the emulator cannot start
// (a skip fails under CI=true: tests/support/test_main.cpp). Derive the suite's fixture from
// EmulatorSuite<> (or EmulatorSuite<YourBase>), reach the emulator with Emulator().
//
// The emulator runs strict: a request off its endpoint's contract is refused, and the test that
// sent it fails at its end with the reasons. A test that means to send one switches the emulator
// to lenient (PUT contract {"mode": "lenient"}; the next reset makes it strict again).

#include <gtest/gtest.h>

#include "tests/support/emulator_process.h"
#include "tests/support/test_name.h"

namespace pinwood_test {

template <class Base = ::testing::Test>
class EmulatorSuite : public Base {
  protected:
    ~EmulatorSuite() override { ExpectNothingRefusedOffContract(); }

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

    /// Fails the test for every request the emulator refused as off contract since its reset.
    static void ExpectNothingRefusedOffContract() {
        if (!emulator_ || !emulator_->Ok() || ::testing::Test::IsSkipped()) return;
        const auto refused = emulator_->Admin("GET", "requests?outcome=rejected");
        if (!refused.is_array()) return;
        for (const auto& entry : refused) {
            if (entry.contains("violations"))
                ADD_FAILURE() << "sent off contract: " << entry.value("method", "") << " "
                              << entry.value("path", "") << ": " << entry.value("reason", "");
        }
    }

  private:
    static inline EmulatorProcess* emulator_ = nullptr;
};

}  // namespace pinwood_test

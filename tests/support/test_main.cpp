// The main of every test binary (target pinwood_test_main): GoogleTest's own, plus one rule. A
// test may skip what its machine cannot run (no emulator, no generated content, no Python
// package) and the local run stays green; under CI (CI=true) a skip is a failure, because there
// every test must run.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool RunningUnderCi() {
    const char* ci = std::getenv("CI");
    return ci && (std::strcmp(ci, "true") == 0 || std::strcmp(ci, "1") == 0);
}

// Runs before the result printer, so the printer already reports the test as failed.
class SkipFailsUnderCi : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo& info) override {
        const ::testing::TestResult* result = info.result();
        if (!result->Skipped()) return;
        std::string why;
        for (int i = 0; i < result->total_part_count(); ++i) {
            const ::testing::TestPartResult& part = result->GetTestPartResult(i);
            if (part.skipped() && part.message() && *part.message()) why += std::string(" ") + part.message();
        }
        ADD_FAILURE() << "skipped under CI=true, where every test must run:"
                      << (why.empty() ? " (no reason given)" : why);
    }
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // End events reach listeners last-added first: this one sees each test before the printer.
    if (RunningUnderCi()) ::testing::UnitTest::GetInstance()->listeners().Append(new SkipFailsUnderCi);
    return RUN_ALL_TESTS();
}

// Releasing a loaded library's resident code: the code runs again as the file holds it, and a
// segment with a page this process wrote is never released.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

#include "engine/render/code_pages.h"

namespace {

using engine::ReleaseCodePages;

constexpr const char* kProbe = "libpinwood_code_pages_probe";

TEST(CodePagesTest, ReleasedCodeRunsAgainAndASegmentWithAWrittenPageIsKept) {
    void* lib = dlopen(CODE_PAGES_PROBE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    auto probe = reinterpret_cast<unsigned (*)(unsigned)>(dlsym(lib, "pinwood_code_pages_probe"));
    ASSERT_NE(probe, nullptr);
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const unsigned expected = probe(9);

    EXPECT_GE(ReleaseCodePages(kProbe), page);
    EXPECT_EQ(ReleaseCodePages(kProbe), 0u) << "nothing of it is resident any more";
    EXPECT_EQ(probe(9), expected) << "the code comes back from the file";
    EXPECT_GE(ReleaseCodePages(kProbe), page);
    EXPECT_EQ(ReleaseCodePages("libpinwood_code_pages_other"), 0u);
    EXPECT_EQ(ReleaseCodePages(""), 0u);

    // The same byte written back in place, as a relocation or a breakpoint would: the page is
    // now this process's own copy, so the segment stays.
    auto* at = reinterpret_cast<volatile uint8_t*>(reinterpret_cast<uintptr_t>(probe) & ~(page - 1));
    ASSERT_EQ(mprotect(const_cast<uint8_t*>(at), page, PROT_READ | PROT_WRITE | PROT_EXEC), 0);
    at[0] = at[0];
    ASSERT_EQ(mprotect(const_cast<uint8_t*>(at), page, PROT_READ | PROT_EXEC), 0);
    EXPECT_EQ(ReleaseCodePages(kProbe), 0u);
    EXPECT_EQ(probe(9), expected);
    dlclose(lib);
}

}  // namespace

// Releasing a library's resident code pages: the bytes stay what the file holds, and a mapping
// with a page this process wrote is never released.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/render/code_pages.h"

namespace {

constexpr size_t kPages = 64;

// A file mapped the way the loader maps a library's code: private, readable and executable.
class CodeMapping {
  public:
    explicit CodeMapping(const std::string& name) {
        const char* tmp = std::getenv("PINWOOD_TEST_TMP");
        std::filesystem::path dir = tmp ? tmp : std::filesystem::temp_directory_path().string();
        std::filesystem::create_directories(dir);
        path_ = dir / name;
        page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        bytes_.resize(kPages * page_);
        for (size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<char>(i * 31 + i / page_);
        std::ofstream(path_, std::ios::binary)
            .write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
        const int fd = open(path_.c_str(), O_RDONLY);
        void* at = mmap(nullptr, bytes_.size(), PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0);
        close(fd);
        if (at != MAP_FAILED) data_ = static_cast<char*>(at);
    }
    ~CodeMapping() {
        if (data_) munmap(data_, bytes_.size());
        std::filesystem::remove(path_);
    }
    bool Ok() const { return data_ != nullptr; }
    size_t Page() const { return page_; }
    void TouchAll() {
        volatile char sum = 0;
        for (size_t i = 0; i < bytes_.size(); i += page_) sum = sum + data_[i];
    }
    void WriteInPlace(size_t at, char value) {
        mprotect(data_, bytes_.size(), PROT_READ | PROT_WRITE);
        data_[at] = value;
        bytes_[at] = value;
        mprotect(data_, bytes_.size(), PROT_READ | PROT_EXEC);
    }
    bool SameAsWritten() const { return std::equal(bytes_.begin(), bytes_.end(), data_); }

  private:
    std::filesystem::path path_;
    size_t page_ = 0;
    std::vector<char> bytes_;
    char* data_ = nullptr;
};

TEST(CodePagesTest, ResidentCodeIsReleasedAndReadsBackAsTheFileHoldsIt) {
    CodeMapping code("libpinwoodcodepages-clean.so");
    ASSERT_TRUE(code.Ok());
    code.TouchAll();
    EXPECT_EQ(engine::ReleaseCodePages("libpinwoodcodepages-clean"), kPages * code.Page());
    // Nothing resident any more, so a second call has nothing to release.
    EXPECT_EQ(engine::ReleaseCodePages("libpinwoodcodepages-clean"), 0u);
    EXPECT_TRUE(code.SameAsWritten());
    // Read again, the pages are back (as many as the kernel maps around a fault).
    const size_t back = engine::ReleaseCodePages("libpinwoodcodepages-clean");
    EXPECT_GE(back, code.Page());
    EXPECT_LE(back, kPages * code.Page());
    // Other libraries' names do not match.
    code.TouchAll();
    EXPECT_EQ(engine::ReleaseCodePages("libpinwoodcodepages-other"), 0u);
}

TEST(CodePagesTest, AMappingWithAWrittenPageIsLeftAsItIs) {
    CodeMapping code("libpinwoodcodepages-patched.so");
    ASSERT_TRUE(code.Ok());
    code.TouchAll();
    code.WriteInPlace(5 * code.Page() + 7, 'X');  // as a relocation or a breakpoint would
    EXPECT_EQ(engine::ReleaseCodePages("libpinwoodcodepages-patched"), 0u);
    EXPECT_TRUE(code.SameAsWritten());
}

}  // namespace

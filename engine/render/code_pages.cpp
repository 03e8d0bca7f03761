#include "engine/render/code_pages.h"

#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

namespace {

struct Range {
    uintptr_t start = 0, end = 0;
};

struct Search {
    std::string_view prefix;
    uintptr_t page = 4096;
    std::vector<Range> found;
};

// The executable segments of the loaded objects whose file name starts with the prefix, from the
// loader's own list: cheap, and only what is loaded now.
int AddCodeSegments(dl_phdr_info* info, size_t, void* data) {
    auto& search = *static_cast<Search*>(data);
    const std::string_view path = info->dlpi_name ? info->dlpi_name : "";
    const size_t slash = path.rfind('/');
    if (!path.substr(slash == std::string_view::npos ? 0 : slash + 1).starts_with(search.prefix)) return 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_LOAD || !(ph.p_flags & PF_X) || ph.p_memsz == 0) continue;
        const uintptr_t start = info->dlpi_addr + ph.p_vaddr, end = start + ph.p_memsz;
        search.found.push_back({start & ~(search.page - 1), (end + search.page - 1) & ~(search.page - 1)});
    }
    return 0;
}

}  // namespace

size_t ReleaseCodePages(std::string_view libraryPrefix) {
    if (libraryPrefix.empty()) return 0;
    Search search{libraryPrefix, static_cast<uintptr_t>(sysconf(_SC_PAGESIZE))};
    dl_iterate_phdr(AddCodeSegments, &search);
    if (search.found.empty()) return 0;
    // Each page's entry says whether it is present and whether it is still the file's page; a
    // page written in this process is an anonymous copy, and dropping it would bring back the
    // file's bytes in place of what was written. No entries to read: nothing is released.
    const int pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (pagemap < 0) return 0;
    constexpr uint64_t kPresent = 1ull << 63, kFileOrShared = 1ull << 61;
    size_t released = 0;
    std::vector<uint64_t> entries;
    for (const Range& r : search.found) {
        entries.resize((r.end - r.start) / search.page);
        const size_t bytes = entries.size() * sizeof(uint64_t);
        const off_t at = static_cast<off_t>(r.start / search.page * sizeof(uint64_t));
        if (pread(pagemap, entries.data(), bytes, at) != static_cast<ssize_t>(bytes)) continue;
        size_t present = 0;
        bool written = false;
        for (uint64_t e : entries) {
            if (!(e & kPresent)) continue;
            ++present;
            written |= !(e & kFileOrShared);
        }
        if (written || present == 0) continue;
        if (madvise(reinterpret_cast<void*>(r.start), r.end - r.start, MADV_DONTNEED) == 0)
            released += present * search.page;
    }
    close(pagemap);
    return released;
}

}  // namespace engine

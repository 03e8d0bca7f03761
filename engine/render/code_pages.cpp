#include "engine/render/code_pages.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace engine {

namespace {

struct Range {
    uintptr_t start = 0, end = 0;
};

// The executable private mappings of files whose name starts with the prefix, from the cheap
// /proc/self/maps (smaps would walk every mapping's pages).
std::vector<Range> CodeMappings(std::string_view prefix) {
    std::vector<Range> found;
    FILE* maps = std::fopen("/proc/self/maps", "re");
    if (!maps) return found;
    char line[4096];
    while (std::fgets(line, sizeof line, maps)) {
        unsigned long start = 0, end = 0;
        char perms[8] = {};
        int pathAt = 0;
        if (std::sscanf(line, "%lx-%lx %7s %*s %*s %*s %n", &start, &end, perms, &pathAt) != 3) continue;
        std::string_view path(line + pathAt);
        while (!path.empty() && (path.back() == '\n' || path.back() == ' ')) path.remove_suffix(1);
        const size_t slash = path.rfind('/');
        if (slash == std::string_view::npos || std::strcmp(perms, "r-xp") != 0) continue;
        if (path.substr(slash + 1).starts_with(prefix)) found.push_back({start, end});
    }
    std::fclose(maps);
    return found;
}

}  // namespace

size_t ReleaseCodePages(std::string_view libraryPrefix) {
    const std::vector<Range> ranges = CodeMappings(libraryPrefix);
    if (ranges.empty()) return 0;
    // Each page's entry says whether it is present and whether it is still the file's page; a
    // page written in this process is an anonymous copy, and dropping it would bring back the
    // file's bytes in place of what was written. No entries to read: nothing is released.
    const int pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (pagemap < 0) return 0;
    constexpr uint64_t kPresent = 1ull << 63, kFileOrShared = 1ull << 61;
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_t released = 0;
    std::vector<uint64_t> entries;
    for (const Range& r : ranges) {
        entries.resize((r.end - r.start) / page);
        const size_t bytes = entries.size() * sizeof(uint64_t);
        if (pread(pagemap, entries.data(), bytes, static_cast<off_t>(r.start / page * sizeof(uint64_t))) !=
            static_cast<ssize_t>(bytes))
            continue;
        size_t present = 0;
        bool written = false;
        for (uint64_t e : entries) {
            if (!(e & kPresent)) continue;
            ++present;
            written |= !(e & kFileOrShared);
        }
        if (written || present == 0) continue;
        if (madvise(reinterpret_cast<void*>(r.start), r.end - r.start, MADV_DONTNEED) == 0)
            released += present * page;
    }
    close(pagemap);
    return released;
}

}  // namespace engine

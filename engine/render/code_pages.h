#pragma once
// Resident code pages of a loaded library that its start-up touched once (not a public header).

#include <cstddef>
#include <string_view>

namespace engine {

/// Hands back to the kernel the resident pages of the code segments of loaded libraries whose
/// file name starts with `libraryPrefix`: they stay in the page cache, and code run later faults
/// in only what it uses. Only segments that are code as the file holds it are released; one with
/// a page written in this process (a relocation, a breakpoint) is left alone. Returns the bytes
/// that were resident.
size_t ReleaseCodePages(std::string_view libraryPrefix);

}  // namespace engine

#pragma once
// Payload keys for tests and benchmarks: a fresh random one per use, so that no key is ever
// written into the code.

#include <cstddef>
#include <string>

namespace pinwood_test {

/// `size` random printable ASCII characters (the cipher takes 32).
std::string RandomPayloadKey(size_t size = 32);

}  // namespace pinwood_test

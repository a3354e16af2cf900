// Saved-block tests: bytes in memory for a block's writer and reader.
#pragma once
#include "tests/support/MemoryStream.h"

#include <cstdint>
#include <vector>

namespace skintest {

// Holds the bytes, read from their start; All() gives back everything in it.
struct Stream {
    explicit Stream(const std::vector<uint8_t>& bytes = {}) : f(bytes) {}
    std::vector<uint8_t> All() const { return f.Bytes(); }
    test::MemoryStream f;
};

} // namespace skintest

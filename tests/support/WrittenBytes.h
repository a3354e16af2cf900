// The bytes a save block's writer writes.
#pragma once
#include "platform/Bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace test {

template <class Writer>
std::vector<uint8_t> WrittenBytes(Writer write) {
    std::vector<uint8_t> out;
    plat::ByteWriter writer(out);
    EXPECT_TRUE(write(writer));
    return out;
}

} // namespace test

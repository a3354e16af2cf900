// The bytes a writer puts on a stream: a save block's writer run on a
// temporary file, read back whole.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace test {

template <class Writer>
std::vector<uint8_t> WrittenBytes(Writer write) {
    FILE* f = std::tmpfile();
    EXPECT_TRUE(write(f));
    std::fflush(f);
    std::vector<uint8_t> out(size_t(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
    std::fclose(f);
    return out;
}

} // namespace test

// Saved-block tests: a temporary save stream holding given bytes.
#pragma once
#include <cstdint>
#include <cstdio>
#include <vector>

namespace skintest {

// A stream holding the bytes, positioned at its start; All() gives back
// everything in it.
struct Stream {
    explicit Stream(const std::vector<uint8_t>& bytes = {}) : f(std::tmpfile()) {
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::rewind(f);
    }
    ~Stream() { std::fclose(f); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    std::vector<uint8_t> All() {
        std::rewind(f);
        std::vector<uint8_t> out;
        for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(uint8_t(c));
        return out;
    }
    FILE* f;
};

} // namespace skintest

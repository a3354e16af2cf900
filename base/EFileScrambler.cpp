// The data-file scrambler: a per-byte bit permutation whose table moves on
// after every byte.
#include "base/EFileScrambler.h"

#include "platform/Files.h"
#include "platform/Paths.h"

#include <cstring>
#include <utility>

EFileScrambler FileScrambler;

namespace {

// After byte i the working table changes: two swaps driven by the index's
// octal digits, in this order even when some of them are equal.
void StepTable(int32_t w[8], uint32_t i) {
    uint32_t a = i % 8, b = (i / 8) % 8, c = (i / 64) % 8;
    std::swap(w[a], w[b]);
    std::swap(w[b], w[c]);
}

} // namespace

void EFileScrambler::ScrambleBuffer(size_t length, uint8_t* bytes) const {
    if (!length || !bytes) return;
    int32_t w[8];
    std::memcpy(w, kTable, sizeof w);
    for (size_t i = 0; i < length; ++i) {
        uint8_t in = bytes[i], out = 0;
        for (int j = 0; j < 8; ++j)   // output bit j is input bit w[j]
            if (in & (1u << w[j])) out |= uint8_t(1u << j);
        bytes[i] = out;
        StepTable(w, uint32_t(i));
    }
}

void EFileScrambler::UnscrambleBuffer(size_t length, uint8_t* bytes) const {
    if (!length || !bytes) return;
    int32_t w[8];
    std::memcpy(w, kTable, sizeof w);
    for (size_t i = 0; i < length; ++i) {
        uint8_t in = bytes[i], out = 0;
        for (int p = 0; p < 8; ++p)   // input bit p came from bit w[p]
            if (in & (1u << p)) out |= uint8_t(1u << w[p]);
        bytes[i] = out;
        StepTable(w, uint32_t(i));
    }
}

bool EFileScrambler::IsScrambled(const uint8_t* bytes, size_t length) const {
    return bytes && length >= size_t(kSignatureSize) && std::memcmp(bytes, kSignature, kSignatureSize) == 0;
}

std::vector<uint8_t> EFileScrambler::MakeScrambled(const std::vector<uint8_t>& plain) const {
    std::vector<uint8_t> out(kSignature, kSignature + kSignatureSize);
    out.insert(out.end(), plain.begin(), plain.end());
    ScrambleBuffer(plain.size(), out.data() + kSignatureSize);
    return out;
}

void EFileScrambler::ToPlain(std::vector<uint8_t>& bytes) const {
    if (!IsScrambled(bytes.data(), bytes.size())) return;
    bytes.erase(bytes.begin(), bytes.begin() + kSignatureSize);
    UnscrambleBuffer(bytes.size(), bytes.data());
}

bool EFileScrambler::LoadFile(const char* path, std::vector<uint8_t>& out) const {
    if (!path) return false;
    std::string real;
    if (!plat::ResolveDataPath(path, real)) return false;
    if (!plat::ReadWholeFile(real, out)) return false;
    ToPlain(out);
    return true;
}

// A data file that may be stored scrambled, as the effect manager loads the
// effect sources: the bytes come back plain, and scrambling them again gives
// a file that loads as the same plain bytes.
#include "base/EFileScrambler.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("fx/fuzz.fx", data, size);
    std::vector<uint8_t> plain;
    if (!FileScrambler.LoadFile("fx\\fuzz.fx", plain)) return 0;
    // Taking the bytes back never makes more of them than the file holds.
    if (plain.size() > size) fuzz::Implausible("scrambler: " + std::to_string(plain.size()) + " plain bytes from " +
                                               std::to_string(size));
    std::vector<uint8_t> again = FileScrambler.MakeScrambled(plain);
    FileScrambler.ToPlain(again);
    if (again != plain) {
        std::fprintf(stderr, "fuzz: scrambling the plain bytes and taking them back changes them\n");
        std::abort();
    }
    return 0;
}

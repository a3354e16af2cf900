// The saved value readers over bytes in memory: every reader of a saved game, of
// "save\keys.cfg" or of a multiplayer settings file is a fixed sequence of
// these reads, and a damaged stream can meet any of them at any place. The
// input's first bytes choose the sequence (read over and over until the
// stream ends), the rest is the stream.
#include "base/ERotation.h"
#include "base/SavedBlock.h"
#include "tests/fuzz/FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Vector {
    float x = 0, y = 0, z = 0;
};

// A rotation the stream gave is all finite numbers (the reader refuses any
// other with a line).
void Plausible(const ERotation& r) {
    if (!r.AllFinite()) fuzz::Implausible("save stream: a rotation that is not all finite numbers");
}

// One read of the kind the byte names; false when the stream could not give it.
bool ReadOne(plat::ByteReader& f, uint8_t kind) {
    switch (kind % 8) {
    case 0: {
        int32_t value;
        return ReadInt(f, &value);
    }
    case 1: {
        float value;
        return ReadFloat(f, &value);
    }
    case 2: {
        float values[16];
        return ReadFloats(f, values, 1 + kind / 8 % 16);
    }
    case 3: {
        bool value;
        return ReadBool(f, &value);
    }
    case 4: {
        // The sizes of the program's text fields, from a one-letter name to a path.
        static constexpr int kCapacities[] = {1, 2, 16, 32, 64, 80, 128, 256, 261, 512};
        char text[512];
        int capacity = kCapacities[kind / 8 % 10];
        if (!ReadString(f, text, capacity)) return false;
        if (std::strlen(text) >= size_t(capacity)) {
            std::fprintf(stderr, "fuzz: ReadString filled more than its capacity of %d\n", capacity);
            std::abort();
        }
        return true;
    }
    case 5: {
        ERotation rotation;
        if (!ReadRotation(f, &rotation)) return false;
        Plausible(rotation);
        return true;
    }
    case 6: {
        Vector v;
        return ReadSavedVector(f, &v);
    }
    default: {
        uint8_t bytes[64];
        return ReadBytes(f, bytes, kind / 8 % 64);
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider provider(data, size);
    std::vector<uint8_t> reads = provider.ConsumeBytes<uint8_t>(provider.ConsumeIntegralInRange<size_t>(1, 32));
    std::vector<uint8_t> stream = provider.ConsumeRemainingBytes<uint8_t>();
    if (reads.empty()) return 0;

    fuzz::Input input;   // a refused read prints a console line
    plat::ByteReader f(stream);
    for (size_t i = 0; i < 100000; ++i)
        if (!ReadOne(f, reads[i % reads.size()]) && !f.Ok()) break;
    return 0;
}

// scramble: turns a plain data file into its scrambled form, or back.
//   scramble IN OUT       writes OUT as the scrambled form of IN
//   scramble -d IN OUT    writes OUT as the plain bytes of IN (scrambled or not)
// Names are taken from the current directory (or absolute), through the same
// path resolver as the game, so "fx\Base.fx" works as the data files name it.
#include "base/EFileScrambler.h"
#include "platform/Files.h"
#include "platform/Paths.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int Usage() {
    std::fprintf(stderr, "usage: scramble [-d] IN OUT\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    bool unscramble = argc == 4 && std::strcmp(argv[1], "-d") == 0;
    if (argc != 3 && !unscramble) return Usage();
    const char* in = argv[argc - 2];
    const char* out = argv[argc - 1];
    plat::SetDataRoot(".");

    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(in, bytes)) {
        std::fprintf(stderr, "scramble: cannot read %s\n", in);
        return 1;
    }
    if (unscramble) {
        FileScrambler.ToPlain(bytes);
    } else {
        if (FileScrambler.IsScrambled(bytes.data(), bytes.size())) {
            // Scrambling twice would make a file that reads back scrambled once.
            std::fprintf(stderr, "scramble: %s is scrambled already\n", in);
            return 1;
        }
        bytes = FileScrambler.MakeScrambled(bytes);
    }
    if (!plat::WriteWholeFile(out, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "scramble: cannot write %s\n", out);
        return 1;
    }
    return 0;
}

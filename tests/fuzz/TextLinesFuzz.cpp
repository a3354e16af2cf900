// A text data file as the readers take it apart: the line reader (with the
// sample tree's text keys expanded in every line), the first word against a
// keyword, the words as names and numbers, the rest after the first word as a
// vector; and the loading screen's count of the "mesh" lines of a world file,
// which reads the file before the world loader does.
#include "base/Console.h"
#include "base/TextKeys.h"
#include "base/TextUtils.h"
#include "platform/Files.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

struct Vector {
    float x = 0, y = 0, z = 0;
};

// What the readers take from the lines, kept so that nothing is read in vain.
struct Taken {
    int names = 0;
    int64_t integers = 0;
    float reals = 0;
    Vector vector;
};

// A line the reader gave fits the buffer it was given, and holds no line
// feed (it ends at one).
void Plausible(const char* line) {
    const size_t length = std::strlen(line);
    if (length > 256) fuzz::Implausible("text lines: a line of " + std::to_string(length) + " characters");
    if (std::strchr(line, '\n')) fuzz::Implausible("text lines: a line holding a line feed");
}

void TakeApart(char* line, Taken& taken) {
    TrimTrailingBlanks(line);
    if (IsFirstWord(line, "mesh") && NameOK(GetWord(line, 1))) ++taken.names;
    if (IsFirstWord(line, "position")) ParseVector(RestAfterFirstWord(line), &taken.vector);
    char word[kWordBufferSize];
    for (int i = 0; i < 4; ++i) {
        CopyText(word, sizeof word, GetWord(line, i));
        taken.integers += TextToInt(word);
        taken.reals += TextToReal(word);
    }
    char rest[kWordBufferSize];
    CopyText(rest, sizeof rest, RestAfterFirstWord(line));
    CutAtFirstBlank(rest);
    if (ContainsNoCase(rest, "Mesh")) ++taken.names;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.CopyFromSampleData("scripts/text_keys.txt");
    input.Write("worlds/fuzz.w", data, size);
    TextKeys.Init();
    Taken taken;
    if (FILE* f = plat::OpenFile("worlds\\fuzz.w", "rb")) {
        char line[256 + 1];
        while (ReadTextLine(f, line, 256)) {
            Plausible(line);
            TakeApart(line, taken);
        }
        std::fclose(f);
    }
    Console.BeginLoadingBlock("worlds\\fuzz.w");
    Console.EndLoadingBlock();
    TextKeys.Shutdown();
    return 0;
}

// "scripts\text_keys.txt" as the program loads it at start, the texts it asks
// for by label (the program's name, the key names of the binding pages), and
// the file's own lines read back through the line reader, which expands in
// them every label the file defined.
#include "base/TextKeys.h"
#include "base/TextUtils.h"
#include "input/CmdMgr.h"
#include "platform/Files.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// A text the file gave comes from one whole line of it: shorter than the
// line the reader takes.
void Plausible(const char* text) {
    if (std::strlen(text) >= size_t(kWordBufferSize))
        fuzz::Implausible("text keys: a text of " + std::to_string(std::strlen(text)) + " characters");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("scripts/text_keys.txt", data, size);
    TextKeys.Init();
    char name[64];
    CopyText(name, sizeof name, TextKeys.GetText(">GameName"));
    Plausible(TextKeys.GetText(">GameName"));
    Plausible(TextKeys.GetText(">CMDA"));
    CmdMgr.SetDefaultConfig();
    if (FILE* f = plat::OpenFile(TextKeys::kFileName, "rb")) {
        char line[256 + 1];
        while (ReadTextLine(f, line, 256)) {
        }
        std::fclose(f);
    }
    TextKeys.Shutdown();
    return 0;
}

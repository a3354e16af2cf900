// "scripts\text_keys.txt" as the program loads it at start, the texts it asks
// for by label (the program's name, the key names of the binding pages), and
// the file's own lines read back through the line reader, which expands in
// them every label the file defined.
#include "app/CmdMgr.h"
#include "base/TextKeys.h"
#include "base/TextUtils.h"
#include "platform/Files.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("scripts/text_keys.txt", data, size);
    TextKeys.Init();
    char name[64];
    CopyText(name, sizeof name, TextKeys.GetText(">GameName"));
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

// "zq.cfg" as the program reads it at start (every line a console variable,
// with its text keys expanded), then as the start-up dialog's Start button
// rewrites its screen-mode lines, and once more as the next start reads the
// rewritten file.
#include "app/StartUpDialog.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextKeys.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.CopyFromSampleData("scripts/text_keys.txt");
    input.Write("zq.cfg", data, size);
    GameSettings.SetDefaults();
    TextKeys.Init();
    Console.ReadConfigFile("zq.cfg");
    StartUpStart(3, false);
    Console.ReadConfigFile("zq.cfg");
    TextKeys.Shutdown();
    return 0;
}

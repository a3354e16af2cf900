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
#include <string>

namespace {

// What "zq.cfg" may give the settings it names: a screen side up to the
// largest texture, the three difficulties, the speed, size and field-of-view
// factors within their ranges, the console's lines within its buffer.
void Plausible() {
    const class GameSettings& gs = GameSettings;
    auto within = [](const char* what, double value, double low, double high) {
        if (!fuzz::Within(value, low, high)) fuzz::Implausible(std::string("zq.cfg: ") + what + " " + std::to_string(value));
    };
    within("screenwidth", gs.screenwidth, 1, 16384);
    within("screenheight", gs.screenheight, 1, 16384);
    within("Difficulty", gs.Difficulty, 0, 2);
    within("GlobalTimeSpeed", gs.GlobalTimeSpeed, 0, 100);
    within("SkinMeshSpeed", gs.SkinMeshSpeed, 0, 100);
    within("FontSizeCoef", gs.FontSizeCoef, 0.01, 100);
    within("NoClipSpeed", gs.NoClipSpeed, 0, 100000);
    within("FOV", gs.FOV, 0.01, 3.1);
    within("numconsolelines", Console.numconsolelines, 0, 1000);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.CopyFromSampleData("scripts/text_keys.txt");
    input.Write("zq.cfg", data, size);
    GameSettings.SetDefaults();
    TextKeys.Init();
    Console.ReadConfigFile("zq.cfg");
    Plausible();
    StartUpStart(3, false);
    Console.ReadConfigFile("zq.cfg");
    Plausible();
    TextKeys.Shutdown();
    return 0;
}

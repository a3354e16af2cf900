// "save\keys.cfg" as the start-up dialog loads it: the key bindings taken
// whole or not at all, then the audio, mouse and video options. A damaged file
// brings the default bindings back and is written again. Whatever the file,
// afterwards every binding names a key state and every option is a number.
#include "base/GameSettings.h"
#include "input/CmdMgr.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz: after loading save\\keys.cfg %s\n", what);
    std::abort();
}

// The options as a menu can set them: the sliders 0..1, the spare value a
// finite number.
void Plausible(const class GameSettings& gs) {
    for (float option : {gs.m_fMouseSensitivity, gs.m_fMusicVolume, gs.m_fSoundVolume, gs.m_fMotionBlur})
        if (!fuzz::Within(option, 0, 1)) fuzz::Implausible("save\\keys.cfg: a slider's option " + std::to_string(option));
    if (!fuzz::Within(gs.m_fMouseSpare, -1.0e6, 1.0e6))
        fuzz::Implausible("save\\keys.cfg: the spare mouse value " + std::to_string(gs.m_fMouseSpare));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("save/keys.cfg", data, size);
    GameSettings.SetDefaults();
    CmdMgr.Reset();
    CmdMgr.LoadCfg();

    for (const auto& pair : CmdMgr.m_Bindings)
        for (int32_t code : pair) Require(code >= 0 && code < CmdMgr::kStates, "a binding names no key state");
    const class GameSettings& gs = GameSettings;
    Plausible(gs);
    return 0;
}

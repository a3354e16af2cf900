// "save\keys.cfg" as the start-up dialog loads it: the key bindings taken
// whole or not at all, then the audio, mouse and video options. A damaged file
// brings the default bindings back and is written again. Whatever the file,
// afterwards every binding names a key state and every option is a number.
#include "app/CmdMgr.h"
#include "base/GameSettings.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz: after loading save\\keys.cfg %s\n", what);
    std::abort();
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
    for (float option : {gs.m_fMouseSensitivity, gs.m_fMouseSpare, gs.m_fMusicVolume, gs.m_fSoundVolume,
                         gs.m_fMotionBlur})
        Require(std::isfinite(option), "an option is not a number");
    return 0;
}

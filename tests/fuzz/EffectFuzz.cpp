// An effect file of the folder "fx" as the engine loads it at start (through
// the scrambler, parsed and built on the device, its handles looked up), then
// drawn with as the passes draw: every valid technique begun, each of its
// passes begun and ended, its states put back.
#include "engine/EEffectMgr.h"
#include "tests/fuzz/FuzzGraphics.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("fx/fuzz.fx", data, size);
    EffectMgr.Init(&fuzz::GameDevice());
    if (efekt* e = EffectMgr.FindEffect("fuzz")) {
        plat::effect::Effect& effect = *e->effect;
        EffectHandle technique, next;
        for (effect.FindNextValidTechnique(nullptr, &technique); technique; technique = next) {
            effect.SetTechnique(technique);
            uint32_t passes = 0;
            effect.Begin(&passes, 0);
            for (uint32_t pass = 0; pass < passes; ++pass) {
                effect.BeginPass(pass);
                effect.CommitChanges();
                effect.EndPass();
            }
            effect.End();
            effect.FindNextValidTechnique(technique, &next);
        }
    }
    EffectMgr.Shutdown();
    return 0;
}

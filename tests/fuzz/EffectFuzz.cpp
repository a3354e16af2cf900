// An effect file of the folder "fx" as the engine loads it at start (through
// the scrambler, parsed and built on the device, its handles looked up), then
// drawn with as the passes draw: every valid technique begun, each of its
// passes begun and ended, its states put back.
#include "engine/EEffectMgr.h"
#include "tests/fuzz/FuzzGraphics.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Every float parameter's first value, and every float annotation, is a
// finite float.
void Plausible(const plat::effect::Effect& effect) {
    plat::effect::EffectDesc desc;
    if (effect.GetDesc(desc) != plat::gfx::Result::Ok) return;
    for (uint32_t i = 0; i < desc.parameters; ++i) {
        const EffectHandle p = effect.GetParameter(nullptr, i);
        plat::effect::ParameterDesc pd;
        if (!p || effect.GetParameterDesc(p, pd) != plat::gfx::Result::Ok) continue;
        if (pd.type == plat::effect::ParamType::Float && pd.bytes >= 4) {
            std::vector<uint8_t> bytes(pd.bytes);
            if (effect.GetValue(p, bytes.data(), pd.bytes) == plat::gfx::Result::Ok)
                for (size_t at = 0; at + 4 <= bytes.size(); at += 4) {
                    float f;
                    std::memcpy(&f, bytes.data() + at, 4);
                    if (!std::isfinite(f)) fuzz::Implausible(std::string("effect parameter ") + pd.name + " " + std::to_string(f));
                }
        }
        for (uint32_t a = 0; a < pd.annotations; ++a) {
            float f = 0;
            const EffectHandle annotation = effect.GetAnnotation(p, a);
            if (annotation && effect.GetFloat(annotation, &f) == plat::gfx::Result::Ok && !std::isfinite(f))
                fuzz::Implausible(std::string("effect annotation of ") + pd.name + " " + std::to_string(f));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("fx/fuzz.fx", data, size);
    EffectMgr.Init(&fuzz::GameDevice());
    if (efekt* e = EffectMgr.FindEffect("fuzz")) {
        plat::effect::Effect& effect = *e->effect;
        Plausible(effect);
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

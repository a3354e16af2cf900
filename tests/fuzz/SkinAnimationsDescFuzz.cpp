// A skinned model's "animations\animations_desc.txt", read as the model base
// reads it when the model loads, over three animations it can name. Every
// animation must keep angles of some turns and a speed it can play at.
#include "platform/CheckedNumbers.h"
#include "tests/fuzz/SkinFuzzSupport.h"

#include <string>

namespace {

void Plausible(const strSkinAnimation& a) {
    const double turns = plat::meaning::kAngleReach;
    const std::string name = std::string("animation \"") + a.szName + "\": ";
    for (float angle : {a.fPitch, a.fYaw, a.fRoll})
        if (!fuzz::Within(angle, -turns, turns)) fuzz::Implausible(name + "angle " + std::to_string(angle));
    if (!fuzz::Within(a.dSpeed, 0.0, 1000.0)) fuzz::Implausible(name + "speed " + std::to_string(a.dSpeed));
    for (const auto& row : a.mOrientation.m)
        for (float x : row)
            if (!fuzz::Within(x, -1.001, 1.001)) fuzz::Implausible(name + "orientation entry " + std::to_string(x));
}

void PlausibleBase(const ESkinMeshBase& base) {
    for (const auto& animation : base.m_Animations) Plausible(*animation);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ReadSkinModelFile("animations/animations_desc.txt", data, size, true, PlausibleBase);
    return 0;
}

// A skinned model's "sockets.txt", read as the model base reads it when the
// model loads. Every socket it kept must sit within the world's reach, turned
// by angles of some turns, on a bone of the model or on none.
#include "platform/CheckedNumbers.h"
#include "platform/Text.h"
#include "tests/fuzz/SkinFuzzSupport.h"

#include <string>

namespace {

bool HasFrame(const plat::Frame* f, const char* name) {
    for (; f; f = f->pFrameSibling)
        if (plat::EqualNoCaseAscii(f->Name, name) || HasFrame(f->pFrameFirstChild, name)) return true;
    return false;
}

void Plausible(const strSkinMeshSocket& s, const ESkinMeshBase& base) {
    const double reach = plat::meaning::kWorldReach, turns = plat::meaning::kAngleReach;
    const std::string name = std::string("socket \"") + s.szName + "\": ";
    for (float v : {s.vOffset.x, s.vOffset.y, s.vOffset.z})
        if (!fuzz::Within(v, -reach, reach)) fuzz::Implausible(name + "offset " + std::to_string(v));
    for (float a : {s.fPitch, s.fYaw, s.fRoll})
        if (!fuzz::Within(a, -turns, turns)) fuzz::Implausible(name + "angle " + std::to_string(a));
    if (!s.szName[0]) fuzz::Implausible("a socket without a name");
    if (s.szBoneName[0] && !HasFrame(base.m_pFrameRoot, s.szBoneName))
        fuzz::Implausible(name + "bone \"" + s.szBoneName + "\" is not a frame of the model");
}

void PlausibleBase(const ESkinMeshBase& base) {
    for (const strSkinMeshSocket* s = base.m_pSockets; s; s = s->pNext) Plausible(*s, base);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ReadSkinModelFile("sockets.txt", data, size, false, PlausibleBase);
    return 0;
}

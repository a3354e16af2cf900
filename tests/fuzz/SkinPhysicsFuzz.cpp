// A skinned model's "physics.txt", the hit spheres of its frames, read as the
// model base reads it when the model loads; its frames run past the end of the
// node physics table. Every hit sphere it kept must have a radius a body can
// have, on a frame of the model.
#include "platform/CheckedNumbers.h"
#include "tests/fuzz/SkinFuzzSupport.h"

#include <string>

namespace {

void Plausible(const strNodePhysics& node, int frame, int frames) {
    if (!fuzz::Within(node.fRadius, 0.0, plat::meaning::kLongest))
        fuzz::Implausible("hit sphere of frame " + std::to_string(frame) + ": radius " + std::to_string(node.fRadius));
    if ((node.bHitSphere || node.fRadius != 0) && frame >= frames)
        fuzz::Implausible("hit sphere of frame " + std::to_string(frame) + " past the model's " + std::to_string(frames));
}

void PlausibleBase(const ESkinMeshBase& base) {
    for (int i = 0; i < MAX_NODE_PHYSICS; ++i) Plausible(base.m_tNodePhysics[i], i, base.m_iNumFrames);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::ReadSkinModelFile("physics.txt", data, size, false, PlausibleBase);
    return 0;
}

// A model's death folder as the skinned instance reads it when it is made: the
// input taken in turn as "particles.txt", "distance_constraints.txt" and
// "selfcollision_constraints.txt" of a folder whose other two files describe a
// small whole body, read through the file cache; the rag doll, when it is
// built, started from the pose and its block saved and read back. A rag doll
// it built must have particles of a size a body can have, and constraints
// between two particles with shares and offsets a body can mean.
#include "base/FileCacheManager.h"
#include "platform/Bytes.h"
#include "platform/CheckedNumbers.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/skin/RagDollFilesSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using ragdollfiles::Skeleton;

const char* const kFiles[3] = {"particles.txt", "distance_constraints.txt", "selfcollision_constraints.txt"};

// The small whole body's file of that kind.
std::string BodyFile(int which) {
    if (which == 0) return ragdollfiles::NamedParticleLines();
    return which == 1 ? ragdollfiles::kDistanceLines : ragdollfiles::kSelfCollisionLines;
}

void Plausible(const ZParticle& p) {
    if (!fuzz::Within(p.m_fRadius, 0.0, plat::meaning::kLongest))
        fuzz::Implausible(std::string("particle \"") + p.m_szName + "\": radius " + std::to_string(p.m_fRadius));
}
void Plausible(const strDistanceConstraint& c) {
    const std::string name = std::string("distance ") + c.pA->m_szName + "-" + c.pB->m_szName + ": ";
    if (c.pA == c.pB) fuzz::Implausible(name + "ties a particle to itself");
    for (float share : {c.fShareA, c.fShareB})
        if (!fuzz::Within(share, 0.0, 1.0)) fuzz::Implausible(name + "share " + std::to_string(share));
    if (!fuzz::Within(c.fValue, -plat::meaning::kWorldReach, plat::meaning::kWorldReach))
        fuzz::Implausible(name + "value " + std::to_string(c.fValue));
}
void Plausible(const strSelfCollisionConstraint& c) {
    const std::string name = std::string("limit ") + c.pA->m_szName + "-" + c.pB->m_szName + ": ";
    if (c.pA == c.pB) fuzz::Implausible(name + "ties a particle to itself");
    for (float share : {c.fShareA, c.fShareB})
        if (!fuzz::Within(share, 0.0, 1.0)) fuzz::Implausible(name + "share " + std::to_string(share));
    if (!fuzz::Within(c.fOffset, -plat::meaning::kLongest, plat::meaning::kLongest))
        fuzz::Implausible(name + "offset " + std::to_string(c.fOffset));
}

void BuildAndRun(int inputAs) {
    Skeleton skeleton;
    auto* r = new ECharacterRagDoll;
    if (r->Init(ragdollfiles::kFolder, &skeleton.mesh)) {
        for (int i = 0; i < r->m_iNumParticles; ++i) Plausible(r->m_Particles[i]);
        for (const strDistanceConstraint& c : r->m_DistanceConstraints) Plausible(c);
        for (const strSelfCollisionConstraint& c : r->m_SelfCollisionConstraints) Plausible(c);
        r->Start(0.9f, true);
        std::vector<uint8_t> block;
        plat::ByteWriter out(block);
        if (r->Save(out)) {
            plat::ByteReader in(block);
            if (!r->Load(in)) {
                std::fprintf(stderr, "fuzz: a rag doll refused its own block (input as %s)\n", kFiles[inputAs]);
                std::abort();
            }
        }
    }
    r->Shutdown();
    delete r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    for (int inputAs = 0; inputAs < 3; ++inputAs) {
        for (int file = 0; file < 3; ++file) {
            const std::string name = std::string("models/test/death/") + kFiles[file];
            if (file == inputAs)
                input.Write(name, data, size);
            else
                input.Write(name, BodyFile(file));
        }
        BuildAndRun(inputAs);
        // The cache holds files by name: the next input must be read afresh.
        FileCacheManager.Shutdown();
    }
    return 0;
}

// A rag doll's block of a saved game read as the skinned mesh reads it behind
// its own: into a rag doll of a small whole body (every named particle, a few
// constraints), which must then save a block that it reads back unchanged. A
// block it took must leave clocks, impulses, positions and flags a body can
// have, and lengths of constraints within the world.
#include "platform/CheckedNumbers.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/skin/RagDollTestSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// The small whole body as Init builds it from its files.
std::unique_ptr<ECharacterRagDoll> SmallBody() {
    auto r = ragdolltest::NamedRagDoll();
    r->AddDistanceConstraint("glowa8", "miednica5", 0.5f, 0.5f, false, 0, 0, "szyja");
    r->AddDistanceConstraint("miednica5", "L_kolano1", 0.5f, 0.5f, false, 0, 0, "udo");
    r->AddDistanceConstraint("miednica5", "P_kolano1", 0.5f, 0.5f, false, 0, 0, "udo");
    r->AddSelfCollisionConstraint("L_kolano1", "P_kolano1", 0.5f, 0.5f, "glowa8", "miednica5", -5);
    r->AddSelfCollisionConstraint("glowa8", "L_kolano1", 0.5f, 0.5f, "miednica5", "L_kolano1", 2.5f);
    r->BuildDistanceTable();
    r->BuildSelfCollisionTable();
    return r;
}

std::vector<uint8_t> Saved(const ECharacterRagDoll& r) {
    std::vector<uint8_t> bytes;
    plat::ByteWriter f(bytes);
    if (!r.Save(f)) bytes.clear();
    return bytes;
}

bool Load(ECharacterRagDoll& r, const uint8_t* data, size_t size) {
    plat::ByteReader f(data, size);
    const bool loaded = r.Load(f);
    return loaded;
}

// Two rag dolls built once; each input starts them from the block they had
// when built, so that what an input gives does not hang on the ones before.
struct Bodies {
    std::unique_ptr<ECharacterRagDoll> first = SmallBody(), second = SmallBody();
    std::vector<uint8_t> fresh = Saved(*first);
    void Reset() {
        if (!Load(*first, fresh.data(), fresh.size()) || !Load(*second, fresh.data(), fresh.size())) std::abort();
    }
};

constexpr double kReach = plat::meaning::kWorldReach;

void Number(double x, const std::string& what) {
    if (!fuzz::Within(x, -kReach, kReach)) fuzz::Implausible(what + " " + std::to_string(x));
}
void Vector(const Vec3& v, const std::string& what) {
    for (float x : {v.x, v.y, v.z}) Number(x, what);
}
void Flag(uint8_t flag, const char* what) {
    if (flag > 1) fuzz::Implausible(std::string(what) + " " + std::to_string(flag));
}

void Plausible(const ECharacterRagDoll& r) {
    for (double x : {double(r.m_fTimeStep), double(r.m_fStartArg), double(r.m_fOne), double(r.m_fTimeAccumulator),
                     double(r.m_fBlendTime), double(r.m_fBlendElapsed), double(r.m_fSimTime), r.m_dElapsed})
        Number(x, "rag doll clock");
    for (int i = 0; i < 12; ++i) {
        Vector(r.m_vRegionImpulse[i], "region impulse");
        Number(r.m_fRegionImpulseTime[i], "region impulse time");
    }
    Vector(r.m_vHeadPin, "head pin");
    for (const Vec3& h : r.m_vRootHistory) Vector(h, "root history");
    Flag(r.m_bBlending, "blending flag");
    Flag(r.m_bWorldCollision, "world collision flag");
    Flag(r.m_bStepped, "stepped flag");
    Flag(r.m_bHeadPinned, "head pin flag");
    Flag(r.m_bLyingAtStart, "lying flag");
    Flag(r.m_bActive, "active flag");
    for (int i = 0; i < r.m_iNumParticles; ++i) {
        const ZParticle& p = r.m_Particles[i];
        const std::string name = std::string("particle \"") + p.m_szName + "\": ";
        for (const Vec3* v : {&p.m_vPos, &p.m_vPrevPos, &p.m_vLastPos, &p.m_vBlendFrom, &p.m_vBlendTo}) Vector(*v, name + "position");
    }
    const double most = 16 * kReach * kReach;
    for (const strDistanceConstraint& c : r.m_DistanceConstraints)
        for (float x : {c.fRestLength, c.fRestLength2})
            if (!fuzz::Within(x, -most, most)) fuzz::Implausible("rest length " + std::to_string(x));
    for (const strSelfCollisionConstraint& c : r.m_SelfCollisionConstraints)
        for (float x : {c.fLimit, c.fLimit2})
            if (!fuzz::Within(x, -most, most)) fuzz::Implausible("limit " + std::to_string(x));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    static Bodies bodies;
    bodies.Reset();
    ECharacterRagDoll& r = *bodies.first;
    const bool loaded = Load(r, data, size);
    if (r.m_iNumParticles != kNumNamedParticles) {
        std::fprintf(stderr, "fuzz: the block changed the particle count to %d\n", int(r.m_iNumParticles));
        std::abort();
    }
    if (!loaded) return 0;
    Plausible(r);
    // What was taken must come back the same through the rag doll's own block.
    const std::vector<uint8_t> first = Saved(r);
    if (!Load(*bodies.second, first.data(), first.size()) || Saved(*bodies.second) != first) {
        std::fprintf(stderr, "fuzz: a rag doll's block did not survive being saved and read again\n");
        std::abort();
    }
    return 0;
}

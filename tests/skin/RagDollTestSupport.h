// Rag-doll tests: a rag doll built in code with every named particle and no
// skinned mesh, so each stage can be driven by hand.
#pragma once
#include "skin/ECharacterRagDoll.h"

#include <memory>

namespace ragdolltest {

// The 122 named particles in table order, all at the origin and bound; no
// constraints, not started. Held on the heap: the record carries two triangle
// buffers.
inline std::unique_ptr<ECharacterRagDoll> NamedRagDoll() {
    auto r = std::make_unique<ECharacterRagDoll>();
    for (const char* name : kRagDollParticleNames) r->AddParticle(name, nullptr, true, 3.0f, "");
    r->BindNamedParticles();
    return r;
}

// The position of a named particle.
inline Vec3& P(ECharacterRagDoll& r, const char* name) { return *r.m_NamedPositions[FindNamedParticleIndex(name)]; }

} // namespace ragdolltest

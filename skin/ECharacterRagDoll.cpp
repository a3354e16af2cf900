// The rag doll's records: construction, the particle array and its chain, the
// two constraint lists, the named particles and the packed tables.
#include "skin/ECharacterRagDoll.h"

#include "base/Console.h"
#include "collision/ECollisionMgr.h"
#include "platform/Text.h"
#include "skin/ESkinMesh.h"

#include <cstring>

// L_ is the character's left, P_ its right; the thigh names skip the 7.
const char* const kRagDollParticleNames[kNumNamedParticles] = {
    "glowa1", "glowa2", "glowa3", "glowa4", "glowa5", "glowa6", "glowa7", "glowa8",
    "miednica5", "miednica6",
    "L_tulow1", "L_tulow2", "L_tulow3", "L_tulow4",
    "L_miednica2", "L_miednica3",
    "L_poldupek1", "L_poldupek2", "L_poldupek3", "L_poldupek4", "L_poldupek5", "L_poldupek6",
    "L_udo1", "L_udo2", "L_udo3", "L_udo4", "L_udo5", "L_udo6", "L_udo8", "L_udo9",
    "L_kolano1", "L_kolano2", "L_kolano3", "L_kolano4", "L_kolano5", "L_kolano6",
    "L_lydka1", "L_lydka2", "L_lydka3", "L_lydka4", "L_lydka5", "L_lydka6", "L_lydka7", "L_lydka8",
    "P_tulow1", "P_tulow2", "P_tulow3", "P_tulow4",
    "P_miednica1", "P_miednica4",
    "P_poldupek1", "P_poldupek2", "P_poldupek3", "P_poldupek4", "P_poldupek5", "P_poldupek6",
    "P_udo1", "P_udo2", "P_udo3", "P_udo4", "P_udo5", "P_udo6", "P_udo8", "P_udo9",
    "P_kolano1", "P_kolano2", "P_kolano3", "P_kolano4", "P_kolano5", "P_kolano6",
    "P_lydka1", "P_lydka2", "P_lydka3", "P_lydka4", "P_lydka5", "P_lydka6", "P_lydka7", "P_lydka8",
    "L_ramie1", "L_ramie2", "L_ramie3", "L_ramie4", "L_ramie5", "L_ramie6", "L_ramie7", "L_ramie8",
    "L_lokiec1", "L_lokiec2", "L_lokiec3", "L_lokiec4", "L_lokiec5", "L_lokiec6",
    "L_przedramie1", "L_przedramie2", "L_przedramie3", "L_przedramie4",
    "L_przedramie5", "L_przedramie6", "L_przedramie7", "L_przedramie8",
    "P_ramie1", "P_ramie2", "P_ramie3", "P_ramie4", "P_ramie5", "P_ramie6", "P_ramie7", "P_ramie8",
    "P_lokiec1", "P_lokiec2", "P_lokiec3", "P_lokiec4", "P_lokiec5", "P_lokiec6",
    "P_przedramie1", "P_przedramie2", "P_przedramie3", "P_przedramie4",
    "P_przedramie5", "P_przedramie6", "P_przedramie7", "P_przedramie8",
};

// Linear search whose result also indexes m_NamedParticles and m_NamedPositions: "glowa8" gives 7,
// the value of kHeadParticle. Reordering the names would therefore break code that uses fixed
// indices.
int FindNamedParticleIndex(const char* name) {
    if (!name) return -1;
    for (int i = 0; i < kNumNamedParticles; ++i)
        if (plat::EqualNoCaseAscii(name, kRagDollParticleNames[i])) return i;
    return -1;
}

namespace {

// Copies at most 63 characters and zero-fills the rest of the field.
void CopyField(char (&field)[64], const char* text) {
    // strncpy adds no terminator when the text fills its limit. Clearing all 64 bytes and copying
    // at most 63 keeps the last one zero; a null text leaves an empty field.
    std::memset(field, 0, sizeof field);
    if (text) std::strncpy(field, text, sizeof field - 1);
}

bool SameName(const ZParticle* p, const char* name) { return plat::EqualNoCaseAscii(p->m_szName, name); }

// The pair joins the two names, in either order.
template <class Constraint>
bool Joins(const Constraint& c, const char* a, const char* b) {
    // A constraint stored as (A, B) is also found when asked for as (B, A).
    return (SameName(c.pA, a) && SameName(c.pB, b)) || (SameName(c.pA, b) && SameName(c.pB, a));
}

} // namespace

// The chain's head points at slot 0 even while there are no particles, so code that walks the
// chain has to check m_iNumParticles first.
ECharacterRagDoll::ECharacterRagDoll() : m_pFirstParticle(&m_Particles[0]) {}

ECharacterRagDoll::~ECharacterRagDoll() {
    // A null finder is allowed.
    CollisionMgr.RemoveFinder(m_pCollisionFinder);
    m_pCollisionFinder = nullptr;
}

bool ECharacterRagDoll::AddParticle(const char* name, const char* bone, bool collide, float radius, const char* note) {
    if (m_iNumParticles >= kMaxParticles) {
        Console.Print("Too Many Particles In RagDoll!");
        return false;
    }
    // Particles fill the fixed array from the front and stay at their addresses, which lets
    // constraints, tables and named entries keep plain pointers to them.
    ZParticle& p = m_Particles[m_iNumParticles];
    // Only the previous record is linked here; the first particle needs no link because the head
    // already points at it.
    if (m_iNumParticles > 0) m_Particles[m_iNumParticles - 1].m_pNext = &p;
    ++m_iNumParticles;
    // Clearing the record also nulls m_pNext, so the new particle ends the chain.
    p = ZParticle{};
    CopyField(p.m_szName, name);
    // The lookup's result is not checked: the particle is added whether or not the bone is found.
    if (m_pSkinMesh && bone) m_pSkinMesh->FindNode(bone, &p.m_pBone);
    p.m_bCollide = collide ? 1 : 0;
    p.m_fRadius = radius;
    CopyField(p.m_szNote, note);
    return true;
}

bool ECharacterRagDoll::AddDistanceConstraint(const char* a, const char* b, float shareA, float shareB, bool flag,
                                              int32_t value, float fvalue, const char* text) {
    if (!a || !b) return false;
    // Both particles must already exist, so particles have to be added before the constraints that
    // name them.
    ZParticle* pa = FindParticle(a);
    ZParticle* pb = FindParticle(b);
    if (!pa || !pb) return false;
    strDistanceConstraint c;
    c.pA = pa;
    c.pB = pb;
    // The working shares and the kept file shares start out equal.
    c.fShareA = c.fShareA0 = shareA;
    c.fShareB = c.fShareB0 = shareB;
    c.bFlag = flag ? 1 : 0;
    c.iValue = value;
    c.fValue = fvalue;
    CopyField(c.szText, text);
    m_DistanceConstraints.insert(m_DistanceConstraints.begin(), c);
    return true;
}

bool ECharacterRagDoll::AddSelfCollisionConstraint(const char* a, const char* b, float shareA, float shareB,
                                                   const char* r1, const char* r2, float offset) {
    if (!a || !b || !r1 || !r2) return false;
    strSelfCollisionConstraint c;
    c.pA = FindParticle(a);
    c.pB = FindParticle(b);
    c.pRef1 = FindParticle(r1);
    c.pRef2 = FindParticle(r2);
    // All four names must resolve before anything is stored. The limit stays 0 here, as it is
    // measured from the two reference particles later.
    if (!c.pA || !c.pB || !c.pRef1 || !c.pRef2) return false;
    c.fShareA = shareA;
    c.fShareB = shareB;
    c.fOffset = offset;
    m_SelfCollisionConstraints.insert(m_SelfCollisionConstraints.begin(), c);
    return true;
}

ZParticle* ECharacterRagDoll::FindParticle(const char* name) {
    // Without the count check an empty rag doll would still compare the name against slot 0.
    if (!name || m_iNumParticles == 0) return nullptr;
    // When two particles share a name, the one defined first is found.
    for (ZParticle* p = m_pFirstParticle; p; p = p->m_pNext)
        if (SameName(p, name)) return p;
    return nullptr;
}

// The result points into the vector and holds only until the next constraint is added. If a pair
// occurs twice, the newest is returned, since new entries go to the front.
strDistanceConstraint* ECharacterRagDoll::FindDistanceConstraint(const char* a, const char* b) {
    if (!a || !b) return nullptr;
    for (strDistanceConstraint& c : m_DistanceConstraints)
        if (Joins(c, a, b)) return &c;
    return nullptr;
}

// Only A and B are matched, not the reference particles. The pointer's lifetime is as in
// FindDistanceConstraint.
strSelfCollisionConstraint* ECharacterRagDoll::FindSelfCollisionConstraint(const char* a, const char* b) {
    if (!a || !b) return nullptr;
    for (strSelfCollisionConstraint& c : m_SelfCollisionConstraints)
        if (Joins(c, a, b)) return &c;
    return nullptr;
}

// The loop goes on after a miss so that each entry is rewritten, with null for a missing particle.
// If indices 3 and 10 are missing, the result is 3.
int ECharacterRagDoll::BindNamedParticles() {
    int firstMissing = -1;
    for (int i = 0; i < kNumNamedParticles; ++i) {
        ZParticle* p = FindParticle(kRagDollParticleNames[i]);
        m_NamedParticles[i] = p;
        // The address of the position is kept, not its value, so readers see the particle's
        // current place.
        m_NamedPositions[i] = p ? &p->m_vPos : nullptr;
        if (!p && firstMissing < 0) firstMissing = i;
    }
    return firstMissing;
}

// The new entries have a squared length of 0 until RefreshDistanceTable copies the lengths in. Run
// this again after adding constraints, because entries pair with the list by index.
void ECharacterRagDoll::BuildDistanceTable() {
    m_SDCTable.assign(m_DistanceConstraints.size(), strConstraintTableEntry{});
    for (size_t i = 0; i < m_DistanceConstraints.size(); ++i) {
        m_SDCTable[i].pA = &m_DistanceConstraints[i].pA->m_vPos;
        m_SDCTable[i].pB = &m_DistanceConstraints[i].pB->m_vPos;
    }
}

// Same layout and rules as the distance table; RefreshSelfCollisionTable supplies the squared
// limits.
void ECharacterRagDoll::BuildSelfCollisionTable() {
    m_SSCDCTable.assign(m_SelfCollisionConstraints.size(), strConstraintTableEntry{});
    for (size_t i = 0; i < m_SelfCollisionConstraints.size(); ++i) {
        m_SSCDCTable[i].pA = &m_SelfCollisionConstraints[i].pA->m_vPos;
        m_SSCDCTable[i].pB = &m_SelfCollisionConstraints[i].pB->m_vPos;
    }
}

// Copies only the squared lengths, so it must follow both the build and the measuring. Checking
// both sizes keeps the loop in range if the list has changed since the build.
void ECharacterRagDoll::RefreshDistanceTable() {
    for (size_t i = 0; i < m_SDCTable.size() && i < m_DistanceConstraints.size(); ++i)
        m_SDCTable[i].fLength2 = m_DistanceConstraints[i].fRestLength2;
}

// The value copied is the squared maximum distance, not a rest length.
void ECharacterRagDoll::RefreshSelfCollisionTable() {
    for (size_t i = 0; i < m_SSCDCTable.size() && i < m_SelfCollisionConstraints.size(); ++i)
        m_SSCDCTable[i].fLength2 = m_SelfCollisionConstraints[i].fLimit2;
}

int ECharacterRagDoll::CountParticles() const {
    int n = 0;
    // The head is never null, so without this check an empty rag doll would count as 1. Walking
    // the links gives the chain's real length independently of m_iNumParticles.
    if (m_iNumParticles > 0)
        for (const ZParticle* p = m_pFirstParticle; p; p = p->m_pNext) ++n;
    return n;
}

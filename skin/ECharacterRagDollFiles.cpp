// The rag doll's three death files, building it from them, starting it from
// the skeleton's pose, and the small operations around them.
//
// The files share one line syntax: fields are separated by one or more spaces
// (only the space: a tab belongs to its field), a field missing at the end of
// the line is empty or 0, and every line is data. A field longer than 63
// characters is cut to its first 63; a line that does not fit the 2000-byte
// line buffer is refused whole with a console line rather than read in pieces,
// whose tails would otherwise become records of their own.
#include "skin/ECharacterRagDoll.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/FileCacheManager.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "platform/Text.h"
#include "skin/ESkinMesh.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kFieldSize = 64;
constexpr int kMaxFields = 8;   // the distance file has the most

// One line taken apart into its first kMaxFields fields.
struct LineFields {
    char field[kMaxFields][kFieldSize] = {};

    explicit LineFields(const char* line) {
        const char* p = line;
        for (int n = 0; n < kMaxFields; ++n) {
            while (*p == ' ') ++p;
            if (!*p) break;
            int length = 0;
            for (; p[length] && p[length] != ' '; ++length)
                if (length < kFieldSize - 1) field[n][length] = p[length];
            p += length;
        }
    }
    const char* Text(int n) const { return field[n]; }
    int Int(int n) const { return TextToInt(field[n]); }
    float Real(int n) const { return TextToReal(field[n]); }
};

// Calls take(fields) for every line of the file that fits the line buffer;
// false when the file cannot be opened.
template <class Take>
bool ReadLines(const char* path, Take take) {
    if (!path) return false;
    FileCacheHandle* h = FileCacheManager.Open(path);
    if (!h) return false;
    char line[ECharacterRagDoll::kLineBuffer];
    int number = 0;
    while (!FileCacheManager.IsEof(h)) {
        ++number;
        if (!FileCacheManager.ReadWholeLine(h, line, sizeof line)) {
            char text[400];
            std::snprintf(text, sizeof text, "ERROR in RagDoll: line %d of %s is %d characters or longer, line skipped",
                          number, path, ECharacterRagDoll::kLineBuffer);
            Console.Print(text);
            continue;
        }
        take(LineFields(line));
    }
    FileCacheManager.Close(h);
    return true;
}

} // namespace

bool ECharacterRagDoll::LoadParticles(const char* path) {
    return ReadLines(path, [this](const LineFields& f) {
        // name, bone, collide flag, radius, note
        if (f.Text(0)[0]) AddParticle(f.Text(0), f.Text(1), f.Int(2) != 0, f.Real(3), f.Text(4));
    });
}

bool ECharacterRagDoll::LoadDistanceConstraints(const char* path) {
    return ReadLines(path, [this](const LineFields& f) {
        // A, B, share A, share B, flag, integer, float, text; a pair already
        // joined, in either order, is not joined twice.
        if (FindDistanceConstraint(f.Text(0), f.Text(1))) return;
        AddDistanceConstraint(f.Text(0), f.Text(1), f.Real(2), f.Real(3), f.Int(4) != 0, f.Int(5), f.Real(6),
                              f.Text(7));
    });
}

bool ECharacterRagDoll::LoadSelfCollisionConstraints(const char* path) {
    return ReadLines(path, [this](const LineFields& f) {
        // A, B, share A, share B, reference R1, reference R2, offset
        AddSelfCollisionConstraint(f.Text(0), f.Text(1), f.Real(2), f.Real(3), f.Text(4), f.Text(5), f.Real(6));
    });
}

bool ECharacterRagDoll::Init(const char* folder, ESkinMesh* mesh) {
    if (!folder || !mesh) return false;
    m_pSkinMesh = mesh;
    const std::string dir(folder);
    const std::string particles = dir + "\\particles.txt";
    if (!LoadParticles(particles.c_str())) return false;
    // Either constraint file may be missing: no constraints of that kind.
    LoadDistanceConstraints((dir + "\\distance_constraints.txt").c_str());
    LoadSelfCollisionConstraints((dir + "\\selfcollision_constraints.txt").c_str());
    m_iNumCollisionTrojkaty = 0;
    // The body-region code reaches every named particle without testing it,
    // so a model that lacks one gets no rag doll at all.
    const int missing = BindNamedParticles();
    if (missing >= 0) {
        char text[512];
        std::snprintf(text, sizeof text, "ERROR in RagDoll: particle \"%s\" missing in %s, no rag doll",
                      kRagDollParticleNames[missing], particles.c_str());
        Console.Print(text);
        return false;
    }
    BuildDistanceTable();
    BuildSelfCollisionTable();
    return true;
}

void ECharacterRagDoll::Shutdown() {}

void ECharacterRagDoll::MeasureRestLengths() {
    for (strDistanceConstraint& c : m_DistanceConstraints) {
        c.fRestLength = Length(c.pB->m_vPos - c.pA->m_vPos);
        c.fRestLength2 = c.fRestLength * c.fRestLength;
    }
}

void ECharacterRagDoll::MeasureSelfCollisionLimits() {
    for (strSelfCollisionConstraint& c : m_SelfCollisionConstraints) {
        c.fLimit = Length(c.pRef2->m_vPos - c.pRef1->m_vPos) + c.fOffset;
        c.fLimit2 = c.fLimit * c.fLimit;
    }
}

void ECharacterRagDoll::Start(float startArg, bool worldCollision) {
    // The body starts at rest on the skeleton's pose, its constraints measured
    // from that pose.
    FitToSkeleton();
    MeasureRestLengths();
    MeasureSelfCollisionLimits();
    RefreshDistanceTable();
    RefreshSelfCollisionTable();

    m_fStartArg = startArg;
    m_fTimeStep = kTimeStep;
    m_fTimeAccumulator = 0;
    m_fOne = 1.0f;
    m_bBlending = 0;
    m_bWorldCollision = worldCollision ? 1 : 0;
    m_fSimTime = 0;
    for (int i = 0; i < 12; ++i) {
        m_vRegionImpulse[i] = Vec3{};
        m_fRegionImpulseTime[i] = 0;
    }
    m_bHeadPinned = 0;
    if (m_NamedPositions[kHeadParticle]) m_vHeadPin = *m_NamedPositions[kHeadParticle];
    m_bLyingAtStart = IsLyingFlat() ? 1 : 0;
    m_bActive = 1;
    m_dElapsed = 0;
    // The stop rules watch the skeleton's root from here on; the mesh has just
    // set its target to the bone's world position.
    if (m_pSkinMesh && m_pSkinMesh->m_pBones[BONE_ROOT])
        for (Vec3& h : m_vRootHistory) h = m_pSkinMesh->m_pBones[BONE_ROOT]->vRagDollTarget;
}

void ECharacterRagDoll::Wake() {
    NoteCall("ECharacterRagDoll::Wake");
    m_dElapsed = 0;
    m_bActive = 1;
}

void ECharacterRagDoll::Stop() { m_bActive = 0; }

void ECharacterRagDoll::MoveParticle(ZParticle* p, const Vec3* v) {
    if (p && v) p->m_vPos += *v;
}

void ECharacterRagDoll::MoveParticleByName(const char* name, const Vec3* v) { MoveParticle(FindParticle(name), v); }

void ECharacterRagDoll::MoveParticleOfBone(const char* bone, const Vec3* v) {
    if (!bone || m_iNumParticles == 0) return;
    for (ZParticle* p = m_pFirstParticle; p; p = p->m_pNext)
        if (p->m_pBone && plat::EqualNoCaseAscii(p->m_pBone->szName, bone)) {
            MoveParticle(p, v);
            return;
        }
}

void ECharacterRagDoll::PlaceParticle(const char* name, const Vec3* pos) {
    ZParticle* p = FindParticle(name);
    if (!p || !pos) return;
    p->m_vPos = *pos;
    p->m_vPrevPos = *pos;
    // The placed particle stays put: its partners take the whole correction.
    for (strDistanceConstraint& c : m_DistanceConstraints) {
        if (c.pA == p) {
            c.fShareA = 0;
            c.fShareB = 1;
        } else if (c.pB == p) {
            c.fShareA = 1;
            c.fShareB = 0;
        }
    }
}

void ECharacterRagDoll::GetHeadPosition(Vec3* out) const {
    if (out && m_NamedPositions[kHeadParticle]) *out = *m_NamedPositions[kHeadParticle];
}

void ECharacterRagDoll::MoveHeadTo(const Vec3* pos) {
    if (!pos) return;
    const Vec3 d = *pos - m_vHeadPin;
    // Position and previous position move together: the body is carried
    // along without gaining speed.
    if (Length(d) > 15.0f && m_iNumParticles > 0)
        for (ZParticle* p = m_pFirstParticle; p; p = p->m_pNext) {
            p->m_vPos += d;
            p->m_vPrevPos += d;
        }
    m_vHeadPin = *pos;
}

void ECharacterRagDoll::StartBlendToPose(float duration) {
    m_bBlending = 1;
    m_fBlendTime = duration;
    m_fBlendElapsed = 0;
    if (m_iNumParticles == 0) return;
    for (ZParticle* p = m_pFirstParticle; p; p = p->m_pNext) p->m_vBlendFrom = p->m_vPos;
    // The target is where the skeleton fit puts each particle; the particles
    // keep their previous positions and contacts, which the fit itself resets.
    struct Kept {
        Vec3 prev, last;
        uint32_t contacts;
    };
    Kept kept[kMaxParticles];
    int i = 0;
    for (ZParticle* p = m_pFirstParticle; p; p = p->m_pNext, ++i) kept[i] = {p->m_vPrevPos, p->m_vLastPos, p->m_iContacts};
    FitToSkeleton();
    i = 0;
    for (ZParticle* p = m_pFirstParticle; p; p = p->m_pNext, ++i) {
        p->m_vPrevPos = kept[i].prev;
        p->m_vLastPos = kept[i].last;
        p->m_iContacts = kept[i].contacts;
        p->m_vBlendTo = p->m_vPos;
    }
}

void ECharacterRagDoll::UpdateBlend() {
    m_fBlendElapsed += Engine.GetFrameTime();
    if (m_iNumParticles > 0)
        for (ZParticle* p = m_pFirstParticle; p; p = p->m_pNext) {
            if (m_fBlendTime > 0 && m_fBlendElapsed < m_fBlendTime)
                p->m_vPos = p->m_vBlendFrom + (p->m_vBlendTo - p->m_vBlendFrom) * (m_fBlendElapsed / m_fBlendTime);
            else
                p->m_vPos = p->m_vBlendTo;
        }
    UpdateBones();
}

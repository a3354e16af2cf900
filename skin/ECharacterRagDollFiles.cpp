// The rag doll's three death files, building it from them, starting it from
// the skeleton's pose, and the small operations around them.
//
// The files share one line syntax: fields are separated by one or more spaces
// (only the space: a tab belongs to its field), a field missing at the end of
// the line is empty or 0, and every line is data. A field longer than 63
// characters is cut to its first 63; a line that does not fit the 2000-byte
// line buffer is refused whole with a console line rather than read in pieces,
// whose tails would otherwise become records of their own. So is a line with
// a number that is not one or lies beyond what its field can mean (a radius
// below 0, a share outside 0..1, an offset beyond the world's reach), or with
// a name no particle has, or a constraint tying a particle to itself.
#include "skin/ECharacterRagDoll.h"

#include "base/CallNotes.h"
#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/FileCacheManager.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "platform/Text.h"
#include "skin/ESkinMesh.h"

#include <climits>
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
};

constexpr const char* kContext = "RagDoll";
// A share of a correction that one end of a pair takes.
constexpr double kMostShare = 1.0;

// What a line gives to the reader: its fields and the check of its numbers.
struct Line {
    const LineFields& f;
    TextRecord& record;
};

// Calls take({fields, record}) for every line of the file that fits the line
// buffer; the record refuses the line, with its console line, when a number
// of it fails or the reader fails it. False when the file cannot be opened.
template <class Take>
bool ReadLines(const char* path, Take take, int* refused = nullptr) {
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
            if (refused) ++*refused;
            continue;
        }
        const LineFields fields(line);
        TextRecord record(kContext, path, number);
        take(Line{fields, record});
        if (record.Refused() && refused) ++*refused;
    }
    FileCacheManager.Close(h);
    return true;
}

} // namespace

bool ECharacterRagDoll::LoadParticles(const char* path) {
    return ReadLines(path, [this](Line l) {
        // name, bone, collide flag, radius, note
        if (!l.f.Text(0)[0]) return;
        const bool collide = l.record.Int(l.f.Text(2), INT_MIN, INT_MAX, "collide flag") != 0;
        const float radius = l.record.NonNegative(l.f.Text(3), plat::meaning::kLongest, "radius");
        if (l.record.Ok()) AddParticle(l.f.Text(0), l.f.Text(1), collide, radius, l.f.Text(4));
    });
}

// Fails the record when the name is not a particle of the rag doll.
void ECharacterRagDoll::CheckParticleName(TextRecord& record, const char* name, const char* what) {
    if (!record.Ok()) return;
    if (!name[0]) record.Check().Fail(what, "is missing");
    else if (!FindParticle(name)) record.Check().Fail((std::string(what) + " \"" + name + "\"").c_str(), "is not a particle of particles.txt");
}

bool ECharacterRagDoll::LoadDistanceConstraints(const char* path) {
    return ReadLines(path, [this](Line l) {
        // A, B, share A, share B, flag, integer, float, text; a pair already
        // joined, in either order, is not joined twice.
        const char* a = l.f.Text(0);
        const char* b = l.f.Text(1);
        if (!a[0] && !b[0] && !l.f.Text(2)[0]) return;   // an empty line
        const float shareA = l.record.Real(l.f.Text(2), 0.0, kMostShare, "share A");
        const float shareB = l.record.Real(l.f.Text(3), 0.0, kMostShare, "share B");
        const bool flag = l.record.Int(l.f.Text(4), INT_MIN, INT_MAX, "flag") != 0;
        const int value = l.record.Int(l.f.Text(5), INT_MIN, INT_MAX, "integer");
        const float fvalue = l.record.Coordinate(l.f.Text(6), "value");
        CheckParticleName(l.record, a, "particle A");
        CheckParticleName(l.record, b, "particle B");
        if (l.record.Ok() && FindParticle(a) == FindParticle(b)) l.record.Check().Fail("the constraint", "joins a particle to itself");
        if (!l.record.Ok() || FindDistanceConstraint(a, b)) return;
        AddDistanceConstraint(a, b, shareA, shareB, flag, value, fvalue, l.f.Text(7));
    }, &m_iRefusedConstraintLines);
}

bool ECharacterRagDoll::LoadSelfCollisionConstraints(const char* path) {
    return ReadLines(path, [this](Line l) {
        // A, B, share A, share B, reference R1, reference R2, offset
        if (!l.f.Text(0)[0] && !l.f.Text(1)[0] && !l.f.Text(2)[0]) return;   // an empty line
        const float shareA = l.record.Real(l.f.Text(2), 0.0, kMostShare, "share A");
        const float shareB = l.record.Real(l.f.Text(3), 0.0, kMostShare, "share B");
        const float offset = l.record.Real(l.f.Text(6), -plat::meaning::kLongest, plat::meaning::kLongest, "offset");
        CheckParticleName(l.record, l.f.Text(0), "particle A");
        CheckParticleName(l.record, l.f.Text(1), "particle B");
        CheckParticleName(l.record, l.f.Text(4), "reference R1");
        CheckParticleName(l.record, l.f.Text(5), "reference R2");
        if (l.record.Ok() && FindParticle(l.f.Text(0)) == FindParticle(l.f.Text(1)))
            l.record.Check().Fail("the constraint", "joins a particle to itself");
        if (!l.record.Ok()) return;
        AddSelfCollisionConstraint(l.f.Text(0), l.f.Text(1), shareA, shareB, l.f.Text(4), l.f.Text(5), offset);
    }, &m_iRefusedConstraintLines);
}

bool ECharacterRagDoll::Init(const char* folder, ESkinMesh* mesh) {
    if (!folder || !mesh) return false;
    m_pSkinMesh = mesh;
    const std::string dir(folder);
    const std::string particles = dir + "\\particles.txt";
    if (!LoadParticles(particles.c_str())) return false;
    // The body-region code reaches every named particle without testing it,
    // so a model that lacks one gets no rag doll at all (and its constraint
    // files, which would name the missing one, are not read).
    const int missing = BindNamedParticles();
    if (missing >= 0) {
        char text[512];
        std::snprintf(text, sizeof text, "ERROR in RagDoll: particle \"%s\" missing in %s, no rag doll",
                      kRagDollParticleNames[missing], particles.c_str());
        Console.Print(text);
        return false;
    }
    // Either constraint file may be missing: no constraints of that kind. A
    // file with a damaged line is another matter: what is left of it cannot
    // be trusted to hold the body together, and a body held by half its ties
    // flies apart, so such a model gets no rag doll.
    m_iRefusedConstraintLines = 0;
    LoadDistanceConstraints((dir + "\\distance_constraints.txt").c_str());
    LoadSelfCollisionConstraints((dir + "\\selfcollision_constraints.txt").c_str());
    if (m_iRefusedConstraintLines > 0) {
        char text[512];
        std::snprintf(text, sizeof text, "ERROR in RagDoll: %d damaged constraint lines in %s, no rag doll",
                      m_iRefusedConstraintLines, folder);
        Console.Print(text);
        return false;
    }
    m_iNumCollisionTrojkaty = 0;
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

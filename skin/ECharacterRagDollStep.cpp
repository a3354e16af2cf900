// The rag doll's clock and its position-based dynamics: fixed steps of Verlet
// integration, each followed by one or four relaxation passes over the
// constraints, the joint limits and the world.
//
// Every frame adds twice its frame time (Update calls Step twice), so a body
// falls at twice the game clock's speed for frames of up to two steps; longer
// frames run four steps and drop the rest. The doubled speed is deliberate:
// the falls are meant to look like that.
#include "skin/ECharacterRagDoll.h"

#include "base/Console.h"
#include "engine/EEngine.h"
#include "platform/CheckedNumbers.h"

#include <cmath>

namespace {

// One square-root-free correction of a pair towards the squared length: f is
// zero at that length, negative when the pair is too far apart and positive
// when too close; each end takes half of the approximate correction.
inline void PullTowards(Vec3& a, Vec3& b, const Vec3& d, float dd, float length2) {
    const float f = length2 / (dd + length2) - 0.5f;
    a -= d * f;
    b += d * f;
}

} // namespace

void ECharacterRagDoll::Update() {
    // A stopped rag doll keeps everything as it was, the clock included, so that
    // Wake resumes exactly there.
    if (!m_bActive) return;
    // Where the particles stood when the frame began: a body whose files hold
    // it together too loosely can be thrown out of the world, or its numbers
    // cease to be numbers; it then lies where the frame found it, and stops.
    struct Kept {
        Vec3 pos, prev, last;
    };
    Kept kept[kMaxParticles];
    for (int i = 0; i < m_iNumParticles; ++i)
        kept[i] = {m_Particles[i].m_vPos, m_Particles[i].m_vPrevPos, m_Particles[i].m_vLastPos};
    Step();
    Step();
    if (!InsideTheWorld()) {
        for (int i = 0; i < m_iNumParticles; ++i) {
            m_Particles[i].m_vPos = kept[i].pos;
            m_Particles[i].m_vPrevPos = kept[i].prev;
            m_Particles[i].m_vLastPos = kept[i].last;
        }
        UpdateBones();
        m_bActive = 0;
        if (!m_bLeftTheWorld) Console.Print("ERROR in RagDoll: the body left the world; it stops where it was");
        m_bLeftTheWorld = 1;
        return;
    }
    CheckTwist();
    CheckStop();
}

bool ECharacterRagDoll::InsideTheWorld() const {
    const float reach = float(plat::meaning::kWorldReach);
    for (int i = 0; i < m_iNumParticles; ++i) {
        const Vec3& p = m_Particles[i].m_vPos;
        // Written so that a coordinate that is not a number fails as well.
        if (!(std::fabs(p.x) <= reach && std::fabs(p.y) <= reach && std::fabs(p.z) <= reach)) return false;
    }
    return true;
}

void ECharacterRagDoll::Step() {
    m_fTimeAccumulator += Engine.GetFrameTime();
    // Only the frame's second call decides what the stop rules see.
    m_bStepped = 0;
    if (m_fTimeAccumulator > 0) {
        if (m_bWorldCollision) GatherCollisionTriangles();
        const int passes = m_bWorldCollision ? 4 : 1;
        Vec3* head = m_NamedPositions[kHeadParticle];
        for (int step = 0; step < 2 && m_fTimeAccumulator > 0; ++step) {
            ApplyRegionImpulses();
            RollOffSide();
            m_bStepped = 1;
            Integrate();
            for (int pass = 0; pass < passes; ++pass) {
                if (m_bHeadPinned && head) *head = m_vHeadPin;
                RelaxDistances();
                RelaxSelfCollisions();
                ApplyJointLimits();
                if (m_bWorldCollision) CollideWithWorld();
            }
            for (int i = 0; i < m_iNumParticles; ++i) m_Particles[i].m_vLastPos = m_Particles[i].m_vPos;
            m_fTimeAccumulator -= m_fTimeStep;
            m_fSimTime += m_fTimeStep;
        }
        // Time beyond two steps is dropped; a debt of less than one step stays
        // and is paid by the next calls.
        if (m_fTimeAccumulator > 0) m_fTimeAccumulator = 0;
        UpdateBones();
    }
    if (!m_bHeadPinned && m_NamedPositions[kHeadParticle]) m_vHeadPin = *m_NamedPositions[kHeadParticle];
}

void ECharacterRagDoll::Integrate() {
    const float g = kGravityPerStep;
    for (int i = 0; i < m_iNumParticles; ++i) {
        ZParticle& p = m_Particles[i];
        if (p.m_iContacts != 0) {
            // The world stopped one of its segments: whatever speed it had is
            // gone, and it starts again from rest under gravity alone.
            p.m_vPrevPos = p.m_vPos;
            p.m_vPos.y += g;
            p.m_iContacts = 0;
        } else {
            Vec3 next = p.m_vPos * 2.0f - p.m_vPrevPos;
            next.y += g;
            p.m_vPrevPos = p.m_vPos;
            p.m_vPos = next;
        }
    }
}

void ECharacterRagDoll::RelaxDistances() {
    // Gauss-Seidel: each pair sees what the pairs before it moved.
    for (const strConstraintTableEntry& e : m_SDCTable) {
        Vec3& a = *e.pA;
        Vec3& b = *e.pB;
        const Vec3 d = b - a;
        if (std::fabs(d.x) > 0.01f || std::fabs(d.y) > 0.01f || std::fabs(d.z) > 0.01f) {
            PullTowards(a, b, d, Dot(d, d), e.fLength2);
        } else {
            // The two nearly coincide, so d gives no direction: part them along
            // the diagonal and let the next passes find the length.
            const Vec3 nudge{0.1f, 0.1f, 0.1f};
            a -= nudge;
            b += nudge;
        }
    }
}

void ECharacterRagDoll::RelaxSelfCollisions() {
    // A maximum distance only: pairs closer than their limit are left alone.
    for (const strConstraintTableEntry& e : m_SSCDCTable) {
        Vec3& a = *e.pA;
        Vec3& b = *e.pB;
        const Vec3 d = b - a;
        const float s = Dot(d, d);
        if (s > e.fLength2) PullTowards(a, b, d, s, e.fLength2);
    }
}

void ECharacterRagDoll::RelaxDistanceList() {
    for (strDistanceConstraint& c : m_DistanceConstraints) {
        Vec3& a = c.pA->m_vPos;
        Vec3& b = c.pB->m_vPos;
        const Vec3 d = b - a;
        const float dd = Dot(d, d);
        // Two coincident ends of a zero-length pair are already where they
        // belong; the formula would divide zero by zero.
        if (dd + c.fRestLength2 == 0) continue;
        PullTowards(a, b, d, dd, c.fRestLength2);
    }
}

void ECharacterRagDoll::RelaxDistanceListWeighted() {
    for (strDistanceConstraint& c : m_DistanceConstraints) {
        Vec3& a = c.pA->m_vPos;
        Vec3& b = c.pB->m_vPos;
        const Vec3 d = b - a;
        const float len = Length(d);
        if (len == c.fRestLength) continue;
        const float k = len != 0 ? (len - c.fRestLength) / len : 0.0f;
        a += d * (c.fShareA * k);
        b -= d * (c.fShareB * k);
    }
}

void ECharacterRagDoll::RelaxSelfCollisionList() {
    for (strSelfCollisionConstraint& c : m_SelfCollisionConstraints) {
        Vec3& a = c.pA->m_vPos;
        Vec3& b = c.pB->m_vPos;
        const Vec3 d = b - a;
        const float s = Dot(d, d);
        if (s > c.fLimit2) PullTowards(a, b, d, s, c.fLimit2);
    }
}

void ECharacterRagDoll::RelaxSelfCollisionListWeighted() {
    for (strSelfCollisionConstraint& c : m_SelfCollisionConstraints) {
        Vec3& a = c.pA->m_vPos;
        Vec3& b = c.pB->m_vPos;
        const Vec3 d = b - a;
        const float len = Length(d);
        if (len <= c.fLimit) continue;
        const float k = len != 0 ? (len - c.fLimit) / len : 0.0f;
        a += d * (c.fShareA * k);
        b -= d * (c.fShareB * k);
    }
}

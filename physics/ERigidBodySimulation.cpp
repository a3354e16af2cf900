// The world of rigid bodies: slots and their bodies, impulses, the frame step
// with its collision bisection, and the rules that put bodies to sleep.
#include "physics/ERigidBodySimulation.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/TextUtils.h"
#include "base/GameSettings.h"
#include "engine/EEngine.h"
#include "physics/ERigidBodyJointsMgr.h"
#include "physics/ERigidBodyRagDoll.h"
#include "physics/RigidBodyMath.h"
#include "physics/RigidBodyParametersMgr.h"
#include "platform/Clock.h"
#include "platform/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

ERigidBodySimulation RigidBodySimulation;

namespace {

// A frame longer than this is simulated as this long: the world then runs
// slower than real time rather than stepping too far at once.
constexpr double kMaxStepTime = 0.1;
// A sleeping body whose object was moved farther than this is rebuilt at its
// object before an impulse wakes it.
constexpr double kMovedWhileAsleep = 1.0;
// Sleep rules: any body sleeps after this long awake (keeping its momenta), a
// joined one after the longer time; a body is never put to sleep for standing
// still before the settle time; it counts as still when every gap between its
// last four pass starts is below the still gap.
constexpr double kAwakeLimit = 10.0;
constexpr double kJoinedAwakeLimit = 25.0;
constexpr double kSettleTime = 0.8;
constexpr double kStillGap = 0.14;
// A body within this of the frame's end has reached it.
constexpr double kEndTolerance = 0.0001;
// The probe distance before the bisection, and the separation it stops at.
constexpr double kProbeDistance = 0.1;
constexpr double kBisectionGap = 0.1;
constexpr double kBisectionMinStep = 0.0001;
constexpr int kBisectionMinHalvings = 7;

// The body of a used slot goes with its joints and what its construction made.
// Handles still naming the slot are cleared, so that none can reach the body
// that takes the slot next.
void FreeBody(ERigidBodySlot& slot) {
    if (ERigidBodyPhysics* body = slot.pBody) {
        if (HOBJECT moved = body->m_hObject; moved && moved->pPhysicsBody == &slot) Engine.SetPhysicsBody(moved, nullptr);
        if (HOBJECT c = body->m_hConstructionObj; c && c->pPhysicsBody2 == &slot) Engine.SetConstructionBody(c, nullptr);
        if (body->m_hObject) RigidBodyJointsMgr.RemoveJoints(body->m_hObject);
        body->Release();
        delete body;
        slot.pBody = nullptr;
    }
    slot.bUsed = 0;
}

// The debug markers of contact points are engine objects of their own.
void DeleteContactPoints(HOBJECT (&points)[ERigidBodySimulation::kMaxContactPoints]) {
    for (HOBJECT& h : points) {
        if (h) Engine.DeleteObject(h);
        h = nullptr;
    }
}

}   // namespace

// Every member starts at its initialiser: no body, nothing awake.
ERigidBodySimulation::ERigidBodySimulation() = default;

// Bodies left at program end are the operating system's to reclaim: the
// engine objects they would release may already be gone.
ERigidBodySimulation::~ERigidBodySimulation() = default;

void ERigidBodySimulation::Reset() {
    for (uint32_t i = 0; i < m_iNumSlots; ++i)
        if (m_Slots[i].bUsed) FreeBody(m_Slots[i]);
    DeleteContactPoints(m_hContactPoints);
    m_bInitialised = false;
    m_iNumSlots = 0;
    for (ERigidBodySlot& slot : m_Slots) slot = ERigidBodySlot{};
    m_iNumAwake = 0;
    m_iNumTriangles = 0;
    for (CollisionTriangle& t : m_Triangles) t = CollisionTriangle{};
    m_ContactRaport = ContactRaport{};
    m_CollidingRaport = ContactRaport{};
    m_RestingRaport = ContactRaport{};
    for (double& a : m_RestingA) a = 0;
    for (double& b : m_RestingB) b = 0;
    RigidBodyJointsMgr.Reset();
}

// ---- bodies and slots -------------------------------------------------------

bool ERigidBodySimulation::Init() {
    NoteCall("ERigidBodySimulation::Init");
    Clear();
    m_iNumSlots = 0;
    m_RestingRaport.iNumContacts = 0;
    m_CollidingRaport.iNumContacts = 0;
    DeleteContactPoints(m_hContactPoints);
    // The program's one generator starts from the clock, so bounces differ
    // between runs; tests and the harness reseed after this.
    const double now = double(float(plat::PerfSeconds()));
    plat::SeedRandom(uint32_t(int(100.0 * std::fabs(now))));
    RigidBodyParametersMgr.Init();
    m_bInitialised = true;
    return true;
}

void ERigidBodySimulation::Clear() {
    if (!m_bInitialised) return;
    // Removals shrink the bound, so it is read anew at every index.
    for (uint32_t i = 0; i < m_iNumSlots; ++i)
        if (m_Slots[i].bUsed) RemoveObject(&m_Slots[i]);
    DeleteContactPoints(m_hContactPoints);
}

void ERigidBodySimulation::Update() {
    NoteCall("ERigidBodySimulation::Update");
    if (GameSettings.m_bEditorMode) return;
    StepFrame();
}

void* ERigidBodySimulation::AddObject(HOBJECT object) {
    if (!object) return nullptr;
    RigidBodyPhysicsParams params;
    Engine.GetRigidBodyParams(object, &params);
    if (params.bodyKind == 0) return nullptr;
    // With every slot taken the object stays without physics, as it was:
    // building the body first would take its collision away for nothing.
    bool roomLeft = m_iNumSlots < kMaxSlots;
    for (uint32_t i = 0; i < m_iNumSlots && !roomLeft; ++i) roomLeft = !m_Slots[i].bUsed;
    if (!roomLeft) return nullptr;

    auto* body = new ERigidBodyPhysics;
    if (!body->Create(object)) {
        delete body;
        return nullptr;
    }
    ERigidBodySlot* slot = TakeSlot(body);
    if (!slot) {
        body->Release();
        delete body;
        return nullptr;
    }
    // The construction object finds the body through its own handle; the
    // moved object's handle is stored by the caller.
    if (HOBJECT construction = body->m_hConstructionObj) {
        Engine.SetConstructionBody(construction, slot);
        Engine.SetPhysicsBody(construction, nullptr);
    }
    Engine.SetConstructionBody(object, nullptr);

    // A partner still waiting for its body would be taken for a fixed point:
    // the joint waits for the partner's AddObject, or, for a partner that gets
    // no body, for AddMissingJoints once the world is prepared.
    if (params.jointSwitch) {
        HOBJECT partner = Engine.FindObject(params.szJointToObject, false);
        ERigidBodySlot* partnerSlot = nullptr;
        if (partner && GetSlot(partner, &partnerSlot)) JoinToPartner(object, params);
        else if (partner) slot->bJointPending = 1;
    }
    JoinWaitingBodies(object);
    return slot;
}

bool ERigidBodySimulation::JoinToPartner(HOBJECT object, const RigidBodyPhysicsParams& params) {
    HOBJECT partner = Engine.FindObject(params.szJointToObject, false);
    if (!partner) return false;
    // The joint's strength is fixed: the world file's joint value is not used.
    if (!RigidBodyJointsMgr.AddJoint(object, params.szJointMySocket, partner, params.szJointObjectSocket, JT_POINT,
                                     10.0, params.szJointMySocket, params.szJointObjectSocket))
        return false;
    // A joint between two bodies only stops their anchors moving apart; what
    // gravity does to them between the passes adds up. One level above its
    // partner, the joined body is brought back onto the partner's anchor at
    // every pass, so a chain hung from a hook stays one.
    ERigidBodyPhysics* body = nullptr;
    ERigidBodyPhysics* partnerBody = nullptr;
    if (GetPhysics(object, &body) && GetPhysics(partner, &partnerBody) && body && partnerBody)
        body->SetJointLevel(int(std::min<uint32_t>(partnerBody->m_uJointLevel + 1, ERigidBodyJointsMgr::kMaxResolvedLevel)));
    return true;
}

void ERigidBodySimulation::JoinWaitingBodies(HOBJECT partner) {
    for (uint32_t i = 0; i < m_iNumSlots; ++i) {
        ERigidBodySlot& slot = m_Slots[i];
        if (!slot.bUsed || !slot.pBody || !slot.pBody->m_hObject || slot.pBody->m_hObject == partner) continue;
        const ERigidBodyPhysics& body = *slot.pBody;
        if (!body.m_Params.jointSwitch || CompareNoCase(body.m_Params.szJointToObject, partner->m_szName) != 0)
            continue;
        if (Engine.FindObject(body.m_Params.szJointToObject, false) != partner) continue;
        // A joint made while the partner had no body holds to a fixed point:
        // it is made again with the partner's body.
        RigidBodyJointsMgr.RemoveJoint(body.m_hObject, partner);
        JoinToPartner(body.m_hObject, body.m_Params);
        slot.bJointPending = 0;
    }
}

int ERigidBodySimulation::AddMissingJoints() {
    int made = 0;
    for (uint32_t i = 0; i < m_iNumSlots; ++i) {
        ERigidBodySlot& slot = m_Slots[i];
        if (!slot.bUsed || !slot.pBody || !slot.bJointPending) continue;
        slot.bJointPending = 0;
        if (JoinToPartner(slot.pBody->m_hObject, slot.pBody->m_Params)) ++made;
    }
    return made;
}

void ERigidBodySimulation::RemoveObject(void* slotHandle) {
    NoteCall("ERigidBodySimulation::RemoveObject");
    auto* slot = static_cast<ERigidBodySlot*>(slotHandle);
    if (!slot || !slot->bUsed) return;
    FreeBody(*slot);
    uint32_t top = 0;
    for (uint32_t i = 0; i < m_iNumSlots; ++i)
        if (m_Slots[i].bUsed) top = i + 1;
    m_iNumSlots = top;
}

void ERigidBodySimulation::RemoveObjectJoints(HOBJECT object) {
    if (object) RigidBodyJointsMgr.RemoveJoints(object);
}

bool ERigidBodySimulation::GetSlot(HOBJECT object, ERigidBodySlot** out) {
    if (!out) return false;
    *out = nullptr;
    if (!object) return false;
    if (void* handle = object->pPhysicsBody2 ? object->pPhysicsBody2 : object->pPhysicsBody) {
        // A handle is a slot of this table. One left on a freed slot, or on a
        // slot since given to another object's body, finds nothing.
        auto* slot = static_cast<ERigidBodySlot*>(handle);
        const std::less<const ERigidBodySlot*> before;
        if (before(slot, m_Slots) || !before(slot, m_Slots + kMaxSlots)) return false;
        if (!slot->bUsed || !slot->pBody) return false;
        if (slot->pBody->m_hObject != object && slot->pBody->m_hConstructionObj != object) return false;
        *out = slot;
        return true;
    }
    for (uint32_t i = 0; i < m_iNumSlots; ++i) {
        ERigidBodySlot& slot = m_Slots[i];
        if (!slot.bUsed || !slot.pBody) continue;
        HOBJECT construction = nullptr, moved = nullptr;
        slot.pBody->GetConstructionObject(&construction);
        slot.pBody->GetObject(&moved);
        if (construction == object || moved == object) {
            *out = &slot;
            return true;
        }
    }
    return false;
}

bool ERigidBodySimulation::GetPhysics(HOBJECT object, ERigidBodyPhysics** out) {
    if (!out) return false;
    *out = nullptr;
    ERigidBodySlot* slot = nullptr;
    if (!GetSlot(object, &slot)) return false;
    *out = slot->pBody;
    return true;
}

void ERigidBodySimulation::SetJointLevel(HOBJECT object, int level) {
    ERigidBodyPhysics* body = nullptr;
    if (GetPhysics(object, &body)) body->SetJointLevel(level);
}

ERigidBodySlot* ERigidBodySimulation::TakeSlot(ERigidBodyPhysics* body) {
    if (!body) return nullptr;
    ERigidBodySlot* slot = nullptr;
    for (uint32_t i = 0; i < m_iNumSlots && !slot; ++i)
        if (!m_Slots[i].bUsed) slot = &m_Slots[i];
    if (!slot) {
        if (m_iNumSlots >= kMaxSlots) return nullptr;
        slot = &m_Slots[m_iNumSlots++];
    }
    InitSlot(slot, body);
    return slot;
}

void ERigidBodySimulation::InitSlot(ERigidBodySlot* slot, ERigidBodyPhysics* body) {
    if (!slot) return;
    *slot = ERigidBodySlot{};
    slot->bUsed = 1;
    slot->pBody = body;
    slot->iLastResult = kNoStepYet;
    if (body) {
        body->m_pSlot = slot;
        // A new body is asleep until something wakes it; it was never counted.
        body->m_bAwake = 0;
    }
}

// ---- impulses ---------------------------------------------------------------

void ERigidBodySimulation::ApplyImpulse(HOBJECT object, const double point[3], const double impulse[3]) {
    if (!object || !point || !impulse) return;
    ERigidBodySlot* slot = nullptr;
    if (!GetSlot(object, &slot)) return;
    ERigidBodyPhysics* body = slot->pBody;
    if (!body->IsAwake()) {
        // The object was moved while its body slept: the body starts again
        // where the object now is.
        Vec3 at{};
        Engine.GetObjectPosition(object, &at);
        const double where[3] = {at.x, at.y, at.z};
        if (rb::Distance(where, body->m_State.x) > kMovedWhileAsleep) {
            body->Init();
            // Init leaves a body awake; this one is still asleep and uncounted
            // until WakeUp below wakes it as any sleeping body is woken.
            body->m_bAwake = 0;
        }
    }
    body->WakeUp();
    // Grenades and thrown items leave their neighbours at rest.
    if (!body->m_Params.bAsSphere && !body->m_Params.bAsBox) WakeTouchingGroup(object);
    body->ApplyImpulse(point, impulse);
    if (body->m_bRagDollPart && body->m_pRagDoll) body->m_pRagDoll->WakeAll();
}

void ERigidBodySimulation::ApplyImpulseFloat(HOBJECT object, const Vec3* point, const Vec3* impulse) {
    if (!object || !point || !impulse) return;
    // Peers send these vectors: a value that is not a number would poison
    // the body's state for good.
    const float values[6] = {point->x, point->y, point->z, impulse->x, impulse->y, impulse->z};
    for (float v : values) {
        if (!std::isfinite(v)) {
            Console.PrintConcat3("non-finite impulse for <", object->m_szName, "> refused");
            return;
        }
    }
    const double p[3] = {point->x, point->y, point->z};
    const double j[3] = {impulse->x, impulse->y, impulse->z};
    ApplyImpulse(object, p, j);
}

// ---- the frame step ---------------------------------------------------------

namespace {

void SolveJointsResolvingPositions() {
    if (RigidBodyJointsMgr.m_bGlobalSolve) {
        RigidBodyJointsMgr.SolveJointsGlobal();
        return;
    }
    RigidBodyJointsMgr.m_bResolvePositions = true;
    RigidBodyJointsMgr.SolveJoints();
    RigidBodyJointsMgr.m_bResolvePositions = false;
}

}   // namespace

void ERigidBodySimulation::StepFrame() {
    // Numbered from 1: a body's 0 means it gave no place in any step.
    if (++m_uStepNumber == 0) m_uStepNumber = 1;
    m_bStepping = true;
    double dt = double(Engine.GetFrameTime());
    if (dt > kMaxStepTime) dt = kMaxStepTime;
    const double tEnd = dt;

    for (uint32_t i = 0; i < m_iNumSlots; ++i) {
        ERigidBodySlot& slot = m_Slots[i];
        if (!slot.bUsed || !slot.pBody) continue;
        slot.bDone = 0;
        slot.pBody->m_State.time = 0;
    }

    // A body that collides goes on from where it stopped in the second pass;
    // what is left after that is lost for this frame.
    for (int pass = 0; pass < 2; ++pass) {
        SolveJointsResolvingPositions();
        for (uint32_t i = 0; i < m_iNumSlots; ++i) {
            ERigidBodySlot& slot = m_Slots[i];
            if (slot.bUsed && slot.pBody && slot.pBody->IsAwake()) slot.pBody->UpdateEngineObject();
        }
        for (uint32_t i = 0; i < m_iNumSlots; ++i) {
            ERigidBodySlot& slot = m_Slots[i];
            if (!slot.bUsed || !slot.pBody || !slot.pBody->IsAwake()) continue;
            slot.History[3] = slot.History[2];
            slot.History[2] = slot.History[1];
            slot.History[1] = slot.History[0];
            slot.pBody->GetState(&slot.History[0]);
        }
        for (uint32_t i = 0; i < m_iNumSlots; ++i) {
            ERigidBodySlot& slot = m_Slots[i];
            if (!slot.bUsed || !slot.pBody || !slot.pBody->IsAwake() || slot.bDone) continue;
            if (!CheckSleep(i)) continue;
            ERigidBodyPhysics* body = slot.pBody;
            const double tStart = slot.History[0].time;
            double h = dt;
            if (tStart + h > tEnd) h = tEnd - tStart;
            double advanced = 0;
            const int32_t code = StepBody(i, tStart, h, &advanced);
            slot.iLastResult = code;
            body->UpdateEngineObject();
            body->m_State.time = tStart + advanced;
            const double d = body->m_State.time - tEnd;
            // A stuck body gains no time and does not try again this frame.
            if (code == kStuck || d >= 0 || (d >= -kEndTolerance && d <= kEndTolerance)) slot.bDone = 1;
            ++body->m_iStepCounter;
        }
    }

    m_iNumAwake = 0;
    SolveJointsResolvingPositions();
    for (uint32_t i = 0; i < m_iNumSlots; ++i) {
        ERigidBodySlot& slot = m_Slots[i];
        if (!slot.bUsed || !slot.pBody || !slot.pBody->IsAwake()) continue;
        slot.pBody->UpdateEngineObject();
        ++m_iNumAwake;
    }
    for (uint32_t i = 0; i < m_iNumSlots; ++i) {
        ERigidBodySlot& slot = m_Slots[i];
        if (!slot.bUsed || !slot.pBody || !slot.pBody->IsAwake()) continue;
        ERigidBodyPhysics* body = slot.pBody;
        body->m_dAwakeTime += dt;
        if (body->m_bWaitingForSilence) body->m_dSilenceTimer += dt;
        body->m_dSoundPositionTimer += dt;
    }
    m_bStepping = false;
}

bool ERigidBodySimulation::CheckSleep(uint32_t slotIndex) {
    if (slotIndex >= kMaxSlots) return false;
    ERigidBodySlot& slot = m_Slots[slotIndex];
    ERigidBodyPhysics* body = slot.pBody;
    if (!body) return false;

    if (body->m_Params.jointSwitch == 1) {
        // A joint carried along a path keeps its body going however long it takes.
        for (int j = 0; j < ERigidBodyPhysics::kMaxJoints && body->m_pJoints[j]; ++j) {
            const ERigidBodyJoint* joint = body->m_pJoints[j];
            if (IsBezierMoving(joint->m_hObjectA) || IsBezierMoving(joint->m_hObjectB)) return true;
        }
        if (body->m_dAwakeTime > kJoinedAwakeLimit) {
            body->Sleep();
            body->StopMotion();
            return false;
        }
        return true;
    }

    if (body->m_dAwakeTime > kAwakeLimit) {
        // Kept momenta carry the body on when something wakes it.
        body->Sleep();
        return false;
    }
    if (body->m_dAwakeTime <= kSettleTime) return true;
    const ERigidBodyState* h = slot.History;
    if (rb::Distance(h[0].x, h[1].x) < kStillGap && rb::Distance(h[1].x, h[2].x) < kStillGap &&
        rb::Distance(h[2].x, h[3].x) < kStillGap) {
        body->Sleep();
        body->StopMotion();
        return false;
    }
    return true;
}

int32_t ERigidBodySimulation::StepBody(uint32_t slotIndex, double tStart, double h, double* advanced) {
    double ignored = 0;
    if (!advanced) advanced = &ignored;
    *advanced = 0;
    if (slotIndex >= kMaxSlots || !m_Slots[slotIndex].pBody) return kStuck;
    ERigidBodySlot& slot = m_Slots[slotIndex];
    ERigidBodyPhysics& body = *slot.pBody;

    ERigidBodyState S0, Snew;
    body.GetState(&S0);
    m_ContactRaport.iNumContacts = 0;
    body.Integrate(tStart, tStart + h, &Snew, false);
    h = Snew.time - tStart;
    body.GatherCollisionTriangles(&S0, &Snew, true);

    // Already in penetration: push out, else look for a free place nearby.
    if (body.IsCollision(&S0, &S0)) {
        double start[3];
        rb::Copy(start, S0.x);
        PushOutOfPenetration(slotIndex, &S0);
        if (body.IsCollision(&S0, &S0)) {
            rb::Copy(S0.x, start);
            if (!Unstick(slotIndex)) {
                // A thrown item wedged in the world goes away.
                if (body.m_Params.bAsBox && body.m_hObject) {
                    HOBJECT wedged = body.m_hObject;
                    DeleteLater(wedged);
                }
                return kStuck;
            }
            body.GetState(&S0);
        }
    }

    // The free move integrates the body's own state; a push-out above moved
    // only the working start state.
    m_ContactRaport.iNumContacts = 0;
    body.Integrate(tStart, tStart + h, &Snew, false);
    h = Snew.time - tStart;
    if (!body.IsCollision(&S0, &Snew)) {
        body.SetState(&Snew, true);
        *advanced = h;
        return kMovedFree;
    }

    // Probe a tenth of a unit ahead: a hit that close needs no bisection.
    ERigidBodyState Sgood = S0, Sbad = Snew;
    double a = 0;
    bool bisect = true;
    const double speed = rb::Length(S0.v);
    if (speed == 0) {
        Sbad = S0;
        bisect = false;
    } else {
        body.SetState(&S0, true);
        ERigidBodyState Sp;
        body.Integrate(tStart, tStart + kProbeDistance / speed, &Sp, false);
        if (body.IsCollision(&S0, &Sp)) {
            Sbad = Sp;
            bisect = false;
        }
    }
    if (bisect) {
        for (int halvings = 1;; ++halvings) {
            h /= 2;
            body.SetState(&S0, true);
            ERigidBodyState S;
            body.Integrate(tStart, tStart + a + h, &S, false);
            if (body.IsCollision(&S0, &S)) {
                Sbad = S;
            } else {
                Sgood = S;
                a += h;
            }
            if (rb::Distance(Sgood.x, Sbad.x) <= kBisectionGap) break;
            // Written so that a step that is not a number ends the search too.
            if (!(h >= kBisectionMinStep) && halvings >= kBisectionMinHalvings) break;
        }
    }

    *advanced = a;
    body.SetState(&Sgood, true);
    uint8_t found = 0;
    body.TestCollisions_NOWA_KONCEPJA(&Sgood, &Sgood, &found, &m_ContactRaport, false);
    if (!found) body.TestCollisions(&Sbad, &Sbad, &found, &m_ContactRaport);
    if (!found) {
        if (slot.iLastResult != kTouchedNoImpulse) Unstick(slotIndex);
        return kTouchedNoImpulse;
    }
    return ResolveContacts(slotIndex, &Sgood);
}

// ERigidBodySimulation: the world of rigid bodies. Up to 1000 bodies, each in a
// slot whose address is the physics handle its engine object keeps; it steps the
// awake bodies every frame with collision bisection, hands contacts to the
// collision response, puts bodies to sleep by fixed rules and writes and reads
// each object's physics block of a saved game.
//
// Files by concern:
//   ERigidBodySimulation.cpp          bodies and slots, impulses, the frame step and sleep
//   ERigidBodySimulationSave.cpp      the physics block of a saved game
//   ERigidBodyResponse.cpp            contacts and the collision response, push-out, unstick
#pragma once
#include "collision/CollisionTriangle.h"
#include "engine/ObjectSlot.h"
#include "physics/ERigidBodyPhysics.h"
#include "physics/ERigidBodyState.h"
#include "platform/Bytes.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <cstdio>

// Whether the object is carried along its Bezier path now: a body on its path
// is moved by the path, not by the simulation.
inline bool IsBezierMoving(HOBJECT h) { return h && h->m_Bezier.stateFlags[BezierMovingState::kMoving] != 0; }

// A body's slot; its address is the physics handle of the body's engine object.
struct ERigidBodySlot {
    uint8_t bUsed = 0;
    uint8_t bDone = 0;          // the body reached the end of the current frame
    int32_t iLastResult = 0;    // code of the body's last step (ERigidBodySimulation::StepResult)
    ERigidBodyState History[4] = {};   // the state at the start of this pass and the three before, newest first
    uint8_t bJointPending = 0;  // the body's joint waits for AddMissingJoints
    ERigidBodyPhysics* pBody = nullptr;   // owned
};

class ERigidBodySimulation {
public:
    static constexpr uint32_t kMaxSlots = 1000;
    static constexpr uint32_t kMaxTriangles = 1000;
    static constexpr int kMaxContactPoints = 10;
    // The saved physics block of an object with a body: the present byte and this.
    static constexpr size_t kSaveContentBytes = 4272;
    // Closing contacts resolved together at most; more go one by one.
    static constexpr uint32_t kMaxSimultaneous = 48;

    // Result codes of one body step.
    enum StepResult : int32_t {
        kNoStepYet = 0,
        kMovedFree = 1,           // no collision on the way
        kContactsResolved = 2,    // closing contacts found and resolved
        kStuck = 4,               // in penetration at the start and not freed
        kTouchedNoImpulse = 5,    // touched, but no impulse applied
    };

    ERigidBodySimulation();
    ~ERigidBodySimulation();
    ERigidBodySimulation(const ERigidBodySimulation&) = delete;
    ERigidBodySimulation& operator=(const ERigidBodySimulation&) = delete;
    // Every body removed and every value back to its start (tests).
    void Reset();

    // --- bodies and slots (ERigidBodySimulation.cpp) ---
    bool Init();
    void Clear();
    void Update();
    // The object's new slot handle, or null.
    void* AddObject(HOBJECT object);
    // The caller nulls the object's physics handle.
    void RemoveObject(void* slotHandle);
    void RemoveObjectJoints(HOBJECT object);
    // Makes the joints that AddObject left waiting for a partner that has no
    // body: run once the world's objects are prepared, and after a saved-game
    // load has rebuilt the bodies. The count made.
    int AddMissingJoints();
    // The joint the object's parameters ask for; false when none was made.
    bool JoinToPartner(HOBJECT object, const RigidBodyPhysicsParams& params);
    // Joins every body whose parameters name this object, now that it has a body.
    void JoinWaitingBodies(HOBJECT partner);
    bool GetPhysics(HOBJECT object, ERigidBodyPhysics** out);
    bool GetSlot(HOBJECT object, ERigidBodySlot** out);
    void SetJointLevel(HOBJECT object, int level);
    void ApplyImpulse(HOBJECT object, const double point[3], const double impulse[3]);
    void ApplyImpulseFloat(HOBJECT object, const Vec3* point, const Vec3* impulse);

    ERigidBodySlot* TakeSlot(ERigidBodyPhysics* body);
    void InitSlot(ERigidBodySlot* slot, ERigidBodyPhysics* body);
    void StepFrame();
    bool CheckSleep(uint32_t slotIndex);
    int32_t StepBody(uint32_t slotIndex, double tStart, double h, double* advanced);

    // --- saved games (ERigidBodySimulationSave.cpp) ---
    void SaveGame(HOBJECT object, plat::ByteWriter& out);
    // False when the block was refused or skipped; the stream stays aligned
    // whenever its bytes were there to read.
    bool LoadGame(HOBJECT object, plat::ByteReader& in);
    // Whether LoadGame would take one whole block (its present byte and what
    // that byte says follows): the checks LoadGame makes before it takes
    // anything over, with their console lines, touching no body.
    static bool CheckSavedBlock(const uint8_t* bytes, size_t size, const char* objectName);

    // --- contacts and response (ERigidBodyResponse.cpp) ---
    int32_t ResolveContacts(uint32_t slotIndex, const ERigidBodyState* lastFree);
    void ClassifyContacts(ContactRaport* list, int verbosity);
    bool ResolveCollisionsSimultaneous();
    void ResolveCollisionsSequential();
    void PlayImpactSounds(uint32_t slotIndex);
    void NudgeAlongNormals(uint32_t slotIndex, bool average, double scale, double fullSpeed, double minSpeed);
    bool RandomBounce(uint32_t slotIndex);
    void PushOutOfPenetration(uint32_t slotIndex, ERigidBodyState* working);
    bool Unstick(uint32_t slotIndex);
    void WakeTouchingGroup(HOBJECT object);
    double BoxGap(HOBJECT a, HOBJECT b);
    bool NudgeAlongNormalsRetry(uint32_t slotIndex);
    void ResolveRestingContacts();
    double ComputeRestingCoupling(const ERigidBodyContact* ci, const ERigidBodyContact* cj);
    void ComputeRestingBias();
    void ComputeNormalDerivative(const ERigidBodyContact* c, double out[3]);
    void SeparateContactBodies();
    void ShowContactPoints();

    // --- members ---
    bool m_bInitialised = false;
    uint32_t m_iNumSlots = 0;   // one more than the highest slot in use
    ERigidBodySlot m_Slots[kMaxSlots];
    int32_t m_iNumAwake = 0;
    // The frame step under way (m_bStepping) and its number: within one step a
    // body pushes a place to its objects only when it differs from its last.
    bool m_bStepping = false;
    uint32_t m_uStepNumber = 0;
    // Scratch list of the candidate gathering; the particle rag doll borrows it.
    uint32_t m_iNumTriangles = 0;
    CollisionTriangle m_Triangles[kMaxTriangles];
    ContactRaport m_ContactRaport;
    ContactRaport m_CollidingRaport;
    ContactRaport m_RestingRaport;
    double m_RestingA[ContactRaport::kMaxContacts * ContactRaport::kMaxContacts] = {};
    double m_RestingB[ContactRaport::kMaxContacts] = {};
    HOBJECT m_hContactPoints[kMaxContactPoints] = {};
};

// The velocity of a body at a world point: v + omega x (p - x).
void RigidBodyPointVelocity(const ERigidBodyState& state, const double p[3], double out[3]);
// ScaleAngularVelocity: L = (R Ibody R^T)(k omega); omega follows at the next derivation.
void ScaleAngularVelocity(ERigidBodyState* state, double k);

extern ERigidBodySimulation RigidBodySimulation;

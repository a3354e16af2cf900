// ERigidBodyPhysics: one simulated rigid body. It moves one mesh object (the
// moved object) and owns a hidden mesh object, the construction object, whose
// vertices are its collision points. The simulation steps it; this class holds
// its state, integration, impulses, waking and sleeping, its collision tests
// against the world's triangles and its contact searches.
//
// Files by concern:
//   ERigidBodyPhysics.cpp             state, integration, impulses, wake and sleep, engine update
//   ERigidBodyPhysicsSave.cpp         the body's saved-game block
//   ERigidBodyConstruction.cpp        Create, Init and Release
//   ERigidBodyCollision.cpp           candidate triangles and the collision tests
//   ERigidBodyContactSearch.cpp       the two contact searches
#pragma once
#include "engine/EMesh.h"
#include "engine/ObjectSlot.h"
#include "physics/ERigidBodyState.h"
#include "platform/Bytes.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

struct CollisionFinder;
struct strSound;
struct ERigidBodySlot;
struct ERigidBodyJoint;
struct InertiaParameters;
class ERigidBodyRagDoll;

class ERigidBodyPhysics {
public:
    static constexpr int kMaxJoints = 50;
    static constexpr int kMaxExcluded = RigidBodyPhysicsParams::kDisableList;   // 25
    static constexpr uint32_t kMaxCandidates = 1000;
    // The body's saved-game block.
    static constexpr size_t kSaveBlockBytes = 2252;
    // Waking refuses a not-important body while this many bodies are awake.
    static constexpr int kNotImportantAwakeLimit = 6;

    ERigidBodyPhysics();
    ~ERigidBodyPhysics();
    ERigidBodyPhysics(const ERigidBodyPhysics&) = delete;
    ERigidBodyPhysics& operator=(const ERigidBodyPhysics&) = delete;

    // --- construction (ERigidBodyConstruction.cpp) ---
    // Builds the body of a mesh object: false when no body was built.
    bool Create(HOBJECT object);
    // The state at the moved object's position and orientation, at rest.
    bool Init();
    // Frees what construction made; nothing when not constructed.
    void Release();

    // --- access ---
    void GetConstructionObject(HOBJECT* out) const {
        if (out) *out = m_bConstructed ? m_hConstructionObj : nullptr;
    }
    void GetObject(HOBJECT* out) const {
        if (out) *out = m_bConstructed ? m_hObject : nullptr;
    }
    CollisionFinder* GetFinder() const;
    void GetState(ERigidBodyState* out) const;
    void SetState(const ERigidBodyState* state, bool derive);
    bool IsConstructed() const { return m_bConstructed != 0; }
    bool IsAwake() const { return m_bAwake != 0; }

    // --- state and integration (ERigidBodyPhysics.cpp) ---
    // Derives v, R, Iinv and omega of the given record in place.
    void SetNewState(ERigidBodyState* state) const;
    void ComputeForceAndTorque();
    void ComputeDerivative(double t, ERigidBodyDerivative* out);
    // Advances a copy of the state from t0 to t1 into out, in two half steps;
    // the body's own state is left as it was.
    void Integrate(double t0, double t1, ERigidBodyState* out, bool adaptive);
    void StopMotion();
    // Only on an awake body.
    void ApplyImpulse(const double point[3], const double impulse[3]);

    void WakeUp();
    void KeepAwake();
    void WakeUpSilent();
    void Sleep();
    void SetAsleep();
    void SetJointLevel(int level) { m_uJointLevel = static_cast<uint32_t>(level); }
    // Position and orientation to both engine objects; the rolling sound.
    void UpdateEngineObject();
    // The place is the one this frame step last gave the objects, and they still hold it.
    bool IsRepeatedPush(const Vec3& position, const ERotation& rotation) const;

    // --- saved games (ERigidBodyPhysicsSave.cpp) ---
    void SaveGame(plat::ByteWriter& out) const;
    // False, with a console line and the body unchanged, for a damaged block.
    bool LoadGame(plat::ByteReader& in);
    void WriteSaveBlock(plat::ByteWriter& out) const;
    bool ReadSaveBlock(plat::ByteReader& in);
    // The checks ReadSaveBlock makes before it takes anything over, on their
    // own: false, with the same console line, for a block it would refuse.
    static bool CheckSaveBlock(plat::ByteReader& in);

    // --- collision detection (ERigidBodyCollision.cpp) ---
    void GatherCollisionTriangles(const ERigidBodyState* from, const ERigidBodyState* to, bool reset);
    void UpdateCollisionTriangles(const ERigidBodyState* from, const ERigidBodyState* to);
    // Does the motion from one state to the other hit a candidate triangle?
    bool IsCollision(const ERigidBodyState* from, const ERigidBodyState* to, bool report = false);
    // Whether the crossing that last made IsCollision's answer yes is there
    // again, tested as the walks test it, on the particles as they stand.
    bool LastCrossingHolds(const double from[3], const double to[3]) const;
    // Whether m_EdgePairs holds the body's edges as they now are, made anew
    // when the faces changed; false for a body the plain walk must take (no
    // particles, a corner that is no particle, a place that is not a number).
    bool EdgePairsReady();
    bool Get_First_Collision_Normal(const ERigidBodyState* state, double outNormal[3], bool report = false);
    void ApplySegmentImpulse(const double start[3], const double end[3], const double impulse[3]);
    void WakeTouchedBodies(const ERigidBodyState* from, const ERigidBodyState* to);
    void FlagSharedEdges();
    bool IsSharedEdge(const double a[3], const double b[3], const double normal[3], uint32_t skip) const;
    // Every particle's world position at the state.
    void ComputeParticlePositions(const ERigidBodyState* state);
    // The particle indices of body edge e (faces give their edges 0-1, 1-2,
    // 2-0 in order); an index out of range is reported with the caller's name
    // and replaced by a valid particle.
    void GetEdgeParticles(uint32_t edge, uint32_t* first, uint32_t* second, const char* caller) const {
        if (m_pFaces && edge < GetNumEdges()) {
            const uint32_t i = m_pFaces[edge], j = m_pFaces[(edge + 1) % 3 == 0 ? edge - 2 : edge + 1];
            if (i < m_iNumParticles && j < m_iNumParticles) {
                if (first) *first = i;
                if (second) *second = j;
                return;
            }
        }
        GetEdgeParticlesChecked(edge, first, second, caller);
    }
    // GetEdgeParticles for an edge or particle index out of range.
    void GetEdgeParticlesChecked(uint32_t edge, uint32_t* first, uint32_t* second, const char* caller) const;
    uint32_t GetNumEdges() const { return m_iNumFaces * 3; }

    // --- contact searches (ERigidBodyContactSearch.cpp) ---
    void TestCollisions_NOWA_KONCEPJA(const ERigidBodyState* from, const ERigidBodyState* to, uint8_t* found,
                                      ContactRaport* list, bool report = false);
    void TestCollisions(const ERigidBodyState* from, const ERigidBodyState* to, uint8_t* found,
                        ContactRaport* list);

    // --- members, in the order the body keeps them ---
    uint8_t m_bConstructed = 0;
    RigidBodyPhysicsParams m_Params;   // the moved object's record, copied at construction
    HOBJECT m_hObject = nullptr;       // the moved object
    HOBJECT m_hConstructionObj = nullptr;
    InertiaParameters* m_pInertiaParameters = nullptr;
    ERigidBodySlot* m_pSlot = nullptr;
    uint8_t m_bAwake = 0;
    double m_dAwakeTime = 0;
    int32_t m_iStepCounter = 0;
    // The rolling sound, replayed after a silence.
    uint8_t m_bWaitingForSilence = 0;
    double m_dSilenceTimer = 0;
    strSound* m_pRollingSound = nullptr;
    // Two 2D collision sounds and the attenuation each last started with.
    strSound* m_pCollisionSound[2] = {};
    double m_dLastAttenuation[2] = {};
    double m_dSoundPositionTimer = 0;
    ERigidBodyState m_State{};
    uint8_t m_bRagDollPart = 0;
    ERigidBodyRagDoll* m_pRagDoll = nullptr;
    ERigidBodyJoint* m_pJoints[kMaxJoints] = {};   // from the front; the first null ends the list
    uint32_t m_uJointLevel = 0;
    Vec3 m_vScale{};                               // the moved object's scale at construction
    uint32_t m_iNumParticles = 0;
    RigidBodyParticle* m_pParticles = nullptr;
    uint32_t m_iNumFaces = 0;
    uint32_t* m_pFaces = nullptr;                  // three particle indices per face
    double m_vLocalBoxMin[3] = {};                 // relative to the body's position
    double m_vLocalBoxMax[3] = {};
    uint32_t m_iNumTrojkaty = 0;                   // candidate triangles
    ERigidBodyTriangle* m_pTrojkaty = nullptr;     // room for kMaxCandidates
    Vec3 m_vGatherMin{}, m_vGatherMax{};           // the world box the candidates came from
    CollisionFinder* m_pFinder = nullptr;
    uint8_t m_bExcludedPending = 0;
    int32_t m_iNumExcluded = 0;
    HOBJECT m_hExcluded[kMaxExcluded] = {};

    // The place last given to the engine objects within the frame step
    // numbered m_uPushedInStep (0: none). The objects already hold it when
    // the same place comes again in that step, and nothing else moves them
    // there, so it is not given again. Off, every call gives it: the tests
    // compare the two ways on whole scenes.
    static inline bool s_bSkipRepeatedPushes = true;
    uint32_t m_uPushedInStep = 0;
    Vec3 m_vPushedPosition{};
    ERotation m_PushedRotation;

    // The crossing that last made IsCollision's answer yes: the position's
    // path, a body edge or a body face (with its index) against a candidate.
    // Any one crossing makes the answer yes, so it is tried before the walks.
    // Off, every test walks from the start: the tests compare the two ways
    // on whole scenes.
    enum class CrossingKind : uint8_t { kNone, kPath, kEdge, kFace };
    static inline bool s_bTryLastCrossing = true;
    CrossingKind m_LastCrossingKind = CrossingKind::kNone;
    uint32_t m_uLastCrossingElement = 0;
    uint32_t m_uLastCrossingCandidate = 0;

    // Every body edge once, with the other edge joining the same two
    // particles (kNoTwin: none): both have one box, so IsCollision's answer,
    // which takes any crossing, tests that box once for the two. Off, it
    // walks edge by edge as the contact searches do.
    static constexpr uint32_t kNoTwin = 0xFFFFFFFFu;
    static inline bool s_bPairEdges = true;
    std::vector<std::pair<uint32_t, uint32_t>> m_EdgePairs;
    std::vector<uint32_t> m_EdgePairFaces;   // the face corners the pairs were made from
};

// Stateless geometry of the collision code (ERigidBodyCollision.cpp).
// The distance from a point to a segment, and optionally the closest point.
double PointSegmentDistance(const double point[3], const double start[3], const double end[3],
                            double outClosest[3] = nullptr);
// The edge (0 a-b, 1 b-c, 2 c-a) nearest the point; -1 when farther than 0.03.
double NearestTriangleEdge(const double a[3], const double b[3], const double c[3], const double point[3],
                           int* outIndex, bool report = false);
// out = a b, quaternions stored x, y, z, w.
void QuaternionMultiplyDouble(double out[4], const double a[4], const double b[4]);
void ClosestApproachPoints(const double P0[3], const double P1[3], const double Q0[3], const double Q1[3],
                           double outP[3], double outQ[3]);
bool ClosestApproachDistance(const double P0[3], const double P1[3], const double Q0[3], const double Q1[3],
                             double* outDistance, double outMidpoint[3]);
void PointTriangleDistance(const double point[3], const double a[3], const double b[3], const double c[3],
                           double* outDistance);
// The merge test of the contact searches: the point lies closer than 1.5 to a
// listed contact (false while the running search has added none).
bool IsNearExistingContact(bool anyAdded, const ContactRaport* list, const double point[3]);

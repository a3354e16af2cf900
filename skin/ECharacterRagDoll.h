// ECharacterRagDoll: the particle rag doll of a dead character. Every skinned
// instance whose model folder holds "death\particles.txt" owns one from its
// creation on; it stays idle until the character dies. The body is a cloud of
// at most 160 point masses, each tied by name to a bone, held in shape by
// distance constraints and maximum-distance ("self-collision") constraints,
// moved by Verlet integration at a fixed step, bent only one way at the knees,
// hips and elbows, and kept out of floors and walls.
//
// The class is split across files by concern:
//   ECharacterRagDoll.cpp           records, construction, lists and tables
//   ECharacterRagDollFiles.cpp      the three death files, Init, Start and the
//                                   small operations around them
//   ECharacterRagDollStep.cpp       the fixed-step loop, integration, relaxation
//   ECharacterRagDollPosture.cpp    lying flat, rolling off the side, the
//                                   twisted head and the stop rules
//   ECharacterRagDollLimits.cpp     the joint limits of the human figure
//   ECharacterRagDollWorld.cpp      the triangles around the body and the push
//                                   of bone segments out of them
//   ECharacterRagDollSave.cpp       the saved-game block
//   ECharacterRagDollFit.cpp        placing the particles around the bones
//   ECharacterRagDollHits.cpp       hits, pushes and region impulses
//   ECharacterRagDollBones.cpp      writing the bones' targets back
#pragma once
#include "collision/CollisionTriangle.h"
#include "platform/Bytes.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class TextRecord;   // base/CheckedInput.h

class ESkinMesh;
struct strSkinMeshNode;
struct CollisionFinder;

// One particle. Particles live in the rag doll's fixed array and are chained in
// the order the file defined them.
struct ZParticle {
    char m_szName[64] = {};            // at most 63 characters, zero-filled behind
    strSkinMeshNode* m_pBone = nullptr;  // the node named in the file, or null
    uint8_t m_bCollide = 0;            // from the file; nothing running reads it
    float m_fRadius = 0;               // from the file, world units
    char m_szNote[64] = {};            // the file's fifth field, kept as read
    Vec3 m_vPos{};                     // current position
    Vec3 m_vPrevPos{};                 // one step earlier
    // Times the world pushed one of the particle's bone segments since its last
    // integration; the integration restarts such a particle from rest.
    uint32_t m_iContacts = 0;
    Vec3 m_vLastPos{};                 // at the end of the last completed step
    Vec3 m_vStepStartPos{};            // when the current step began
    Vec3 m_vBlendFrom{}, m_vBlendTo{};
    ZParticle* m_pNext = nullptr;      // next in definition order
};

// A distance constraint: A and B kept at the length they had when the rag doll
// started. Fields 5 to 8 of the file are kept as read; nothing uses them.
struct strDistanceConstraint {
    ZParticle* pA = nullptr;
    ZParticle* pB = nullptr;
    float fRestLength = 0, fRestLength2 = 0;   // measured by Start
    float fShareA = 0, fShareB = 0;
    float fShareA0 = 0, fShareB0 = 0;          // the file's shares, never changed
    uint8_t bFlag = 0;
    int32_t iValue = 0;
    float fValue = 0;
    char szText[64] = {};
};

// A maximum distance: A and B kept at most as far apart as R1 and R2 stood
// when the rag doll started, plus the offset.
struct strSelfCollisionConstraint {
    ZParticle* pA = nullptr;
    ZParticle* pB = nullptr;
    float fLimit = 0, fLimit2 = 0;             // measured by Start
    float fShareA = 0, fShareB = 0;
    ZParticle* pRef1 = nullptr;
    ZParticle* pRef2 = nullptr;
    float fOffset = 0;
};

// One entry of the packed tables the relaxation walks: the squared length and
// the two positions, so the inner loops neither search nor follow lists.
struct strConstraintTableEntry {
    float fLength2 = 0;
    Vec3* pA = nullptr;
    Vec3* pB = nullptr;
};

// The named particles the body-region code addresses, at fixed indices.
inline constexpr int kNumNamedParticles = 122;
extern const char* const kRagDollParticleNames[kNumNamedParticles];
// The index of a name in that table (case ignored), -1 when it is not there.
int FindNamedParticleIndex(const char* name);
// The head particle "glowa8": the head pin holds it.
inline constexpr int kHeadParticle = 7;

class ECharacterRagDoll {
public:
    static constexpr int kMaxParticles = 160;
    static constexpr int kMaxCollisionTriangles = 1000;
    static constexpr int kLineBuffer = 2000;   // a line this long or longer is refused
    static constexpr float kTimeStep = 0.0215f;
    static constexpr float kGravityPerStep = -0.10489729f;

    ECharacterRagDoll();
    ~ECharacterRagDoll();
    ECharacterRagDoll(const ECharacterRagDoll&) = delete;
    ECharacterRagDoll& operator=(const ECharacterRagDoll&) = delete;

    // --- Files, construction and the small operations (ECharacterRagDollFiles.cpp) ---
    // Builds the rag doll from the death folder ("<model folder>\death"): false
    // for a null argument, a "particles.txt" that cannot be opened, or one that
    // lacks any of the named particles (with a console line naming the first
    // missing one and the folder); the instance then keeps no rag doll.
    bool Init(const char* folder, ESkinMesh* mesh);
    void Shutdown();
    // Activates the rag doll from the skeleton's current pose.
    void Start(float startArg, bool worldCollision);
    // Moves again after it stopped: the clock restarts, nothing else changes.
    void Wake();
    void Stop();
    // The readers of the three files; false when the file cannot be opened.
    bool LoadParticles(const char* path);
    bool LoadDistanceConstraints(const char* path);
    bool LoadSelfCollisionConstraints(const char* path);
    void CheckParticleName(TextRecord& record, const char* name, const char* what);
    // Whether every particle lies within the world's reach (and is a number).
    bool InsideTheWorld() const;
    void MeasureRestLengths();
    void MeasureSelfCollisionLimits();
    // Not called by the game; kept for tools and scripts.
    void MoveParticle(ZParticle* p, const Vec3* v);
    void MoveParticleByName(const char* name, const Vec3* v);
    void MoveParticleOfBone(const char* bone, const Vec3* v);
    void PlaceParticle(const char* name, const Vec3* pos);
    void SetHeadPinned(bool pinned) { m_bHeadPinned = pinned ? 1 : 0; }
    bool IsHeadPinned() const { return m_bHeadPinned != 0; }
    void GetHeadPosition(Vec3* out) const;
    void MoveHeadTo(const Vec3* pos);
    void StartBlendToPose(float duration);
    void UpdateBlend();

    // --- Records, lists and tables (ECharacterRagDoll.cpp) ---
    // Adds a particle at the end of the list; false (with a console line) when
    // the array is full. The bone is looked up in the owning mesh, if any.
    bool AddParticle(const char* name, const char* bone, bool collide, float radius, const char* note);
    // False when a name is null or names no particle; the new constraint goes to
    // the front of its list.
    bool AddDistanceConstraint(const char* a, const char* b, float shareA, float shareB, bool flag, int32_t value,
                               float fvalue, const char* text);
    bool AddSelfCollisionConstraint(const char* a, const char* b, float shareA, float shareB, const char* r1,
                                    const char* r2, float offset);
    ZParticle* FindParticle(const char* name);
    strDistanceConstraint* FindDistanceConstraint(const char* a, const char* b);
    strSelfCollisionConstraint* FindSelfCollisionConstraint(const char* a, const char* b);
    // Binds the named particles; the index of the first name without a
    // particle, or -1 when all are bound.
    int BindNamedParticles();
    void BuildDistanceTable();
    void BuildSelfCollisionTable();
    void RefreshDistanceTable();
    void RefreshSelfCollisionTable();
    int CountParticles() const;

    // --- The step (ECharacterRagDollStep.cpp) ---
    // Once per frame while the mesh is in the particle rag-doll mode.
    void Update();
    void Step();
    void Integrate();
    void RelaxDistances();
    void RelaxSelfCollisions();
    // Not called by the game: the same constraints over the lists.
    void RelaxDistanceList();
    void RelaxDistanceListWeighted();
    void RelaxSelfCollisionList();
    void RelaxSelfCollisionListWeighted();

    // --- Posture tests and stop rules (ECharacterRagDollPosture.cpp) ---
    bool IsLyingFlat() const;
    void RollOffSide();
    void CheckTwist();
    // m_bActive after the test.
    bool CheckStop();
    bool IsSpineStuck();

    // --- Joint limits (ECharacterRagDollLimits.cpp) ---
    // All sixteen limits in their fixed order, as one relaxation pass runs them.
    void ApplyJointLimits();
    void LimitLeftKnee();
    void LimitRightKnee();
    void LimitLeftHip();
    void LimitRightHip();
    void LimitLeftElbow();
    void LimitRightElbow();
    void KeepTorsoShape();
    void KeepHeadShape();
    void KeepLeftThighShape();
    void KeepRightThighShape();
    void KeepLeftCalfShape();
    void KeepRightCalfShape();
    void KeepLeftUpperArmShape();
    void KeepLeftForearmShape();
    void KeepRightUpperArmShape();
    void KeepRightForearmShape();
    // Not called by the game.
    void WeldHipParticles();
    void ReportTorsoDamage() const;

    // --- World collision (ECharacterRagDollWorld.cpp) ---
    void GatherCollisionTriangles();
    void CollideWithWorld();
    bool SegmentHitsWorld(const Vec3* a, const Vec3* b) const;
    // Not called by the game.
    void GetParticleBounds(Vec3* min, Vec3* max) const;
    void DumpRightCalfParticles();

    // --- Saved game (ECharacterRagDollSave.cpp) ---
    // The block into the save stream; false when a write failed.
    bool Save(plat::ByteWriter& out) const;
    // False (with a console line) when the stream ran short; the particle count
    // Init built is kept whatever the block says.
    bool Load(plat::ByteReader& in);
    // Reads one whole block from the stream without looking into it, each
    // list's count held against what the stream still holds: false (with a
    // console line) when the stream ends inside the block or a count is
    // negative or beyond the rest of the stream. The skinned mesh steps over a
    // block that it has no rag doll for with it.
    static bool ReadBlock(plat::ByteReader& in, std::vector<uint8_t>& bytes);
    // Whether Load would take a block ReadBlock read: every value checked as
    // Load checks it, nothing stored; false with a console line.
    static bool CheckBlock(const uint8_t* bytes, size_t size);
    // Load over a block already read whole; a refused block leaves the rag
    // doll as it was.
    bool LoadBlock(const uint8_t* bytes, size_t size);

    // --- Fitting the particles to the skeleton (ECharacterRagDollFit.cpp) ---
    // Places every named particle around the bones of the current pose, then
    // starts every particle at rest.
    void FitToSkeleton();
    void FitPelvis();
    void FitChest();
    void FitHead();
    void FitLeftLeg();
    void FitRightLeg();
    void FitLeftArm();
    void FitRightArm();
    void FitLeftElbow();
    void FitRightElbow();
    void FitLeftButtock();
    void FitRightButtock();
    void FitLeftKnee();
    void FitRightKnee();

    // --- Hits and region impulses (ECharacterRagDollHits.cpp) ---
    // A hit on a named body zone ("glowa", "lewa_reka", ...) along a direction.
    void Hit(const char* zone, const Vec3* direction);
    // A push on the lower torso.
    void Push(const Vec3* direction);
    // Added to every position at once: the next step carries it on as velocity.
    void AddVelocity(const Vec3* velocity);
    // The first action of every step: the live regions' displacements, the
    // legs spreading, and no particle moved more than one unit.
    void ApplyRegionImpulses();
    // Each adds the displacement to every particle of its group once.
    void PushHead(const Vec3* d);
    void PushUpperTorso(const Vec3* d);
    void PushLowerTorso(const Vec3* d);
    void PushLeftArm(const Vec3* d);
    void PushRightArm(const Vec3* d);
    void PushLeftLeg(const Vec3* d);
    void PushRightLeg(const Vec3* d);
    void PushLeftLowerLeg(const Vec3* d);
    void PushLeftFoot(const Vec3* d);
    void PushRightLowerLeg(const Vec3* d);
    void PushRightFoot(const Vec3* d);
    void PushLeftForearm(const Vec3* d);
    void PushLeftHand(const Vec3* d);
    void PushRightForearm(const Vec3* d);
    void PushRightHand(const Vec3* d);

    // --- Writing the bones back (ECharacterRagDollBones.cpp) ---
    // Every node's target, twist direction and keep-bind flag from the particles.
    void UpdateBones();
    // The node, its descendants and its following siblings keep their bind pose.
    void SetKeepBindPose(int nodeIndex);
    // Not called by the game: limb frames from the bones' targets.
    void GetLeftArmFrames(Vec3 out[6]) const;
    void GetRightArmFrames(Vec3 out[6]) const;
    void GetLeftCalfFrame(Vec3 out[3]) const;
    void GetRightCalfFrame(Vec3 out[3]) const;

    // --- State ---
    ESkinMesh* m_pSkinMesh = nullptr;
    float m_fStartArg = 0;
    float m_fOne = 0;
    float m_fTimeAccumulator = 0;     // frame time not yet simulated, seconds
    uint8_t m_bBlending = 0;
    float m_fBlendTime = 0, m_fBlendElapsed = 0;
    uint8_t m_bWorldCollision = 1;
    float m_fTimeStep = 0;
    float m_fSimTime = 0;             // simulated time since Start
    uint8_t m_bStepped = 0;           // the latest Step ran at least one step
    ZParticle* m_pFirstParticle = nullptr;   // always &m_Particles[0]
    int32_t m_iNumParticles = 0;
    ZParticle m_Particles[kMaxParticles];
    // Newest first: the reverse of the files' line order.
    std::vector<strDistanceConstraint> m_DistanceConstraints;
    std::vector<strSelfCollisionConstraint> m_SelfCollisionConstraints;
    // Entry i belongs to constraint i of its list.
    std::vector<strConstraintTableEntry> m_SDCTable;
    std::vector<strConstraintTableEntry> m_SSCDCTable;
    CollisionFinder* m_pCollisionFinder = nullptr;
    int32_t m_iNumCollisionTrojkaty = 0;
    // The triangles around the body, kMaxCollisionTriangles of them, made by
    // the first gathering: a living character's rag doll never gathers and
    // carries none. Null reads as no triangles whatever the count says.
    std::unique_ptr<CollisionTriangle[]> m_CharacterCollisionTrojkaty;
    // The buffer, made when it is not there yet.
    CollisionTriangle* CollisionTriangles();
    int32_t m_iCollisionStamp = 0;
    ZParticle* m_NamedParticles[kNumNamedParticles] = {};
    Vec3* m_NamedPositions[kNumNamedParticles] = {};
    int32_t m_bLowerTorsoDamaged = 0, m_bUpperTorsoDamaged = 0;
    Vec3 m_vRegionImpulse[12] = {};
    float m_fRegionImpulseTime[12] = {};
    uint8_t m_bHeadPinned = 0;
    Vec3 m_vHeadPin{};
    uint8_t m_bLyingAtStart = 0;
    uint8_t m_bOnSide = 0;
    int32_t m_iSideUp = 0;
    int m_iRefusedConstraintLines = 0;
    uint8_t m_bLeftTheWorld = 0;         // the body once left the world and was stopped (said once)   // lines of the two constraint files that Init's reading refused
    uint8_t m_bTwisted = 0;            // set once, never cleared; the mesh reads it
    uint8_t m_bActive = 0;
    Vec3 m_vRootHistory[3] = {};       // oldest first
    double m_dElapsed = 0;             // since Start or Wake
};

// --- World collision helpers (ECharacterRagDollWorld.cpp) ---
// The two halves of the push of one bone segment out of the world, as free
// functions for tools. Nothing in the game calls them; CollideWithWorld runs
// the same rules itself.

// Sets the triangle's box to its corners' and its normal to (B - C) x (A - C)
// made a unit vector; three corners on a line leave the zero vector.
void ComputeCollisionTriangleBounds(CollisionTriangle* t);
// Up to 30 sweeps over the triangles, each crossed one pushing the segment one
// unit along its normal and taking `tag`. The segment's box is taken once, before
// the pushes (CollideWithWorld moves it along). True when any triangle was crossed.
bool PushSegmentOutOfTriangles(Vec3* a, Vec3* b, int tag, unsigned count, CollisionTriangle* triangles);
// Moves the segment by `step`, halving it each time, `halvings` times; each move
// is taken only when the moved segment crosses none of the triangles tagged `tag`.
// Always true.
bool BackOffSegment(Vec3* a, Vec3* b, const Vec3* step, unsigned halvings, int tag, unsigned count,
                    const CollisionTriangle* triangles);

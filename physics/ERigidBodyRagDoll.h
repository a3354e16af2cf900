// ERigidBodyRagDoll: the dead body of a skinned character made of ten box
// bodies, one per body segment, held together by 50 joints. It is built from
// the character's skeleton at the moment of death; from then on the rigid-body
// simulation moves the boxes, and every frame the rag doll writes where
// sockets on them lie back into the character's skeleton nodes, from which the
// skinned mesh builds its pose. Five seconds after it was built, or after it
// was last woken, it puts its bodies to sleep and stops writing the pose.
//
// Files by concern:
//   ERigidBodyRagDoll.cpp       building and tearing down: parts, bodies, joints, the collision region
//   ERigidBodyRagDollPose.cpp   the frame update, the pose written into the skeleton, waking, the shot
#pragma once
#include "collision/CollisionTriangle.h"
#include "collision/EIntersectSegment.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"

#include <cstdint>

class ESkinMesh;
class ERigidBodyPhysics;
struct CollisionFinder;

class ERigidBodyRagDoll {
public:
    static constexpr int kNumParts = 10;
    static constexpr uint32_t kMaxTriangles = 1000;
    // The pose is written for this long after the build or the last wake.
    static constexpr double kUpdatingTime = 5.0;
    // The one model every part is made of, scaled to its segment.
    static constexpr const char* kPartPrefab = "prefabs\\special\\action.x";
    // The parts' flag word: hidden helpers, not drawn.
    static constexpr uint32_t kPartFlags = 0;

    // The parts in the order of the two arrays.
    enum PartIndex : int {
        TORSO, HEAD, L_UPPERARM, R_UPPERARM, L_FOREARM, R_FOREARM, L_THIGH, R_THIGH, L_CALF, R_CALF,
    };
    // The engine object name of each part, in part order.
    static const char* PartName(int part);

    ERigidBodyRagDoll();
    // The owner calls Destroy first; the rag doll itself lets go of nothing.
    ~ERigidBodyRagDoll() = default;
    ERigidBodyRagDoll(const ERigidBodyRagDoll&) = delete;
    ERigidBodyRagDoll& operator=(const ERigidBodyRagDoll&) = delete;

    // --- building and tearing down (ERigidBodyRagDoll.cpp) ---
    // Builds the ten parts, their bodies and joints from the owner's skeleton,
    // the parts first placed around `position`; the killing shot, when given,
    // is kept for ApplyShot. False, with everything made on the way removed
    // again, when the rag doll cannot be built.
    bool Create(const Vec3* position, const IntersectResult* killingShot);
    // Removes the bodies, parts and collision region of a built rag doll and
    // forgets the owner; nothing when not built.
    void Destroy();
    bool CreateParts(const Vec3* position);
    bool CreatePart(int part, const Vec3& position, const Vec3& scale);
    // The shoulder sockets of the shared socket set, raised to the owner's
    // shoulder height.
    void SetArmSockets();
    // The torso and head where the skeleton has them; every part turned along its bone.
    void PlaceFromSkeleton();
    void OrientPart(HOBJECT part, const Vec3& forward, const Vec3& up, const Vec3& right);
    bool CreateBodies();
    void* CreatePartBody(HOBJECT part, float mass);
    bool CreateJoints();
    bool CreateCollisionRegion();
    // The world's triangles around the body become the parts' collision
    // candidates; the parts' own boxes are left out.
    void RefreshCollisionRegion();

    // --- the running rag doll (ERigidBodyRagDollPose.cpp) ---
    // Once a frame from the owner: writes the pose while updating, and stops
    // after its time.
    void Update();
    // Restarts the sleep timer and wakes every part; a stopped rag doll is not
    // resumed.
    void WakeAll();
    // Pushes the parts along the killing shot, once.
    void ApplyShot();
    void WritePose();
    // Nodes of the chain from `node` on (its children and following
    // siblings), each a little beyond its parent along the parent's bone.
    void PlaceChainNodes(int32_t node);

    // The part's body, or null.
    ERigidBodyPhysics* Body(int part) const;
    // The rag doll's own collision triangles, which its parts test against.
    const CollisionTriangle* GetTriangles(uint32_t* count) const {
        if (count) *count = m_iNumTriangles;
        return m_Triangles;
    }

    // --- state ---
    bool m_bBuilt = false;
    HOBJECT m_hParts[kNumParts] = {};
    void* m_pBodies[kNumParts] = {};   // the simulation's slot handles
    float m_fArmSocketSpacing = 10.0f;
    bool m_bShotApplied = false;
    IntersectResult m_KillingShot;
    double m_dRunningTime = 0;
    double m_dSleepTimer = 0;
    ESkinMesh* m_pOwner = nullptr;
    bool m_bUpdating = false;
    CollisionFinder* m_pCollisionRegion = nullptr;
    uint32_t m_iNumTriangles = 0;
    CollisionTriangle m_Triangles[kMaxTriangles];

private:
    // What Create made so far, in reverse: the bodies (and with them their
    // joints), the part objects, the collision region.
    void RemoveAll();
    bool HasBones() const;
    // The region: the torso's box of that reach, grown to take in every part.
    void RegionAround(const Vec3& torsoReach, Vec3* min, Vec3* max) const;
};

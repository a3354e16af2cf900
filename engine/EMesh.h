// EMesh: one placed instance of a static .x mesh (the payload of an OT_MESH
// object): its position, scale and orientation, world matrix and bounds, its
// per-subset materials and textures, and the parameter records other
// subsystems attach to meshes. The geometry is shared through the mesh
// manager's record.
#pragma once

#include "base/ERotation.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"
#include "platform/mesh/XFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct strmesh;

// Navigation-graph parameters of a mesh (world key "path_generation %d %f %f %f %d").
struct path_generation {
    int32_t enabled = 0;
    float step = 96.0f;
    float secondDistance = 32.0f;
    float radius = 1536.0f;
    int32_t maxPlaces = 2000;
};

// Rigid-body parameters of a mesh. Its 1616 bytes are a saved-game layout,
// written and read field by field (ToBytes / FromBytes); the struct's own
// layout matches it.
struct RigidBodyPhysicsParams {
    static constexpr size_t kBytes = 1616;
    static constexpr int kDisableList = 25;

    int32_t bodyKind = 0;
    float generalValue = 8.0f;
    uint8_t generalSwitch = 1;
    uint8_t reactAfterBulletHit = 1;
    uint8_t reactAfterExplosion = 1;
    uint8_t notImportant = 0;
    uint8_t bAsSphere = 0;   // set by the grenade code
    uint8_t bAsBox = 0;      // set by the item-throwing code
    float frictionCoef = 1.0f;
    uint8_t jointSwitch = 0;
    char szJointMySocket[32] = "";
    char szJointToObject[32] = "";
    char szJointObjectSocket[32] = "";
    float jointValue = 1.0f;
    char szGiveActionTo[32] = "";
    char szSoundFileName[256] = "";
    uint8_t soundSwitch = 0;
    float soundValue = 0.0f;
    float silenceBetweenSounds = 0.0f;
    char szCollisionSound[256] = "";
    float collisionSoundValue = 0.0f;
    uint8_t disableAllCollisions = 0;
    char szDisableCollisionWith[kDisableList][32] = {};
    char szConstructionPrefab[128] = "";

    void Reset() { *this = RigidBodyPhysicsParams{}; }
    void ToBytes(uint8_t out[kBytes]) const;
    // Text fields are cut at their width (the last byte always ends them).
    void FromBytes(const uint8_t in[kBytes]);
};
static_assert(sizeof(RigidBodyPhysicsParams) == RigidBodyPhysicsParams::kBytes);

class EMesh {
public:
    static constexpr int kMaxSubsets = 256;
    static constexpr int kMaxName = 255;
    // Where the 0..1 fade ramp starts: at creation and whenever the engine
    // restarts its objects' timers.
    static constexpr float kFadeStart = 0.001f;

    EMesh();
    virtual ~EMesh();
    EMesh(const EMesh&) = delete;
    EMesh& operator=(const EMesh&) = delete;

    bool Create(const char* fileName);
    void Destroy();

    // The world matrix, box and inverse from the object's position, the base
    // orientation turned by the action angles and the scale; then the segment
    // and collision tables follow.
    void UpdateTransform();
    void SetRotation(const ERotation& rotation);
    // The first half of a turn and move made together (the move's
    // UpdateTransform finishes it): the base orientation and the box, which the
    // finders' lists take in, without the tables.
    void TurnBeforeMove(const ERotation& rotation);
    // The collision bit was switched on: the transform is made again only when
    // the object moved since or the collision's world vertices are not the
    // current transform's.
    void CollisionSwitchedOn();
    void GetRotation(ERotation& rotation) const;
    void SetScale(const Vec3& scale);
    // The scale and what follows from it (scaled radii, the object's range)
    // without the transform; the caller places the mesh after.
    void SetScaleValues(const Vec3& scale);
    void GetScale(Vec3* scale) const;
    void GetWorldMatrix(Mat4& out) const { out = m_mWorld; }

    plat::Mesh* GetD3DXMesh() const { return m_pSystemMesh; }
    plat::Mesh* GetVideoMesh() const;
    uint32_t GetNumFaces() const;
    uint32_t GetNumVertices() const;
    bool IsPointInBounds(const Vec3& point) const;
    bool SegmentTouchesBox(const Vec3* p0, const Vec3* p1) const;
    void ComputeSubsetsBoundProbes();

    void SetRigidBodyParams(const RigidBodyPhysicsParams* params);
    void GetRigidBodyParams(RigidBodyPhysicsParams* params) const;
    void SetPathGeneration(const path_generation* params);
    void GetPathGeneration(path_generation* params) const;
    void SetBushSound(const char* fileName, float minInterval);
    void GetBushSound(char* fileName, size_t capacity, float* minInterval) const;
    void SetLightmapTexture(const char* fileName);
    void StartTopple(bool on, float duration, float travelSpeed, float turnDegreesPerSecond);
    void SetDisappear(bool on, float seconds);
    void RestartFade() { m_fFade = kFadeStart; }

    // ---- read directly by the renderer and the engine ----
    std::vector<plat::Material> m_pMeshMaterials;
    const std::vector<plat::ExtendedMaterial>* m_pMaterialsBuffer = nullptr;   // the record's, shared
    plat::Mesh* m_pSystemMesh = nullptr;                                        // the record's, shared
    path_generation m_PathGeneration;
    float m_fRotationAngles[3] = {};    // pitch, yaw, roll in degrees as the world file gave them
    char m_szBushSound[kMaxName + 1] = "";
    float m_fBushSoundInterval = 2.0f;
    float m_fBushSoundTime = 0.0f;
    bool m_bTopple = false;
    float m_fToppleDuration = 0, m_fToppleElapsed = 0, m_fToppleTurnSpeed = 0, m_fToppleTravelSpeed = 0;
    bool m_bDisappear = false;
    float m_fDisappearTime = 0;
    bool m_bProbesComputed = false;
    RigidBodyPhysicsParams m_RigidBodyParams;
    bool m_bCreated = false;
    uint8_t m_SpecialPass[kMaxSubsets] = {};
    char m_szName[kMaxName + 1] = "";
    HOBJECT m_hObject = nullptr;
    int m_nMeshIndex = -1;
    int m_TextureIDs[kMaxSubsets] = {};
    int m_MeshPolygons[kMaxSubsets] = {};
    Mat4 m_mWorld;
    Vec3 m_vMin, m_vMax, m_vCenter;
    float m_fRadius = 0;
    float m_fScaledRadius = 0;
    float m_fUnscaledRadius = 0;
    Vec3 m_vWorldCorners[8];
    Vec3 m_vWorldMin, m_vWorldMax;
    Mat4 m_mInvWorld;
    float m_fProbeRadiusSq = 0;         // largest squared vertex distance from the origin
    float m_fProbeRadius = 0;
    float m_fScaledProbeRadiusSq = 0;   // times the largest scale component squared
    int m_nSubsets = 0;
    float m_fCameraDistance = 0, m_fPlayerDistance = 0;
    Vec3 m_vPosition;
    Vec3 m_vScale{1, 1, 1};
    Quat m_qBaseOrientation;
    Quat m_qOrientation;
    strmesh* m_pMesh = nullptr;
    float m_fFade = 0;                  // the fade ramp, 0..1
    int m_nLightmapTexture = 0;

private:
    float LargestScale() const;
    Quat TurnedOrientation() const;
    // Position, orientation, world matrix, corners and box (UpdateTransform's first part).
    void PlaceBox();
    bool KeepsNoInverse() const;
};

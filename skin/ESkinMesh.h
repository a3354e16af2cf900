// ESkinMesh: the animated instance of a skinned model, one per OT_SKINMESH
// object. Many instances share one model (ESkinMeshBase); the instance keeps
// what differs between two characters of the same model: its own copy of the
// skeleton as a flat node table, four animation layers, the bone palettes of
// its skinned parts, its sockets and texture choices, aim and recoil, its
// world transform and bounds, and the dead body's rag doll.
//
// The class is split across files by concern:
//   ESkinMesh.cpp         creation, destruction, node table, bones, bounds
//   ESkinMeshLayers.cpp   animation layers, blending, sampling, node matrices
//   ESkinMeshUpdate.cpp   the frame step and the renderer's draw entries
//   ESkinMeshSockets.cpp  sockets, textures and the descriptor writers
//   ESkinMeshSave.cpp     the saved-game block
//   ESkinMeshAim.cpp      procedural aim and the flinch of a hit
//   ESkinMeshIK.cpp       twist axes and inverse kinematics for the rag-doll pose
//   ESkinMeshDeath.cpp    the death hand-over and the dead body's touches
#pragma once
#include "base/ERotation.h"
#include "engine/ObjectSlot.h"
#include "platform/Bytes.h"
#include "platform/math/Math.h"
#include "skin/ESkinMeshAnimation.h"
#include "skin/ESkinMeshBase.h"
#include "skin/ESkinMeshHierarchy.h"
#include "skin/ESkinMeshMgr.h"

#include <cstdint>
#include <cstdio>

struct efekt;
struct IntersectResult;
struct SkinMeshHit;
class ECharacterRagDoll;
class ERigidBodyRagDoll;

// Palette pointers in a part record: a part with more attribute groups than
// this refuses the instance.
inline constexpr uint32_t MAX_NUM_ATTRIBUTE_GROUPS = 50;

// Layer modes (m_iLayerMode).
enum : int32_t {
    LAYER_OFF = 0,
    LAYER_PLAYING = 1,
    LAYER_PAUSED = 2,
    LAYER_HELD = 3,          // sampled every frame at a fixed time
    LAYER_BLENDING = 4,
    LAYER_SWITCHED_OFF = 5,  // layers 1 to 3 while layer 0 plays a new animation
    LAYER_RIGID_RAGDOLL = 6,
    LAYER_PARTICLE_RAGDOLL = 7,
};

// The bone slots, bound by name after creation (ESkinMesh::BindBones); a slot
// whose bone the model lacks stays null.
enum SkinBone : int {
    BONE_ROOT, BONE_PELVIS, BONE_SPINE, BONE_SPINE1,
    BONE_L_THIGH, BONE_R_THIGH,
    BONE_R_CALF, BONE_R_FOOT, BONE_R_TOE0, BONE_R_TOE0NUB,
    BONE_L_CALF, BONE_L_FOOT, BONE_L_TOE0, BONE_L_TOE0NUB,
    BONE_NECK, BONE_HEAD, BONE_HEADNUB,
    BONE_L_CLAVICLE, BONE_R_CLAVICLE,
    BONE_R_UPPERARM, BONE_R_FOREARM, BONE_R_HAND,
    BONE_L_UPPERARM, BONE_L_FOREARM, BONE_L_HAND,
    BONE_R_FINGER0, BONE_R_FINGER01, BONE_R_FINGER02, BONE_R_FINGER0NUB,
    BONE_R_FINGER1, BONE_R_FINGER11, BONE_R_FINGER12, BONE_R_FINGER1NUB,
    BONE_R_FINGER2, BONE_R_FINGER21, BONE_R_FINGER22, BONE_R_FINGER2NUB,
    BONE_L_FINGER0, BONE_L_FINGER01, BONE_L_FINGER02, BONE_L_FINGER0NUB,
    BONE_L_FINGER1, BONE_L_FINGER11, BONE_L_FINGER12, BONE_L_FINGER1NUB,
    BONE_L_FINGER2, BONE_L_FINGER21, BONE_L_FINGER22, BONE_L_FINGER2NUB,
    NUM_BONE_SLOTS
};
static_assert(NUM_BONE_SLOTS == 49);
// The name of the bone a slot binds ("Bip01_Pelvis"); null outside the slots.
const char* SkinBoneName(int slot);

// The body measurements taken from the bind pose (ESkinMesh::MeasureBody).
enum SkinMeasure : int {
    MEASURE_L_FOREARM, MEASURE_L_UPPERARM, MEASURE_R_FOREARM, MEASURE_R_UPPERARM,
    MEASURE_L_SHIN, MEASURE_L_THIGH, MEASURE_R_SHIN, MEASURE_R_THIGH,
    MEASURE_BODY_HEIGHT, MEASURE_SHOULDER_WIDTH, MEASURE_HEADNUB_LENGTH, MEASURE_NECK_LENGTH,
    MEASURE_TORSO_RATIO, MEASURE_HIP_RATIO, MEASURE_HALF,
    MEASURE_PELVIS_X, MEASURE_PELVIS_Y, MEASURE_PELVIS_Z,
    MEASURE_SPINE_X, MEASURE_SPINE_Y, MEASURE_SPINE_Z,
    MEASURE_SPINE1_X, MEASURE_SPINE1_Y, MEASURE_SPINE1_Z,
    NUM_BODY_MEASURES
};
static_assert(NUM_BODY_MEASURES == 24);

// One skeleton node. The table follows the model's frame numbering, in which
// a parent always precedes its children. A fresh record is the empty node
// (no links, identity poses); Create fills the table.
struct strSkinMeshNode {
    char szName[128] = "";
    int32_t iParent = -1;          // -1 for the root
    int32_t iNextSibling = -1;     // -1 for none
    int32_t iFirstChild = -1;      // -1 for none
    int32_t iNumChildren = 0;
    int32_t iIndex = 0;
    ESkinMeshFrame* pFrame = nullptr;   // its transformation matrix is the bind-pose local transform
    ESkinMeshContainer* pContainer = nullptr;
    int* pTextureIds = nullptr;         // one per texture name of the container, or null
    int32_t iDepth = 0;
    uint8_t bUpperBody = 0, bLowerBody = 0, bFace = 0;   // layer membership of layers 1, 2, 3
    Vec3 vRagDollTarget{};      // world space
    Vec3 vIKTarget{};
    Vec3 vRagDollTwist{};       // world space
    Vec3 vBindPole{0, 1, 0};           // (0, 1, 0) until SetupTwistAxes
    int32_t iRagDollAxis = 0;     // 0 forward, 1 up, 2 right
    uint8_t bKeepBindPose = 0;
    Vec3 vBlendFromT{}; Quat qBlendFromR{}; Vec3 vBlendFromS{1, 1, 1};
    Vec3 vBlendToT{}; Quat qBlendToR{}; Vec3 vBlendToS{1, 1, 1};
    Mat4 mLocal;              // relative to the parent
    Mat4 mCombined;           // to world space; row 3 is the node's world position
    Vec3 vCurT{}; Quat qCurR{}; Vec3 vCurS{1, 1, 1};   // the last pose written into mLocal
    LinkField* pLink = nullptr;         // the link field of the node's name, or null
    strNodePhysics Physics;   // copy of the model's record for this frame
    HOBJECT hDebugSphere[2] = {};  // the sphere and the sphere towards the parent
};

// One node that carries a mesh part, with the instance's palettes for it.
struct strSkinMeshPart {
    uint32_t iNode = 0;
    ESkinMeshContainer* pContainer = nullptr;
    // One palette (NumPaletteEntries matrices) per attribute group.
    Mat4* pPalettes[MAX_NUM_ATTRIBUTE_GROUPS] = {};
    Mat4* pBoneMatrices = nullptr;   // NumBones matrices: the shadow's palette
};

class ESkinMesh {
public:
    ESkinMesh();
    ~ESkinMesh();
    ESkinMesh(const ESkinMesh&) = delete;
    ESkinMesh& operator=(const ESkinMesh&) = delete;

    // --- Creation, nodes, transforms and bounds (ESkinMesh.cpp) ---
    // Builds the instance from a model file (a data-file name); the outcome is
    // m_bCreated, after a console line when it fails.
    void Create(const char* file);
    // Releases everything Create built; nothing when not created.
    void Destroy();
    // The first node of that name, case ignored; *out is null when none.
    bool FindNode(const char* name, strSkinMeshNode** out) const;
    // The world position of the first node of that name.
    bool GetNodePosition(const char* name, Vec3* out) const;
    void SetPosition(const Vec3* p);
    void SetScale(const Vec3* s);
    void SetRotation(const ERotation* r);
    void UpdateWorldMatrix();
    // The box from the nodes' hit spheres (the position alone without any),
    // and the radius around the position.
    void UpdateBoundingBox();
    void DumpNodeTree() const;
    // Added with creation: the index of the animation a new instance starts
    // with (the only one, else the first default one, else the first), -1
    // for none.
    int32_t StartingAnimation() const;

    // --- Animation layers (ESkinMeshLayers.cpp) ---
    void SetAnimation(const char* name, bool loop, double blendTime);
    void SetUpperBodyAnimation(const char* name, bool loop, double blendTime);
    void SetLowerBodyAnimation(const char* name, bool loop, double blendTime);
    void SetFaceAnimation(const char* name, bool loop, double blendTime);
    void PlayAnimationNow(const char* name, bool loop);
    void SetUpperBodyAnimationNow(const char* name, bool loop);
    void SetLowerBodyAnimationNow(const char* name, bool loop);
    void SetFaceAnimationNow(const char* name, bool loop);
    void SetAnimationPose(const char* name, double time);
    bool HasAnimation(const char* name) const;
    bool IsAnimationFinished() const;
    bool IsUpperBodyAnimationFinished() const;
    bool IsLowerBodyAnimationFinished() const;
    bool IsFaceAnimationFinished() const;
    void PauseAnimation();
    void ResumeAnimation();
    int32_t FindAnimationIndex(const char* name) const;
    void StartLayer(int layer);
    void BlendLayer(int layer);
    void SampleLayer(int layer);
    // Local matrices to world matrices, then the bone palettes.
    void UpdateNodeMatrices();
    // Points the shared model's parts at this instance's matrices.
    void BindMatricesToModel();

    // --- Frame step and draw entries (ESkinMeshUpdate.cpp) ---
    void Update();
    void Render(int textureId, uint32_t attribId, efekt* fx);
    void RenderUnskinned(int textureId, uint32_t attribId, efekt* fx);
    void RenderShadow(efekt* fx);
    void RenderShadowUnskinned(efekt* fx);
    void UpdateDebugSpheres();
    // Added with the draw entries: created, with a model and parts to draw.
    bool Drawable() const;
    // Each part's container takes its node's texture ids.
    void SetTextureTables();

    // --- Sockets, textures, descriptor writers (ESkinMeshSockets.cpp) ---
    void CopySocketsFromBase();
    strSkinMeshSocket* AddSocket(const strSkinMeshSocket* src);
    void RemoveSocket(const char* name);
    void DeleteAllSockets();
    bool GetSocketPositionAndRotation(const char* name, Vec3* position, ERotation* rotation);
    void CreateTextures();
    void WriteDescriptorFiles();
    void WriteAnimationsDesc();
    void WriteSockets();
    void WritePhysics();

    // --- Saved game (ESkinMeshSave.cpp) ---
    // The block into the save stream; false when a write failed.
    bool SaveGame(plat::ByteWriter& out) const;
    // False when the stream ran short or the block is refused.
    bool LoadGame(plat::ByteReader& in);
    // Whether LoadGame would take one whole block (the mesh's part, the rag
    // doll word and any rag doll's block) into an instance of this many nodes
    // and this created flag: the checks LoadGame makes before it stores
    // anything, with their console lines, touching no instance.
    static bool CheckSavedBlock(const uint8_t* bytes, size_t size, uint32_t nodes, bool created);

    // --- Procedural aim and the flinch of a hit (ESkinMeshAim.cpp) ---
    // The pitch pair turns Bip01_Spine1 about its own X axis, the yaw pair
    // about its Y axis; the characters feed the pitch with their horizontal
    // turn towards the target and the yaw with the vertical one.
    void SetAimPitch(float angle);
    void SetAimPitchSpeed(float rate);
    void SetAimYaw(float angle);
    void SetAimYawSpeed(float rate);
    void GetAimPitch(float* out) const;
    void GetAimPitchSpeed(float* out) const;
    void GetAimYaw(float* out) const;
    void GetAimYawSpeed(float* out) const;
    void StartHitReaction(const IntersectResult* hit);
    bool IsInHitReaction() const;
    void ApplyAim();
    void ApplyRecoilX();
    void ApplyRecoilY();

    // --- Twist axes and inverse kinematics for the rag-doll pose (ESkinMeshIK.cpp) ---
    void SetupTwistAxes();
    void InverseKinematics();

    // --- Death hand-over and the dead body's touches (ESkinMeshDeath.cpp) ---
    // The bones the rag doll needs; the first one missing is named on the console.
    bool CheckRagDollBones();
    // Hands the skeleton to the particle rag doll. The four values are the
    // callers' and are not used.
    void StartPhysicsOLD(float a, float b, bool c, bool d);
    // The particle rag doll, if there is one, moves again.
    void WakeRagDoll();
    void RagDollHit(const SkinMeshHit* hit, const Vec3* direction);
    void AddRagDollVelocity(const Vec3* velocity);
    void PushRagDoll(const Vec3* direction);
    // Not called by the game: the rigid-body rag doll, given the shot that
    // killed the character (or null).
    void StartRigidBodyRagDoll(const IntersectResult* killingShot);
    void SwingDeadArms();
    // Turns the IK targets of the node, its following siblings and all their
    // descendants about the pivot.
    void RotateTargets(uint32_t node, const Vec3* pivot, const Mat4* rotation);
    void TiltDeadHead();
    void TurnDeadHands();
    void TurnDeadFeet();

    // The world matrix as scale, orientation and position.
    void GetWorldMatrix(Mat4& out) const { out = m_mWorld; }

    // --- State, in the order of the saved block where it is saved ---
    float m_fLastFrameTime = 0;
    int32_t m_iAktNodeIdx = 0;
    double m_dAimX = 0, m_dAimXCur = 0, m_dAimXSpeed = 1.0;
    double m_dAimY = 0, m_dAimYCur = 0, m_dAimYSpeed = 1.0;
    double m_dRecoilX = 0, m_dRecoilY = 0;
    double m_dDeathTime = 0, m_dArmSwingL = 0, m_dArmSwingR = 0, m_dSpare1 = 0, m_dSpare2 = 0;
    double m_dArmSwingAmpL = 0, m_dArmSwingAmpR = 0, m_dSpareAmp1 = 0, m_dSpareAmp2 = 0;
    double m_dHeadTilt = 0, m_dHandTurnL = 0, m_dHandTurnR = 0, m_dFootTurnL = 0, m_dFootTurnR = 0;
    ESkinMeshBase* m_pBase = nullptr;   // the shared model, set by the manager
    uint32_t m_iNumAnimations = 0;
    strSkinAnimation** m_ppAnimations = nullptr;   // the base's records
    strAnimationLayer m_Layers[4] = {};
    uint32_t m_iNumNodes = 0;
    strSkinMeshNode* m_pNodes = nullptr;
    uint32_t m_iNumParts = 0;
    strSkinMeshPart* m_pParts = nullptr;
    strSkinMeshSocket* m_pSockets = nullptr;   // newest first
    Vec3 m_vPosition{};
    ERotation m_Rotation{};
    Vec3 m_vScale{1, 1, 1};
    bool m_bCreated = false;
    float m_fRadius = 64.0f;
    float m_fCameraDistance = 0;
    float m_fReserved = 0;
    Vec3 m_vReserved{};
    Vec3 m_vMin{}, m_vMax{};   // world axis-aligned bounding box
    uint8_t m_bReserved = 1;
    uint32_t m_iObjectFlags = 0, m_iObjectFlags2 = 0;   // copies of the object's flag words
    HOBJECT m_hObject = nullptr;
    Mat4 m_mWorld;
    int32_t m_iLayerMode[4] = {};
    strSkinMeshNode* m_pBones[NUM_BONE_SLOTS] = {};
    float m_fBody[NUM_BODY_MEASURES] = {};
    ERigidBodyRagDoll* m_pRigidBodyRagDoll = nullptr;
    ECharacterRagDoll* m_pRagDoll = nullptr;
    uint8_t m_bDrawInEditor = 1;
    uint8_t m_bShowSpheres = 0;
    // Timing read by the collision manager's profiling charts; the last value
    // of each group is the average.
    double m_dUpdateTime = 0; int32_t m_iUpdateCount = 0; double m_dUpdateSum = 0, m_dUpdateMax = 1.0, m_dUpdateAvg = 0;
    double m_dRenderTime = 0; int32_t m_iRenderCount = 0; double m_dRenderSum = 0, m_dRenderMax = 1.0, m_dRenderAvg = 0;

    // Kept for the world writer: pitch, yaw, roll in degrees.
    float m_fRotationAngles[3] = {};

private:
    void FillNodesTable(ESkinMeshFrame* frame, ESkinMeshFrame* parentFrame, int32_t parentIdx, int32_t depth);
    void FlagUpperBody(strSkinMeshNode* node);
    void FlagFace(strSkinMeshNode* node);
    template <class Visit>
    void ForNodeAndFollowers(strSkinMeshNode* node, Visit visit);
    void BindBones();
    void MeasureBody();
    void CopyNodePhysics();
    // Added with creation: its steps that build or undo several tables.
    void FlagLayers();
    bool CreateParts();   // false: a part has more attribute groups than it can hold
    void ReleaseTables();
    void ReleaseBase();
};

// An index from 0 to count - 1, biased towards the indices drawn least often
// so far by every instance (ESkinMeshSockets.cpp).
int PickBalancedVariant(int count);
// Forgets every earlier draw, as at the start of the run (tests).
void ResetBalancedVariants();

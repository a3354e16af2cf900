// ESkinMesh: the skinned-mesh instance of an OT_SKINMESH object.
// A stand-in doing the least until the skinned characters are built: an instance
// takes its shared model from the manager and lets go of it again, keeps its
// placement, has no skeleton nodes yet and plays no animation.
#pragma once
#include "base/CallNotes.h"
#include "base/ERotation.h"
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"
#include "skin/ESkinMeshBase.h"
#include "skin/ESkinMeshMgr.h"

#include <cstdint>

// One skeleton node: what the segment query reads of it.
struct strSkinMeshNode {
    char szName[128] = "";
    int32_t iParent = -1;         // -1 for the root
    Mat4 mCombined;               // to world space; row 3 is the node's world position
    strNodePhysics Physics;
};

struct efekt;

class ESkinMesh {
public:
    ESkinMesh() = default;
    virtual ~ESkinMesh() { Destroy(); }
    ESkinMesh(const ESkinMesh&) = delete;
    ESkinMesh& operator=(const ESkinMesh&) = delete;

    // Takes the model of that file (a data-file name) from the manager;
    // m_bCreated tells whether it could, after a console line when not.
    void Create(const char* file);
    // Gives the model back to the manager; nothing for an instance not created.
    void Destroy();

    // Without a skeleton the box is the position itself.
    void SetPosition(const Vec3& p) {
        m_vPosition = p;
        if (m_iNumNodes == 0) m_vMin = m_vMax = p;
    }
    void SetRotation(const ERotation& r) { m_Rotation = r; }
    void SetScale(float x, float y, float z) { m_vScale = {x, y, z}; }
    void UpdateNodeMatrices() { NoteCall("ESkinMesh::UpdateNodeMatrices"); }
    void UpdateBoundingBox() { NoteCall("ESkinMesh::UpdateBoundingBox"); }
    void Update() { NoteCall("ESkinMesh::Update"); }

    void SetAnimation(const char*, bool, float) { NoteCall("ESkinMesh::SetAnimation"); }
    void SetUpperBodyAnimation(const char*, bool, float) { NoteCall("ESkinMesh::SetUpperBodyAnimation"); }
    void SetLowerBodyAnimation(const char*, bool, float) { NoteCall("ESkinMesh::SetLowerBodyAnimation"); }
    void SetFaceAnimation(const char*, bool, float) { NoteCall("ESkinMesh::SetFaceAnimation"); }
    bool HasAnimation(const char*) const { return false; }
    bool IsAnimationFinished() const { return true; }
    bool GetNodePosition(const char*, Vec3*) const { return false; }
    bool GetSocketPositionAndRotation(const char*, Vec3*, ERotation*) const { return false; }
    // The renderer's draws of one material with the texture's id on the
    // effect: bone-weighted, and rigid parts without skinning. No model, so
    // nothing is drawn.
    void Render(int /*textureId*/, unsigned /*material*/, efekt* /*effect*/) { NoteCall("ESkinMesh::Render"); }
    void RenderUnskinned(int /*textureId*/, unsigned /*material*/, efekt* /*effect*/) {
        NoteCall("ESkinMesh::RenderUnskinned");
    }
    // The shadow meshes of the bone-weighted and of the rigid parts with the
    // effect's current technique: none without a model.
    void RenderShadow(efekt* /*effect*/) { NoteCall("ESkinMesh::RenderShadow"); }
    void RenderShadowUnskinned(efekt* /*effect*/) { NoteCall("ESkinMesh::RenderShadowUnskinned"); }
    // Scale, orientation and position as one matrix.
    void GetWorldMatrix(Mat4& out) const { out = MatrixTransformation(m_vScale, m_Rotation.quaternion, m_vPosition); }

    HOBJECT m_hObject = nullptr;
    ESkinMeshBase* m_pBase = nullptr;   // the shared model, given by the manager
    bool m_bCreated = false;
    float m_fRadius = 0;
    Vec3 m_vPosition{};
    ERotation m_Rotation{};
    Vec3 m_vScale{1, 1, 1};
    float m_fRotationAngles[3] = {};    // pitch, yaw, roll in degrees, for the world writer
    Vec3 m_vMin{}, m_vMax{};        // world axis-aligned bounding box
    float m_fCameraDistance = 0;    // from the camera to the model, kept by the visibility test
    uint32_t m_iNumNodes = 0;       // the skeleton: no nodes until the model is loaded
    strSkinMeshNode* m_pNodes = nullptr;
};

// The instance's operations that are not written yet, each doing the least:
// creation takes the model and lets go of it again, nothing animates, nothing
// is drawn. Each group moves to its own file as it is written.
#include "skin/ESkinMesh.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "render/ERenderer.h"

#include <cstdio>

// ---------------------------------------------------------------------------
// Creation, nodes, transforms, bounds (ESkinMesh.cpp)

ESkinMesh::ESkinMesh() = default;

ESkinMesh::~ESkinMesh() { Destroy(); }

void ESkinMesh::Create(const char* file) {
    if (m_bCreated || !file) return;
    m_pBase = nullptr;
    if (!SkinMeshMgr.LoadSkinMesh(file, this) || !m_pBase) {
        char line[1200];
        std::snprintf(line, sizeof line, "ERROR in ESkinMesh::Create(): skin mesh=%s loading error!", file);
        Console.Print(line);
        return;
    }
    m_bCreated = true;
}

void ESkinMesh::Destroy() {
    if (!m_bCreated) return;
    NoteCall("ESkinMesh::Destroy");
    SkinMeshMgr.ReleaseSkinMesh(m_pBase);
    m_pBase = nullptr;
    m_bCreated = false;
}

bool ESkinMesh::FindNode(const char*, strSkinMeshNode** out) const {
    if (out) *out = nullptr;
    return false;
}

bool ESkinMesh::GetNodePosition(const char*, Vec3*) const { return false; }

void ESkinMesh::SetPosition(const Vec3* p) {
    if (!p) return;
    m_vPosition = *p;
    UpdateWorldMatrix();
}

void ESkinMesh::SetScale(const Vec3* s) {
    if (!s) return;
    m_vScale = *s;
    UpdateWorldMatrix();
}

void ESkinMesh::SetRotation(const ERotation* r) {
    if (!r) return;
    m_Rotation = *r;
    UpdateWorldMatrix();
}

void ESkinMesh::UpdateWorldMatrix() {
    m_mWorld = MatrixTransformation(m_vScale, m_Rotation.quaternion, m_vPosition);
    UpdateBoundingBox();
}

void ESkinMesh::UpdateBoundingBox() {
    NoteCall("ESkinMesh::UpdateBoundingBox");
    if (m_iNumNodes == 0) m_vMin = m_vMax = m_vPosition;
}

void ESkinMesh::DumpNodeTree() const {}
void ESkinMesh::FillNodesTable(ESkinMeshFrame*, ESkinMeshFrame*, int32_t, int32_t) {}
void ESkinMesh::FlagUpperBody(strSkinMeshNode*) {}
void ESkinMesh::FlagFace(strSkinMeshNode*) {}
void ESkinMesh::BindBones() {}
void ESkinMesh::MeasureBody() {}
void ESkinMesh::CopyNodePhysics() {}

// ---------------------------------------------------------------------------
// Animation layers (ESkinMeshLayers.cpp)

void ESkinMesh::SetAnimation(const char*, bool, double) { NoteCall("ESkinMesh::SetAnimation"); }
void ESkinMesh::SetUpperBodyAnimation(const char*, bool, double) { NoteCall("ESkinMesh::SetUpperBodyAnimation"); }
void ESkinMesh::SetLowerBodyAnimation(const char*, bool, double) { NoteCall("ESkinMesh::SetLowerBodyAnimation"); }
void ESkinMesh::SetFaceAnimation(const char*, bool, double) { NoteCall("ESkinMesh::SetFaceAnimation"); }
void ESkinMesh::PlayAnimationNow(const char*, bool) {}
void ESkinMesh::SetUpperBodyAnimationNow(const char*, bool) {}
void ESkinMesh::SetLowerBodyAnimationNow(const char*, bool) {}
void ESkinMesh::SetFaceAnimationNow(const char*, bool) {}
void ESkinMesh::SetAnimationPose(const char*, double) {}
bool ESkinMesh::HasAnimation(const char*) const { return false; }
bool ESkinMesh::IsAnimationFinished() const { return true; }
bool ESkinMesh::IsUpperBodyAnimationFinished() const { return true; }
bool ESkinMesh::IsLowerBodyAnimationFinished() const { return true; }
bool ESkinMesh::IsFaceAnimationFinished() const { return true; }
void ESkinMesh::PauseAnimation() {}
void ESkinMesh::ResumeAnimation() {}
int32_t ESkinMesh::FindAnimationIndex(const char*) const { return -1; }
void ESkinMesh::StartLayer(int) {}
void ESkinMesh::BlendLayer(int) {}
void ESkinMesh::SampleLayer(int) {}
void ESkinMesh::UpdateNodeMatrices() { NoteCall("ESkinMesh::UpdateNodeMatrices"); }
void ESkinMesh::BindMatricesToModel() {}

// ---------------------------------------------------------------------------
// Frame step and draw entries (ESkinMeshUpdate.cpp)

void ESkinMesh::Update() { NoteCall("ESkinMesh::Update"); }
void ESkinMesh::Render(int, uint32_t, efekt*) { NoteCall("ESkinMesh::Render"); }
void ESkinMesh::RenderUnskinned(int, uint32_t, efekt*) { NoteCall("ESkinMesh::RenderUnskinned"); }
void ESkinMesh::RenderShadow(efekt*) { NoteCall("ESkinMesh::RenderShadow"); }
void ESkinMesh::RenderShadowUnskinned(efekt*) { NoteCall("ESkinMesh::RenderShadowUnskinned"); }
void ESkinMesh::UpdateDebugSpheres() {}

// ---------------------------------------------------------------------------
// Saved game (ESkinMeshSave.cpp)

bool ESkinMesh::SaveGame(FILE*) const { return false; }
bool ESkinMesh::LoadGame(FILE*) { return false; }

// ---------------------------------------------------------------------------
// Aim, recoil, twist axes, IK, dead body (ESkinMeshDeath.cpp)

void ESkinMesh::ApplyAim() {}
void ESkinMesh::ApplyRecoilX() {}
void ESkinMesh::ApplyRecoilY() {}
void ESkinMesh::SetupTwistAxes() {}
void ESkinMesh::InverseKinematics() {}
void ESkinMesh::SwingDeadArms() {}
void ESkinMesh::TiltDeadHead() {}
void ESkinMesh::TurnDeadHands() {}
void ESkinMesh::TurnDeadFeet() {}

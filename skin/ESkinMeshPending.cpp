// The instance's operations that are not written yet, each doing the least:
// creation takes the model and lets go of it again, nothing animates, nothing
// is drawn. Each group moves to its own file as it is written.
#include "skin/ESkinMesh.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "render/ERenderer.h"

#include <cstdio>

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
// Sockets, textures, descriptor writers (ESkinMeshSockets.cpp)

void ESkinMesh::CopySocketsFromBase() {}
strSkinMeshSocket* ESkinMesh::AddSocket(const strSkinMeshSocket*) { return nullptr; }
void ESkinMesh::RemoveSocket(const char*) {}
void ESkinMesh::DeleteAllSockets() {}
bool ESkinMesh::GetSocketPositionAndRotation(const char*, Vec3*, ERotation*) { return false; }
void ESkinMesh::CreateTextures() {}
void ESkinMesh::WriteDescriptorFiles() {}
void ESkinMesh::WriteAnimationsDesc() {}
void ESkinMesh::WriteSockets() {}
void ESkinMesh::WritePhysics() {}
int PickBalancedVariant(int) { return 0; }

// ---------------------------------------------------------------------------
// Saved game (ESkinMeshSave.cpp)

bool ESkinMesh::SaveGame(FILE*) const { return false; }
bool ESkinMesh::LoadGame(FILE*) { return false; }

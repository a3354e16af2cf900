// The instance's operations that are not written yet, each doing the least:
// creation takes the model and lets go of it again, nothing animates, nothing
// is drawn. Each group moves to its own file as it is written.
#include "skin/ESkinMesh.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "render/ERenderer.h"

#include <cstdio>

// ---------------------------------------------------------------------------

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

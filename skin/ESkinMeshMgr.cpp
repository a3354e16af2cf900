// The table of loaded skinned models.
#include "skin/ESkinMeshMgr.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/TextUtils.h"
#include "engine/DeviceGlobals.h"
#include "engine/LoadTimes.h"
#include "skin/ESkinMesh.h"
#include "skin/ESkinMeshBase.h"
#include "skin/SkinnedVertex.h"

#include <cstdio>

ESkinMeshMgr SkinMeshMgr;

void ESkinMeshMgr::Init() {
    NoteCall("ESkinMeshMgr::Init");
    // The old declaration is dropped first, so a failed creation does not leave the earlier one in
    // place. Failure is only printed, and the rest of the set-up still runs.
    m_pShadowVertexDecl.Reset();
    const std::vector<plat::gfx::VertexElement>& elements = SkinnedShadowVertexElements();
    if (g_pD3DInterface && !plat::gfx::Succeeded(g_pD3DInterface->CreateVertexDeclaration(
                               elements.data(), uint32_t(elements.size()), m_pShadowVertexDecl)))
        Console.Print("ESkinMeshMgr::Init(): no skinned shadow vertex declaration");
    m_pCurrentBase = nullptr;
    m_pCurrentInstance = nullptr;
}

// Shares one model among all instances that name the same path, compared without regard to case.
// On failure it returns false and leaves the instance's m_pBase as it was.
bool ESkinMeshMgr::LoadSkinMesh(const char* file, ESkinMesh* instance) {
    if (!file || !instance) return false;
    loadtimes::Step step(loadtimes::Part::kCharacters);
    // ESkinMeshAllocateHierarchy needs the current model and instance while base->Create reads the
    // file, so both are set before that call and cleared on the way out.
    m_pCurrentInstance = instance;
    m_pCurrentBase = nullptr;
    bool loaded = false;
    int freeSlot = -1;   // the last empty slot: a new model takes the highest
    int found = -1;
    for (int i = 0; i < kMaxSkinMeshes && found < 0; ++i) {
        if (!m_tSkinMeshes[i]) freeSlot = i;
        else if (CompareNoCase(m_tSkinMeshes[i]->m_szPath, file) == 0) found = i;
    }
    if (found >= 0) {
        instance->m_pBase = m_tSkinMeshes[found];
        // Only a model found in the table is counted up here; a new one keeps the count that its
        // construction and Create gave it.
        ++m_tSkinMeshes[found]->m_iReferenceCount;
        loaded = true;
    } else if (freeSlot < 0) {
        Console.Print("ERROR: Brak wolnego miejsca w tablicy SkinMeshMgr.m_tSkinMeshes[] !!!");
    } else {
        auto* base = new ESkinMeshBase;
        m_tSkinMeshes[freeSlot] = base;
        m_pCurrentBase = base;
        if (base->Create(file)) {
            instance->m_pBase = base;
            loaded = true;
        } else {
            char line[1200];
            std::snprintf(line, sizeof line, "ERROR: Loading Base Skin Mesh: <%s> Failed...", file);
            Console.Print(line);
            delete base;
            m_tSkinMeshes[freeSlot] = nullptr;
        }
    }
    m_pCurrentBase = nullptr;
    m_pCurrentInstance = nullptr;
    return loaded;
}

// Gives up one use of the model: a count of 3 drops to 2, while a count of 1 destroys the model
// and empties its slot, after which the caller's pointer must not be used. A pointer that is not
// in the table is ignored without a message.
void ESkinMeshMgr::ReleaseSkinMesh(ESkinMeshBase* base) {
    // Both lines name the load operation, as they always have.
    if (!base) {
        Console.Print("ERROR in ESkinMeshMgr::LoadSkinMesh(): pSkinMeshBase==NULL");
        return;
    }
    for (ESkinMeshBase*& slot : m_tSkinMeshes) {
        if (slot != base) continue;
        if (base->m_iReferenceCount == 0) {
            Console.Print("ERROR in ESkinMeshMgr::LoadSkinMesh(): You try to delete SkinMeshBase with "
                          "m_iReferenceCount==0");
        } else if (base->m_iReferenceCount == 1) {
            base->Destroy();
            delete base;
            slot = nullptr;
        } else {
            --base->m_iReferenceCount;
        }
        return;
    }
}

void ESkinMeshMgr::DeleteAllSkinMeshes() {
    NoteCall("ESkinMeshMgr::DeleteAllSkinMeshes");
    // Iterating by reference writes the null back into the table, so a second call finds nothing
    // to free.
    for (ESkinMeshBase*& slot : m_tSkinMeshes) {
        if (!slot) continue;
        // A model still in use says so; it goes all the same, nothing may use
        // it after the shut-down.
        slot->Destroy();
        delete slot;
        slot = nullptr;
    }
}

// The instance's frame step (layers or rag doll, then the bones, the bounds
// and the collision tables) and the renderer's four draw entries, which point
// the shared model at this instance's matrices and draw its parts.
#include "skin/ESkinMesh.h"

#include "base/CallNotes.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "collision/ECollisionMgr.h"
#include "collision/EIntersectSegment.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/GameView.h"
#include "physics/ERigidBodyRagDoll.h"
#include "skin/ECharacterRagDoll.h"

namespace {

// Kinds hidden from the textured pass while a cutscene runs: remote players,
// the weapons they hold, and item models.
constexpr uint32_t kHiddenInCutscenes[] = {32, 64, 256};

const char* const kDebugSphereFile = "prefabs\\special\\skinmesh_sphere.x";

// Clears the caller's handle as well as the object, so a later PlaceSphere finds null and makes a
// new sphere; a null handle is left alone.
void DeleteSphere(HOBJECT& sphere) {
    if (!sphere) return;
    Engine.DeleteObject(sphere);
    sphere = nullptr;
}

// The sphere object at that place and size, made when it is missing.
void PlaceSphere(HOBJECT& sphere, const Vec3& position, float radius) {
    if (!sphere) {
        ObjectDesc desc;
        desc.type = OT_MESH;
        CopyText(desc.fileName, sizeof desc.fileName, kDebugSphereFile);
        sphere = Engine.AddObject(&desc);
        // A failed creation leaves the handle null, so the next call tries again.
        if (!sphere) return;
        Engine.SetWorldObject(sphere, false);
    }
    // Runs for new and existing spheres alike, which is how a sphere follows its bone and a
    // changed radius.
    Engine.SetObjectPosition(sphere, &position, false);
    Engine.SetObjectScale(sphere, radius, radius, radius);
}

} // namespace

void ESkinMesh::Update() {
    if (!m_bCreated || !GameSettings.UpdateModels) return;
    m_fLastFrameTime = Engine.GetFrameTime();
    if (m_hObject) {
        m_iObjectFlags = m_hObject->m_nFlags;
        m_iObjectFlags2 = m_hObject->m_nFlags2;
    }
    m_fCameraDistance = Length(m_vPosition - Camera.m_vPosition);
    Engine.SetCameraDistance(m_hObject, m_fCameraDistance);
    // Only the death time below uses this scaled step: a frame time of 0.02 at speed 0.5 adds 0.01
    // to it, while m_fLastFrameTime keeps 0.02.
    const double dt = double(m_fLastFrameTime) * double(GameSettings.SkinMeshSpeed);

    // Layer 0's mode decides for the whole body: in either rag doll mode no layer is blended or
    // sampled, and neither aim nor recoil is applied.
    switch (m_iLayerMode[0]) {
    case LAYER_RIGID_RAGDOLL:
        if (m_pRigidBodyRagDoll) {
            m_pRigidBodyRagDoll->Update();
            if (m_pRigidBodyRagDoll->m_bUpdating) {
                // The rag doll's targets reach the solver through vIKTarget, so every node's copy
                // is made before InverseKinematics runs.
                for (uint32_t i = 0; i < m_iNumNodes; ++i) m_pNodes[i].vIKTarget = m_pNodes[i].vRagDollTarget;
                InverseKinematics();
                // The bone palettes follow, or the body would be drawn
                // standing while only its rigid parts (the helmet) fell.
                UpdateNodeMatrices();
            }
        }
        // Counts on even when there is no rag doll or it has stopped updating.
        m_dDeathTime += dt;
        break;
    case LAYER_PARTICLE_RAGDOLL:
        if (m_pRagDoll) {
            m_pRagDoll->Update();
            for (uint32_t i = 0; i < m_iNumNodes; ++i) m_pNodes[i].vIKTarget = m_pNodes[i].vRagDollTarget;
            // A twisted rag doll gets the plain solve: the arm swing before it and the head, hand
            // and feet corrections after it are all skipped.
            if (!m_pRagDoll->m_bTwisted) SwingDeadArms();
            InverseKinematics();
            if (!m_pRagDoll->m_bTwisted) {
                TiltDeadHead();
                TurnDeadHands();
                TurnDeadFeet();
            }
            // Comes after the corrections, so the node matrices are built from the finished pose.
            UpdateNodeMatrices();
        }
        m_dDeathTime += dt;
        break;
    default:
        // Layer 0 is the base and is sampled without a mode check; the layers after it are skipped
        // when off.
        BlendLayer(0);
        SampleLayer(0);
        // The lower body goes before the upper body and the face.
        for (int layer : {2, 1, 3}) {
            if (m_iLayerMode[layer] == LAYER_OFF || m_iLayerMode[layer] == LAYER_SWITCHED_OFF) continue;
            BlendLayer(layer);
            SampleLayer(layer);
        }
        ApplyAim();
        ApplyRecoilX();
        ApplyRecoilY();
        UpdateNodeMatrices();
        break;
    }

    // The bounds and collision tables are refreshed last, in every mode, so that they match this
    // frame's pose and not the previous one.
    UpdateBoundingBox();
    if (m_hObject) {
        IntersectSegment.Refresh(m_hObject);
        CollisionMgr.UpdateObject(m_hObject);
    }
    if (GameSettings.m_bEditorMode) UpdateDebugSpheres();
}

bool ESkinMesh::Drawable() const { return m_bCreated && m_pBase && m_pParts; }

// The containers belong to the shared model and only borrow the node's array, so each textured
// draw has to set them again. Otherwise a part would show the textures of whichever instance was
// drawn before, or point at an array that CreateTextures has since freed.
void ESkinMesh::SetTextureTables() {
    for (uint32_t p = 0; p < m_iNumParts; ++p)
        m_pParts[p].pContainer->pTextureIds = m_pNodes[m_pParts[p].iNode].pTextureIds;
}

void ESkinMesh::Render(int textureId, uint32_t attribId, efekt* fx) {
    NoteCall("ESkinMesh::Render");
    if (!Drawable()) return;
    if (GameSettings.m_bEditorMode && !m_bDrawInEditor) return;
    // An instance without an object has no kind to test and is still drawn during a cutscene.
    if (GameView.letterbox && m_hObject) {
        for (uint32_t kind : kHiddenInCutscenes)
            if (m_hObject->m_nKind == kind) return;
    }
    BindMatricesToModel();
    SetTextureTables();
    for (uint32_t p = 0; p < m_iNumParts; ++p)
        m_pBase->RenderMeshContainer(m_pParts[p].pContainer, textureId, attribId, fx);
}

void ESkinMesh::RenderUnskinned(int textureId, uint32_t attribId, efekt* fx) {
    NoteCall("ESkinMesh::RenderUnskinned");
    if (!Drawable()) return;
    BindMatricesToModel();
    SetTextureTables();
    for (uint32_t p = 0; p < m_iNumParts; ++p)
        m_pBase->RenderMeshContainerUnskinned(m_pParts[p].pContainer, textureId, m_pNodes[m_pParts[p].iNode].pFrame,
                                              attribId, fx);
}

// Binds the matrices but no texture tables, since the shadow calls take no texture.
void ESkinMesh::RenderShadow(efekt* fx) {
    NoteCall("ESkinMesh::RenderShadow");
    if (!Drawable()) return;
    BindMatricesToModel();
    for (uint32_t p = 0; p < m_iNumParts; ++p) m_pBase->RenderMeshContainerShadow(m_pParts[p].pContainer, fx);
}

void ESkinMesh::RenderShadowUnskinned(efekt* fx) {
    NoteCall("ESkinMesh::RenderShadowUnskinned");
    if (!Drawable()) return;
    BindMatricesToModel();
    for (uint32_t p = 0; p < m_iNumParts; ++p)
        m_pBase->RenderMeshContainerShadowUnskinned(m_pParts[p].pContainer, m_pNodes[m_pParts[p].iNode].pFrame, fx);
}

// Slot 0 of a node holds the sphere at the node itself, slot 1 the one halfway to its parent.
// Reads mCombined, so Update calls it after the matrices are built.
void ESkinMesh::UpdateDebugSpheres() {
    if (!m_bCreated || !m_pNodes) return;
    if (!m_bShowSpheres) {
        // Switching the display off deletes both spheres of every node; switching it on again
        // makes them anew.
        for (uint32_t i = 0; i < m_iNumNodes; ++i)
            for (HOBJECT& sphere : m_pNodes[i].hDebugSphere) DeleteSphere(sphere);
        return;
    }
    for (uint32_t i = 0; i < m_iNumNodes; ++i) {
        strSkinMeshNode& node = m_pNodes[i];
        if (node.Physics.bHitSphere)
            PlaceSphere(node.hDebugSphere[0], node.mCombined.Row3(3), node.Physics.fRadius);
        else
            DeleteSphere(node.hDebugSphere[0]);
    }
    // The spheres between a node and its parent.
    for (uint32_t i = 0; i < m_iNumNodes; ++i) {
        strSkinMeshNode& node = m_pNodes[i];
        // A negative parent index marks a node without a parent, which has no sphere in between.
        if (node.iParent < 0) continue;
        const strSkinMeshNode& parent = m_pNodes[node.iParent];
        if (node.Physics.bHitSphere && parent.Physics.bHitSphere) {
            // Midpoint and mean radius: nodes at x = 2 and x = 6 with radii 1 and 3 give a sphere
            // at x = 4 with radius 2.
            const Vec3 mid = (node.mCombined.Row3(3) + parent.mCombined.Row3(3)) * 0.5f;
            PlaceSphere(node.hDebugSphere[1], mid, (node.Physics.fRadius + parent.Physics.fRadius) * 0.5f);
        } else {
            DeleteSphere(node.hDebugSphere[1]);
        }
    }
}

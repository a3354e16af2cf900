// The engine accessors the world reader and writer use: per-object indices and
// light values kept in the slot, the death-parameter record, and the records a
// typed object keeps (a mesh's rigid-body and path-generation parameters and
// bush sound, the rotation angles and cone a world file gave).
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/EProjector.h"
#include "skin/ESkinMesh.h"

#include <cstring>

namespace {

// Reads and writes per-object values through a HOBJECT handle, some kept in the slot itself and
// some in the typed object behind pObject. StaticMeshOf, SkinMeshOf and ProjectorOf turn the
// handle into a typed pointer, null when it does not fit, so a call on the wrong kind of object
// does nothing. Most getters then leave the caller's output untouched, so it should be set
// beforehand. The exceptions are the rotation angles, the cone and the death parameters, which
// come back as zeros or a default record.
constexpr uint32_t kLastIndex = 3;   // ambient colours and fog settings 0..3

// The type is tested before the cast because pObject carries no type of its own. The result can
// still be null for a mesh slot whose payload is not set.
EMesh* StaticMeshOf(HOBJECT h) {
    return h && h->m_nType == OT_MESH ? static_cast<EMesh*>(h->pObject) : nullptr;
}

// Where the typed object keeps its three angles, or null.
float* RotationAnglesOf(HOBJECT h) {
    if (EMesh* mesh = StaticMeshOf(h)) return mesh->m_fRotationAngles;
    if (ESkinMesh* skin = SkinMeshOf(h)) return skin->m_fRotationAngles;
    if (EProjector* projector = ProjectorOf(h)) return projector->m_fRotationAngles;
    return nullptr;
}

}  // namespace

void EEngine::SetAmbientLightIdx(HOBJECT h, uint32_t index) {
    // The index is unsigned, so a negative int passed in arrives as a huge value and ends at 3,
    // just as 7 does.
    if (h) h->m_nAmbientIndex = int32_t(index > kLastIndex ? kLastIndex : index);
}

void EEngine::GetAmbientLightIdx(HOBJECT h, int* out) {
    if (h && out) *out = h->m_nAmbientIndex;
}

void EEngine::SetFogIdx(HOBJECT h, uint32_t index) {
    if (h) h->m_nFogIndex = int32_t(index > kLastIndex ? kLastIndex : index);
}

void EEngine::GetFogIdx(HOBJECT h, int* out) {
    if (h && out) *out = h->m_nFogIndex;
}

void EEngine::SetLightDiffuse(HOBJECT h, const float rgb[3]) {
    if (h && rgb) h->m_vDiffuse = Vec3{rgb[0], rgb[1], rgb[2]};
}

void EEngine::GetLightDiffuse(HOBJECT h, float rgb[3]) {
    if (!h || !rgb) return;
    rgb[0] = h->m_vDiffuse.x;
    rgb[1] = h->m_vDiffuse.y;
    rgb[2] = h->m_vDiffuse.z;
}

void EEngine::GetLightRange(HOBJECT h, float* out) {
    if (h && out) *out = h->m_fRange;
}

void EEngine::GetLightPower(HOBJECT h, float* out) {
    if (h && out) *out = h->m_fPower;
}

void EEngine::GetSurfaceDistance(HOBJECT h, float* out) {
    if (h && out) *out = h->m_fSurfaceDistance;
}

void EEngine::SetDeathParams(HOBJECT h, const DeathParams* params) {
    if (!h) return;
    // Outside the editor a disabled record is dropped; in editor mode it is kept, so its values
    // can still be read back.
    if (params && (params->enabled || GameSettings.m_bEditorMode)) {
        // The slot owns its record: one allocation is reused by later calls, and the caller's
        // params are copied.
        if (!h->pDeathParams) h->pDeathParams = new DeathParams;
        *h->pDeathParams = *params;
        // Setting the parameters again also resets the object's current hit points.
        h->m_fHP = params->hitPoints;
    } else {
        // Deleting a null pointer is harmless, so no check is needed; m_fHP keeps its value.
        delete h->pDeathParams;
        h->pDeathParams = nullptr;
    }
}

DeathParams EEngine::GetDeathParams(HOBJECT h) { return h && h->pDeathParams ? *h->pDeathParams : DeathParams{}; }

void EEngine::SetRigidBodyParams(HOBJECT h, const RigidBodyPhysicsParams* params) {
    if (EMesh* mesh = StaticMeshOf(h)) mesh->SetRigidBodyParams(params);
}

void EEngine::GetRigidBodyParams(HOBJECT h, RigidBodyPhysicsParams* out) {
    if (EMesh* mesh = StaticMeshOf(h)) mesh->GetRigidBodyParams(out);
}

void EEngine::SetPathGeneration(HOBJECT h, const path_generation* params) {
    if (EMesh* mesh = StaticMeshOf(h)) mesh->SetPathGeneration(params);
}

void EEngine::GetPathGeneration(HOBJECT h, path_generation* out) {
    if (EMesh* mesh = StaticMeshOf(h)) mesh->GetPathGeneration(out);
}

void EEngine::SetBushSound(HOBJECT h, const char* file, float range) {
    if (EMesh* mesh = StaticMeshOf(h)) mesh->SetBushSound(file ? file : "", range);
}

void EEngine::GetBushSound(HOBJECT h, char* file, int capacity, float* range) {
    EMesh* mesh = StaticMeshOf(h);
    if (!mesh) return;
    // A capacity of zero or less drops the text output but still delivers the range.
    mesh->GetBushSound(capacity > 0 ? file : nullptr, capacity > 0 ? size_t(capacity) : 0, range);
}

void EEngine::SetObjectRotationAngles(HOBJECT h, const float degrees[3]) {
    float* angles = RotationAnglesOf(h);
    if (angles && degrees) std::memcpy(angles, degrees, 3 * sizeof(float));
}

void EEngine::GetObjectRotationAngles(HOBJECT h, float degrees[3]) {
    if (!degrees) return;
    const float* angles = RotationAnglesOf(h);
    for (int i = 0; i < 3; ++i) degrees[i] = angles ? angles[i] : 0.0f;
}

void EEngine::SetProjectorConeDegrees(HOBJECT h, float degrees) {
    if (EProjector* projector = ProjectorOf(h)) projector->m_fConeDegrees = degrees;
}

float EEngine::GetProjectorConeDegrees(HOBJECT h) {
    EProjector* projector = ProjectorOf(h);
    return projector ? projector->m_fConeDegrees : 0.0f;
}

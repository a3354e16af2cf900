// A placed static mesh: creation from the mesh manager, transform and bounds,
// geometry queries and the parameter records.
#include "engine/EMesh.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/Geometry.h"
#include "base/TextUtils.h"
#include "collision/ECollisionMgr.h"
#include "collision/EIntersectSegment.h"
#include "engine/EMeshMgr.h"
#include "render/ERenderer.h"

#include <algorithm>
#include <cstring>

using namespace plat;

// ---- RigidBodyPhysicsParams --------------------------------------------------

static_assert(offsetof(RigidBodyPhysicsParams, frictionCoef) == 16);
static_assert(offsetof(RigidBodyPhysicsParams, szJointMySocket) == 21);
static_assert(offsetof(RigidBodyPhysicsParams, jointValue) == 120);
static_assert(offsetof(RigidBodyPhysicsParams, szSoundFileName) == 156);
static_assert(offsetof(RigidBodyPhysicsParams, soundValue) == 416);
static_assert(offsetof(RigidBodyPhysicsParams, szCollisionSound) == 424);
static_assert(offsetof(RigidBodyPhysicsParams, collisionSoundValue) == 680);
static_assert(offsetof(RigidBodyPhysicsParams, szDisableCollisionWith) == 685);
static_assert(offsetof(RigidBodyPhysicsParams, szConstructionPrefab) == 1485);

namespace {
class ByteWriter {
public:
    explicit ByteWriter(uint8_t* out) : m_p(out) { std::memset(out, 0, RigidBodyPhysicsParams::kBytes); }
    void At(size_t offset) { m_At = offset; }
    void U8(uint8_t v) { m_p[m_At++] = v; }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) m_p[m_At++] = uint8_t(v >> (8 * i));
    }
    void I32(int32_t v) { U32(uint32_t(v)); }
    void F32(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    void Text(const char* s, size_t width) {
        size_t n = strnlen(s, width - 1);
        std::memcpy(m_p + m_At, s, n);
        m_At += width;
    }

private:
    uint8_t* m_p;
    size_t m_At = 0;
};

class ByteReader {
public:
    explicit ByteReader(const uint8_t* in) : m_p(in) {}
    void At(size_t offset) { m_At = offset; }
    uint8_t U8() { return m_p[m_At++]; }
    uint32_t U32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t(m_p[m_At++]) << (8 * i);
        return v;
    }
    int32_t I32() { return int32_t(U32()); }
    float F32() {
        uint32_t v = U32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    void Text(char* out, size_t width) {
        std::memcpy(out, m_p + m_At, width - 1);
        out[width - 1] = '\0';
        m_At += width;
    }

private:
    const uint8_t* m_p;
    size_t m_At = 0;
};
} // namespace

void RigidBodyPhysicsParams::ToBytes(uint8_t out[kBytes]) const {
    ByteWriter w(out);
    w.I32(bodyKind);
    w.F32(generalValue);
    for (uint8_t b : {generalSwitch, reactAfterBulletHit, reactAfterExplosion, notImportant, runtimeFlagA, runtimeFlagB})
        w.U8(b);
    w.At(16);
    w.F32(frictionCoef);
    w.U8(jointSwitch);
    w.Text(szJointMySocket, 32);
    w.Text(szJointToObject, 32);
    w.Text(szJointObjectSocket, 32);
    w.At(120);
    w.F32(jointValue);
    w.Text(szGiveActionTo, 32);
    w.Text(szSoundFileName, 256);
    w.U8(soundSwitch);
    w.At(416);
    w.F32(soundValue);
    w.F32(silenceBetweenSounds);
    w.Text(szCollisionSound, 256);
    w.F32(collisionSoundValue);
    w.U8(disableAllCollisions);
    for (const auto& name : szDisableCollisionWith) w.Text(name, 32);
    w.Text(szConstructionPrefab, 128);
}

void RigidBodyPhysicsParams::FromBytes(const uint8_t in[kBytes]) {
    ByteReader r(in);
    bodyKind = r.I32();
    generalValue = r.F32();
    for (uint8_t* b : {&generalSwitch, &reactAfterBulletHit, &reactAfterExplosion, &notImportant, &runtimeFlagA, &runtimeFlagB})
        *b = r.U8();
    r.At(16);
    frictionCoef = r.F32();
    jointSwitch = r.U8();
    r.Text(szJointMySocket, 32);
    r.Text(szJointToObject, 32);
    r.Text(szJointObjectSocket, 32);
    r.At(120);
    jointValue = r.F32();
    r.Text(szGiveActionTo, 32);
    r.Text(szSoundFileName, 256);
    soundSwitch = r.U8();
    r.At(416);
    soundValue = r.F32();
    silenceBetweenSounds = r.F32();
    r.Text(szCollisionSound, 256);
    collisionSoundValue = r.F32();
    disableAllCollisions = r.U8();
    for (auto& name : szDisableCollisionWith) r.Text(name, 32);
    r.Text(szConstructionPrefab, 128);
}

// ---- EMesh -----------------------------------------------------------------

EMesh::EMesh() {
    // Meshes come out of the modelling tool lying on their back: a quarter turn
    // of pitch stands them up until the engine sets their orientation.
    m_qOrientation = QuaternionRotationYawPitchRoll(0.0f, kPi / 2, 0.0f);
}

EMesh::~EMesh() { Destroy(); }

bool EMesh::Create(const char* fileName) {
    m_nLightmapTexture = 0;
    m_pMesh = nullptr;
    if (!fileName || !*fileName) return false;
    if (m_bCreated) Console.PrintConcat2("*** Mesh already created! *** ", fileName);
    // The loading screen: one mesh more, one unit of progress.
    Console.CountLoadedMesh();
    Console.AddLoadingProgress(1);

    m_nMeshIndex = MeshMgr.AddMesh(fileName);
    if (m_nMeshIndex == -1) {
        Console.Print("MeshMgr returns INVALID code");
        return false;
    }
    m_pSystemMesh = MeshMgr.GetSystemMesh(m_nMeshIndex);
    if (!m_pSystemMesh) {
        Console.Print("No mesh object returned!");
        return false;
    }
    if (!MeshMgr.GetVideoMesh(m_nMeshIndex)) {
        Console.Print("No video mesh object returned!");
        return false;
    }
    strmesh* record = MeshMgr.GetMesh(m_nMeshIndex);
    if (!record) {
        Console.Print("No mesh in mesh table!");
        return false;
    }
    m_pMesh = record;
    // The name is kept in lower case, the form the whole mesh pipeline uses.
    CopyText(m_szName, sizeof m_szName, fileName);
    ToLowerPolish(m_szName);

    m_pMaterialsBuffer = &record->m_pMaterials;
    m_nSubsets = record->m_nMaterials;
    m_vMin = record->m_vMin;
    m_vMax = record->m_vMax;
    m_vCenter = record->m_vCenter;
    m_fRadius = record->m_fRadius;
    if (m_hObject) m_hObject->m_fRange = m_fRadius;
    m_fUnscaledRadius = m_fRadius;
    m_fScaledRadius = m_fRadius;

    m_pMeshMaterials.assign(record->m_pMaterials.size(), Material{});
    m_nSubsets = std::min(m_nSubsets, kMaxSubsets);

    bool report = GameSettings.raportsubsets;
    char line[600];
    if (report) {
        WriteLog("", "!subsets.txt");
        std::snprintf(line, sizeof line, "mesh name: %s", m_szName);
        WriteLog(line, "!subsets.txt");
        std::snprintf(line, sizeof line, "ilosc subsetow: %i", m_nSubsets);
        WriteLog(line, "!subsets.txt");
    }
    for (int i = 0; i < m_nSubsets; ++i) {
        const ExtendedMaterial& m = record->m_pMaterials[size_t(i)];
        const char* texture = m.TextureFilename.c_str();
        if (m.TextureFilename.empty()) {
            std::snprintf(line, sizeof line, "Mesh %s - empty subset %i!", m_szName, i);
            WriteLog(line);
        }
        if (report) {
            std::snprintf(line, sizeof line, "subset #%i, name: %s", i, texture);
            WriteLog(line, "!subsets.txt");
        }
        m_pMeshMaterials[size_t(i)] = m.MatD3D;
        m_pMeshMaterials[size_t(i)].Ambient = m.MatD3D.Diffuse;
        m_TextureIDs[i] = Renderer.CreateTextureForMesh(m.TextureFilename.empty() ? nullptr : texture, this, unsigned(i));
        if (const strtexture* t = Renderer.GetTextureByID(unsigned(m_TextureIDs[i])))
            m_SpecialPass[i] = (t->m_bTransparent || t->m_bTranslucent || t->m_bAdditive || t->m_bStain ||
                                t->m_bDoNotRender || t->m_bWater)
                                   ? 1
                                   : 0;
    }
    m_bCreated = true;
    m_vScale = {1, 1, 1};
    m_fFade = 0.001f;
    ComputeSubsetsBoundProbes();
    // The record keeps 64 face counts; later subsets count no faces.
    std::fill(std::begin(m_MeshPolygons), std::end(m_MeshPolygons), 0);
    for (int i = 0; i < m_nSubsets && i < strmesh::kFaceCounts; ++i) m_MeshPolygons[i] = record->m_MeshPolygons[i];
    return true;
}

void EMesh::Destroy() {
    NoteCall("EMesh::Destroy");
    if (!m_bCreated) return;
    Renderer.UnlinkMesh(this);
    m_bCreated = false;
    m_pMeshMaterials.clear();
}

Mesh* EMesh::GetVideoMesh() const { return m_pMesh ? m_pMesh->m_pVideoMesh.get() : nullptr; }

uint32_t EMesh::GetNumFaces() const { return m_nMeshIndex == -1 || !m_pSystemMesh ? 0 : m_pSystemMesh->GetNumFaces(); }

uint32_t EMesh::GetNumVertices() const {
    return m_nMeshIndex == -1 || !m_pSystemMesh ? 0 : m_pSystemMesh->GetNumVertices();
}

float EMesh::LargestScale() const { return std::max(m_vScale.x, std::max(m_vScale.y, m_vScale.z)); }

void EMesh::UpdateTransform() {
    if (m_hObject) m_vPosition = m_hObject->m_vPosition;
    float angles[3] = {0, 0, 0};
    if (m_hObject) m_hObject->GetActionAngles(angles);
    if (angles[0] != 0 || angles[1] != 0 || angles[2] != 0) {
        ERotation r;
        r.SetQuaternion(m_qBaseOrientation);
        Vec3 forward = r.forward, right = r.right, up = r.up;
        r.RotateAxisAngle(forward, angles[0] * 0.017453292f);
        r.RotateAxisAngle(right, angles[1] * 0.017453292f);
        r.RotateAxisAngle(up, angles[2] * 0.017453292f);
        m_qOrientation = r.quaternion;
    } else {
        m_qOrientation = m_qBaseOrientation;
    }
    if (m_hObject) m_hObject->m_Rotation.SetQuaternion(m_qOrientation);
    m_mWorld = MatrixTransformation(nullptr, nullptr, &m_vScale, nullptr, &m_qOrientation, &m_vPosition);
    BoxCorners(m_vMin, m_vMax, m_vWorldCorners);
    for (Vec3& c : m_vWorldCorners) c = TransformCoord(c, m_mWorld);
    m_vWorldMin = m_vWorldMax = m_vWorldCorners[0];
    for (const Vec3& c : m_vWorldCorners) {
        m_vWorldMin = Minimize(m_vWorldMin, c);
        m_vWorldMax = Maximize(m_vWorldMax, c);
    }
    bool noInverse = m_hObject && ((m_hObject->m_nFlags2 & DISCARD_ALL_PHYSICS) || (m_hObject->m_nFlags & NOINTERSECT));
    if (!noInverse) MatrixInverse(m_mWorld, &m_mInvWorld);
    IntersectSegment.Refresh(m_hObject);
    CollisionMgr.UpdateObject(m_hObject);
}

void EMesh::SetRotation(const ERotation& rotation) {
    m_qBaseOrientation = rotation.quaternion;
    UpdateTransform();
}

void EMesh::GetRotation(ERotation& rotation) const { rotation.SetQuaternion(m_qOrientation); }

void EMesh::SetScale(const Vec3& scale) {
    m_vScale = scale;
    float s = LargestScale();
    m_fScaledProbeRadiusSq = s * s * m_fProbeRadiusSq;
    m_fScaledRadius = s * m_fUnscaledRadius;
    if (m_hObject) m_hObject->m_fRange = m_fScaledRadius;
    UpdateTransform();
    ComputeSubsetsBoundProbes();
}

void EMesh::GetScale(Vec3* scale) const {
    if (scale) *scale = m_vScale;
}

bool EMesh::IsPointInBounds(const Vec3& p) const {
    return p.x >= m_vWorldMin.x && p.x <= m_vWorldMax.x && p.y >= m_vWorldMin.y && p.y <= m_vWorldMax.y &&
           p.z >= m_vWorldMin.z && p.z <= m_vWorldMax.z;
}

bool EMesh::SegmentTouchesBox(const Vec3* p0, const Vec3* p1) const {
    if (!p0 || !p1) return false;
    const Vec3* corners = m_hObject ? CollisionMgr.GetEntryCorners(m_hObject) : nullptr;
    return SegmentIntersectsCornerBox(*p0, *p1, corners ? corners : m_vWorldCorners);
}

void EMesh::ComputeSubsetsBoundProbes() {
    float best = 0;
    if (m_pSystemMesh) {
        const Mesh& m = *m_pSystemMesh;
        for (const AttributeRange& r : m.GetAttributeTable())
            for (uint32_t f = r.FaceStart; f < r.FaceStart + r.FaceCount && f < m.GetNumFaces(); ++f)
                for (int c = 0; c < 3; ++c) {
                    uint32_t v = m.Indices()[f * 3 + c];
                    if (v < m.GetNumVertices()) best = std::max(best, LengthSq(m.Position(v)));
                }
    }
    float s = LargestScale();
    m_fProbeRadiusSq = best;
    m_fProbeRadius = std::sqrt(best);
    m_fScaledProbeRadiusSq = s * s * best;
}

void EMesh::SetRigidBodyParams(const RigidBodyPhysicsParams* params) {
    if (params) m_RigidBodyParams = *params;
}
void EMesh::GetRigidBodyParams(RigidBodyPhysicsParams* params) const {
    if (params) *params = m_RigidBodyParams;
}
void EMesh::SetPathGeneration(const path_generation* params) {
    if (params) m_PathGeneration = *params;
}
void EMesh::GetPathGeneration(path_generation* params) const {
    if (params) *params = m_PathGeneration;
}

void EMesh::SetBushSound(const char* fileName, float minInterval) {
    CopyText(m_szBushSound, sizeof m_szBushSound, fileName);
    m_fBushSoundInterval = minInterval;
}

void EMesh::GetBushSound(char* fileName, size_t capacity, float* minInterval) const {
    if (fileName) CopyText(fileName, capacity, m_szBushSound);
    if (minInterval) *minInterval = m_fBushSoundInterval;
}

void EMesh::SetLightmapTexture(const char* fileName) {
    m_nLightmapTexture = fileName && *fileName ? Renderer.GetTextureID(fileName) : 0;
}

void EMesh::StartTopple(bool on, float duration, float travelSpeed, float turnDegreesPerSecond) {
    m_bTopple = on && duration > 0;
    m_fToppleDuration = duration;
    m_fToppleElapsed = 0;
    m_fToppleTravelSpeed = travelSpeed;
    m_fToppleTurnSpeed = turnDegreesPerSecond * 0.017453292f;
}

void EMesh::SetDisappear(bool on, float seconds) {
    m_bDisappear = on;
    m_fDisappearTime = seconds;
}

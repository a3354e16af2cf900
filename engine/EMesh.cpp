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
#include "platform/Bytes.h"
#include "render/ERenderer.h"

#include <algorithm>
#include <cstring>

using namespace plat;

// ---- RigidBodyPhysicsParams --------------------------------------------------

static_assert(offsetof(RigidBodyPhysicsParams, frictionCoef) == 16);
// These offsets pin the struct to the stored record. The switch byte at 20 puts the first name at
// 21; three names of 32 bytes end at 117, and alignment moves jointValue to 120. Inserting or
// resizing a field stops the build here instead of shifting saved data.
static_assert(offsetof(RigidBodyPhysicsParams, szJointMySocket) == 21);
static_assert(offsetof(RigidBodyPhysicsParams, jointValue) == 120);
static_assert(offsetof(RigidBodyPhysicsParams, szSoundFileName) == 156);
static_assert(offsetof(RigidBodyPhysicsParams, soundValue) == 416);
static_assert(offsetof(RigidBodyPhysicsParams, szCollisionSound) == 424);
static_assert(offsetof(RigidBodyPhysicsParams, collisionSoundValue) == 680);
static_assert(offsetof(RigidBodyPhysicsParams, szDisableCollisionWith) == 685);
// The names start at 685 and take 800 bytes, which is 25 names of 32 bytes.
static_assert(offsetof(RigidBodyPhysicsParams, szConstructionPrefab) == 1485);

// Writes the fields one by one in stored order, with PadTo filling the alignment gaps. FromBytes
// has to mirror every step, so a change to one belongs in both.
void RigidBodyPhysicsParams::ToBytes(uint8_t out[kBytes]) const {
    plat::ByteWriter w(out, kBytes);
    w.WriteI32(bodyKind);
    w.WriteF32(generalValue);
    for (uint8_t b : {generalSwitch, reactAfterBulletHit, reactAfterExplosion, notImportant, bAsSphere, bAsBox})
        w.WriteU8(b);
    // Two four-byte values and six switches end at byte 14; the float needs offset 16.
    w.PadTo(16);
    w.WriteF32(frictionCoef);
    w.WriteU8(jointSwitch);
    w.WriteFixedText(szJointMySocket, 32);
    w.WriteFixedText(szJointToObject, 32);
    w.WriteFixedText(szJointObjectSocket, 32);
    w.PadTo(120);
    w.WriteF32(jointValue);
    w.WriteFixedText(szGiveActionTo, 32);
    w.WriteFixedText(szSoundFileName, 256);
    w.WriteU8(soundSwitch);
    // The sound name ends at 412 and its switch at 413, so three bytes of padding lead to 416.
    w.PadTo(416);
    w.WriteF32(soundValue);
    w.WriteF32(silenceBetweenSounds);
    w.WriteFixedText(szCollisionSound, 256);
    w.WriteF32(collisionSoundValue);
    w.WriteU8(disableAllCollisions);
    for (const auto& name : szDisableCollisionWith) w.WriteFixedText(name, 32);
    w.WriteFixedText(szConstructionPrefab, 128);
    w.PadTo(kBytes);
}

void RigidBodyPhysicsParams::FromBytes(const uint8_t in[kBytes]) {
    plat::ByteReader r(in, kBytes);
    bodyKind = r.ReadI32();
    generalValue = r.ReadF32();
    for (uint8_t* b : {&generalSwitch, &reactAfterBulletHit, &reactAfterExplosion, &notImportant, &bAsSphere, &bAsBox})
        *b = r.ReadU8();
    // Seek skips the same gap that PadTo filled, so the padding bytes are never interpreted.
    r.Seek(16);
    frictionCoef = r.ReadF32();
    jointSwitch = r.ReadU8();
    r.ReadFixedText(szJointMySocket, 32);
    r.ReadFixedText(szJointToObject, 32);
    r.ReadFixedText(szJointObjectSocket, 32);
    r.Seek(120);
    jointValue = r.ReadF32();
    r.ReadFixedText(szGiveActionTo, 32);
    r.ReadFixedText(szSoundFileName, 256);
    soundSwitch = r.ReadU8();
    r.Seek(416);
    soundValue = r.ReadF32();
    silenceBetweenSounds = r.ReadF32();
    r.ReadFixedText(szCollisionSound, 256);
    collisionSoundValue = r.ReadF32();
    disableAllCollisions = r.ReadU8();
    for (auto& name : szDisableCollisionWith) r.ReadFixedText(name, 32);
    r.ReadFixedText(szConstructionPrefab, 128);
}

// ---- EMesh -----------------------------------------------------------------

EMesh::EMesh() {
    // Meshes come out of the modelling tool lying on their back: a quarter turn
    // of pitch stands them up until the engine sets their orientation.
    m_qOrientation = QuaternionRotationYawPitchRoll(0.0f, kPi / 2, 0.0f);
}

EMesh::~EMesh() { Destroy(); }

// Builds the placed mesh from the manager's shared record. A failed step returns false before
// m_bCreated is set, so Destroy then has nothing to unlink. m_hObject is optional, but the slot's
// range is only filled here if it is already set.
bool EMesh::Create(const char* fileName) {
    m_nLightmapTexture = 0;
    m_pMesh = nullptr;
    if (!fileName || !*fileName) return false;
    // This only reports the repeat; creation carries on and overwrites the fields.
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
    // Set only after every check has passed, so GetVideoMesh returns null after a failed Create.
    m_pMesh = record;
    // The name is kept in lower case, the form the whole mesh pipeline uses.
    CopyText(m_szName, sizeof m_szName, fileName);
    ToLowerPolish(m_szName);

    // This points into the manager's record and is not a copy, so it is valid only as long as that
    // record stays in place.
    m_pMaterialsBuffer = &record->m_pMaterials;
    m_nSubsets = record->m_nMaterials;
    m_vMin = record->m_vMin;
    m_vMax = record->m_vMax;
    m_vCenter = record->m_vCenter;
    m_fRadius = record->m_fRadius;
    if (m_hObject) m_hObject->m_fRange = m_fRadius;
    // Scale starts at one, so the plain, unscaled and scaled radii agree here. SetScaleValues
    // later derives the scaled radius from the unscaled one, so repeated scaling does not build
    // up.
    m_fUnscaledRadius = m_fRadius;
    m_fScaledRadius = m_fRadius;

    m_pMeshMaterials.assign(record->m_pMaterials.size(), Material{});
    // The cap protects the arrays indexed by subset, such as m_TextureIDs and m_SpecialPass. The
    // materials vector above still has room for every material in the record.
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
        // The material's own ambient colour is replaced by its diffuse colour.
        m_pMeshMaterials[size_t(i)].Ambient = m.MatD3D.Diffuse;
        // The mesh and subset number go along with the request; Destroy takes the mesh out of the
        // renderer again through UnlinkMesh.
        m_TextureIDs[i] = Renderer.CreateTextureForMesh(m.TextureFilename.empty() ? nullptr : texture, this, unsigned(i));
        if (const strtexture* t = Renderer.GetTextureByID(unsigned(m_TextureIDs[i])))
            m_SpecialPass[i] = (t->m_bTransparent || t->m_bTranslucent || t->m_bAdditive || t->m_bStain ||
                                t->m_bDoNotRender || t->m_bWater)
                                   ? 1
                                   : 0;
    }
    m_bCreated = true;
    // The scale has to be set before ComputeSubsetsBoundProbes, which multiplies it into the
    // scaled probe radius.
    m_vScale = {1, 1, 1};
    RestartFade();
    ComputeSubsetsBoundProbes();
    // The record keeps 64 face counts; later subsets count no faces.
    std::fill(std::begin(m_MeshPolygons), std::end(m_MeshPolygons), 0);
    for (int i = 0; i < m_nSubsets && i < strmesh::kFaceCounts; ++i) m_MeshPolygons[i] = record->m_MeshPolygons[i];
    return true;
}

// The m_bCreated test lets the destructor follow an explicit Destroy without unlinking twice.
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

// Adds the slot's action angles, in degrees, to the base orientation. The three axes are copied
// before the first turn, so each turn uses an axis of the base orientation and not one already
// moved by the previous turn. An angle of 90 becomes about 1.5708 radians.
Quat EMesh::TurnedOrientation() const {
    static constexpr float kNoAngles[3] = {0, 0, 0};
    const float* angles = m_hObject ? m_hObject->m_Action.angles : kNoAngles;
    // With no action angles the base quaternion is returned bit for bit, which the exact
    // comparison in CollisionSwitchedOn benefits from.
    if (angles[0] == 0 && angles[1] == 0 && angles[2] == 0) return m_qBaseOrientation;
    ERotation r;
    r.SetQuaternion(m_qBaseOrientation);
    Vec3 forward = r.forward, right = r.right, up = r.up;
    r.RotateAxisAngle(forward, angles[0] * 0.017453292f);
    r.RotateAxisAngle(right, angles[1] * 0.017453292f);
    r.RotateAxisAngle(up, angles[2] * 0.017453292f);
    return r.quaternion;
}

// Takes the position from the slot, rebuilds the world matrix and fits an axis-aligned box around
// the eight transformed corners. A square of half-width 1 turned by 45 degrees thus gets a
// half-width of about 1.414. The inverse matrix and the collision data are not updated here.
void EMesh::PlaceBox() {
    if (m_hObject) m_vPosition = m_hObject->m_vPosition;
    m_qOrientation = TurnedOrientation();
    if (m_hObject) m_hObject->m_Rotation.SetQuaternion(m_qOrientation);
    m_mWorld = MatrixTransformation(nullptr, nullptr, &m_vScale, nullptr, &m_qOrientation, &m_vPosition);
    BoxCorners(m_vMin, m_vMax, m_vWorldCorners);
    for (Vec3& c : m_vWorldCorners) c = TransformCoord(c, m_mWorld);
    // Starting from a real corner avoids picking artificial limits for the minimum and maximum.
    m_vWorldMin = m_vWorldMax = m_vWorldCorners[0];
    for (const Vec3& c : m_vWorldCorners) {
        m_vWorldMin = Minimize(m_vWorldMin, c);
        m_vWorldMax = Maximize(m_vWorldMax, c);
    }
}

// For such objects m_mInvWorld is not refreshed and may belong to an earlier transform, so it must
// not be relied on.
bool EMesh::KeepsNoInverse() const {
    return m_hObject && ((m_hObject->m_nFlags2 & DISCARD_ALL_PHYSICS) || (m_hObject->m_nFlags & NOINTERSECT));
}

// The order matters: the box and matrix are made first, then the inverse, and only then are the
// intersection and collision managers told, so that they find the new transform in place.
void EMesh::UpdateTransform() {
    PlaceBox();
    if (!KeepsNoInverse()) MatrixInverse(m_mWorld, &m_mInvWorld);
    IntersectSegment.Refresh(m_hObject);
    CollisionMgr.UpdateObject(m_hObject);
}

// Applies only the turn, at the position the slot holds now. The inverse and the managers' full
// update are left out, so UpdateTransform has to follow once the object has moved.
void EMesh::TurnBeforeMove(const ERotation& rotation) {
    m_qBaseOrientation = rotation.quaternion;
    PlaceBox();
    // The finders' lists see the turn before the move, as they would were the
    // two made one after the other: the order of a list is the order its
    // owner gathers triangles in.
    if (m_hObject && m_hObject->pObject && CollisionSlotIndex(m_hObject) >= 0) CollisionMgr.UpdateTouchLists(m_hObject);
}

void EMesh::CollisionSwitchedOn() {
    // The transform is made again only when it would come out otherwise, or
    // when the collision's world corners were last made with another one.
    const Quat orientation = TurnedOrientation();
    // Without an owner slot there is no collision entry to compare with, so the full update runs.
    if (m_hObject) {
        const Mat4 world =
            MatrixTransformation(nullptr, nullptr, &m_vScale, nullptr, &orientation, &m_hObject->m_vPosition);
        // The comparison is bitwise, so a tiny difference, or 0 against -0, merely leads to a
        // rebuild. The orientation is compared as well because a quaternion and its negative give
        // the same matrix.
        if (std::memcmp(&world, &m_mWorld, sizeof world) == 0 &&
            std::memcmp(&orientation, &m_qOrientation, sizeof orientation) == 0 &&
            CollisionMgr.HasWorldVertices(m_hObject, m_mWorld)) {
            m_vPosition = m_hObject->m_vPosition;
            m_hObject->m_Rotation.SetQuaternion(m_qOrientation);
            // The flags may have suppressed the inverse when this transform was made, so it is
            // calculated now even though the matrix is unchanged.
            if (!KeepsNoInverse()) MatrixInverse(m_mWorld, &m_mInvWorld);
            return;
        }
    }
    UpdateTransform();
}

// Replaces only the base orientation; the slot's action angles are added on top.
void EMesh::SetRotation(const ERotation& rotation) {
    m_qBaseOrientation = rotation.quaternion;
    UpdateTransform();
}

// Returns the orientation with the action angles included, so it differs from what SetRotation was
// given while those angles are not zero.
void EMesh::GetRotation(ERotation& rotation) const { rotation.SetQuaternion(m_qOrientation); }

// Changes the scale and the radii without rebuilding the matrix or box; SetScale does both. The
// largest axis is used so that an uneven scale is still covered: (1, 2, 1) doubles the radius.
void EMesh::SetScaleValues(const Vec3& scale) {
    m_vScale = scale;
    float s = LargestScale();
    // The probe radius is the model's and does not change with the scale.
    m_fScaledProbeRadiusSq = s * s * m_fProbeRadiusSq;
    m_fScaledRadius = s * m_fUnscaledRadius;
    if (m_hObject) m_hObject->m_fRange = m_fScaledRadius;
}

void EMesh::SetScale(const Vec3& scale) {
    SetScaleValues(scale);
    UpdateTransform();
}

void EMesh::GetScale(Vec3* scale) const {
    if (scale) *scale = m_vScale;
}

// Tests the axis-aligned world box, edges included. A turned mesh does not fill that box, so a
// point can pass without touching the mesh.
bool EMesh::IsPointInBounds(const Vec3& p) const {
    return p.x >= m_vWorldMin.x && p.x <= m_vWorldMax.x && p.y >= m_vWorldMin.y && p.y <= m_vWorldMax.y &&
           p.z >= m_vWorldMin.z && p.z <= m_vWorldMax.z;
}

bool EMesh::SegmentTouchesBox(const Vec3* p0, const Vec3* p1) const {
    if (!p0 || !p1) return false;
    // The collision entry's corners take precedence; the mesh's own corners serve when it has no
    // slot or no entry.
    const Vec3* corners = m_hObject ? CollisionMgr.GetEntryCorners(m_hObject) : nullptr;
    return SegmentIntersectsCornerBox(*p0, *p1, corners ? corners : m_vWorldCorners);
}

// Finds the farthest vertex from the model's origin, not from m_vCenter, among those used by faces
// in the attribute table. A vertex at (3, 4, 0) gives a squared distance of 25 and a radius of 5.
// Without a system mesh the radii become zero.
void EMesh::ComputeSubsetsBoundProbes() {
    float best = 0;
    if (m_pSystemMesh) {
        const Mesh& m = *m_pSystemMesh;
        for (const AttributeRange& r : m.GetAttributeTable())
            for (uint32_t f = r.FaceStart; f < r.FaceStart + r.FaceCount && f < m.GetNumFaces(); ++f)
                for (int c = 0; c < 3; ++c) {
                    // Face and vertex numbers are both checked against the mesh's counts, so a bad
                    // range or index is skipped and not read.
                    uint32_t v = m.Indices()[f * 3 + c];
                    if (v < m.GetNumVertices()) best = std::max(best, LengthSq(m.Position(v)));
                }
    }
    float s = LargestScale();
    m_fProbeRadiusSq = best;
    m_fProbeRadius = std::sqrt(best);
    m_fScaledProbeRadiusSq = s * s * best;
}

// A null pointer leaves the record unchanged, as in the other parameter setters and getters below.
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

// Each output is optional, so a caller can ask for the interval alone.
void EMesh::GetBushSound(char* fileName, size_t capacity, float* minInterval) const {
    if (fileName) CopyText(fileName, capacity, m_szBushSound);
    if (minInterval) *minInterval = m_fBushSoundInterval;
}

void EMesh::SetLightmapTexture(const char* fileName) {
    // A null or empty name sets the index back to 0, the value Create starts with.
    m_nLightmapTexture = fileName && *fileName ? Renderer.GetTextureID(fileName) : 0;
}

void EMesh::StartTopple(bool on, float duration, float travelSpeed, float turnDegreesPerSecond) {
    // A duration of zero or less leaves the topple off even when it is asked for.
    m_bTopple = on && duration > 0;
    m_fToppleDuration = duration;
    // Every call restarts the elapsed time, including one made during a running topple.
    m_fToppleElapsed = 0;
    m_fToppleTravelSpeed = travelSpeed;
    // The speed is kept in radians per second: 90 degrees becomes about 1.57.
    m_fToppleTurnSpeed = turnDegreesPerSecond * 0.017453292f;
}

void EMesh::SetDisappear(bool on, float seconds) {
    m_bDisappear = on;
    m_fDisappearTime = seconds;
}

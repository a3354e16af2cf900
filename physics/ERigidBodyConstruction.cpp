// Building a body for a mesh object: the hidden construction object made from
// a shape prefab scaled to the object, its vertices as the body's particles,
// the inertia tensor, sounds and finder; putting the body at rest where the
// object stands; and releasing it all again.
#include "physics/ERigidBodyPhysics.h"

#include "audio/SoundMgr.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "collision/CollisionCommon.h"
#include "collision/ECollisionMgr.h"
#include "engine/EEngine.h"
#include "physics/RigidBodyMath.h"
#include "physics/RigidBodyParametersMgr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

constexpr int32_t kTypeNone = 0;
constexpr int32_t kTypeBox = 1;
constexpr int32_t kTypeCylinder = 2;
constexpr int32_t kTypeSphere = 3;
constexpr int32_t kTypePrefab = 4;
constexpr const char* kBoxPrefab = "prefabs\\special\\rigidbody_box.x";
constexpr const char* kCylinderPrefab = "prefabs\\special\\rigidbody_cylinder.x";
constexpr const char* kSpherePrefab = "prefabs\\special\\rigidbody_sphere.x";

// Grenades (sphere-built) and thrown items (box-built) slide differently.
constexpr float kSphereFriction = 0.62f;
constexpr float kBoxFriction = 0.93f;

// The construction object: hidden, colliding, player triangles, never hit by
// segment queries, and no obstacle to sight.
constexpr uint32_t kConstructionFlags = OF_COLLIDE | OF_PLAYER_TRIANGLES | NOINTERSECT;   // 140
constexpr uint32_t kConstructionFlags2 = CAN_SEE_THRU;
constexpr size_t kConstructionNameBytes = 32;

// The local box reaches this far beyond the farthest particle.
constexpr double kLocalBoxMargin = 1.0;

void CopyPrefabName(RigidBodyPhysicsParams& params, const char* prefab) {
    std::snprintf(params.szConstructionPrefab, sizeof params.szConstructionPrefab, "%s", prefab);
}

// The hidden mesh whose vertices are the body's collision points, scaled to
// the body's size and placed where the moved object stands.
bool CreateConstructionObject(ERigidBodyPhysics& body, const Vec3& position, const ERotation& rotation,
                              const double size[3]) {
    const char* prefab = body.m_Params.szConstructionPrefab;
    ObjectDesc desc;
    desc.Reset();
    desc.type = OT_MESH;
    std::snprintf(desc.fileName, sizeof desc.fileName, "%s", prefab);
    body.m_hConstructionObj = Engine.AddObject(&desc);
    if (!body.m_hConstructionObj) {
        Console.Print("ERROR in ERigidBodyPhysics: construction object creation failed!");
        char line[200];
        std::snprintf(line, sizeof line, "construction prefab failed: %s", prefab);
        Console.Print(line);
        return false;
    }
    HOBJECT h = body.m_hConstructionObj;
    char name[kConstructionNameBytes];
    std::snprintf(name, sizeof name, "physics_for_%s", body.m_hObject->m_szName);
    Engine.SetObjectName(h, name);
    Engine.SetObjectFlags(h, kConstructionFlags, ~0u);
    Engine.SetObjectFlags2(h, kConstructionFlags2, ~0u);
    Engine.SetObjectPositionAndRotation(h, &position, &rotation, false);
    Engine.SetObjectScale(h, float(size[0]), float(size[1]), float(size[2]));
    return true;
}

// The particles and faces from the construction mesh, at its vertices times
// the size. Through the prefab's inertia entry equal vertices become one
// particle shared by every face that uses them; without a fitting entry each
// vertex is a particle of its own.
bool TakeParticlesAndFaces(ERigidBodyPhysics& body, const double size[3]) {
    const char* prefab = body.m_Params.szConstructionPrefab;
    const MeshCollisionRecord* record = CollisionMgr.GetRecord(body.m_hConstructionObj);
    const uint32_t numVertices = record ? uint32_t(record->m_vLocalVertices.size()) : 0;
    const uint32_t numFaces = record ? uint32_t(record->m_Indices.size() / 3) : 0;
    if (numVertices == 0 || numFaces == 0) {
        Console.PrintConcat2("ERigidBodyPhysics: the construction prefab has no collision faces: ", prefab);
        return false;
    }
    // A face of a damaged prefab pointing past the vertices is refused here,
    // before any particle is read through it.
    for (uint16_t index : record->m_Indices)
        if (index >= numVertices) {
            Console.PrintConcat2("ERigidBodyPhysics: a face of the construction prefab names a missing vertex: ",
                                 prefab);
            return false;
        }

    InertiaParameters* entry = nullptr;
    if (!RigidBodyParametersMgr.GetParameters(prefab, &entry) || !entry) {
        entry = nullptr;
        Console.PrintConcat2("ERROR in ERigidBodyPhysics: nie znalazlem parametrow fizyki dla prefaba: ", prefab);
    } else if (!entry->MapsFit(numVertices)) {
        // A file written before the prefab was edited: welding through it would
        // read past its maps. This body takes the vertices as they are; the
        // file is made again from the prefab as it is now, for the next ones.
        Console.PrintConcat2("ERigidBodyPhysics: the vertex maps of the inertia file do not fit the construction "
                             "prefab; its vertices are taken unwelded and the file is made again: ",
                             prefab);
        entry = nullptr;
        RigidBodyParametersMgr.RefreshParameters(prefab, nullptr);
    }
    body.m_pInertiaParameters = entry;

    auto vertex = [&](uint32_t old) { return record->m_vLocalVertices[old]; };
    body.m_iNumParticles = entry ? uint32_t(entry->m_MapNewVerticesToOld.size()) : numVertices;
    body.m_pParticles = new RigidBodyParticle[body.m_iNumParticles];
    for (uint32_t i = 0; i < body.m_iNumParticles; ++i) {
        const Vec3 v = vertex(entry ? entry->m_MapNewVerticesToOld[i] : i);
        rb::Set(body.m_pParticles[i].body, size[0] * double(v.x), size[1] * double(v.y), size[2] * double(v.z));
    }
    body.m_iNumFaces = numFaces;
    body.m_pFaces = new uint32_t[size_t(numFaces) * 3];
    for (size_t i = 0; i < size_t(numFaces) * 3; ++i) {
        const uint32_t index = record->m_Indices[i];
        body.m_pFaces[i] = entry ? entry->m_MapOldVerticesToNew[index] : index;
    }
    return true;
}

// The tensor of a solid of the body's shape, size and mass: a box, a cylinder
// standing along y, or an ellipsoid filling the size; a construction prefab's
// comes from its inertia file, which holds it for a mass of 1.
void SetInertia(ERigidBodyState& state, int32_t type, double m, const double size[3], const char* prefab) {
    for (int i = 0; i < 9; ++i) state.Ibody[i] = state.Ibodyinv[i] = state.Iinv[i] = 0;
    if (type == kTypePrefab) {
        if (!RigidBodyParametersMgr.GetInertiaTensor(prefab, state.Ibody, state.Ibodyinv)) {
            Console.PrintConcat2("ERROR in ERigidBodyPhysics: nie znalazlem Inertia Tensor dla prefaba: ", prefab);
            return;
        }
        for (int i = 0; i < 9; ++i) {
            state.Ibody[i] *= m;
            state.Ibodyinv[i] /= m;
        }
        return;
    }
    const double sx = size[0], sy = size[1], sz = size[2];
    double* I = state.Ibody;
    if (type == kTypeBox) {
        I[0] = m * (sy * sy + sz * sz) / 12;
        I[4] = m * (sx * sx + sz * sz) / 12;
        I[8] = m * (sx * sx + sy * sy) / 12;
    } else if (type == kTypeCylinder) {
        // Its height is the size along y and its diameter the size along x.
        const double h = sy, r = sx / 2;
        I[0] = I[8] = m * ((h * h / 3 + r * r) / 4);
        I[4] = m * r * r / 2;
    } else {
        const double hx = sx / 2, hy = sy / 2, hz = sz / 2;
        I[0] = m * (hy * hy + hz * hz) / 5;
        I[4] = m * (hx * hx + hz * hz) / 5;
        I[8] = m * (hx * hx + hy * hy) / 5;
    }
    for (int i = 0; i < 9; i += 4) state.Ibodyinv[i] = 1 / I[i];
}

void SetUpCollisionOptions(ERigidBodyPhysics& body) {
    body.m_pSlot = nullptr;
    body.m_pFinder = nullptr;
    // Joined bodies meet only through their joints.
    if (body.m_Params.jointSwitch) body.m_Params.disableAllCollisions = 1;
    body.m_iNumTrojkaty = 0;
    body.m_pTrojkaty = new ERigidBodyTriangle[ERigidBodyPhysics::kMaxCandidates];
    body.m_iNumExcluded = 0;
    body.m_bExcludedPending = 1;
    // A thrown item gives no collision geometry to anyone, nor does a body
    // that takes none.
    if (body.m_Params.disableAllCollisions || body.m_Params.bAsBox)
        Engine.SetObjectFlags(body.m_hConstructionObj, 0, OF_COLLIDE);
}

void CreateSounds(ERigidBodyPhysics& body) {
    const RigidBodyPhysicsParams& params = body.m_Params;
    if (params.szSoundFileName[0]) {
        body.m_pRollingSound = SoundMgr.CreateSound3D(params.szSoundFileName, false, false);
        SoundMgr.SetRange(body.m_pRollingSound, 2 * params.soundValue);
        SoundMgr.SetMinRange(body.m_pRollingSound, 0.5f * params.soundValue);
    }
    body.m_bWaitingForSilence = 0;
    body.m_dSilenceTimer = 0;
    body.m_dLastAttenuation[0] = body.m_dLastAttenuation[1] = 0;
    if (params.szCollisionSound[0])
        for (strSound*& sound : body.m_pCollisionSound) sound = SoundMgr.CreateSound2D(params.szCollisionSound, false);
}

// What construction made, whether or not the body was completed.
void FreeConstruction(ERigidBodyPhysics& body) {
    SoundMgr.ReleaseSound(body.m_pRollingSound);
    body.m_pRollingSound = nullptr;
    for (strSound*& sound : body.m_pCollisionSound) {
        SoundMgr.ReleaseSound(sound);
        sound = nullptr;
    }
    delete[] body.m_pParticles;
    body.m_pParticles = nullptr;
    delete[] body.m_pFaces;
    body.m_pFaces = nullptr;
    delete[] body.m_pTrojkaty;
    body.m_pTrojkaty = nullptr;
    if (body.m_pFinder) CollisionMgr.RemoveFinder(body.m_pFinder);
    body.m_pFinder = nullptr;
    if (body.m_hConstructionObj) Engine.DeleteObject(body.m_hConstructionObj);
    body.m_hConstructionObj = nullptr;
    body.m_pInertiaParameters = nullptr;
}

// The report's lines for one inward face.
void PrintInwardFace(const ERigidBodyPhysics& body, uint32_t face, const double a[3], const double b[3],
                     const double c[3], const double normal[3], const double centre[3]) {
    char line[300];
    Console.Print(" ");
    Console.Print("ERROR: #xxx DZIWNA SPRAWA... normal vABCN NIE wskazuje na zewnatrz obiektu m_hConstructionObj......");
    std::snprintf(line, sizeof line, "prefab: %s", body.m_Params.szConstructionPrefab);
    Console.Print(line);
    std::snprintf(line, sizeof line, "object_name: %s", body.m_hConstructionObj ? body.m_hConstructionObj->m_szName : "");
    Console.Print(line);
    if (body.m_Params.bodyKind == kTypeBox) Console.Print("   BOX physics");
    if (body.m_Params.bodyKind == kTypePrefab) Console.Print("   Physics Construction Taken From Prefab:");
    const std::pair<const char*, const double*> vectors[] = {
        {"vA=(%lf,%lf,%lf)", a}, {"vB=(%lf,%lf,%lf)", b}, {"vC=(%lf,%lf,%lf)", c},
        {"vABCN=(%lf,%lf,%lf)", normal}, {"v0(srodek trojkata)=(%lf,%lf,%lf)", centre}};
    for (const auto& [format, v] : vectors) {
        std::snprintf(line, sizeof line, format, v[0], v[1], v[2]);
        Console.Print(line);
    }
    std::snprintf(line, sizeof line, "nr_face: %d", int(face));
    Console.Print(line);
    Console.Print(" ");
}

// A prefab whose faces mostly point inwards was authored inside out; the
// report names every inward face. Nothing is changed.
void ReportInwardFaces(const ERigidBodyPhysics& body) {
    const RigidBodyParticle* particles = body.m_pParticles;
    auto inward = [&](uint32_t f, double normal[3], double centre[3]) {
        const double* a = particles[body.m_pFaces[f * 3]].world;
        const double* b = particles[body.m_pFaces[f * 3 + 1]].world;
        const double* c = particles[body.m_pFaces[f * 3 + 2]].world;
        double ac[3], bc[3];
        rb::Sub(ac, a, c);
        rb::Sub(bc, b, c);
        rb::Cross(normal, ac, bc);
        const double len = rb::Length(normal);
        rb::Scale(normal, normal, 1.0 / (len == 0 ? 1.0 : len));
        for (int i = 0; i < 3; ++i) centre[i] = (a[i] + b[i] + c[i]) / 3 - body.m_State.x[i];
        return rb::Dot(centre, normal) < 0;
    };
    double normal[3], centre[3];
    uint32_t numInward = 0;
    for (uint32_t f = 0; f < body.m_iNumFaces; ++f) numInward += inward(f, normal, centre) ? 1 : 0;
    if (numInward == 0 || numInward < body.m_iNumFaces / 2) return;
    for (uint32_t f = 0; f < body.m_iNumFaces; ++f)
        if (inward(f, normal, centre)) {
            const uint32_t* face = body.m_pFaces + f * 3;
            PrintInwardFace(body, f, particles[face[0]].world, particles[face[1]].world, particles[face[2]].world,
                            normal, centre);
        }
}

}   // namespace

bool ERigidBodyPhysics::Create(HOBJECT object) {
    if (GameSettings.m_bEditorMode) return false;
    if (m_bConstructed) Release();
    EMesh* mesh = CollisionMeshOf(object);
    if (!mesh || !mesh->m_pMesh) return false;

    // The body's own copy of the record; the sphere- and box-built rules of the
    // game code go back into the object's record as well.
    Engine.GetRigidBodyParams(object, &m_Params);
    if (m_Params.bAsSphere) {
        m_Params.bodyKind = kTypeSphere;
        m_Params.frictionCoef = kSphereFriction;
        m_Params.generalSwitch = 0;
        Engine.SetRigidBodyParams(object, &m_Params);
    }
    if (m_Params.bAsBox) {
        m_Params.bodyKind = kTypeBox;
        m_Params.frictionCoef = kBoxFriction;
        m_Params.generalSwitch = 0;
        m_Params.reactAfterBulletHit = 0;
        m_Params.reactAfterExplosion = 0;
        Engine.SetRigidBodyParams(object, &m_Params);
    }
    const int32_t type = m_Params.bodyKind;
    if (type == kTypeNone) return false;
    if (type < kTypeBox || type > kTypePrefab) {
        Console.PrintConcat2("ERigidBodyPhysics: unknown body type; no body for ", object->m_szName);
        return false;
    }
    // v = P / mass: a mass that is not a positive number would make every
    // velocity of the body infinite.
    if (!(std::isfinite(m_Params.generalValue) && m_Params.generalValue > 0)) {
        Console.PrintConcat2("ERigidBodyPhysics: mass must be above 0; no body for ", object->m_szName);
        return false;
    }

    // Only the construction object collides from now on; a body that cannot be
    // completed gives the object its collision back.
    m_hObject = object;
    uint32_t objectFlags = 0;
    Engine.GetObjectFlags(object, &objectFlags);
    Engine.SetObjectFlags(object, 0, OF_COLLIDE);
    auto refuse = [&] {
        FreeConstruction(*this);
        Engine.SetObjectFlags(object, objectFlags, OF_COLLIDE);
        m_bConstructed = 0;
        return false;
    };
    Vec3 position;
    ERotation rotation;
    Engine.GetObjectPosition(object, &position);
    Engine.GetObjectRotation(object, &rotation);
    Engine.GetObjectScale(object, &m_vScale.x, &m_vScale.y, &m_vScale.z);

    // A shape is its prefab stretched over the object's model box; a
    // construction prefab is used at its own size, whatever the object's scale.
    double size[3] = {1, 1, 1};
    if (type != kTypePrefab) {
        CopyPrefabName(m_Params, type == kTypeBox ? kBoxPrefab : type == kTypeCylinder ? kCylinderPrefab : kSpherePrefab);
        size[0] = double(m_vScale.x) * (double(mesh->m_vMax.x) - double(mesh->m_vMin.x));
        size[1] = double(m_vScale.y) * (double(mesh->m_vMax.y) - double(mesh->m_vMin.y));
        size[2] = double(m_vScale.z) * (double(mesh->m_vMax.z) - double(mesh->m_vMin.z));
        // A flat model (a sheet, a sign) would have no moment about two axes
        // and an infinite inverse: it is taken one unit thick.
        for (double& extent : size)
            if (extent == 0 || !std::isfinite(extent)) extent = 1;
    }
    if (!CreateConstructionObject(*this, position, rotation, size) || !TakeParticlesAndFaces(*this, size))
        return refuse();
    m_State.mass = double(m_Params.generalValue);
    SetInertia(m_State, type, m_State.mass, size, m_Params.szConstructionPrefab);
    SetUpCollisionOptions(*this);
    CreateSounds(*this);

    m_bConstructed = 1;
    if (!Init()) return refuse();
    return true;
}

bool ERigidBodyPhysics::Init() {
    if (!m_bConstructed) return false;
    Vec3 position;
    ERotation rotation;
    Engine.GetObjectPosition(m_hObject, &position);
    Engine.GetObjectRotation(m_hObject, &rotation);

    double reach = 0;
    for (uint32_t i = 0; i < m_iNumParticles; ++i) reach = std::max(reach, rb::Length(m_pParticles[i].body));
    reach += kLocalBoxMargin;
    rb::Set(m_vLocalBoxMin, -reach, -reach, -reach);
    rb::Set(m_vLocalBoxMax, reach, reach, reach);
    const float r = float(reach);
    const Vec3 finderMin{position.x - r, position.y - r, position.z - r};
    const Vec3 finderMax{position.x + r, position.y + r, position.z + r};
    if (!m_pFinder) m_pFinder = CollisionMgr.AddBoxFinder(&finderMin, &finderMax);
    else CollisionMgr.UpdateBoxFinder(m_pFinder, &finderMin, &finderMax);
    if (!m_pFinder) {
        Console.PrintConcat2("ERigidBodyPhysics: no collision finder left for the body of ",
                             m_hObject ? m_hObject->m_szName : "");
        return false;
    }

    m_bAwake = 1;
    m_dAwakeTime = 0;
    m_iStepCounter = 0;

    ERigidBodyState& s = m_State;
    s.time = 0;
    s.mass = double(m_Params.generalValue);
    rb::Identity(s.R);
    for (double& d : s.Iinv) d = 0;
    rb::Set(s.x, position.x, position.y, position.z);
    const Quat& q = rotation.quaternion;
    s.q[0] = q.x;
    s.q[1] = q.y;
    s.q[2] = q.z;
    s.q[3] = q.w;
    const double qLen = std::sqrt(s.q[0] * s.q[0] + s.q[1] * s.q[1] + s.q[2] * s.q[2] + s.q[3] * s.q[3]);
    if (qLen == 0) Console.Print("ERROR in ERigidBodyPhysics::Init(): dQLen==0 !!!");
    else
        for (double& c : s.q) c /= qLen;
    for (double* v : {s.P, s.L, s.v, s.omega, s.force, s.torque}) rb::Set(v, 0, 0, 0);
    SetNewState(&s);

    for (uint32_t i = 0; i < m_iNumParticles; ++i) {
        rb::MulMatVec(m_pParticles[i].world, s.R, m_pParticles[i].body);
        rb::Add(m_pParticles[i].world, m_pParticles[i].world, s.x);
    }
    if (m_pRollingSound) SoundMgr.SetSoundPosition(m_pRollingSound, &position);
    ReportInwardFaces(*this);
    return true;
}

void ERigidBodyPhysics::Release() {
    if (!m_bConstructed) return;
    FreeConstruction(*this);
    m_bConstructed = 0;
}

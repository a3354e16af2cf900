// Building the rigid-body rag doll from a skinned character's skeleton: the ten
// part objects, their box bodies and the joints between them, the settling
// passes that pull the limbs to their joints, the collision region around the
// torso, and tearing it all down again.
#include "physics/ERigidBodyRagDoll.h"

#include "base/Console.h"
#include "collision/CollisionCommon.h"
#include "collision/ECollisionMgr.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/EMeshSocketsMgr.h"
#include "physics/ERigidBodyJointsMgr.h"
#include "physics/ERigidBodyPhysics.h"
#include "physics/ERigidBodySimulation.h"
#include "skin/ESkinMesh.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

using RD = ERigidBodyRagDoll;

struct PartDef {
    const char* name;
    Vec3 startOffset;   // from the start position, unrotated
    float mass;
    int jointLevel;
};

const PartDef kParts[RD::kNumParts] = {
    {"tulow", {0, 0, 0}, 8, 0},
    {"glowa", {0, 35, 0}, 6, 1},
    {"lewe_ramie", {-40, 25, 0}, 7, 1},
    {"prawe_ramie", {40, 25, 0}, 7, 1},
    {"lewe_przedramie", {-60, 25, 0}, 7, 2},
    {"prawe_przedramie", {60, 25, 0}, 7, 2},
    {"lewe_udo", {-15, -25, 0}, 7, 1},
    {"prawe_udo", {15, -25, 0}, 7, 1},
    {"lewa_lydka", {-15, -45, 0}, 7, 2},
    {"prawa_lydka", {15, -45, 0}, 7, 2},
};

// Every part is this thick across its bone; the head this wide.
constexpr float kThickness = 10.0f;
constexpr float kHeadWidth = 15.0f;

// The bodies are made head first, then the torso, then the limbs in part order.
constexpr int kBodyOrder[RD::kNumParts] = {RD::HEAD, RD::TORSO, RD::L_UPPERARM, RD::R_UPPERARM, RD::L_FOREARM,
                                           RD::R_FOREARM, RD::L_THIGH, RD::R_THIGH, RD::L_CALF, RD::R_CALF};
// Down each side of the body, arms before legs: the order in which the
// settling passes update the engine objects.
constexpr int kSettleOrder[RD::kNumParts] = {RD::TORSO, RD::HEAD, RD::L_UPPERARM, RD::L_FOREARM, RD::R_UPPERARM,
                                             RD::R_FOREARM, RD::L_THIGH, RD::L_CALF, RD::R_THIGH, RD::R_CALF};
constexpr int kSettlingPasses = 2;

// The shoulder sockets at the shoulder's height and those a little below it.
constexpr const char* kUpperArmSockets[] = {"lewa_reka", "lewa_reka1", "lewa_reka2",
                                            "prawa_reka", "prawa_reka1", "prawa_reka2"};
constexpr const char* kLowerArmSockets[] = {"lewa_reka3", "lewa_reka4", "prawa_reka3", "prawa_reka4"};
// The drop of the lower ones when the torso has no length to measure it by.
constexpr float kDefaultArmSocketDrop = 0.3f;

// The bones placement reads; the skeleton of a model lacking any of them
// cannot carry the rag doll.
constexpr int kPlacementBones[] = {BONE_HEAD, BONE_HEADNUB, BONE_NECK, BONE_L_UPPERARM, BONE_R_UPPERARM,
                                   BONE_L_FOREARM, BONE_R_FOREARM, BONE_L_HAND, BONE_R_HAND, BONE_L_THIGH,
                                   BONE_R_THIGH, BONE_L_CALF, BONE_R_CALF, BONE_L_FOOT, BONE_R_FOOT};

// One joint: first part and socket, second part and socket, kind, value, and
// the axis sockets (null: the same as the anchor sockets).
struct JointDef {
    int a;
    const char* socketA;
    int b;
    const char* socketB;
    int kind;
    double value;
    const char* axisA;
    const char* axisB;
};
// A value below zero stands for the calf length of that side.
constexpr double kLeftCalfLength = -1, kRightCalfLength = -2;

const JointDef kJoints[] = {
    // The hinges: hips, knees, shoulders, elbows and the neck.
    {RD::TORSO, "lewe_udo", RD::L_THIGH, "top", JT_POINT, 0.0, "bottom", "top"},
    {RD::TORSO, "prawe_udo", RD::R_THIGH, "top", JT_POINT, 0.0, "bottom", "top"},
    {RD::L_THIGH, "bottom", RD::L_CALF, "top", JT_POINT, 0.0, "bottom", "top"},
    {RD::R_THIGH, "bottom", RD::R_CALF, "top", JT_POINT, 0.0, "bottom", "top"},
    {RD::TORSO, "lewa_reka", RD::L_UPPERARM, "right", JT_POINT, 0.0, "left", "right"},
    {RD::TORSO, "prawa_reka", RD::R_UPPERARM, "left", JT_POINT, 0.0, "bottom", "left"},
    {RD::L_UPPERARM, "left", RD::L_FOREARM, "right", JT_POINT, 0.0, "left", "right"},
    {RD::R_UPPERARM, "right", RD::R_FOREARM, "left", JT_POINT, 0.0, "right", "left"},
    {RD::TORSO, "top", RD::HEAD, "bottom", JT_POINT, 0.0, "top", "bottom"},
    // The head's ties to the top of the torso.
    {RD::TORSO, "glowa_distance04center", RD::HEAD, "joint04center", JT_MAX_DISTANCE, 0.1, nullptr, nullptr},
    {RD::TORSO, "glowa_distance15center", RD::HEAD, "joint15center", JT_MAX_DISTANCE, 0.1, nullptr, nullptr},
    {RD::TORSO, "glowa_distance0", RD::HEAD, "joint0", JT_MAX_DISTANCE, 0.1, nullptr, nullptr},
    {RD::TORSO, "glowa_distance1", RD::HEAD, "joint1", JT_MAX_DISTANCE, 0.1, nullptr, nullptr},
    {RD::TORSO, "glowa_distance4", RD::HEAD, "joint4", JT_MAX_DISTANCE, 0.1, nullptr, nullptr},
    {RD::TORSO, "glowa_distance5", RD::HEAD, "joint5", JT_MAX_DISTANCE, 0.1, nullptr, nullptr},
    // The left knee's corners, then the left hip's.
    {RD::L_THIGH, "joint0", RD::L_CALF, "joint3", JT_MAX_DISTANCE, 1.0, nullptr, nullptr},
    {RD::L_THIGH, "joint1", RD::L_CALF, "joint2", JT_MAX_DISTANCE, 1.0, nullptr, nullptr},
    {RD::L_THIGH, "joint4", RD::L_CALF, "joint7", JT_MAX_DISTANCE, 1.0, nullptr, nullptr},
    {RD::L_THIGH, "joint5", RD::L_CALF, "joint6", JT_MAX_DISTANCE, 1.0, nullptr, nullptr},
    {RD::TORSO, "joint0", RD::L_THIGH, "joint3", JT_MAX_DISTANCE, 1.0, nullptr, nullptr},
    {RD::TORSO, "lewe_udo_distance2", RD::L_THIGH, "joint2", JT_MAX_DISTANCE, 1.0, nullptr, nullptr},
    {RD::TORSO, "lewe_udo_distance6", RD::L_THIGH, "joint6", JT_MAX_DISTANCE, 1.0, nullptr, nullptr},
    {RD::TORSO, "joint4", RD::L_THIGH, "joint7", JT_MAX_DISTANCE, 1.0, nullptr, nullptr},
    // The right knee's corners, then the right hip's.
    {RD::R_THIGH, "joint0", RD::R_CALF, "joint3", JT_MAX_DISTANCE, 1.0, nullptr, nullptr},
    {RD::R_THIGH, "joint1", RD::R_CALF, "joint2", JT_MAX_DISTANCE, 1.0, nullptr, nullptr},
    {RD::R_THIGH, "joint4", RD::R_CALF, "joint7", JT_MAX_DISTANCE, 1.0, nullptr, nullptr},
    {RD::R_THIGH, "joint5", RD::R_CALF, "joint6", JT_MAX_DISTANCE, 1.0, nullptr, nullptr},
    {RD::TORSO, "prawe_udo_distance3", RD::R_THIGH, "joint3", JT_MAX_DISTANCE, 1.0, nullptr, nullptr},
    {RD::TORSO, "joint1", RD::R_THIGH, "joint2", JT_MAX_DISTANCE, 1.0, nullptr, nullptr},
    {RD::TORSO, "joint5", RD::R_THIGH, "joint6", JT_MAX_DISTANCE, 1.0, nullptr, nullptr},
    {RD::TORSO, "prawe_udo_distance7", RD::R_THIGH, "joint7", JT_MAX_DISTANCE, 1.0, nullptr, nullptr},
    // The left shoulder's ties, then the left elbow's corners.
    {RD::TORSO, "lewa_reka1", RD::L_UPPERARM, "joint12center", JT_MAX_DISTANCE, 0.1, "left", "joint12center"},
    {RD::TORSO, "lewa_reka2", RD::L_UPPERARM, "joint56center", JT_MAX_DISTANCE, 0.1, "left", "joint56center"},
    {RD::TORSO, "lewa_reka3", RD::L_UPPERARM, "joint1", JT_MAX_DISTANCE, 0.1, "left", "joint1"},
    {RD::TORSO, "lewa_reka4", RD::L_UPPERARM, "joint5", JT_MAX_DISTANCE, 0.1, "left", "joint5"},
    {RD::L_UPPERARM, "joint0", RD::L_FOREARM, "joint1", JT_MAX_DISTANCE, 1.0, nullptr, nullptr},
    {RD::L_UPPERARM, "joint4", RD::L_FOREARM, "joint5", JT_MAX_DISTANCE, 1.0, nullptr, nullptr},
    {RD::L_UPPERARM, "joint3", RD::L_FOREARM, "joint2", JT_MAX_DISTANCE, 1.0, nullptr, nullptr},
    {RD::L_UPPERARM, "joint7", RD::L_FOREARM, "joint6", JT_MAX_DISTANCE, 1.0, nullptr, nullptr},
    // The right shoulder's ties, then the right elbow's corners.
    {RD::TORSO, "prawa_reka1", RD::R_UPPERARM, "joint03center", JT_MAX_DISTANCE, 0.1, "right", "left"},
    {RD::TORSO, "prawa_reka2", RD::R_UPPERARM, "joint47center", JT_MAX_DISTANCE, 0.1, "right", "left"},
    {RD::TORSO, "prawa_reka3", RD::R_UPPERARM, "joint0", JT_MAX_DISTANCE, 0.1, "right", "left"},
    {RD::TORSO, "prawa_reka4", RD::R_UPPERARM, "joint4", JT_MAX_DISTANCE, 0.1, "right", "left"},
    {RD::R_UPPERARM, "joint1", RD::R_FOREARM, "joint0", JT_MAX_DISTANCE, 1.0, nullptr, nullptr},
    {RD::R_UPPERARM, "joint2", RD::R_FOREARM, "joint3", JT_MAX_DISTANCE, 1.0, nullptr, nullptr},
    {RD::R_UPPERARM, "joint5", RD::R_FOREARM, "joint4", JT_MAX_DISTANCE, 1.0, nullptr, nullptr},
    {RD::R_UPPERARM, "joint6", RD::R_FOREARM, "joint7", JT_MAX_DISTANCE, 1.0, nullptr, nullptr},
    // The feet stay at least a calf away from the hips, and apart.
    {RD::L_CALF, "bottom", RD::TORSO, "bottom", JT_MIN_DISTANCE, kLeftCalfLength, "bottom", "bottom"},
    {RD::R_CALF, "bottom", RD::TORSO, "bottom", JT_MIN_DISTANCE, kRightCalfLength, "bottom", "bottom"},
    {RD::L_CALF, "right", RD::R_CALF, "left", JT_MIN_DISTANCE, 10.0, "right", "left"},
};
static_assert(sizeof kJoints / sizeof kJoints[0] == 50);

// The box around the torso whose triangles the parts collide with: made a
// little larger than it is kept while the rag doll runs. It also reaches this
// far beyond every part, so that feet a standing body puts far below its
// torso see the floor they fall onto.
const Vec3 kRegionAtCreate{50, 100, 50};
const Vec3 kRegionRunning{40, 100, 40};
constexpr float kRegionBeyondParts = 20.0f;

Vec3 BonePosition(const ESkinMesh& owner, int slot) { return owner.m_pBones[slot]->mCombined.Row3(3); }

// The part's scale from the owner's measures: arms lie along their x axis,
// legs along their y axis.
Vec3 PartScale(const ESkinMesh& owner, int part) {
    const float* m = owner.m_fBody;
    switch (part) {
    case RD::TORSO: return {m[MEASURE_SHOULDER_WIDTH], m[MEASURE_BODY_HEIGHT], kThickness};
    case RD::HEAD: return {kHeadWidth, m[MEASURE_HEADNUB_LENGTH], kThickness};
    case RD::L_UPPERARM: return {m[MEASURE_L_UPPERARM], kThickness, kThickness};
    case RD::R_UPPERARM: return {m[MEASURE_R_UPPERARM], kThickness, kThickness};
    case RD::L_FOREARM: return {m[MEASURE_L_FOREARM], kThickness, kThickness};
    case RD::R_FOREARM: return {m[MEASURE_R_FOREARM], kThickness, kThickness};
    case RD::L_THIGH: return {kThickness, m[MEASURE_L_THIGH], kThickness};
    case RD::R_THIGH: return {kThickness, m[MEASURE_R_THIGH], kThickness};
    case RD::L_CALF: return {kThickness, m[MEASURE_L_SHIN], kThickness};
    default: return {kThickness, m[MEASURE_R_SHIN], kThickness};
    }
}

}   // namespace

const char* ERigidBodyRagDoll::PartName(int part) {
    return part >= 0 && part < kNumParts ? kParts[part].name : nullptr;
}

// The killing shot starts empty (IntersectResult clears itself), and so does
// the triangle list.
ERigidBodyRagDoll::ERigidBodyRagDoll() = default;

ERigidBodyPhysics* ERigidBodyRagDoll::Body(int part) const {
    if (part < 0 || part >= kNumParts || !m_pBodies[part]) return nullptr;
    auto* slot = static_cast<ERigidBodySlot*>(m_pBodies[part]);
    // A slot the simulation has since freed, or given to another body, is no
    // longer this part's.
    if (!slot->bUsed || !slot->pBody || slot->pBody->m_pRagDoll != this) return nullptr;
    return slot->pBody;
}

bool ERigidBodyRagDoll::HasBones() const {
    if (!m_pOwner) return false;
    for (int slot : kPlacementBones)
        if (!m_pOwner->m_pBones[slot]) {
            Console.PrintConcat2("ERROR in RagDoll: the skeleton lacks the bone ", SkinBoneName(slot));
            return false;
        }
    return true;
}

bool ERigidBodyRagDoll::Create(const Vec3* position, const IntersectResult* killingShot) {
    m_bBuilt = false;
    if (!HasBones()) return false;
    if (!CreateParts(position)) {
        RemoveAll();
        return false;
    }
    SetArmSockets();
    PlaceFromSkeleton();
    if (!CreateBodies() || !CreateJoints()) {
        RemoveAll();
        return false;
    }

    m_bShotApplied = false;
    m_KillingShot.Clear();
    if (killingShot) m_KillingShot = *killingShot;

    // The limbs start where the start offsets put them: the position
    // correction of the joints pulls them to their joints, the torso's first.
    for (int pass = 0; pass < kSettlingPasses; ++pass) {
        RigidBodyJointsMgr.m_bResolvePositions = true;
        RigidBodyJointsMgr.SolveJoints();
        for (int part : kSettleOrder)
            if (ERigidBodyPhysics* body = Body(part)) body->UpdateEngineObject();
    }

    if (!CreateCollisionRegion()) {
        RemoveAll();
        return false;
    }
    // Parts whose list stayed empty until something refreshed it would fall
    // through every floor: they see the world from the first frame on.
    RefreshCollisionRegion();

    m_dRunningTime = 0;
    m_dSleepTimer = 0;
    m_bUpdating = true;
    m_bBuilt = true;
    return true;
}

bool ERigidBodyRagDoll::CreateParts(const Vec3* position) {
    if (!position || !m_pOwner) return false;
    for (int part = 0; part < kNumParts; ++part)
        if (!CreatePart(part, *position + kParts[part].startOffset, PartScale(*m_pOwner, part))) return false;
    return true;
}

bool ERigidBodyRagDoll::CreatePart(int part, const Vec3& position, const Vec3& scale) {
    ObjectDesc desc;
    desc.Reset();
    desc.type = OT_MESH;
    // A part is a helper the skeleton follows: the character's own skin is
    // what shows, never the boxes.
    desc.flags = kPartFlags;
    desc.flags2 = 0;
    std::snprintf(desc.fileName, sizeof desc.fileName, "%s", kPartPrefab);
    desc.position = position;
    desc.scale = scale;
    HOBJECT h = Engine.AddObject(&desc);
    if (!h) {
        Console.PrintConcat2("ERROR in RagDoll: cannot make the part ", kParts[part].name);
        return false;
    }
    m_hParts[part] = h;
    Engine.SetObjectPosition(h, &position);
    Engine.SetObjectScale(h, scale.x, scale.y, scale.z);
    const ERotation identity;
    Engine.SetObjectRotation(h, &identity);
    Engine.SetObjectName(h, kParts[part].name);
    return true;
}

void ERigidBodyRagDoll::SetArmSockets() {
    HOBJECT torso = m_hParts[TORSO];
    if (!m_pOwner || !torso) return;
    const float height = m_pOwner->m_fBody[MEASURE_TORSO_RATIO];
    const float torsoLength = m_pOwner->m_fBody[MEASURE_BODY_HEIGHT];
    // The lower sockets sit half the socket spacing below, in the torso's units.
    const float drop = torsoLength > 0 ? m_fArmSocketSpacing * 0.5f / torsoLength : kDefaultArmSocketDrop;
    auto raise = [&](const char* name, float to) {
        Vec3 v;
        if (!MeshSocketsMgr.GetSocketVector(torso, name, &v)) return;
        v.z = to;   // the height, in the sockets file's order of axes
        MeshSocketsMgr.SetRagDollSocketVector(torso, name, &v);
    };
    for (const char* name : kUpperArmSockets) raise(name, height);
    for (const char* name : kLowerArmSockets) raise(name, height - drop);
}

void ERigidBodyRagDoll::OrientPart(HOBJECT part, const Vec3& forward, const Vec3& up, const Vec3& right) {
    Mat4 m;
    m.SetRow(0, UnitOrZero(right), 0);
    m.SetRow(1, UnitOrZero(up), 0);
    m.SetRow(2, UnitOrZero(forward), 0);
    m.SetRow(3, Vec3{}, 0);
    ERotation rotation;
    rotation.SetQuaternion(QuaternionRotationMatrix(m));
    Engine.SetObjectRotation(part, &rotation);
}

void ERigidBodyRagDoll::PlaceFromSkeleton() {
    for (int part : {TORSO, HEAD, L_UPPERARM, R_UPPERARM, L_FOREARM, R_FOREARM})
        if (!m_hParts[part]) return;
    if (!m_pOwner) return;
    const ESkinMesh& o = *m_pOwner;
    auto bone = [&](int slot) { return BonePosition(o, slot); };

    // The torso: up from the hips to the shoulders, right from the left
    // shoulder to the right one.
    const Vec3 hips = (bone(BONE_L_THIGH) + bone(BONE_R_THIGH)) * 0.5f;
    const Vec3 shoulders = (bone(BONE_L_UPPERARM) + bone(BONE_R_UPPERARM)) * 0.5f;
    const Vec3 spine = shoulders - hips;
    const Vec3 across = UnitOrZero(bone(BONE_R_UPPERARM) - bone(BONE_L_UPPERARM));
    const Vec3 forward = UnitOrZero(Cross(across, spine));
    const Vec3 right = UnitOrZero(Cross(spine, forward));
    OrientPart(m_hParts[TORSO], forward, spine, right);

    ERotation torso;
    Engine.GetObjectRotation(m_hParts[TORSO], &torso);
    const Vec3 u = torso.up, r = torso.right;

    // Its top at the head bone; the head halfway along its own bone.
    const Vec3 torsoAt = bone(BONE_HEAD) - u * (o.m_fBody[MEASURE_BODY_HEIGHT] * 0.5f);
    Engine.SetObjectPosition(m_hParts[TORSO], &torsoAt);
    const Vec3 headAt = (bone(BONE_HEAD) + bone(BONE_HEADNUB)) * 0.5f;
    Engine.SetObjectPosition(m_hParts[HEAD], &headAt);

    // The arms' right axis runs along the bone; the legs' up axis does.
    const struct {
        int part, from, to;
        bool arm;
    } limbs[] = {
        {L_UPPERARM, BONE_L_FOREARM, BONE_L_UPPERARM, true}, {R_UPPERARM, BONE_R_UPPERARM, BONE_R_FOREARM, true},
        {L_FOREARM, BONE_L_HAND, BONE_L_FOREARM, true},      {R_FOREARM, BONE_R_FOREARM, BONE_R_HAND, true},
        {L_THIGH, BONE_L_CALF, BONE_L_THIGH, false},         {R_THIGH, BONE_R_CALF, BONE_R_THIGH, false},
        {L_CALF, BONE_L_FOOT, BONE_L_CALF, false},           {R_CALF, BONE_R_FOOT, BONE_R_CALF, false},
    };
    for (const auto& limb : limbs) {
        HOBJECT part = m_hParts[limb.part];
        if (!part) continue;
        const Vec3 d = bone(limb.to) - bone(limb.from);
        if (limb.arm) {
            const Vec3 w = Cross(d, u);
            OrientPart(part, w, Cross(w, d), d);
        } else {
            const Vec3 q = Cross(r, d);
            OrientPart(part, q, d, Cross(d, q));
        }
    }
}

bool ERigidBodyRagDoll::CreateBodies() {
    for (HOBJECT part : m_hParts)
        if (!part) return false;
    for (int part : kBodyOrder) {
        m_pBodies[part] = CreatePartBody(m_hParts[part], kParts[part].mass);
        if (!m_pBodies[part]) {
            Console.PrintConcat2("ERROR in RagDoll: no body for the part ", kParts[part].name);
            return false;
        }
    }
    return true;
}

void* ERigidBodyRagDoll::CreatePartBody(HOBJECT part, float mass) {
    if (!part) return nullptr;
    RigidBodyPhysicsParams params;
    params.bodyKind = 1;
    params.generalValue = mass;
    // The joints do not damp the parts.
    params.jointValue = 0;
    Engine.SetRigidBodyParams(part, &params);
    void* slot = RigidBodySimulation.AddObject(part);
    // The joints and the simulation find the body through the part.
    Engine.SetPhysicsBody(part, slot);
    if (ERigidBodySlot* s = static_cast<ERigidBodySlot*>(slot); s && s->pBody) {
        s->pBody->m_bRagDollPart = 1;
        s->pBody->m_pRagDoll = this;
        s->pBody->WakeUp();
    }
    return slot;
}

bool ERigidBodyRagDoll::CreateJoints() {
    for (void* body : m_pBodies)
        if (!body) return false;
    for (int part = 0; part < kNumParts; ++part) RigidBodySimulation.SetJointLevel(m_hParts[part], kParts[part].jointLevel);
    const float* m = m_pOwner ? m_pOwner->m_fBody : nullptr;
    for (const JointDef& j : kJoints) {
        double value = j.value;
        if (value == kLeftCalfLength) value = m ? double(m[MEASURE_L_SHIN]) : 0.0;
        if (value == kRightCalfLength) value = m ? double(m[MEASURE_R_SHIN]) : 0.0;
        RigidBodyJointsMgr.AddJoint(m_hParts[j.a], j.socketA, m_hParts[j.b], j.socketB, j.kind, value,
                                    j.axisA ? j.axisA : j.socketA, j.axisB ? j.axisB : j.socketB);
    }
    return true;
}

void ERigidBodyRagDoll::RegionAround(const Vec3& torsoReach, Vec3* min, Vec3* max) const {
    Vec3 at{};
    Engine.GetObjectPosition(m_hParts[TORSO], &at);
    *min = at - torsoReach;
    *max = at + torsoReach;
    for (HOBJECT part : m_hParts) {
        if (!part) continue;
        Vec3 scale{}, centre{};
        Engine.GetObjectScale(part, &scale.x, &scale.y, &scale.z);
        Engine.GetObjectPosition(part, &centre);
        // Half the box's diagonal reaches its corners however it is turned.
        const float reach = 0.5f * Length(scale) + kRegionBeyondParts;
        *min = Minimize(*min, centre - Vec3{reach, reach, reach});
        *max = Maximize(*max, centre + Vec3{reach, reach, reach});
    }
}

bool ERigidBodyRagDoll::CreateCollisionRegion() {
    Vec3 min, max;
    RegionAround(kRegionAtCreate, &min, &max);
    m_pCollisionRegion = CollisionMgr.AddBoxFinder(&min, &max);
    if (!m_pCollisionRegion) Console.Print("ERROR in RagDoll: no collision finder left for the rag doll");
    return m_pCollisionRegion != nullptr;
}

void ERigidBodyRagDoll::RefreshCollisionRegion() {
    if (!m_pCollisionRegion) return;
    Vec3 min, max;
    RegionAround(kRegionRunning, &min, &max);
    CollisionMgr.UpdateBoxFinder(m_pCollisionRegion, &min, &max);
    m_iNumTriangles = 0;
    CollisionMgr.CollectTriangles(m_pCollisionRegion, &m_iNumTriangles, m_Triangles, kMaxTriangles,
                                  COLLECT_RIGID_BODY);
    // Neighbouring parts overlap at their joints and each part lies inside its
    // own box: the parts collide with the world, not with one another.
    HOBJECT own[kNumParts] = {};
    for (int part = 0; part < kNumParts; ++part)
        if (ERigidBodyPhysics* body = Body(part)) own[part] = body->m_hConstructionObj;
    const auto isOwn = [&](const CollisionTriangle& t) {
        return t.hObject && std::find(std::begin(own), std::end(own), t.hObject) != std::end(own);
    };
    m_iNumTriangles = uint32_t(std::remove_if(m_Triangles, m_Triangles + m_iNumTriangles, isOwn) - m_Triangles);
}

void ERigidBodyRagDoll::Destroy() {
    if (!m_bBuilt) return;
    RemoveAll();
    m_pOwner = nullptr;
    m_bBuilt = false;
}

void ERigidBodyRagDoll::RemoveAll() {
    // Removing a body takes its joints with it.
    for (int part = 0; part < kNumParts; ++part) {
        if (Body(part)) RigidBodySimulation.RemoveObject(m_pBodies[part]);
        m_pBodies[part] = nullptr;
    }
    for (int part = 0; part < kNumParts; ++part) {
        HOBJECT h = m_hParts[part];
        // The engine may have deleted the part already (leaving the world
        // deletes every object); a slot since reused is not ours.
        if (h && h->m_bUsed && std::strcmp(h->m_szName, kParts[part].name) == 0) Engine.DeleteObject(h);
        m_hParts[part] = nullptr;
    }
    if (m_pCollisionRegion) CollisionMgr.RemoveFinder(m_pCollisionRegion);
    m_pCollisionRegion = nullptr;
    m_iNumTriangles = 0;
    m_bUpdating = false;
}

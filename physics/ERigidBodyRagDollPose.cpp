// The running rigid-body rag doll: its frame update and timer, the skeleton
// pose written from the sockets of its parts, waking, and the killing shot.
#include "physics/ERigidBodyRagDoll.h"

#include "base/Console.h"
#include "collision/CollisionCommon.h"
#include "engine/EEngine.h"
#include "engine/EMeshSocketsMgr.h"
#include "physics/ERigidBodyPhysics.h"
#include "physics/RigidBodyMath.h"
#include "skin/ESkinMesh.h"

#include <algorithm>

namespace {

using RD = ERigidBodyRagDoll;

// Where the pose's named bones are taken from: a socket of a part.
struct SocketBone {
    int slot;
    int part;
    const char* socket;
};
const SocketBone kLimbBones[] = {
    {BONE_L_UPPERARM, RD::TORSO, "lewa_reka"},    {BONE_R_UPPERARM, RD::TORSO, "prawa_reka"},
    {BONE_L_FOREARM, RD::L_UPPERARM, "left"},     {BONE_R_FOREARM, RD::R_UPPERARM, "right"},
    {BONE_L_HAND, RD::L_FOREARM, "left"},         {BONE_R_HAND, RD::R_FOREARM, "right"},
    {BONE_L_THIGH, RD::TORSO, "lewe_udo"},        {BONE_R_THIGH, RD::TORSO, "prawe_udo"},
    {BONE_L_CALF, RD::L_THIGH, "bottom"},         {BONE_R_CALF, RD::R_THIGH, "bottom"},
    {BONE_L_FOOT, RD::L_CALF, "bottom"},          {BONE_R_FOOT, RD::R_CALF, "bottom"},
};

// The toes lie ahead of the feet; the clavicles most of the way from the
// shoulders to the head.
constexpr float kToe = 10.0f, kToeNub = 20.0f;
constexpr float kClavicleShare = 0.7f;
// Each node of the fingers' and the head end's chains lies this far beyond
// its parent.
constexpr float kChainStep = 3.0f;

// The shot: along its line through the first face of each part it meets, then
// at the torso, along the line turned a little downwards.
constexpr double kShotAlongLine = 1200.0;
constexpr double kShotAtTorso = 180.0;
constexpr double kShotDip = 0.15;

// Bodies in the order the shot reaches them.
constexpr int kShotOrder[RD::kNumParts] = {RD::TORSO, RD::HEAD, RD::L_UPPERARM, RD::L_FOREARM, RD::R_UPPERARM,
                                           RD::R_FOREARM, RD::L_THIGH, RD::L_CALF, RD::R_THIGH, RD::R_CALF};

}   // namespace

void ERigidBodyRagDoll::Update() {
    // The parts collide with what lies around them now, also after a wake
    // has set a stopped rag doll moving again.
    bool moving = false;
    for (int part = 0; part < kNumParts && !moving; ++part)
        if (ERigidBodyPhysics* body = Body(part)) moving = body->IsAwake();
    if (m_bBuilt && moving) RefreshCollisionRegion();

    if (!m_bUpdating) return;
    // While the rag doll leads the skeleton its parts settle as one: a part the
    // simulation found still for a moment (resting on another part that is
    // about to tip over, say) is set going again while any part moves, or its
    // joints would let go of it and leave it hanging in the air.
    if (moving)
        for (int part = 0; part < kNumParts; ++part)
            if (ERigidBodyPhysics* body = Body(part); body && !body->IsAwake()) body->WakeUpSilent();
    WritePose();
    if (m_dSleepTimer > kUpdatingTime) {
        for (int part = 0; part < kNumParts; ++part)
            if (ERigidBodyPhysics* body = Body(part)) body->SetAsleep();
        m_bUpdating = false;
    }
    const double frame = double(Engine.GetFrameTime());
    m_dRunningTime += frame;
    m_dSleepTimer += frame;
}

void ERigidBodyRagDoll::WakeAll() {
    m_dSleepTimer = 0;
    for (int part = 0; part < kNumParts; ++part)
        if (ERigidBodyPhysics* body = Body(part)) body->WakeUp();
}

void ERigidBodyRagDoll::ApplyShot() {
    if (!m_pOwner || m_bShotApplied) return;
    const Vec3& from = m_KillingShot.m_vSegmentStart;
    const Vec3& to = m_KillingShot.m_vSegmentEnd;
    const double a[3] = {from.x, from.y, from.z};
    const double b[3] = {to.x, to.y, to.z};
    double d[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    rb::Normalize(d, d);

    const double alongLine[3] = {kShotAlongLine * d[0], kShotAlongLine * d[1], kShotAlongLine * d[2]};
    for (int part : kShotOrder)
        if (ERigidBodyPhysics* body = Body(part)) body->ApplySegmentImpulse(a, b, alongLine);

    double dipped[3] = {d[0], d[1] - kShotDip, d[2]};
    rb::Normalize(dipped, dipped);
    const double atTorso[3] = {kShotAtTorso * dipped[0], kShotAtTorso * dipped[1], kShotAtTorso * dipped[2]};
    if (const ERigidBodyPhysics* torso = Body(TORSO)) {
        const double point[3] = {torso->m_State.x[0], torso->m_State.x[1], torso->m_State.x[2]};
        for (int part : kShotOrder)
            if (ERigidBodyPhysics* body = Body(part)) body->ApplyImpulse(point, atTorso);
    }
    m_bShotApplied = true;
}

void ERigidBodyRagDoll::WritePose() {
    if (!m_bBuilt || !m_pOwner) return;
    ESkinMesh& o = *m_pOwner;
    SetArmSockets();

    Vec3 torsoAt{};
    ERotation torso;
    Engine.GetObjectPosition(m_hParts[TORSO], &torsoAt);
    Engine.GetObjectRotation(m_hParts[TORSO], &torso);
    const Vec3 f = torso.forward, u = torso.up, r = torso.right;

    // Every node starts at the torso, its twist along the torso's axis its
    // selector names; the named bones are then placed from the parts.
    for (uint32_t i = 0; o.m_pNodes && i < o.m_iNumNodes; ++i) {
        strSkinMeshNode& node = o.m_pNodes[i];
        node.vRagDollTarget = torsoAt;
        if (node.iRagDollAxis == 0) node.vRagDollTwist = f;
        else if (node.iRagDollAxis == 1) node.vRagDollTwist = u;
        else if (node.iRagDollAxis == 2) node.vRagDollTwist = r;
    }

    strSkinMeshNode* const* bones = o.m_pBones;
    auto target = [&](int slot) { return bones[slot] ? bones[slot]->vRagDollTarget : torsoAt; };
    auto set = [&](int slot, const Vec3& at) {
        if (bones[slot]) bones[slot]->vRagDollTarget = at;
    };
    // The socket's world position into `out`; a missing socket is named and
    // leaves `out` as it was.
    auto socket = [&](int part, const char* name, Vec3& out) {
        if (m_hParts[part] && MeshSocketsMgr.GetSocketPosition(m_hParts[part], name, &out)) return true;
        Console.Print("ERROR in RagDoll: mesh_socket not found!");
        return false;
    };
    auto fromSocket = [&](int slot, int part, const char* name) {
        Vec3 at = target(slot);
        if (socket(part, name, at)) set(slot, at);
    };

    // The hips: the root node and Bip01 at the torso's bottom, the spine above
    // them at its rest lengths.
    Vec3 root = torsoAt;
    if (socket(TORSO, "bottom", root)) {
        if (o.m_pNodes && o.m_iNumNodes > 0) o.m_pNodes[0].vRagDollTarget = root;
        set(BONE_ROOT, root);
    }
    const struct {
        int slot, x, y, z;
    } spine[] = {{BONE_PELVIS, MEASURE_PELVIS_X, MEASURE_PELVIS_Y, MEASURE_PELVIS_Z},
                 {BONE_SPINE, MEASURE_SPINE_X, MEASURE_SPINE_Y, MEASURE_SPINE_Z},
                 {BONE_SPINE1, MEASURE_SPINE1_X, MEASURE_SPINE1_Y, MEASURE_SPINE1_Z}};
    for (const auto& s : spine) {
        const float rest = Length(Vec3{o.m_fBody[s.x], o.m_fBody[s.y], o.m_fBody[s.z]});
        set(s.slot, target(BONE_ROOT) + u * std::max(rest, 1.0f));
    }

    // The head and the neck below it.
    fromSocket(BONE_HEAD, TORSO, "top");
    fromSocket(BONE_HEADNUB, HEAD, "top");
    set(BONE_NECK, target(BONE_HEAD) + UnitOrZero(target(BONE_HEAD) - target(BONE_HEADNUB)) *
                                           o.m_fBody[MEASURE_NECK_LENGTH]);

    for (const SocketBone& b : kLimbBones) fromSocket(b.slot, b.part, b.socket);

    set(BONE_L_TOE0, target(BONE_L_FOOT) + f * kToe);
    set(BONE_L_TOE0NUB, target(BONE_L_FOOT) + f * kToeNub);
    set(BONE_R_TOE0, target(BONE_R_FOOT) + f * kToe);
    set(BONE_R_TOE0NUB, target(BONE_R_FOOT) + f * kToeNub);
    set(BONE_L_CLAVICLE, target(BONE_L_UPPERARM) + (target(BONE_HEAD) - target(BONE_L_UPPERARM)) * kClavicleShare);
    set(BONE_R_CLAVICLE, target(BONE_R_UPPERARM) + (target(BONE_HEAD) - target(BONE_R_UPPERARM)) * kClavicleShare);

    for (int slot : {BONE_L_FINGER0, BONE_R_FINGER0, BONE_HEADNUB})
        if (bones[slot] && o.m_pNodes) PlaceChainNodes(int32_t(bones[slot] - o.m_pNodes));
}

void ERigidBodyRagDoll::PlaceChainNodes(int32_t start) {
    if (!m_pOwner || !m_pOwner->m_pNodes) return;
    strSkinMeshNode* nodes = m_pOwner->m_pNodes;
    const int32_t count = int32_t(m_pOwner->m_iNumNodes);
    auto valid = [&](int32_t i) { return i >= 0 && i < count; };
    // Each node is placed once at most, whatever links a damaged table holds.
    int32_t budget = count;
    auto place = [&](auto& self, int32_t n) -> void {
        // Siblings share their parent and grandparent: the chain ends for all
        // of them where it ends for the first.
        for (; valid(n) && budget > 0; n = nodes[n].iNextSibling) {
            --budget;
            const int32_t p = nodes[n].iParent;
            if (!valid(p)) return;
            const int32_t g = nodes[p].iParent;
            if (!valid(g)) return;
            const Vec3 bone = UnitOrZero(nodes[p].vRagDollTarget - nodes[g].vRagDollTarget);
            nodes[n].vRagDollTarget = nodes[p].vRagDollTarget + bone * kChainStep;
            self(self, nodes[n].iFirstChild);
        }
    };
    place(place, start);
}

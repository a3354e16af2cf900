// Writing the skeleton's bone targets back from the particles. The rag doll
// builds no bone matrices itself: after every call that stepped it gives each
// skeleton node a world target position, a world twist direction that fixes
// the bone's roll, and a keep-bind-pose flag for the extremities. The skinned
// mesh's inverse kinematics turns the bones towards those targets.
//
// The trunk's bones lie on the line from the pelvis centre to the chest
// centre, the limb joints at the centres of the particle rings the fit placed
// around them; limbs take their twist from the trunk, not from their own
// particles. A bone the model lacks is skipped, and a rag doll whose named
// particles are not all bound writes nothing.
#include "skin/ECharacterRagDoll.h"

#include "base/CallNotes.h"
#include "base/Geometry.h"
#include "skin/ECharacterRagDollGeometry.h"
#include "skin/ESkinMesh.h"

#include <array>
#include <vector>

namespace {

// Four named particles whose mean is a group's centre.
using Group = std::array<const char*, 4>;

enum GroupId {
    kLeftChest, kRightChest, kLeftPelvis, kRightPelvis, kLowerChest, kUpperChest, kCrown,
    kLeftKnee, kLeftAnkle, kRightKnee, kRightAnkle, kLeftElbow, kLeftWrist, kRightElbow, kRightWrist,
    kNumGroups
};

constexpr Group kGroups[kNumGroups] = {
    {"L_tulow1", "L_tulow2", "L_tulow3", "L_tulow4"},
    {"P_tulow1", "P_tulow2", "P_tulow3", "P_tulow4"},
    {"L_miednica2", "L_miednica3", "miednica5", "miednica6"},
    {"P_miednica1", "P_miednica4", "miednica5", "miednica6"},
    {"L_tulow1", "L_tulow4", "P_tulow1", "P_tulow4"},
    {"L_tulow2", "L_tulow3", "P_tulow2", "P_tulow3"},
    {"glowa5", "glowa6", "glowa7", "glowa8"},
    {"L_udo1", "L_udo2", "L_udo3", "L_udo4"},
    {"L_lydka3", "L_lydka4", "L_lydka5", "L_lydka6"},
    {"P_udo1", "P_udo2", "P_udo3", "P_udo4"},
    {"P_lydka3", "P_lydka4", "P_lydka5", "P_lydka6"},
    {"L_ramie2", "L_ramie3", "L_ramie6", "L_ramie7"},
    {"L_przedramie1", "L_przedramie2", "L_przedramie3", "L_przedramie4"},
    {"P_ramie2", "P_ramie3", "P_ramie6", "P_ramie7"},
    {"P_przedramie1", "P_przedramie2", "P_przedramie3", "P_przedramie4"},
};

// The head's own directions come from single particles.
enum HeadId { kGlowa4, kGlowa5, kGlowa7, kGlowa8, kNumHead };
constexpr const char* kHeadNames[kNumHead] = {"glowa4", "glowa5", "glowa7", "glowa8"};

// The names above as named-particle indices, looked up once.
struct Indices {
    int group[kNumGroups][4];
    int head[kNumHead];
};

const Indices& ParticleIndices() {
    static const Indices indices = [] {
        Indices out{};
        for (int g = 0; g < kNumGroups; ++g)
            for (int k = 0; k < 4; ++k) out.group[g][k] = FindNamedParticleIndex(kGroups[g][size_t(k)]);
        for (int h = 0; h < kNumHead; ++h) out.head[h] = FindNamedParticleIndex(kHeadNames[h]);
        return out;
    }();
    return indices;
}

// The positions of every particle UpdateBones reads; false when one of them
// is not bound.
struct Particles {
    const Vec3* group[kNumGroups][4];
    const Vec3* head[kNumHead];
};

bool GatherParticles(const ECharacterRagDoll& r, Particles* out) {
    const Indices& idx = ParticleIndices();
    auto at = [&](int i) { return i >= 0 ? r.m_NamedPositions[i] : nullptr; };
    for (int g = 0; g < kNumGroups; ++g)
        for (int k = 0; k < 4; ++k)
            if (!(out->group[g][k] = at(idx.group[g][k]))) return false;
    for (int h = 0; h < kNumHead; ++h)
        if (!(out->head[h] = at(idx.head[h]))) return false;
    return true;
}

// The listed positions added in order, times a quarter.
Vec3 Centre(const Particles& p, int g) {
    return (*p.group[g][0] + *p.group[g][1] + *p.group[g][2] + *p.group[g][3]) * 0.25f;
}

// The rag-doll target of a bone slot, or false when the model lacks the bone.
bool Target(const ESkinMesh* mesh, int slot, Vec3* out) {
    if (!mesh || !mesh->m_pBones[slot]) return false;
    *out = mesh->m_pBones[slot]->vRagDollTarget;
    return true;
}

// An arm's frames from the bones' targets: the body's side, up and forward
// axes turned from the arm's rest direction onto the upper arm, then on onto
// the forearm.
void ArmFrames(const ESkinMesh* mesh, int upperArm, int forearm, int hand, float restSign, Vec3 out[6]) {
    Vec3 lUpper, rUpper, spine, upper, fore, wrist;
    if (!Target(mesh, BONE_L_UPPERARM, &lUpper) || !Target(mesh, BONE_R_UPPERARM, &rUpper) ||
        !Target(mesh, BONE_SPINE, &spine) || !Target(mesh, upperArm, &upper) || !Target(mesh, forearm, &fore) ||
        !Target(mesh, hand, &wrist))
        return;
    const Vec3 across = rUpper - lUpper;
    const Vec3 up = Mid(rUpper, lUpper) - spine;
    const Mat4 m1 = Rot(Normalize(across) * restSign, fore - upper);
    out[0] = TransformPoint(Normalize(across), m1);
    out[1] = TransformPoint(Normalize(up), m1);
    out[2] = TransformPoint(Normalize(Cross(across, up)), m1);
    const Mat4 m2 = Rot(fore - upper, wrist - fore);
    for (int k = 0; k < 3; ++k) out[3 + k] = TransformPoint(out[k], m2);
}

// A calf's frame from the bones' targets: the body's side, up and forward
// axes turned from hanging down onto the thigh, then on onto the shin.
void CalfFrame(const ESkinMesh* mesh, int thigh, int calf, int foot, Vec3 out[3]) {
    Vec3 neck, lThigh, rThigh, hip, knee, ankle;
    if (!Target(mesh, BONE_NECK, &neck) || !Target(mesh, BONE_L_THIGH, &lThigh) ||
        !Target(mesh, BONE_R_THIGH, &rThigh) || !Target(mesh, thigh, &hip) || !Target(mesh, calf, &knee) ||
        !Target(mesh, foot, &ankle))
        return;
    const Vec3 up = neck - Mid(rThigh, lThigh);
    const Vec3 across = rThigh - lThigh;
    const Mat4 m1 = Rot(-Normalize(up), knee - hip);
    const Mat4 m2 = Rot(knee - hip, ankle - knee);
    const Vec3 axes[3] = {Normalize(across), Normalize(up), Normalize(Cross(across, up))};
    for (int k = 0; k < 3; ++k) out[k] = TransformPoint(TransformPoint(axes[k], m1), m2);
}

} // namespace

void ECharacterRagDoll::UpdateBones() {
    NoteCall("ECharacterRagDoll::UpdateBones");
    ESkinMesh* mesh = m_pSkinMesh;
    Particles p;
    if (!mesh || !mesh->m_pNodes || !GatherParticles(*this, &p)) return;

    const Vec3 lc = Centre(p, kLeftChest), rc = Centre(p, kRightChest);
    const Vec3 lp = Centre(p, kLeftPelvis), rp = Centre(p, kRightPelvis);
    const Vec3 cl = Centre(p, kLowerChest), ch = Centre(p, kUpperChest);
    const Vec3 neck = cl + (ch - cl) * 0.66f;
    const Vec3 crown = Centre(p, kCrown);
    const Vec3 body = (lc + rc + lp + rp) * 0.25f;

    // Every call starts afresh: bones placed nowhere below (fingers, toes, any
    // extra bone of the model) follow the body centre.
    for (uint32_t i = 0; i < mesh->m_iNumNodes; ++i) {
        mesh->m_pNodes[i].vRagDollTarget = body;
        mesh->m_pNodes[i].bKeepBindPose = 0;
    }

    strSkinMeshNode* const* bones = mesh->m_pBones;
    auto setTarget = [&](int slot, const Vec3& target) {
        if (bones[slot]) bones[slot]->vRagDollTarget = target;
    };
    setTarget(BONE_NECK, neck);
    setTarget(BONE_L_UPPERARM, lc);
    setTarget(BONE_R_UPPERARM, rc);
    setTarget(BONE_L_THIGH, lp);
    setTarget(BONE_R_THIGH, rp);

    // The frames the twist directions are taken from, by the node's axis
    // selector: 0 forward, 1 up, 2 right.
    const Vec3 pelvisCentre = Mid(lp, rp);
    const Vec3 chestCentre = Mid(lc, rc);
    const Vec3 spine = chestCentre - pelvisCentre;
    const Vec3 shoulders = rc - lc;
    const Vec3 hips = rp - lp;
    const Vec3 chest[3] = {Normalize(Cross(shoulders, spine)), Normalize(spine),
                           Normalize(Cross(spine, Cross(shoulders, spine)))};
    const Vec3 pelvis[3] = {Normalize(Cross(hips, spine)), Normalize(spine), Normalize(hips)};
    const Vec3 g4 = *p.head[kGlowa4], g5 = *p.head[kGlowa5], g7 = *p.head[kGlowa7], g8 = *p.head[kGlowa8];
    const Vec3 head[3] = {g5 - g8, g8 - g4, g8 - g7};

    auto place = [](strSkinMeshNode& node, const Vec3* target, const Vec3 (&frame)[3]) {
        if (target) node.vRagDollTarget = *target;
        if (node.iRagDollAxis >= 0 && node.iRagDollAxis <= 2) node.vRagDollTwist = frame[node.iRagDollAxis];
    };
    if (mesh->m_iNumNodes > 0) {
        const Vec3 root = pelvisCentre + spine * 0.01f;
        place(mesh->m_pNodes[0], &root, chest);
    }

    struct Placement {
        int slot;
        bool hasTarget;
        Vec3 target;
        const Vec3 (&frame)[3];
    };
    const Placement placements[] = {
        {BONE_ROOT, true, pelvisCentre + spine * 0.09f, chest},
        {BONE_PELVIS, true, pelvisCentre + spine * 0.15f, chest},
        {BONE_SPINE, true, pelvisCentre + spine * 0.25f, chest},
        {BONE_SPINE1, true, pelvisCentre + spine * 0.53f, chest},
        {BONE_NECK, false, {}, chest},
        {BONE_HEAD, true, neck + (crown - neck) * 0.21f, head},
        {BONE_HEADNUB, true, crown, head},
        {BONE_L_CLAVICLE, true, lc + shoulders * 0.42f, chest},
        {BONE_R_CLAVICLE, true, lc + shoulders * 0.58f, chest},
        {BONE_L_THIGH, false, {}, pelvis},
        {BONE_L_CALF, true, Centre(p, kLeftKnee), pelvis},
        {BONE_L_FOOT, true, Centre(p, kLeftAnkle), pelvis},
        {BONE_R_THIGH, false, {}, pelvis},
        {BONE_R_CALF, true, Centre(p, kRightKnee), pelvis},
        {BONE_R_FOOT, true, Centre(p, kRightAnkle), pelvis},
        {BONE_L_UPPERARM, false, {}, chest},
        {BONE_L_FOREARM, true, Centre(p, kLeftElbow), chest},
        {BONE_L_HAND, true, Centre(p, kLeftWrist), chest},
        {BONE_R_UPPERARM, false, {}, chest},
        {BONE_R_FOREARM, true, Centre(p, kRightElbow), chest},
        {BONE_R_HAND, true, Centre(p, kRightWrist), chest},
    };
    for (const Placement& row : placements) {
        strSkinMeshNode* node = bones[row.slot];
        if (!node) continue;
        // The head's tip is placed only together with the head.
        if (row.slot == BONE_HEADNUB && !bones[BONE_HEAD]) continue;
        place(*node, row.hasTarget ? &row.target : nullptr, row.frame);
    }

    // Hands, feet and the head's tip carry their children rigidly.
    for (int slot : {BONE_L_HAND, BONE_R_HAND, BONE_HEADNUB, BONE_L_FOOT, BONE_R_FOOT})
        if (bones[slot]) SetKeepBindPose(bones[slot]->iIndex);
}

void ECharacterRagDoll::SetKeepBindPose(int nodeIndex) {
    NoteCall("ECharacterRagDoll::SetKeepBindPose");
    ESkinMesh* mesh = m_pSkinMesh;
    if (!mesh || !mesh->m_pNodes) return;
    const auto inTable = [&](int i) { return i >= 0 && uint32_t(i) < mesh->m_iNumNodes; };
    // The node, then its next sibling and its first child, each in turn
    // followed the same way; a list instead of recursion keeps a deep model
    // from running out of stack.
    std::vector<int> pending;
    if (inTable(nodeIndex)) pending.push_back(nodeIndex);
    while (!pending.empty()) {
        strSkinMeshNode& node = mesh->m_pNodes[pending.back()];
        pending.pop_back();
        node.bKeepBindPose = 1;
        if (inTable(node.iFirstChild)) pending.push_back(node.iFirstChild);
        if (inTable(node.iNextSibling)) pending.push_back(node.iNextSibling);
    }
}

void ECharacterRagDoll::GetLeftArmFrames(Vec3 out[6]) const {
    ArmFrames(m_pSkinMesh, BONE_L_UPPERARM, BONE_L_FOREARM, BONE_L_HAND, -1.0f, out);
}

void ECharacterRagDoll::GetRightArmFrames(Vec3 out[6]) const {
    ArmFrames(m_pSkinMesh, BONE_R_UPPERARM, BONE_R_FOREARM, BONE_R_HAND, 1.0f, out);
}

void ECharacterRagDoll::GetLeftCalfFrame(Vec3 out[3]) const {
    CalfFrame(m_pSkinMesh, BONE_L_THIGH, BONE_L_CALF, BONE_L_FOOT, out);
}

void ECharacterRagDoll::GetRightCalfFrame(Vec3 out[3]) const {
    CalfFrame(m_pSkinMesh, BONE_R_THIGH, BONE_R_CALF, BONE_R_FOOT, out);
}

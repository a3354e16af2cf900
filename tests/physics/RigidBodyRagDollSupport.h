// The rigid-body rag doll's tests: a small world with the part box, the
// sample socket set of the part box, and a skinned character whose skeleton
// is a table in code (a standing soldier with his arms held out), turned and
// placed in the world.
#pragma once
#include "base/Console.h"
#include "engine/EEngine.h"
#include "engine/EMeshSocketsMgr.h"
#include "physics/ERigidBodyRagDoll.h"
#include "skin/ESkinMesh.h"
#include "tests/physics/SimulationSupport.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace rbragdoll {

// The bones relative to the character's feet, facing +z (his left towards -x).
struct BoneRow {
    const char* name;
    const char* parent;
    Vec3 at;
};
inline const std::vector<BoneRow>& SkeletonRows() {
    static const std::vector<BoneRow> rows = {
        {"Bip01", "", {0, 95, 0}},
        {"Bip01_Pelvis", "Bip01", {0, 95, 0}},
        {"Bip01_Spine", "Bip01_Pelvis", {0, 103, 0}},
        {"Bip01_Spine1", "Bip01_Spine", {0, 118, 0}},
        {"Bip01_Neck", "Bip01_Spine1", {0, 145, 0}},
        {"Bip01_Head", "Bip01_Neck", {0, 153, 0}},
        {"Bip01_HeadNub", "Bip01_Head", {0, 175, 0}},
        {"Bip01_L_Clavicle", "Bip01_Neck", {-2, 142, 0}},
        {"Bip01_L_UpperArm", "Bip01_L_Clavicle", {-18, 142, 0}},
        {"Bip01_L_Forearm", "Bip01_L_UpperArm", {-46, 142, 0}},
        {"Bip01_L_Hand", "Bip01_L_Forearm", {-72, 142, 0}},
        {"Bip01_L_Finger0", "Bip01_L_Hand", {-81, 142, 0}},
        {"Bip01_L_Finger01", "Bip01_L_Finger0", {-85, 142, 0}},
        {"Bip01_L_Finger1", "Bip01_L_Hand", {-81, 142, 3}},
        {"Bip01_R_Clavicle", "Bip01_Neck", {2, 142, 0}},
        {"Bip01_R_UpperArm", "Bip01_R_Clavicle", {18, 142, 0}},
        {"Bip01_R_Forearm", "Bip01_R_UpperArm", {46, 142, 0}},
        {"Bip01_R_Hand", "Bip01_R_Forearm", {72, 142, 0}},
        {"Bip01_R_Finger0", "Bip01_R_Hand", {81, 142, 0}},
        {"Bip01_L_Thigh", "Bip01_Pelvis", {-7, 88, 0}},
        {"Bip01_L_Calf", "Bip01_L_Thigh", {-7, 48, 0}},
        {"Bip01_L_Foot", "Bip01_L_Calf", {-7, 8, 0}},
        {"Bip01_L_Toe0", "Bip01_L_Foot", {-7, 2, 12}},
        {"Bip01_L_Toe0Nub", "Bip01_L_Toe0", {-7, 2, 18}},
        {"Bip01_R_Thigh", "Bip01_Pelvis", {7, 88, 0}},
        {"Bip01_R_Calf", "Bip01_R_Thigh", {7, 48, 0}},
        {"Bip01_R_Foot", "Bip01_R_Calf", {7, 8, 0}},
        {"Bip01_R_Toe0", "Bip01_R_Foot", {7, 2, 12}},
        {"Bip01_R_Toe0Nub", "Bip01_R_Toe0", {7, 2, 18}},
    };
    return rows;
}
// Its measures, as the skinned mesh takes them from these rows.
inline constexpr float kShoulderWidth = 36, kTorsoLength = 65, kHeadLength = 22, kNeckLength = 8;
inline constexpr float kUpperArm = 28, kForearm = 26, kThigh = 40, kCalf = 40;

// A quarter turn about the vertical: the character then faces +x.
inline Vec3 QuarterTurn(const Vec3& v) { return {v.z, v.y, -v.x}; }

inline Vec3 Mid(const Vec3& a, const Vec3& b) { return (a + b) * 0.5f; }

inline testing::AssertionResult Near(const Vec3& a, const Vec3& b, float eps = 0.01f) {
    if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

class RagDollScene : public simtest::SimScene {
public:
    // The part box and its sockets from the sample data.
    RagDollScene() {
        coltest::MakeBox(ERigidBodyRagDoll::kPartPrefab, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
        Install(ERigidBodyRagDoll::kPartPrefab);
        const std::string sockets =
            test::ReadWholeFile(std::string(ZORV_SOURCE_DATA_DIR) + "/scripts/mesh_sockets/action.txt");
        EXPECT_FALSE(sockets.empty());
        Write("scripts/mesh_sockets/action.txt", sockets);
        EXPECT_EQ(MeshSocketsMgr.Init(), 1);
    }

    // The character standing at `feet`, turned a quarter when asked; its
    // bones stand as the rows put them.
    HOBJECT AddCharacter(const Vec3& feet, bool turned = false) {
        const std::vector<BoneRow>& rows = SkeletonRows();
        std::vector<coltest::SkeletonNode> nodes;
        for (const BoneRow& row : rows) {
            coltest::SkeletonNode n;
            n.name = row.name;
            n.zone = "-";
            n.position = row.at;
            for (size_t p = 0; p < rows.size(); ++p)
                if (std::string(rows[p].name) == row.parent) n.parent = int(p);
            nodes.push_back(n);
        }
        if (!Exists("models/ragdoll/ragdoll.x")) {
            Write("models/ragdoll/ragdoll.x", "xof 0303txt 0032\n" + coltest::SkeletonFrames(nodes, -1));
            Write("models/ragdoll/physics.txt", coltest::SkeletonPhysics(nodes));
        }
        if (turned)
            for (coltest::SkeletonNode& n : nodes) n.position = QuarterTurn(n.position);
        return PlaceSkin("models\\ragdoll\\ragdoll.x", nodes, feet, OF_VISIBLE);
    }

    static Vec3 Bone(const ESkinMesh& skin, int slot) { return skin.m_pBones[slot]->mCombined.Row3(3); }
    static Vec3 Target(const ESkinMesh& skin, int slot) { return skin.m_pBones[slot]->vRagDollTarget; }
    static Vec3 Socket(HOBJECT part, const char* name) {
        Vec3 at{};
        EXPECT_TRUE(MeshSocketsMgr.GetSocketPosition(part, name, &at)) << name;
        return at;
    }
    static Vec3 PositionOf(HOBJECT h) {
        Vec3 at{};
        Engine.GetObjectPosition(h, &at);
        return at;
    }
    static ERotation RotationOf(HOBJECT h) {
        ERotation r;
        Engine.GetObjectRotation(h, &r);
        return r;
    }
    // Bodies of the simulation that belong to this rag doll.
    static int BodiesOf(const ERigidBodyRagDoll* r) {
        int n = 0;
        for (uint32_t i = 0; i < RigidBodySimulation.m_iNumSlots; ++i) {
            const ERigidBodySlot& s = RigidBodySimulation.m_Slots[i];
            n += s.bUsed && s.pBody && s.pBody->m_pRagDoll == r ? 1 : 0;
        }
        return n;
    }
    // One frame of the world: the simulation, then the character.
    static void Frame(ESkinMesh& skin) {
        RigidBodySimulation.Update();
        skin.Update();
    }
};

}   // namespace rbragdoll

// Fitting and bone write-back tests: the generated sample soldier in a fresh
// data tree, with its rag doll, posed by hand. The soldier stands in a T-pose
// facing +z, its left towards -x: hips at height 88 and 20 apart, shoulders
// (the upper-arm bones) at height 142 and 36 apart, the spine bone at 103, the
// neck at 145 and the head's tip at 175; thighs and shins 40 long, upper arms
// 28 and forearms 26.
#pragma once
#include "skin/ECharacterRagDoll.h"
#include "skin/ESkinMesh.h"
#include "tests/skin/SkinTestSupport.h"
#include "tools/chargen/Soldier.h"

#include <gtest/gtest.h>

#include <cstring>

namespace ragdollfit {

inline void ExpectNear(const Vec3& got, const Vec3& want, float tolerance = 1e-4f) {
    EXPECT_NEAR(got.x, want.x, tolerance);
    EXPECT_NEAR(got.y, want.y, tolerance);
    EXPECT_NEAR(got.z, want.z, tolerance);
}

class SoldierRagDoll : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(chargen::WriteSoldier(tree.Root()));
        soldier.Create(chargen::kSoldierModel);
        ASSERT_TRUE(soldier.m_bCreated) << tree.ConsoleText();
        ASSERT_NE(soldier.m_pRagDoll, nullptr) << tree.ConsoleText();
        Pose();
    }

    // The bind pose, under the world matrix, with the given bones turned about
    // their own joints.
    struct Turn {
        const char* bone;
        Mat4 rotation;
    };
    void Pose(const Mat4& world = Mat4{}, std::initializer_list<Turn> turns = {}) {
        for (uint32_t i = 0; i < soldier.m_iNumNodes; ++i) {
            strSkinMeshNode& node = soldier.m_pNodes[i];
            node.mLocal = node.pFrame->TransformationMatrix;
            for (const Turn& t : turns)
                if (std::strcmp(node.szName, t.bone) == 0) node.mLocal = t.rotation * node.mLocal;
        }
        soldier.m_mWorld = world;
        soldier.UpdateNodeMatrices();
    }

    ECharacterRagDoll& Rag() { return *soldier.m_pRagDoll; }
    Vec3& P(const char* name) { return *Rag().m_NamedPositions[FindNamedParticleIndex(name)]; }
    strSkinMeshNode& Node(const char* name) {
        strSkinMeshNode* node = nullptr;
        soldier.FindNode(name, &node);
        EXPECT_NE(node, nullptr) << name;
        return node ? *node : soldier.m_pNodes[0];
    }
    Vec3 Bone(const char* name) { return Node(name).mCombined.Row3(3); }

    skintest::SkinTree tree;
    ESkinMesh soldier;
};

} // namespace ragdollfit

// The sample soldier's poses as the characters play them, read from the
// skeleton's world bone positions after the animations are applied: the
// model and its animation files written by the generator, loaded as a
// skinned instance and stepped frame by frame. Whatever the layers play, a
// standing soldier keeps his hands in front of him or at his sides, never out
// to the sides at the shoulders; at rest and walking the hands are well below
// the shoulders; and a pose that holds a weapon points the weapon's socket
// ahead of him, upright.
#include "base/GameSettings.h"
#include "engine/EEngine.h"
#include "skin/ESkinMesh.h"
#include "tests/skin/SkinTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "platform/mesh/Mesh.h"
#include "tools/chargen/Soldier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

constexpr float kFrame = 0.02f;

// How high the hands may go.
enum class Hands {
    Low,        // both well below the shoulders: at rest, walking
    Shoulder,   // up to the shoulders, in front: aiming
    Throwing,   // anywhere over the shoulder, but never out to the side
};

// What a character plays at once: the whole body, the upper body's layer and
// the lower body's (empty: none), and what the pose must show.
struct Play {
    const char* base;
    const char* upper;
    const char* lower;
    Hands hands;
    bool holdsWeapon;   // the weapon's socket points ahead
};

// The soldier facing `facing` (radians about the vertical), placed away from
// the origin so that a pose read in the wrong frame shows.
class SoldierPoses : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(chargen::WriteSoldier(tree.Root()));
        EngineTestAccess::FrameTime() = kFrame;
        GameSettings.SkinMeshSpeed = 1.0f;
    }

    // Steps the instance through two seconds of `play`, checking the pose at
    // every fifth frame.
    void Check(ESkinMesh& soldier, const Play& play, const char* weaponSocket, float facing) {
        const Vec3 at{300, 20, -150};
        soldier.SetPosition(&at);
        ERotation turn;
        turn.SetYawPitchRoll(facing, 0, 0);
        soldier.SetRotation(&turn);
        soldier.PlayAnimationNow(play.base, true);
        if (*play.upper) soldier.SetUpperBodyAnimationNow(play.upper, true);
        if (*play.lower) soldier.SetLowerBodyAnimationNow(play.lower, true);
        // His own axes in the world: the model faces its +z.
        const Vec3 forward = turn.forward, right = turn.right, up{0, 1, 0};
        for (int frame = 0; frame < 100; ++frame) {
            soldier.Update();
            if (frame % 5 != 0) continue;
            SCOPED_TRACE("frame " + std::to_string(frame));
            const auto bone = [&](int slot) { return soldier.m_pBones[slot]->mCombined.Row3(3); };
            const Vec3 neck = bone(BONE_NECK);
            for (const auto& [hand, shoulder] : {std::pair{BONE_L_HAND, BONE_L_UPPERARM}, {BONE_R_HAND, BONE_R_UPPERARM}}) {
                const Vec3 h = bone(hand) - neck;
                // Out to the side, a hand held straight out from the shoulder
                // lies 72 from the body's middle; in front of him or at his
                // side it lies within a shoulder's width.
                EXPECT_LT(std::fabs(Dot(h, right)), 32.0f) << SkinBoneName(hand);
                const float above = Dot(bone(hand) - bone(shoulder), up);
                if (play.hands == Hands::Throwing) continue;
                EXPECT_GT(Dot(h, forward), -12.0f) << SkinBoneName(hand) << " not behind his back";
                if (play.hands == Hands::Low) EXPECT_LT(above, -20.0f) << SkinBoneName(hand) << " below the shoulder";
                else EXPECT_LT(above, 12.0f) << SkinBoneName(hand);
            }
            if (!play.holdsWeapon) continue;
            Vec3 grip;
            ERotation weapon;
            ASSERT_TRUE(soldier.GetSocketPositionAndRotation(weaponSocket, &grip, &weapon));
            EXPECT_GT(Dot(weapon.forward, forward), 0.75f) << "the weapon points ahead of him";
            EXPECT_GT(Dot(weapon.up, up), 0.6f) << "the weapon stands upright";
            EXPECT_GT(Dot(grip - neck, forward), 8.0f) << "the weapon is held in front of him";
            EXPECT_LT(std::fabs(Dot(grip - neck, right)), 20.0f) << "the weapon is held before his body";
        }
    }

    skintest::SkinTree tree;
};

TEST_F(SoldierPoses, WhatTheCharactersPlayHoldsTheWeaponAheadWithTheArmsDown) {
    const Play plays[] = {
        // Waiting, hurt, triumphant: the whole body's idle.
        {"czujna_nuda", "", "", Hands::Low, true},
        // Walking, running and dodging with the weapon ready.
        {"czujna_nuda", "gora_bron_n", "dol_idzie_przod", Hands::Low, true},
        {"czujna_nuda", "gora_bron_n", "dol_biegnie_lewo_kucki", Hands::Low, true},
        // A bot in sight of his target, standing or down on one knee, firing
        // and reloading.
        {"czujna_nuda", "gora_bron_oko", "dol_stoi", Hands::Shoulder, true},
        {"czujna_nuda", "gora_bron_oko", "dol_kleczy", Hands::Shoulder, true},
        {"czujna_nuda", "gora_bron_oko_strzela", "dol_stoi", Hands::Shoulder, true},
        {"czujna_nuda", "gora_bron_oko_reload", "dol_stoi", Hands::Shoulder, true},
        // A walk played on its own keeps the arms hanging.
        {"dol_idzie_przod", "", "", Hands::Low, false},
        {"dol_stoi", "", "", Hands::Low, false},
    };
    for (const Play& play : plays) {
        SCOPED_TRACE(std::string(play.base) + " / " + play.upper + " / " + play.lower);
        ESkinMesh soldier;
        soldier.Create(chargen::kSoldierModel);
        ASSERT_TRUE(soldier.m_bCreated) << tree.ConsoleText();
        for (const char* name : {play.base, play.upper, play.lower})
            if (*name) ASSERT_TRUE(soldier.HasAnimation(name)) << name;
        Check(soldier, play, "bron", 2.5f);
    }
}

TEST_F(SoldierPoses, TheAvatarsHoldEveryWeaponAheadWithTheArmsIn) {
    ASSERT_TRUE(chargen::WriteMultiplayerSoldiers(tree.Root()));
    const chargen::Livery& livery = chargen::MultiplayerLiveries()[1];
    // What a remote player's avatar plays: its idle under the weapon's upper
    // body and the walk, the throw, the jump, and the corpse's shooting pose.
    for (const std::string& weapon : chargen::MultiplayerWeaponSockets()) {
        SCOPED_TRACE(weapon);
        ESkinMesh avatar;
        avatar.Create(chargen::MultiplayerModel(livery).c_str());
        ASSERT_TRUE(avatar.m_bCreated) << tree.ConsoleText();
        const std::string upper = "gora_" + weapon;
        Check(avatar, {"czujna_nuda", upper.c_str(), "dol_biegnie_przod", Hands::Shoulder, true}, weapon.c_str(), -1.0f);
    }
    const Play others[] = {
        {"czujna_nuda", "gora_rzut_granatem", "dol_skacze", Hands::Throwing, false},
        {"czujna_nuda", "gora_strzela_m4", "dol_stoi", Hands::Shoulder, true},
    };
    for (const Play& play : others) {
        SCOPED_TRACE(play.upper);
        ESkinMesh avatar;
        avatar.Create(chargen::MultiplayerModel(livery).c_str());
        ASSERT_TRUE(avatar.m_bCreated) << tree.ConsoleText();
        Check(avatar, play, "m4", 0.7f);
    }
}

// The goggles a description gives him sit on his helmet's front where they
// are seen: placed at the model's goggles socket on the posed head, every
// lens stands out in front of the helmet's shell, and the goggles stay on the
// helmet, not in front of the face below it.
TEST_F(SoldierPoses, TheGogglesStandOutOnTheHelmetsFront) {
    ESkinMesh soldier;
    soldier.Create(chargen::kSoldierModel);
    ASSERT_TRUE(soldier.m_bCreated) << tree.ConsoleText();
    soldier.PlayAnimationNow("czujna_nuda", true);
    for (int frame = 0; frame < 10; ++frame) soldier.Update();
    Vec3 at;
    ERotation turn;
    ASSERT_TRUE(soldier.GetSocketPositionAndRotation("gogle", &at, &turn));
    // The socket in the head's own frame, where the helmet's mesh lies.
    const Mat4& head = soldier.m_pBones[BONE_HEAD]->mCombined;
    const Vec3 d = at - head.Row3(3);
    const Vec3 socket{Dot(d, Normalize(head.Row3(0))), Dot(d, Normalize(head.Row3(1))), Dot(d, Normalize(head.Row3(2)))};

    const plat::XFileData model = chargen::SoldierModel();
    std::function<const plat::XFrame*(const plat::XFrame&)> find = [&](const plat::XFrame& f) -> const plat::XFrame* {
        if (f.name == "Bip01_Head") return &f;
        for (const plat::XFrame& c : f.children)
            if (const plat::XFrame* found = find(c)) return found;
        return nullptr;
    };
    const plat::XFrame* headFrame = find(model.root);
    ASSERT_NE(headFrame, nullptr);
    ASSERT_EQ(headFrame->meshes.size(), 1u);
    const plat::Mesh& helmet = *headFrame->meshes[0].mesh;
    float front = -1e9f, rim = 1e9f;
    for (uint32_t v = 0; v < helmet.GetNumVertices(); ++v) {
        front = std::max(front, helmet.Position(v).z);
        rim = std::min(rim, helmet.Position(v).y);
    }

    const plat::XFileData goggles = chargen::GogglesModel();
    ASSERT_EQ(goggles.root.children.size(), 1u);
    const plat::XMeshContainer& mesh = goggles.root.children[0].meshes.at(0);
    ASSERT_EQ(mesh.materials.size(), 2u) << "rubber and glass";
    float lensFront = -1e9f, lensLow = 1e9f;
    const uint32_t* indices = mesh.mesh->Indices();
    for (uint32_t face = 0; face < mesh.mesh->GetNumFaces(); ++face) {
        if (mesh.mesh->Attributes()[face] != 1) continue;
        for (int corner = 0; corner < 3; ++corner) {
            const Vec3 p = mesh.mesh->Position(indices[face * 3 + uint32_t(corner)]) + socket;
            lensFront = std::max(lensFront, p.z);
            lensLow = std::min(lensLow, p.y);
        }
    }
    EXPECT_GT(lensFront, front + 1.5f) << "the lenses stand out in front of the helmet";
    EXPECT_GT(lensLow, rim) << "on the helmet, above its rim";
}

}  // namespace

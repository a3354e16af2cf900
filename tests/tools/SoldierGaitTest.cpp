// The sample soldier's lower-body walk set: each animation's planted foot (the
// lower one) travels backwards through a stride at the speed the tool states,
// so a character walking by its feet covers ground at that pace.
#include "tools/chargen/Soldier.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using chargen::BoneDef;

// The model-space position of a frame's origin at key `k` of an animation set:
// each frame's keyed rotation and position, parents first.
Vec3 FrameAt(const plat::XAnimationSet& set, const std::string& frame, size_t k) {
    std::map<std::string, Mat4> local;
    for (const plat::XAnimation& a : set.animations) {
        Quat q{};
        Vec3 t{};
        for (const plat::XAnimationKey& key : a.keys) {
            const std::vector<float>& v = key.values.at(k);
            // The file keeps the conjugate rotation, w first.
            if (key.keyType == 0) q = Quat{-v[1], -v[2], -v[3], v[0]};
            if (key.keyType == 2) t = Vec3{v[0], v[1], v[2]};
        }
        local[a.frameName] = MatrixRotationQuaternion(q) * MatrixTranslation(t);
    }
    std::map<std::string, std::string> parent;
    for (const BoneDef& bone : chargen::SoldierSkeleton()) parent[bone.name] = bone.parent;
    Mat4 world = local.at(frame);
    for (std::string p = parent.at(frame); !p.empty(); p = parent.at(p)) world = world * local.at(p);
    return TransformCoord(Vec3{}, world);
}

const plat::XAnimationSet* FindSet(const std::vector<chargen::SoldierAnimation>& all, const std::string& name) {
    for (const chargen::SoldierAnimation& a : all)
        if (a.set.name == name) return &a.set;
    return nullptr;
}

// Keys 3, 4 and 1 of a walk are a quarter, a whole and a quarter cycle: the
// left foot is the lower one from the first to the last and travels the whole
// stride, against the walk's direction.
TEST(SoldierGait, ThePlantedFootTravelsAStrideAtTheStatedSpeed) {
    const std::vector<chargen::SoldierAnimation> all = chargen::SoldierAnimations();
    for (const chargen::GaitSet& set : chargen::GaitSets())
        for (const chargen::GaitDirection& d : chargen::GaitDirections()) {
            const std::string name = std::string("dol_") + set.gait + d.name + set.suffix;
            SCOPED_TRACE(name);
            const plat::XAnimationSet* walk = FindSet(all, name);
            ASSERT_NE(walk, nullptr);
            const Vec3 from = FrameAt(*walk, "Bip01_L_Foot", 3), middle = FrameAt(*walk, "Bip01_L_Foot", 4),
                       to = FrameAt(*walk, "Bip01_L_Foot", 1);
            const Vec3 otherMiddle = FrameAt(*walk, "Bip01_R_Foot", 0);
            EXPECT_LT(middle.y, otherMiddle.y) << "the left foot is the planted one";
            const Vec3 stride = to - from;
            // Half a cycle for the stride: the speed the tool states.
            EXPECT_NEAR(Length(stride) / (set.seconds / 2), chargen::GaitSpeed(set, d), 0.5f);
            // Backwards against the walk: -z forward, +z back, across for the sides.
            const Vec3 walkDirection = d.sideways ? Vec3{d.direction > 0 ? -1.0f : 1.0f, 0, 0}
                                                  : Vec3{0, 0, d.direction};
            EXPECT_LT(Dot(Normalize(stride), walkDirection), -0.95f);
        }
}

}  // namespace

// The geometry the behaviour asks of a character's target: distance, behind or
// not, the turn and the aim angles with their signs, and headings.
#include "tests/characters/CharacterWorldSupport.h"
#include "tests/support/PostacMgrTestAccess.h"

#include <cmath>
#include <numbers>

namespace {

using charworld::CharacterWorld;
constexpr float kPi = std::numbers::pi_v<float>;

TEST(SensesAngles, HorizontalAngleTellsTheSideAndIgnoresHeight) {
    struct Case {
        Vec3 a, b;
        float angle;
    };
    const Case cases[] = {
        {{0, 0, 1}, {1, 0, 0}, kPi / 2},
        {{1, 0, 0}, {0, 0, 1}, -kPi / 2},
        {{0, 0, 1}, {0, 0, 1}, 0},
        {{0, 0, 1}, {0, 0, -1}, 0},
        {{0, 500, 1}, {1, -3, 1}, kPi / 4},   // heights do not count
        {{0, 0, 200}, {-50, 0, 50}, -kPi / 4},
        {{0, 0, 0}, {1, 0, 0}, 0},             // a zero vector: no NaN
        {{0, 7, 0}, {0, -7, 0}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "(" << k.a.x << "," << k.a.y << "," << k.a.z << ") (" << k.b.x << ","
                                        << k.b.y << "," << k.b.z << ")");
        EXPECT_NEAR(PostacMgrTestAccess::HorizontalAngle(k.a, k.b), k.angle, 1e-5f);
    }
}

TEST(SensesAngles, VerticalAngleIsTheSlopeDifferenceWithoutSign) {
    struct Case {
        Vec3 a, b;
        float angle;
    };
    const Case cases[] = {
        {{1, 0, 0}, {1, 1, 0}, kPi / 4},
        {{1, 0, 0}, {1, -1, 0}, kPi / 4},
        {{0, 0, 5}, {3, 3, 0}, kPi / 4},    // only the horizontal length counts, not its direction
        {{0, 0, 1}, {0, 0, 1}, 0},
        {{0, 1, 0}, {0, 0, 1}, kPi / 2},
        {{0, 0, 0}, {0, 0, 1}, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "(" << k.a.x << "," << k.a.y << "," << k.a.z << ") (" << k.b.x << ","
                                        << k.b.y << "," << k.b.z << ")");
        EXPECT_NEAR(PostacMgrTestAccess::VerticalAngle(k.a, k.b), k.angle, 1e-5f);
    }
}

TEST(SensesAngles, RightAnglesWhoseRoundingPassesOneGiveNoNaN) {
    // Perpendicular vectors whose sine comes out a rounding step above 1 in floats.
    const float h = PostacMgrTestAccess::HorizontalAngle({-43.4845352f, 0, -95.168541f}, {-2219.74194f, 0, 1014.24738f});
    EXPECT_FALSE(std::isnan(h));
    EXPECT_NEAR(std::fabs(h), kPi / 2, 1e-3f);
    const float v = PostacMgrTestAccess::VerticalAngle({47.1752586f, 34.4044952f, 0}, {463.995758f, -636.228516f, 0});
    EXPECT_FALSE(std::isnan(v));
    EXPECT_NEAR(v, kPi / 2, 1e-3f);
}

TEST(SensesAngles, HeadingGoesRoundFromPlusZTowardPlusX) {
    struct Case {
        Vec3 d;
        float heading;
    };
    const Case cases[] = {
        {{0, 0, 1}, 0},           {{1, 0, 1}, kPi / 4},      {{1, 0, 0}, kPi / 2},      {{1, 0, -1}, kPi * 3 / 4},
        {{0, 0, -1}, kPi},        {{-1, 0, -1}, kPi * 5 / 4}, {{-1, 0, 0}, kPi * 3 / 2}, {{-1, 0, 1}, kPi * 7 / 4},
        {{0, 9, 0}, 0},           {{2, 100, 0}, kPi / 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "(" << k.d.x << "," << k.d.y << "," << k.d.z << ")");
        const float heading = PostacMgrTestAccess::HeadingOfDirection(k.d);
        EXPECT_NEAR(heading, k.heading, 1e-5f);
        EXPECT_GE(heading, 0);
        EXPECT_LT(heading, 2 * kPi);
    }
    // It is the yaw of an orientation looking that way.
    for (float yaw : {0.3f, 1.9f, 3.5f, 5.9f})
        EXPECT_NEAR(PostacMgrTestAccess::HeadingOfDirection(ERotation(yaw, 0, 0).forward), yaw, 1e-4f) << yaw;
    EXPECT_LT(PostacMgrTestAccess::HeadingOfDirection({-1e-9f, 0, 1}), 2 * kPi);
}

// An enemy at the origin facing +z, and another character to aim at.
struct Pair {
    CharacterWorld world;
    strpostac* enemy = nullptr;
    strpostac* other = nullptr;
    Pair() {
        world.ReadScript(charworld::Enemy("wrog") + charworld::Partner("kumpel"));
        enemy = world.Make("wrog", {0, 0, 0});
        other = world.Make("kumpel", {0, 0, 1000});
    }
};

TEST(SensesAngles, DistanceAndBehindWithAndWithoutATarget) {
    Pair p;
    ASSERT_TRUE(p.enemy && p.other);
    EXPECT_EQ(PostacMgrTestAccess::GetTargetDistance(nullptr), 0);
    EXPECT_EQ(PostacMgrTestAccess::GetTargetDistance(p.enemy), PostacMgrTestAccess::kNoTargetDistance);
    EXPECT_FALSE(PostacMgrTestAccess::IsTargetBehind(p.enemy));
    EXPECT_FALSE(PostacMgrTestAccess::IsTargetBehind(nullptr));

    p.enemy->hTarget = p.other->hObject;
    EXPECT_FLOAT_EQ(PostacMgrTestAccess::GetTargetDistance(p.enemy), 1000);
    EXPECT_FALSE(PostacMgrTestAccess::IsTargetBehind(p.enemy));
    const Vec3 back{300, 800, -400};   // behind, whatever the height
    Engine.SetObjectPosition(p.other->hObject, &back);
    EXPECT_FLOAT_EQ(PostacMgrTestAccess::GetTargetDistance(p.enemy), Length(back));
    EXPECT_TRUE(PostacMgrTestAccess::IsTargetBehind(p.enemy));
    // Turned round, the same target is in front.
    p.enemy->rotCurrent = ERotation(kPi, 0, 0);
    EXPECT_FALSE(PostacMgrTestAccess::IsTargetBehind(p.enemy));
}

TEST(SensesAngles, YawToTheTargetIsSignedBySide) {
    Pair p;
    ASSERT_TRUE(p.enemy && p.other);
    EXPECT_FLOAT_EQ(PostacMgrTestAccess::GetTargetYaw(nullptr), kPi);
    EXPECT_FLOAT_EQ(PostacMgrTestAccess::GetTargetYaw(p.enemy), kPi);
    p.enemy->hTarget = p.other->hObject;
    struct Case {
        Vec3 at;
        float yaw;
    };
    for (const Case& k : {Case{{0, 50, 1000}, 0}, Case{{1000, 0, 0}, -kPi / 2}, Case{{-1000, 0, 0}, kPi / 2},
                          Case{{500, 0, 500}, -kPi / 4}, Case{{-500, -90, 500}, kPi / 4}}) {
        Engine.SetObjectPosition(p.other->hObject, &k.at);
        EXPECT_NEAR(PostacMgrTestAccess::GetTargetYaw(p.enemy), k.yaw, 1e-5f) << k.at.x << " " << k.at.z;
    }
    // Measured from where the body faces now, not where it is turning to.
    p.enemy->rotTarget = ERotation(kPi / 2, 0, 0);
    const Vec3 ahead{0, 0, 1000};
    Engine.SetObjectPosition(p.other->hObject, &ahead);
    EXPECT_NEAR(PostacMgrTestAccess::GetTargetYaw(p.enemy), 0, 1e-5f);
}

TEST(SensesAngles, PitchAimsAtTheFootOfABodyAndBelowThePlayer) {
    Pair p;
    ASSERT_TRUE(p.enemy && p.other);
    EXPECT_EQ(PostacMgrTestAccess::GetTargetPitch(nullptr), 0);
    EXPECT_EQ(PostacMgrTestAccess::GetTargetPitch(p.enemy), 0);

    // The player's body: 32 below its position, nothing when it is nearer than 256.
    p.enemy->hTarget = Player.Body();
    CharacterWorld::PlacePlayer({0, 532, 1000});
    EXPECT_NEAR(PostacMgrTestAccess::GetTargetPitch(p.enemy), std::atan(0.5f), 1e-5f);
    CharacterWorld::PlacePlayer({0, -468, 1000});
    EXPECT_NEAR(PostacMgrTestAccess::GetTargetPitch(p.enemy), -std::atan(0.5f), 1e-5f);
    CharacterWorld::PlacePlayer({0, 200, 100});
    EXPECT_EQ(PostacMgrTestAccess::GetTargetPitch(p.enemy), 0);

    // A character: its left foot bone, 8 above its feet and 10 to the side.
    p.enemy->hTarget = p.other->hObject;
    const Vec3 foot = Vec3{0, 0, 1000} + charworld::kLeftFoot;
    EXPECT_NEAR(PostacMgrTestAccess::GetTargetPitch(p.enemy), std::asin(foot.y / Length(foot)), 1e-5f);
    p.enemy->vPos = {0, 200, 0};
    EXPECT_NEAR(PostacMgrTestAccess::GetTargetPitch(p.enemy), -std::asin((200 - foot.y) / Length(foot - p.enemy->vPos)),
                1e-5f);
    // Measured against where the character means to face.
    p.enemy->rotTarget = ERotation(kPi, 0, 0);
    EXPECT_NEAR(PostacMgrTestAccess::GetTargetPitch(p.enemy), -std::asin((200 - foot.y) / Length(foot - p.enemy->vPos)),
                1e-5f);
}

}  // namespace

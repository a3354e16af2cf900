// Animation sets of a model file as the export tools read them: timing, names,
// the keys of each channel, and scale, rotation and translation at key times
// and between them.
#include "platform/mesh/AnimationController.h"
#include "tests/platform/math/Near.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

using namespace plat;

namespace {

// Scale 2, a quarter turn about z, then a move to (1, 2, 3).
Mat4 KneeMatrix() { return MatrixScaling(2, 2, 2) * MatrixRotationZ(kPi / 2) * MatrixTranslation(1, 2, 3); }

// Text of a model with two animation sets. Hip has separate translation (type 2), scale (1) and
// rotation (0) keys, Knee one matrix key (4) at tick 50, and Tail lists its later key first so
// that the tests can see keys being sorted. withTicks decides whether the last key, tick 200,
// falls at 2 s or at the default rate's time.
std::string Walk(bool withTicks) {
    std::string knee;
    const Mat4 m = KneeMatrix();
    for (int i = 0; i < 16; ++i) {
        char number[32];
        // Nine significant digits are enough for a float to come back from text unchanged, so the
        // parsed matrix can be compared with KneeMatrix.
        std::snprintf(number, sizeof number, "%s%.9g", i ? "," : "", double(m.m[i / 4][i % 4]));
        knee += number;
    }
    return std::string("xof 0303txt 0032\n") + (withTicks ? "AnimTicksPerSecond { 100; }\n" : "") +
           "AnimationSet Walk {\n"
           " Animation { { Hip }\n"
           "  AnimationKey { 2; 3; 0;3;0,0,0;;, 100;3;10,0,0;;, 200;3;10,20,0;;; }\n"
           "  AnimationKey { 1; 2; 0;3;1,1,1;;, 200;3;3,1,1;;; }\n"
           "  AnimationKey { 0; 2; 0;4;1,0,0,0;;, 200;4;0.70710678,0,0.70710678,0;;; }\n"
           " }\n"
           " Animation { { Knee } AnimationKey { 4; 1; 50;16;" + knee + ";;; } }\n"
           " Animation { { Tail } AnimationKey { 2; 2; 150;3;1,0,0;;, 50;3;0,0,0;;; } }\n"
           "}\n"
           "AnimationSet Idle { }\n";
}

// Parses the text, then builds the controller from the parsed sets. A parse error is reported as a
// test failure here, while a refusal by Create shows as a null result with its reason in *error.
// The parsed file is a local and is gone when the caller gets the controller.
std::unique_ptr<AnimationController> Controller(const std::string& text, std::string* error = nullptr) {
    XFileData file;
    std::string parseError;
    EXPECT_TRUE(ParseXFile(reinterpret_cast<const uint8_t*>(text.data()), text.size(), kMeshManaged, file, &parseError))
        << parseError;
    return AnimationController::Create(file.animationSets, file.ticksPerSecond, error);
}

// The rotation by `degrees` about y, as GetSRT gives it.
Quat AboutY(float degrees) { return QuaternionRotationAxis({0, 1, 0}, degrees * kPi / 180); }

TEST(AnimationController, SetsKeepTheirNamesTimingAndKeys) {
    auto controller = Controller(Walk(true));
    ASSERT_TRUE(controller);
    ASSERT_EQ(controller->GetNumAnimationSets(), 2u);
    // With two sets, index 2 is the first one past the end and gives null.
    EXPECT_FALSE(controller->GetAnimationSet(2));
    EXPECT_EQ(controller->GetAnimationSetByName("Idle"), controller->GetAnimationSet(1));
    EXPECT_FALSE(controller->GetAnimationSetByName("idle"));

    const KeyframedAnimationSet& walk = *controller->GetAnimationSet(0);
    EXPECT_STREQ(walk.GetName(), "Walk");
    EXPECT_EQ(walk.GetSourceTicksPerSecond(), 100.0);
    EXPECT_EQ(walk.GetPeriod(), 2.0);   // the last key of any channel, tick 200
    EXPECT_EQ(controller->GetAnimationSet(1)->GetPeriod(), 0.0);
    ASSERT_EQ(walk.GetNumAnimations(), 3u);
    EXPECT_STREQ(walk.GetAnimationNameByIndex(1), "Knee");
    EXPECT_EQ(walk.GetAnimationNameByIndex(3), nullptr);
    // Starts at a value no animation here has, so the 2 below must have been written by the
    // lookup.
    uint32_t index = 99;
    EXPECT_TRUE(walk.GetAnimationIndexByName("Tail", &index));
    EXPECT_EQ(index, 2u);
    EXPECT_FALSE(walk.GetAnimationIndexByName("tail", &index));

    // Channels hold the keys as the file gives them, rotations included, in
    // time order.
    ASSERT_EQ(walk.GetNumTranslationKeys(0), 3u);
    // ASSERT, not EXPECT: the key getters below copy into arrays of fixed size, and a larger count
    // would write past them.
    ASSERT_EQ(walk.GetNumScaleKeys(0), 2u);
    ASSERT_EQ(walk.GetNumRotationKeys(0), 2u);
    KeyQuaternion rotations[2];
    walk.GetRotationKeys(0, rotations);
    // The file puts w first: its 1,0,0,0 is x, y, z = 0 and w = 1 here.
    EXPECT_EQ(rotations[0], (KeyQuaternion{0, Quat{0, 0, 0, 1}}));
    EXPECT_EQ(rotations[1], (KeyQuaternion{200, Quat{0, 0.70710678f, 0, 0.70710678f}}));
    KeyVector3 tail[2];
    ASSERT_EQ(walk.GetNumTranslationKeys(2), 2u);
    walk.GetTranslationKeys(2, tail);
    // The file gives tick 150 before tick 50; the channel has them the other way round.
    EXPECT_EQ(tail[0], (KeyVector3{50, Vec3{0, 0, 0}}));
    EXPECT_EQ(tail[1], (KeyVector3{150, Vec3{1, 0, 0}}));
    EXPECT_EQ(walk.GetNumRotationKeys(2), 0u);
    EXPECT_EQ(walk.GetNumScaleKeys(7), 0u);

    // Without AnimTicksPerSecond a file counts 4800 ticks a second.
    auto slow = Controller(Walk(false));
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->GetAnimationSet(0)->GetSourceTicksPerSecond(), 4800.0);
    EXPECT_DOUBLE_EQ(slow->GetAnimationSet(0)->GetPeriod(), 200.0 / 4800.0);
}

TEST(AnimationController, SrtAtKeyTimesAndBetweenThem) {
    auto controller = Controller(Walk(true));
    ASSERT_TRUE(controller);
    const KeyframedAnimationSet& walk = *controller->GetAnimationSet(0);
    // At 0.5 s, tick 50, the move is halfway from key 0 to key 100, so x is 5. Scale and rotation
    // have keys at 0 and 200 and are a quarter of the way: 1 + 2 / 4 = 1.5 and 90 / 4 = 22.5
    // degrees, negative because GetSRT gives the conjugate.
    const struct {
        double seconds;
        Vec3 translation, scale;
        float degrees;   // about y; the file's keys are the conjugates
    } cases[] = {
        {0.0, {0, 0, 0}, {1, 1, 1}, 0},
        {0.5, {5, 0, 0}, {1.5f, 1, 1}, -22.5f},
        {1.0, {10, 0, 0}, {2, 1, 1}, -45},
        {1.5, {10, 10, 0}, {2.5f, 1, 1}, -67.5f},
        {2.0, {10, 20, 0}, {3, 1, 1}, -90},
        {3.0, {10, 20, 0}, {3, 1, 1}, -90},   // after the last key: held there
        {-1.0, {0, 0, 0}, {1, 1, 1}, 0},      // before the first: held at it
    };
    for (const auto& c : cases) {
        Vec3 s, t;
        Quat r;
        walk.GetSRT(c.seconds, 0, &s, &r, &t);
        EXPECT_TRUE(Near(t, c.translation, 1e-4f)) << c.seconds;
        EXPECT_TRUE(Near(s, c.scale, 1e-5f)) << c.seconds;
        // Near rather than SameRotation, so the sign of the quaternion is checked as well.
        EXPECT_TRUE(Near(r, AboutY(c.degrees), 1e-5f)) << c.seconds;
    }

    // A channel that starts late, and channels without keys.
    Vec3 s, t;
    Quat r;
    // 0.75 s is tick 75, a quarter of the way from Tail's key at 50 to the one at 150. Its scale
    // and rotation channels are empty and give the defaults.
    walk.GetSRT(0.75, 2, &s, &r, &t);
    EXPECT_TRUE(Near(t, {0.25f, 0, 0}));
    EXPECT_EQ(s, (Vec3{1, 1, 1}));
    EXPECT_EQ(r, Quat{});
    walk.GetSRT(0.75, 9, &s, &r, &t);   // no such animation
    // t still held 0.25 from the call before, so this also shows that an unknown index writes the
    // outputs.
    EXPECT_EQ(t, Vec3{});
    EXPECT_EQ(s, (Vec3{1, 1, 1}));

    // A single matrix key, split into its channels, holds at every time.
    for (double seconds : {0.0, 0.5, 1.9}) {
        // The key sits at 0.5 s; the three times lie before, on and after it.
        walk.GetSRT(seconds, 1, &s, &r, &t);
        EXPECT_TRUE(Near(s, {2, 2, 2})) << seconds;
        EXPECT_TRUE(Near(t, {1, 2, 3})) << seconds;
        EXPECT_TRUE(Near(MatrixTransformation(s, r, t), KneeMatrix(), 1e-5f)) << seconds;
    }
    KeyQuaternion stored;
    walk.GetRotationKeys(1, &stored);
    // r is left from the last pass of the loop. The stored key keeps the file's sense of rotation,
    // the opposite of what GetSRT returns.
    EXPECT_TRUE(Near(stored.Value, QuaternionConjugate(r)));
}

TEST(AnimationController, PositionsWrapIntoThePeriod) {
    auto controller = Controller(Walk(true));
    ASSERT_TRUE(controller);
    const KeyframedAnimationSet& walk = *controller->GetAnimationSet(0);   // period 2
    // The result lies in [0, period): 2.0 becomes 0, and -4.5 plus three periods becomes 1.5.
    // GetSRT does not wrap by itself, as the test above finds the last key held at 3 s.
    const std::pair<double, double> cases[] = {
        {0.0, 0.0}, {0.5, 0.5}, {2.0, 0.0}, {5.0, 1.0}, {-1.0, 1.0}, {-4.5, 1.5},
    };
    for (auto [position, periodic] : cases) EXPECT_DOUBLE_EQ(walk.GetPeriodicPosition(position), periodic) << position;
    EXPECT_EQ(controller->GetAnimationSet(1)->GetPeriodicPosition(3.0), 0.0);   // no keys, no period
}

// Each text is well formed and parses, so the refusal comes from AnimationController::Create,
// which checks the number of values against the key type.
TEST(AnimationController, KeysOfTheWrongShapeAreRefused) {
    const std::pair<const char*, const char*> cases[] = {
        {"AnimationKey { 0; 1; 0;3;1,0,0;;; }", "AnimationKey: a key of type 0 needs 4 values"},
        {"AnimationKey { 2; 1; 0;4;1,0,0,0;;; }", "AnimationKey: a key of type 2 needs 3 values"},
        {"AnimationKey { 4; 1; 0;9;1,0,0,0,1,0,0,0,1;;; }", "AnimationKey: a key of type 4 needs 16 values"},
        {"AnimationKey { 7; 1; 0;3;1,0,0;;; }", "AnimationKey: unknown key type 7"},
    };
    for (auto [key, reason] : cases) {
        std::string error;
        auto controller =
            Controller(std::string("xof 0303txt 0032 AnimationSet S { Animation { { Hip } ") + key + " } }", &error);
        EXPECT_FALSE(controller) << key;
        EXPECT_EQ(error, reason);
    }
}

} // namespace

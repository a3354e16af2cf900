// ERotation: the three forms kept in step, yaw/pitch/roll, looking along a
// direction (straight up and down included), turning, slerp, angles, saved bytes.
#include "base/ERotation.h"
#include "tests/platform/math/Near.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace {

// Checks that ERotation's quaternion, matrix and axis vectors describe one orientation after
// whatever call changed it. Consistent holds that rule and HasAxes compares the axes with
// hand-worked ones, so a typical test makes a change, checks the axes for the right turn and then
// runs Consistent for agreement between the forms. Values built from a direction pass 0 as the
// expected last matrix element, the others use the default 1. The later tests turn to the saved
// bytes, where GoldenValue is out of step on purpose so that a rebuild on loading would show.
constexpr float kHalfPi = kPi / 2;
// About 0.7071, both the sine and the cosine of 45 degrees, so it serves as an axis component
// after an eighth of a turn and as a quaternion component for a quarter turn.
const float kS45 = std::sqrt(0.5f);

// The tests below compare whole objects with memcmp, which makes sense only for a type that is
// plain bytes.
static_assert(std::is_trivially_copyable_v<ERotation>);

// What every operation must leave behind: a unit quaternion whose matrix is the
// stored one, axes that are the matrix's rows, orthonormal and left-handed, and a
// last row of (0, 0, 0, 1), or (0, 0, 0, 0) after a direction was set.
::testing::AssertionResult Consistent(const ERotation& r, float last = 1) {
    if (std::fabs(Length(r.quaternion) - 1) > 1e-5f) return ::testing::AssertionFailure() << "quaternion " << r.quaternion;
    Mat4 turned = MatrixRotationQuaternion(r.quaternion);
    // The matrix rebuilt from the quaternion ends in 1, so the expected last element is put in
    // before comparing; otherwise a rotation set from a direction would fail here on that element
    // alone.
    turned.m[3][3] = last;
    if (!Near(turned, r.matrix))
        return ::testing::AssertionFailure() << "matrix " << r.matrix << " is not that of " << r.quaternion;
    if (!Near(r.matrix.Row3(0), r.right) || !Near(r.matrix.Row3(1), r.up) || !Near(r.matrix.Row3(2), r.forward))
        return ::testing::AssertionFailure() << "axes are not the rows of " << r.matrix;
    // With the unit lengths checked next, this also proves right angles: the cross product of two
    // unit vectors has length 1 only when they are perpendicular. It rules out a mirrored set too,
    // such as right +X, up +Y, forward -Z.
    if (!Near(Cross(r.right, r.up), r.forward)) return ::testing::AssertionFailure() << "right x up != forward";
    for (const Vec3& axis : {r.forward, r.right, r.up})
        if (std::fabs(Length(axis) - 1) > 1e-5f) return ::testing::AssertionFailure() << "axis " << axis;
    const Vec4 lastRow{r.matrix.m[3][0], r.matrix.m[3][1], r.matrix.m[3][2], r.matrix.m[3][3]};
    // Compared with == and not Near, since these four elements are set and not computed.
    if (!(lastRow == Vec4{0, 0, 0, last})) return ::testing::AssertionFailure() << "last row " << lastRow;
    return ::testing::AssertionSuccess();
}

struct Axes {
    Vec3 forward, right, up;
};

::testing::AssertionResult HasAxes(const ERotation& r, const Axes& a) {
    if (Near(r.forward, a.forward) && Near(r.right, a.right) && Near(r.up, a.up)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "forward " << r.forward << " right " << r.right << " up " << r.up;
}

TEST(ERotation, DefaultIsTheIdentity) {
    const ERotation r;
    EXPECT_EQ(r.quaternion, (Quat{0, 0, 0, 1}));
    EXPECT_EQ(r.matrix, Mat4{});
    EXPECT_EQ(r.forward, (Vec3{0, 0, 1}));
    EXPECT_EQ(r.right, (Vec3{1, 0, 0}));
    EXPECT_EQ(r.up, (Vec3{0, 1, 0}));
    EXPECT_EQ(r, kIdentityRotation);
    EXPECT_TRUE(Consistent(r));
}

// The quarter yaw plus quarter pitch case pins the order. Pitch first sends forward to (0, -1, 0),
// and the yaw about Y leaves it there; with yaw first, forward would go to (1, 0, 0) and the pitch
// about X would leave it there.
TEST(ERotation, YawPitchRoll) {
    struct Case {
        float yaw, pitch, roll;
        Axes axes;
    } cases[] = {
        {0, 0, 0, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
        {kHalfPi, 0, 0, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},      // turn right
        {kPi, 0, 0, {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}},         // turn round
        {0, kHalfPi, 0, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},      // look down
        {0, -kPi / 4, 0, {{0, kS45, kS45}, {1, 0, 0}, {0, kS45, -kS45}}}, // look up 45
        {0, 0, kHalfPi, {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}}},      // roll
        // Roll first, then pitch, then yaw.
        {kHalfPi, kHalfPi, 0, {{0, -1, 0}, {0, 0, -1}, {1, 0, 0}}},
        {kHalfPi, 0, kHalfPi, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
    };
    for (const auto& c : cases) {
        const ERotation r(c.yaw, c.pitch, c.roll);
        EXPECT_TRUE(HasAxes(r, c.axes)) << c.yaw << " " << c.pitch << " " << c.roll;
        EXPECT_TRUE(Consistent(r));
        ERotation s;
        // Starting from the identity, the setter must end up equal to the constructor given the
        // same angles.
        s.SetYawPitchRoll(c.yaw, c.pitch, c.roll);
        EXPECT_EQ(s, r);
    }
}

TEST(ERotation, LookAlongADirection) {
    struct Case {
        const char* name;
        Vec3 direction;
        Axes axes;
    } cases[] = {
        {"ahead, any length", {0, 0, 5}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}},
        {"along +X", {1, 0, 0}, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
        {"along -X", {-3, 0, 0}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}},
        {"behind", {0, 0, -1}, {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}},
        {"diagonal", {1, 0, 1}, {{kS45, 0, kS45}, {kS45, 0, -kS45}, {0, 1, 0}}},
        {"up 45", {0, 1, 1}, {{0, kS45, kS45}, {1, 0, 0}, {0, kS45, -kS45}}},
        // Straight up and down: world X stays right, as after a quarter pitch.
        {"straight up", {0, 1, 0}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}},
        {"straight down", {0, -2, 0}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}},
    };
    for (const auto& c : cases) {
        const ERotation r(c.direction);
        EXPECT_TRUE(HasAxes(r, c.axes)) << c.name;
        EXPECT_TRUE(Consistent(r, 0)) << c.name;
    }
    // The quaternion is the one of the same orientation built from angles.
    EXPECT_TRUE(SameRotation(ERotation(Vec3{0, 0, 5}).quaternion, Quat{}));
    // A quaternion and its negation are the same rotation, so two that were built by different
    // routes are not compared component by component.
    EXPECT_TRUE(SameRotation(ERotation(Vec3{1, 0, 0}).quaternion, ERotation(kHalfPi, 0, 0).quaternion));
    // Positive pitch looks down, so straight down matches +kHalfPi and straight up, on the next
    // line, -kHalfPi.
    EXPECT_TRUE(SameRotation(ERotation(Vec3{0, -1, 0}).quaternion, ERotation(0, kHalfPi, 0).quaternion));
    EXPECT_TRUE(SameRotation(ERotation(Vec3{0, 1, 0}).quaternion, ERotation(0, -kHalfPi, 0).quaternion));
}

// After a direction the matrix ends in 0, and so do its saved bytes.
TEST(ERotation, DirectionMatrixEndsInZero) {
    const ERotation r(Vec3{1, 0, 0});
    EXPECT_EQ(r.matrix.m[3][3], 0.0f);
    EXPECT_EQ(r.matrix.Row3(3), Vec3{});
    uint8_t bytes[ERotation::kBytes];
    r.ToBytes(bytes);
    // The quaternion takes the first 16 bytes and m[3][3] is the matrix's float 15, so its bytes
    // start at 16 + 15 * 4 = 76.
    const uint8_t last[4] = {bytes[16 + 60], bytes[16 + 61], bytes[16 + 62], bytes[16 + 63]};
    EXPECT_EQ(std::memcmp(last, "\0\0\0\0", 4), 0);
    ERotation back;
    ASSERT_TRUE(back.FromBytes(bytes));
    // Loading must keep the 0; a matrix rebuilt from the quaternion would end in 1 and differ
    // here.
    EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
    // A quaternion change brings the 1 back.
    ERotation turned = r;
    turned.SetYawPitchRoll(0.5f, 0, 0);
    EXPECT_EQ(turned.matrix.m[3][3], 1.0f);
}

// The expected right is up x forward: (1, 0, 0) x (0, 0, 1) = (0, -1, 0). In the second call up
// and forward are parallel and that product is zero, so another right is needed; with right (0, 0,
// 1), up becomes forward x right = (0, -1, 0).
TEST(ERotation, DirectionWithUp) {
    ERotation r;
    const Vec3 ahead{0, 0, 1}, sideways{1, 0, 0};
    r.SetDirectionAndUp(&ahead, &sideways); // lying on the right side
    EXPECT_TRUE(HasAxes(r, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}}));
    EXPECT_TRUE(Consistent(r, 0));
    // Along the up vector, off the world axes used to stand in for right.
    r.SetDirectionAndUp(&sideways, &sideways);
    EXPECT_TRUE(HasAxes(r, {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}));
    EXPECT_TRUE(Consistent(r, 0));
}

// A zero vector or a null pointer leaves the rotation as it was, and with two pointers one null is
// enough. Starting from three nonzero angles makes an accidental reset to the identity visible.
TEST(ERotation, NothingToLookAlongChangesNothing) {
    const ERotation before(0.3f, 0.2f, 0.1f);
    ERotation r = before;
    r.SetDirection(Vec3{0, 0, 0});
    EXPECT_EQ(r, before);
    r.SetDirection(nullptr);
    EXPECT_EQ(r, before);
    const Vec3 d{1, 0, 0};
    r.SetDirectionAndUp(&d, nullptr);
    r.SetDirectionAndUp(nullptr, &d);
    EXPECT_EQ(r, before);
    // The constructor has no earlier orientation to keep, so a zero direction gives the identity.
    EXPECT_EQ(ERotation(Vec3{0, 0, 0}), kIdentityRotation);
}

// The second turn tells the order apart: applied before the yaw, it would take forward to (0, -1,
// 0) instead of leaving it at (1, 0, 0). Its axis has length 2, which must not change the angle.
TEST(ERotation, RotateAxisAngleTurnsAfterTheCurrentOrientation) {
    ERotation r;
    r.RotateAxisAngle(Vec3{0, 1, 0}, kHalfPi);
    EXPECT_TRUE(HasAxes(r, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}));
    EXPECT_TRUE(Consistent(r));
    // Then a quarter turn about world X: forward along X stays, up tips to +Z and
    // right (which pointed along -Z) comes up to +Y.
    r.RotateAxisAngle(Vec3{2, 0, 0}, kHalfPi);
    EXPECT_TRUE(HasAxes(r, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
    EXPECT_TRUE(Consistent(r));
    const ERotation before = r;
    r.RotateAxisAngle(nullptr, 1.0f);
    EXPECT_EQ(r, before);
    r.RotateAxisAngle(Vec3{0, 0, 0}, 1.0f);
    // A zero axis need only keep the orientation within tolerance, while the null axis above must
    // leave the value equal.
    EXPECT_TRUE(HasAxes(r, {before.forward, before.right, before.up}));
}

TEST(ERotation, MultiplyIsThisThenQ) {
    ERotation r(0, kHalfPi, 0); // looking down
    r.Multiply(QuaternionRotationAxis({0, 1, 0}, kHalfPi));
    const ERotation expected(kHalfPi, kHalfPi, 0);
    // Near and not ==, because the two sides reach the orientation through different float
    // operations.
    EXPECT_TRUE(Near(r.matrix, expected.matrix));
    EXPECT_TRUE(Consistent(r));
    const ERotation before = r;
    r.Multiply(nullptr);
    EXPECT_EQ(r, before);
}

TEST(ERotation, SetQuaternionRebuilds) {
    ERotation r;
    // A quaternion holds the sine and cosine of half the angle, so a quarter turn about Y is (0,
    // sin 45, 0, cos 45).
    r.SetQuaternion(Quat{0, kS45, 0, kS45});
    EXPECT_TRUE(HasAxes(r, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}));
    EXPECT_TRUE(Consistent(r));
    const ERotation before = r;
    r.SetQuaternion(nullptr);
    EXPECT_EQ(r, before);
}

// The ends are exact: 0 keeps the current rotation and 1 lands on the target quaternion itself.
// Halfway to a 90 degree yaw is 45 degrees, hence forward (kS45, 0, kS45).
TEST(ERotation, SlerpTo) {
    const Quat quarter = QuaternionRotationAxis({0, 1, 0}, kHalfPi);
    ERotation r;
    r.SlerpTo(quarter, 0);
    EXPECT_EQ(r, kIdentityRotation);
    r.SlerpTo(quarter, 1);
    EXPECT_EQ(r.quaternion, quarter);
    EXPECT_TRUE(HasAxes(r, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}));

    ERotation half;
    const ERotation goal(kHalfPi, 0, 0);
    half.SlerpTo(&goal, 0.5f);
    EXPECT_TRUE(HasAxes(half, {{kS45, 0, kS45}, {kS45, 0, -kS45}, {0, 1, 0}}));
    EXPECT_TRUE(Consistent(half));

    const ERotation before = half;
    // The casts pick an overload; a bare nullptr would fit both pointer types and not compile.
    half.SlerpTo(static_cast<const Quat*>(nullptr), 0.5f);
    half.SlerpTo(static_cast<const ERotation*>(nullptr), 0.5f);
    EXPECT_EQ(half, before);
}

// GetAngles takes pitch, yaw, roll while the constructor takes yaw, pitch, roll. Negative angles
// come back a full turn higher, so a yaw of -pi/2 reads as 3 pi/2. The cases keep pitch inside a
// quarter turn either way, as at exactly +-pi/2 yaw and roll turn about one line and cannot be
// told apart.
TEST(ERotation, GetAnglesGivesBackTheAngles) {
    struct Case {
        float yaw, pitch, roll;       // built from
        float outPitch, outYaw, outRoll; // read back, each in [0, 2 pi)
    } cases[] = {
        {0, 0, 0, 0, 0, 0},
        {kHalfPi, 0, 0, 0, kHalfPi, 0},
        {-kHalfPi, 0, 0, 0, 3 * kHalfPi, 0},
        {0, 0.5f, 0, 0.5f, 0, 0},
        {0, -0.5f, 0, kTwoPi - 0.5f, 0, 0},
        {0, 0, 1.0f, 0, 0, 1.0f},
        {2.0f, 0.3f, 0.7f, 0.3f, 2.0f, 0.7f},
        {4.0f, -1.0f, 5.0f, kTwoPi - 1.0f, 4.0f, 5.0f},
    };
    for (const auto& c : cases) {
        const ERotation r(c.yaw, c.pitch, c.roll);
        // -1 lies outside [0, 2 pi), so an output that was not written cannot pass for an angle.
        float pitch = -1, yaw = -1, roll = -1;
        r.GetAngles(&pitch, &yaw, &roll);
        EXPECT_NEAR(pitch, c.outPitch, 1e-4f) << c.yaw << " " << c.pitch << " " << c.roll;
        EXPECT_NEAR(yaw, c.outYaw, 1e-4f) << c.yaw << " " << c.pitch << " " << c.roll;
        EXPECT_NEAR(roll, c.outRoll, 1e-4f) << c.yaw << " " << c.pitch << " " << c.roll;
    }
    float a = -1, b = -1;
    // One null output makes the whole call do nothing; the other two are not filled in.
    ERotation(1, 1, 1).GetAngles(&a, &b, nullptr);
    EXPECT_EQ(a, -1.0f);
    EXPECT_EQ(b, -1.0f);
}

// Runs 600 changes in a row, so rounding that piled up in the quaternion's length or the axes
// would pass the tolerances. Each round ends in a quaternion change, so the last element is 1.
TEST(ERotation, StaysConsistentThroughManyChanges) {
    ERotation r(0.4f, 0.1f, -0.2f);
    for (int i = 0; i < 200; ++i) {
        r.RotateAxisAngle(Vec3{0.3f, 1, -0.2f}, 0.37f);
        r.Multiply(QuaternionRotationYawPitchRoll(0.01f * i, -0.02f, 0.05f));
        r.SlerpTo(ERotation(Vec3{1, 2, 3}).quaternion, 0.1f);
    }
    EXPECT_TRUE(Consistent(r));
}

// The saved form, float by float, as IEEE bit patterns.
const uint32_t kGoldenFloats[29] = {
    0x3F000000, 0xBF000000, 0x3F000000, 0x3F000000, // quaternion 0.5 -0.5 0.5 0.5
    0x3F800000, 0x00000000, 0x00000000, 0x00000000, // matrix row 0: 1 0 0 0
    0x00000000, 0x40000000, 0x00000000, 0x00000000, // row 1: 0 2 0 0
    0x00000000, 0x00000000, 0xBF800000, 0x00000000, // row 2: 0 0 -1 0
    0x41200000, 0x00000000, 0x00000000, 0x00000000, // row 3: 10 0 0 0 (last element 0)
    0x00000000, 0x00000000, 0x3F800000,             // forward 0 0 1
    0x3F800000, 0x00000000, 0x00000000,             // right 1 0 0
    0x00000000, 0x3F800000, 0x00000000,             // up 0 1 0
};

// Fields are written directly and do not match each other: the matrix is not the quaternion's, and
// the axes stay those of the identity. A loader that recomputed one form from another could not
// give this value back.
ERotation GoldenValue() {
    ERotation r;
    r.quaternion = {0.5f, -0.5f, 0.5f, 0.5f};
    r.matrix.m[1][1] = 2;
    r.matrix.m[2][2] = -1;
    r.matrix.m[3][0] = 10;
    r.matrix.m[3][3] = 0;
    return r;
}

TEST(ERotation, SavedBytesAreGolden) {
    uint8_t expected[ERotation::kBytes];
    // Writes each float's lowest byte first whatever the machine's own order, so 0xBF000000
    // becomes 00 00 00 BF. The 29 floats are 4 for the quaternion, 16 for the matrix and 9 for the
    // axes, 116 bytes in all.
    for (int i = 0; i < 29; ++i)
        for (int b = 0; b < 4; ++b) expected[i * 4 + b] = static_cast<uint8_t>(kGoldenFloats[i] >> (8 * b));

    uint8_t bytes[ERotation::kBytes];
    GoldenValue().ToBytes(bytes);
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);

    // Read back as stored: nothing is rebuilt, the odd matrix included.
    ERotation back(1, 2, 3);
    // The target was built from other angles because many golden floats equal the identity's, and
    // a field left unread would go unnoticed in a default object.
    ASSERT_TRUE(back.FromBytes(expected));
    EXPECT_EQ(back, GoldenValue());
    uint8_t again[ERotation::kBytes];
    back.ToBytes(again);
    EXPECT_EQ(std::memcmp(again, expected, sizeof again), 0);
}

TEST(ERotation, ComputedValuesRoundTripExactly) {
    for (const ERotation& r : {ERotation(0.3f, -1.1f, 2.9f), ERotation(Vec3{0, -1, 0}), ERotation(Vec3{-2, 1, 7})}) {
        uint8_t bytes[ERotation::kBytes];
        r.ToBytes(bytes);
        ERotation back;
        ASSERT_TRUE(back.FromBytes(bytes));
        // Stricter than ==, which takes 0.0 and -0.0 for equal; memcmp wants the same bits.
        EXPECT_EQ(std::memcmp(&back, &r, sizeof r), 0);
    }
}

// A quiet NaN, +infinity and -infinity are put in turn into one matrix element. It lies behind the
// quaternion in the saved form, so a loader that stored floats as it checked them would already
// have changed r when it refused; r must still equal before.
TEST(ERotation, BytesWithNaNOrInfinityAreRefused) {
    const ERotation before(0.5f, 0.5f, 0.5f);
    for (uint32_t bad : {0x7FC00000u, 0x7F800000u, 0xFF800000u}) {
        uint8_t bytes[ERotation::kBytes];
        GoldenValue().ToBytes(bytes);
        // m[1][1] is matrix float 1 * 4 + 1 = 5, so it starts at byte 16 + 20 = 36.
        for (int b = 0; b < 4; ++b) bytes[16 + 5 * 4 + b] = static_cast<uint8_t>(bad >> (8 * b)); // matrix m[1][1]
        ERotation r = before;
        EXPECT_FALSE(r.FromBytes(bytes)) << std::hex << bad;
        EXPECT_EQ(r, before);
    }
}

} // namespace

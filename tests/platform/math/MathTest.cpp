// Vectors, matrices, quaternions and planes against hand-computed values: row
// vectors, left-handed, positive yaw turning +Z towards +X.
#include "platform/math/Math.h"
#include "tests/platform/math/Near.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <type_traits>

namespace {

constexpr float kHalfPi = kPi / 2;
const float kS45 = std::sqrt(0.5f); // sin and cos of 45 degrees

// Trivially copyable types can be copied as raw bytes, and standard layout gives their members a
// predictable order in memory.
static_assert(std::is_trivially_copyable_v<Vec3> && std::is_trivially_copyable_v<Mat4>);
static_assert(std::is_trivially_copyable_v<Quat> && std::is_standard_layout_v<Mat4>);
// Pins the members to consecutive 4-byte floats without padding: the fourth one starts at 3 * 4 =
// 12. Adding or moving a member stops the build here.
static_assert(offsetof(Quat, w) == 12 && offsetof(Vec3, z) == 8 && offsetof(Plane, d) == 12);

TEST(Vectors, BasicOperations) {
    const Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    // Exact comparison works here because these inputs and results are small whole numbers that
    // floats hold exactly.
    EXPECT_EQ(Cross(x, y), z);
    EXPECT_EQ(Cross(y, z), x);
    EXPECT_EQ(Cross(z, x), y);
    // 1 * 4 - 2 * 5 + 3 * 6 = 12.
    EXPECT_EQ(Dot(Vec3{1, 2, 3}, Vec3{4, -5, 6}), 12.0f);
    EXPECT_EQ(Length(Vec3{3, 4, 12}), 13.0f);
    // The length is 5. The result is compared with a tolerance, as 0.6 and 0.8 have no exact float
    // form.
    EXPECT_TRUE(Near(Normalize(Vec3{0, 3, 4}), Vec3{0, 0.6f, 0.8f}));
    // A zero vector comes back as zero rather than as a division by its length.
    EXPECT_EQ(Normalize(Vec3{}), Vec3{});
    EXPECT_EQ(Lerp(Vec3{0, 0, 0}, Vec3{2, 4, -8}, 0.25f), (Vec3{0.5f, 1, -2}));
    // Works on each component separately, so the result need not equal either input.
    EXPECT_EQ(Minimize(Vec3{1, 5, -2}, Vec3{3, 0, -1}), (Vec3{1, 0, -2}));
    EXPECT_EQ(Maximize(Vec3{1, 5, -2}, Vec3{3, 0, -1}), (Vec3{3, 5, -1}));
    Vec3 v{1, 2, 3};
    // The index operator gives access to the component itself, so the write changes z: 1 + 2 + 7 =
    // 10.
    v[2] = 7;
    EXPECT_EQ(v[0] + v[1] + v[2], 10.0f);
}

TEST(Vectors, TransformsOfPointsDirectionsAndFourVectors) {
    // Scales first and then moves, so a point (1, 1, 1) becomes 2 + 1, 2 + 2, 2 + 3.
    Mat4 m = MatrixScaling(2, 2, 2) * MatrixTranslation(1, 2, 3);
    EXPECT_EQ(TransformCoord(Vec3{1, 1, 1}, m), (Vec3{3, 4, 5}));
    // A direction takes the scaling but not the translation, just like the 4-vector with w = 0
    // below.
    EXPECT_EQ(TransformNormal(Vec3{1, 1, 1}, m), (Vec3{2, 2, 2}));
    EXPECT_EQ(Transform(Vec3{1, 1, 1}, m), (Vec4{3, 4, 5, 1}));
    EXPECT_EQ(Transform(Vec4{1, 1, 1, 0}, m), (Vec4{2, 2, 2, 0}));
    // A projective w is divided out of a point, not out of a 4-vector.
    Mat4 p;
    // Turns the default identity into a matrix that gives each point w = 2.
    p.m[3][3] = 2;
    EXPECT_EQ(TransformCoord(Vec3{2, 4, 6}, p), (Vec3{1, 2, 3}));
    EXPECT_EQ(Transform(Vec3{2, 4, 6}, p), (Vec4{2, 4, 6, 2}));
    // A point on the camera plane (w = 0) stays finite.
    p.m[3][3] = 0;
    // With w = 0 the division is left out and x, y and z come back as they are.
    EXPECT_EQ(TransformCoord(Vec3{2, 4, 6}, p), (Vec3{2, 4, 6}));
}

// One table row: carrying the point in through the matrix has to give out.
struct RotationCase {
    const char* name;
    Mat4 matrix;
    Vec3 in, out;
};

// Checks the turning direction of each axis and the order in yaw-pitch-roll: roll is applied
// first, then pitch, then yaw. For pitch then yaw, up goes from +Y to +Z by the pitch and on to +X
// by the yaw. Swapping the order would leave +Y at +Z.
TEST(Matrices, BasicRotationsTurnTheAxes) {
    const RotationCase cases[] = {
        {"yaw +Z to +X", MatrixRotationY(kHalfPi), {0, 0, 1}, {1, 0, 0}},
        {"yaw +X to -Z", MatrixRotationY(kHalfPi), {1, 0, 0}, {0, 0, -1}},
        {"pitch +Z to -Y (looks down)", MatrixRotationX(kHalfPi), {0, 0, 1}, {0, -1, 0}},
        {"pitch +Y to +Z", MatrixRotationX(kHalfPi), {0, 1, 0}, {0, 0, 1}},
        {"roll +X to +Y", MatrixRotationZ(kHalfPi), {1, 0, 0}, {0, 1, 0}},
        {"roll +Y to -X", MatrixRotationZ(kHalfPi), {0, 1, 0}, {-1, 0, 0}},
        {"axis Y like yaw", MatrixRotationAxis({0, 1, 0}, kHalfPi), {0, 0, 1}, {1, 0, 0}},
        {"axis length ignored", MatrixRotationAxis({0, 5, 0}, kHalfPi), {0, 0, 1}, {1, 0, 0}},
        {"axis -X like negative pitch", MatrixRotationAxis({-1, 0, 0}, kHalfPi), {0, 0, 1}, {0, 1, 0}},
        {"diagonal axis cycles x->y", MatrixRotationAxis({1, 1, 1}, 2 * kPi / 3), {1, 0, 0}, {0, 1, 0}},
        {"diagonal axis cycles z->x", MatrixRotationAxis({1, 1, 1}, 2 * kPi / 3), {0, 0, 1}, {1, 0, 0}},
        {"zero axis is no turn", MatrixRotationAxis({0, 0, 0}, 1.0f), {1, 2, 3}, {1, 2, 3}},
        {"yaw of ypr", MatrixRotationYawPitchRoll(kHalfPi, 0, 0), {0, 0, 1}, {1, 0, 0}},
        {"pitch then yaw: forward", MatrixRotationYawPitchRoll(kHalfPi, kHalfPi, 0), {0, 0, 1}, {0, -1, 0}},
        {"pitch then yaw: right", MatrixRotationYawPitchRoll(kHalfPi, kHalfPi, 0), {1, 0, 0}, {0, 0, -1}},
        {"pitch then yaw: up", MatrixRotationYawPitchRoll(kHalfPi, kHalfPi, 0), {0, 1, 0}, {1, 0, 0}},
        {"roll then yaw: right", MatrixRotationYawPitchRoll(kHalfPi, 0, kHalfPi), {1, 0, 0}, {0, 1, 0}},
        {"roll then yaw: up", MatrixRotationYawPitchRoll(kHalfPi, 0, kHalfPi), {0, 1, 0}, {0, 0, 1}},
        {"roll then pitch: up", MatrixRotationYawPitchRoll(0, kHalfPi, kHalfPi), {0, 1, 0}, {-1, 0, 0}},
        {"quaternion about Y", MatrixRotationQuaternion({0, kS45, 0, kS45}), {0, 0, 1}, {1, 0, 0}},
        {"quaternion about X", MatrixRotationQuaternion({kS45, 0, 0, kS45}), {0, 0, 1}, {0, -1, 0}},
    };
    // Compared with a tolerance, since the cosine of a float quarter turn is not exactly 0. The
    // row's name tells which case failed.
    for (const auto& c : cases) EXPECT_TRUE(Near(TransformCoord(c.in, c.matrix), c.out)) << c.name;
}

TEST(Matrices, ProductIsFirstThenSecond) {
    // A point is scaled before it is moved: (1,0,0) * 2 + (10,0,0).
    EXPECT_EQ(TransformCoord(Vec3{1, 0, 0}, MatrixScaling(2, 2, 2) * MatrixTranslation(10, 0, 0)),
              (Vec3{12, 0, 0}));
    // In the other order the offset is scaled as well: (1 + 10) * 2 = 22.
    EXPECT_EQ(TransformCoord(Vec3{1, 0, 0}, MatrixTranslation(10, 0, 0) * MatrixScaling(2, 2, 2)),
              (Vec3{22, 0, 0}));
    // The arguments come as yaw, pitch, roll, but the product applies them as roll, pitch, yaw.
    EXPECT_TRUE(Near(MatrixRotationYawPitchRoll(0.3f, -0.7f, 1.1f),
                     MatrixRotationZ(1.1f) * MatrixRotationX(-0.7f) * MatrixRotationY(0.3f)));
}

TEST(Matrices, Transformation) {
    const Quat yaw90{0, kS45, 0, kS45};
    const Vec3 scale{2, 2, 2}, move{10, 0, 0};
    // Scaled to (2,0,0), turned to (0,0,-2), moved to (10,0,-2).
    const Mat4 world = MatrixTransformation(scale, yaw90, move);
    EXPECT_TRUE(Near(TransformCoord(Vec3{1, 0, 0}, world), Vec3{10, 0, -2}));
    EXPECT_TRUE(Near(world, MatrixScaling(2, 2, 2) * MatrixRotationY(kHalfPi) * MatrixTranslation(10, 0, 0)));
    // The pointer form takes scaling centre, scaling rotation, scaling, rotation centre, rotation
    // and translation. A null leaves that step out, so these three alone must match the short
    // form.
    EXPECT_TRUE(Near(MatrixTransformation(nullptr, nullptr, &scale, nullptr, &yaw90, &move), world));
    // With each step left out, the exact identity remains.
    EXPECT_EQ(MatrixTransformation(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), Mat4{});

    // The rotation centre stays where it is; other points turn about it.
    const Vec3 centre{5, 0, 5};
    const Mat4 aboutCentre = MatrixTransformation(nullptr, nullptr, nullptr, &centre, &yaw90, nullptr);
    EXPECT_TRUE(Near(TransformCoord(centre, aboutCentre), centre));
    // The offset from the centre is (0, 0, 1); the yaw turns it to (1, 0, 0), and adding the
    // centre gives (6, 0, 5).
    EXPECT_TRUE(Near(TransformCoord(Vec3{5, 0, 6}, aboutCentre), Vec3{6, 0, 5}));

    // Scaling about a centre along a turned frame: the centre stays, and a
    // non-uniform scale along the turned X axis stretches world Z.
    const Vec3 stretchX{3, 1, 1};
    // The yaw takes the X axis to world -Z, so the factor 3 acts along world Z.
    const Mat4 stretched = MatrixTransformation(&centre, &yaw90, &stretchX, nullptr, nullptr, nullptr);
    EXPECT_TRUE(Near(TransformCoord(centre, stretched), centre));
    // The offset of 1 in z becomes 3, hence 5 + 3 = 8.
    EXPECT_TRUE(Near(TransformCoord(Vec3{5, 0, 6}, stretched), Vec3{5, 0, 8}));
    // An offset along world X lies across the stretched axis and keeps its length.
    EXPECT_TRUE(Near(TransformCoord(Vec3{6, 0, 5}, stretched), Vec3{6, 0, 5}));
}

// Each case gives a world point and where the camera must see it: x to the right, y up, z the
// distance ahead. In the last case the part of (0, 1, 1) along the view direction drops out, which
// leaves +Y as up.
TEST(Matrices, LookAtLH) {
    struct Case {
        Vec3 eye, at, up, point, inView;
    } cases[] = {
        // Straight down +Z from z = -5: the origin is 5 in front.
        {{0, 0, -5}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, 5}},
        {{0, 0, -5}, {0, 0, 0}, {0, 1, 0}, {1, 2, 0}, {1, 2, 5}},
        {{1, 2, 3}, {1, 2, 4}, {0, 1, 0}, {1, 2, 4}, {0, 0, 1}},
        // Looking along +X: world -Z is to the right, +Y still up.
        {{0, 0, 0}, {3, 0, 0}, {0, 1, 0}, {0, 0, -1}, {1, 0, 0}},
        {{0, 0, 0}, {3, 0, 0}, {0, 1, 0}, {2, 1, 0}, {0, 1, 2}},
        // The up vector need not be perpendicular to the view direction.
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {0, 1, 0}},
    };
    for (const auto& c : cases) {
        const Mat4 view = MatrixLookAtLH(c.eye, c.at, c.up);
        EXPECT_TRUE(Near(TransformCoord(c.point, view), c.inView)) << "eye " << c.eye << " at " << c.at;
        // A view matrix keeps w at 1, so the last column must hold exact constants, not nearly
        // right ones.
        EXPECT_EQ(view.m[0][3], 0.0f);
        EXPECT_EQ(view.m[3][3], 1.0f);
    }
}

TEST(Matrices, PerspectiveFovLH) {
    // 90 degrees high, twice as wide as high, depth 1..101.
    const Mat4 p = MatrixPerspectiveFovLH(kHalfPi, 2, 1, 101);
    Mat4 expected;
    // Half of 90 degrees has cotangent 1, which is the y scale; dividing by the aspect of 2 gives
    // 0.5 for x.
    expected.m[0][0] = 0.5f;
    expected.m[1][1] = 1;
    // far / (far - near) = 101 / 100. The -1.01 below is minus the near distance times this, which
    // puts the near plane at depth 0.
    expected.m[2][2] = 1.01f;
    // Copies the view depth into w, so that the later division makes distant things smaller.
    expected.m[2][3] = 1;
    expected.m[3][2] = -1.01f;
    // The default matrix is the identity, so its 1 in this corner has to be cleared.
    expected.m[3][3] = 0;
    EXPECT_TRUE(Near(p, expected));
    struct Case {
        Vec3 in, out;
    } cases[] = {
        {{0, 0, 1}, {0, 0, 0}},       // near plane: depth 0
        {{0, 0, 101}, {0, 0, 1}},     // far plane: depth 1
        {{2, 1, 1}, {1, 1, 0}},       // top right corner of the near plane
        {{-20, -10, 10}, {-1, -1, 0.909f}},
    };
    // For the last row w is 10: x is -20 * 0.5 / 10 = -1, y is -10 / 10 = -1, and depth is (10 *
    // 1.01 - 1.01) / 10 = 0.909.
    for (const auto& c : cases) EXPECT_TRUE(Near(TransformCoord(c.in, p), c.out)) << c.in;
}

TEST(Matrices, OrthoLH) {
    // The volume is 4 wide, 2 high and runs from depth 1 to 11. So x = 2 and y = 1 are its top
    // right edge, and z = 6 lies half way: (6 - 1) / 10 = 0.5.
    const Mat4 o = MatrixOrthoLH(4, 2, 1, 11);
    struct Case {
        Vec3 in, out;
    } cases[] = {
        {{2, 1, 1}, {1, 1, 0}},
        {{-2, -1, 11}, {-1, -1, 1}},
        {{0, 0, 6}, {0, 0, 0.5f}},
    };
    for (const auto& c : cases) EXPECT_TRUE(Near(TransformCoord(c.in, o), c.out)) << c.in;
    // An orthographic projection leaves w at 1, so size does not change with depth.
    EXPECT_EQ(o.m[3][3], 1.0f);
}

TEST(Matrices, InverseTimesMatrixIsIdentity) {
    Mat4 general;
    const float values[16] = {2, 1, 0, 3, -1, 4, 2, 0, 0, 5, 1, -2, 1, 0, 3, 7};
    // Fills the matrix row by row: index 6 goes to row 1, column 2.
    for (int i = 0; i < 16; ++i) general.m[i / 4][i % 4] = values[i];
    const Mat4 cases[] = {
        Mat4{},
        MatrixTranslation(1, 2, 3),
        MatrixScaling(2, 3, 4),
        MatrixTransformation(Vec3{2, 0.5f, 3}, QuaternionRotationYawPitchRoll(0.4f, -1.2f, 2.5f), Vec3{-4, 7, 1}),
        MatrixLookAtLH({3, 4, -5}, {0, 1, 0}, {0, 1, 0}),
        MatrixPerspectiveFovLH(1.0f, 1.333f, 1, 1000),
        general,
    };
    for (const auto& m : cases) {
        Mat4 inv;
        // Stops the test on failure, since a failed inverse leaves the output unwritten and the
        // products below would mean nothing.
        ASSERT_TRUE(MatrixInverse(m, &inv)) << m;
        // Both orders are tried, as an error can hide in one of them. The tolerance is stated
        // because rounding grows in cases such as the projection with depth 1 to 1000.
        EXPECT_TRUE(Near(inv * m, Mat4{}, 1e-4f)) << m;
        EXPECT_TRUE(Near(m * inv, Mat4{}, 1e-4f)) << m;
    }
    float det = 0;
    Mat4 inv;
    ASSERT_TRUE(MatrixInverse(MatrixTranslation(1, 2, 3), &inv, &det));
    EXPECT_EQ(inv, MatrixTranslation(-1, -2, -3));
    EXPECT_EQ(det, 1.0f);
    // The output matrix may be null when only the determinant is wanted; here it is 2 * 3 * 4.
    EXPECT_TRUE(MatrixInverse(MatrixScaling(2, 3, 4), nullptr, &det));
    EXPECT_EQ(det, 24.0f);
    // The four terms are 2 * -18, -1 * -17, 0 and -3 * -21, that is -36 + 17 + 0 + 63.
    EXPECT_EQ(MatrixDeterminant(general), 44.0f); // expanded along the first row
    EXPECT_EQ(MatrixTranspose(MatrixTranspose(general)), general);
}

TEST(Matrices, SingularInverseFailsAndLeavesTheOutput) {
    Mat4 flat = MatrixScaling(1, 0, 1); // squashes everything into a plane
    // Recognisable values, so that a write on the failure path would show.
    Mat4 out = MatrixTranslation(9, 9, 9);
    float det = 5;
    EXPECT_FALSE(MatrixInverse(flat, &out, &det));
    // The determinant is written even when the inverse fails: the 5 becomes 0. Only the matrix
    // stays untouched.
    EXPECT_EQ(det, 0.0f);
    EXPECT_EQ(out, MatrixTranslation(9, 9, 9));
}

// A quaternion stores half the angle, so a quarter turn has the sine and cosine of 45 degrees and
// a half turn about -Z is (0, 0, -1, 0). In a product the left factor is applied first. Each
// component is then kS45 * kS45 = 0.5, and swapping the factors flips only the sign of z. Zero
// input, as an axis or as a quaternion, gives the identity.
TEST(Quaternions, HandComputedValues) {
    struct Case {
        const char* name;
        Quat got, expected;
    } cases[] = {
        {"axis Y quarter turn", QuaternionRotationAxis({0, 1, 0}, kHalfPi), {0, kS45, 0, kS45}},
        {"axis length ignored", QuaternionRotationAxis({0, 0, -3}, kPi), {0, 0, -1, 0}},
        {"zero axis is no turn", QuaternionRotationAxis({0, 0, 0}, 2.0f), {0, 0, 0, 1}},
        {"yaw only", QuaternionRotationYawPitchRoll(kHalfPi, 0, 0), {0, kS45, 0, kS45}},
        {"pitch only", QuaternionRotationYawPitchRoll(0, kHalfPi, 0), {kS45, 0, 0, kS45}},
        {"roll only", QuaternionRotationYawPitchRoll(0, 0, kHalfPi), {0, 0, kS45, kS45}},
        {"pitch then yaw", QuaternionRotationYawPitchRoll(kHalfPi, kHalfPi, 0), {0.5f, 0.5f, -0.5f, 0.5f}},
        // X quarter turn then Y quarter turn, multiplied out by hand.
        {"multiply: X then Y", QuaternionMultiply({kS45, 0, 0, kS45}, {0, kS45, 0, kS45}), {0.5f, 0.5f, -0.5f, 0.5f}},
        {"multiply: Y then X", QuaternionMultiply({0, kS45, 0, kS45}, {kS45, 0, 0, kS45}), {0.5f, 0.5f, 0.5f, 0.5f}},
        {"normalize", QuaternionNormalize({0, 0, 2, 0}), {0, 0, 1, 0}},
        {"normalize zero", QuaternionNormalize({0, 0, 0, 0}), {0, 0, 0, 1}},
        {"matrix identity", QuaternionRotationMatrix(Mat4{}), {0, 0, 0, 1}},
        {"matrix yaw", QuaternionRotationMatrix(MatrixRotationY(kHalfPi)), {0, kS45, 0, kS45}},
    };
    for (const auto& c : cases) EXPECT_TRUE(Near(c.got, c.expected)) << c.name;
}

TEST(Quaternions, MatrixAndYawPitchRollAgree) {
    // Each row is yaw, pitch, roll. Single axes come first, so that a failure there points to one
    // angle; the later rows mix signs and go past a half turn.
    const float angles[][3] = {{0, 0, 0},       {0.3f, 0, 0},     {0, 0.3f, 0},   {0, 0, 0.3f},
                               {1.0f, 0.5f, -2}, {-3, 1.4f, 0.2f}, {kPi, kPi, kPi}, {2.5f, -1.5f, 4}};
    for (const auto& a : angles) {
        const Quat q = QuaternionRotationYawPitchRoll(a[0], a[1], a[2]);
        EXPECT_NEAR(Length(q), 1.0f, 1e-6f);
        // Compares the two routes as matrices, where the overall sign of the quaternion plays no
        // part.
        EXPECT_TRUE(Near(MatrixRotationQuaternion(q), MatrixRotationYawPitchRoll(a[0], a[1], a[2])))
            << a[0] << " " << a[1] << " " << a[2];
    }
}

TEST(Quaternions, MultiplyComposesLikeMatrices) {
    const Quat a = QuaternionRotationYawPitchRoll(0.7f, -0.2f, 1.3f);
    const Quat b = QuaternionRotationAxis({1, 2, -1}, 2.1f);
    // The quaternion product uses the same order as the matrix product: a first, then b.
    EXPECT_TRUE(Near(MatrixRotationQuaternion(QuaternionMultiply(a, b)),
                     MatrixRotationQuaternion(a) * MatrixRotationQuaternion(b)));
    // The swapped product must differ. Without this check, a pair of rotations that happened to
    // commute would let a wrong order pass.
    EXPECT_FALSE(Near(MatrixRotationQuaternion(QuaternionMultiply(b, a)),
                      MatrixRotationQuaternion(a) * MatrixRotationQuaternion(b)));
    // For a unit quaternion the conjugate is the inverse, so the product is the identity.
    EXPECT_TRUE(Near(QuaternionMultiply(a, QuaternionConjugate(a)), Quat{}));
    EXPECT_TRUE(Near(MatrixRotationAxis({1, 2, -1}, 2.1f), MatrixRotationQuaternion(b)));
}

TEST(Quaternions, MatrixRoundTrips) {
    // Half turns and large angles reach every branch of the conversion.
    const Quat cases[] = {
        {0, 0, 0, 1},
        {1, 0, 0, 0},
        {0, 1, 0, 0},
        {0, 0, 1, 0},
        {0.5f, 0.5f, 0.5f, 0.5f},
        QuaternionRotationAxis({1, 1, 0}, 3.1f),
        QuaternionRotationAxis({0, -1, 2}, 2.9f),
        QuaternionRotationAxis({3, 0, 1}, 3.0f),
        QuaternionRotationYawPitchRoll(-2.0f, 0.9f, 0.4f),
    };
    // Half turns have w = 0, so the conversion cannot simply divide by w; it must start from a
    // larger component. The result may come back with all signs flipped, which is the same
    // rotation, hence SameRotation instead of Near.
    for (const auto& q : cases) {
        const Quat back = QuaternionRotationMatrix(MatrixRotationQuaternion(q));
        EXPECT_TRUE(SameRotation(back, q)) << q;
    }
}

TEST(Quaternions, Slerp) {
    const Quat a{0, 0, 0, 1};
    const Quat b = QuaternionRotationAxis({0, 1, 0}, kHalfPi);
    // The ends have to match exactly, so an animation that reaches its key does not drift from it.
    EXPECT_EQ(QuaternionSlerp(a, b, 0), a);
    EXPECT_EQ(QuaternionSlerp(a, b, 1), b);
    // Half way is the eighth turn; a quarter of the way, the sixteenth.
    EXPECT_TRUE(Near(QuaternionSlerp(a, b, 0.5f), QuaternionRotationAxis({0, 1, 0}, kPi / 4)));
    // A quarter of the 90 degree turn: half pi * 0.25 = pi / 8.
    EXPECT_TRUE(Near(QuaternionSlerp(a, b, 0.25f), QuaternionRotationAxis({0, 1, 0}, kPi / 8)));
    // -b is the same rotation in the other hemisphere: still the short way round.
    const Quat negB{-b.x, -b.y, -b.z, -b.w};
    EXPECT_TRUE(SameRotation(QuaternionSlerp(a, negB, 0.5f), QuaternionRotationAxis({0, 1, 0}, kPi / 4)));
    // Nearly equal rotations interpolate without dividing by a vanishing sine.
    const Quat c = QuaternionRotationAxis({0, 1, 0}, 1e-4f);
    const Quat mid = QuaternionSlerp(a, c, 0.5f);
    EXPECT_TRUE(std::isfinite(mid.x) && std::isfinite(mid.w));
    EXPECT_TRUE(Near(mid, QuaternionRotationAxis({0, 1, 0}, 5e-5f)));
    EXPECT_TRUE(Near(QuaternionSlerp(a, a, 0.5f), a));
}

TEST(Planes, BuildTestTransformAndIntersect) {
    // (b - a) x (c - a) = (0,0,1) x (1,0,0) = +Y.
    const Plane ground = PlaneFromPoints({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
    EXPECT_TRUE(Near(ground, Plane{0, 1, 0, 0}));
    // With a unit normal this is the signed height above the plane, here y = 2.
    EXPECT_EQ(PlaneDotCoord(ground, {3, 2, 1}), 2.0f);
    // Only the normal takes part: counting the -5 as well would give -3.
    EXPECT_EQ(PlaneDotNormal(Plane{0, 1, 0, -5}, {3, 2, 1}), 2.0f);
    // d is minus the dot product of normal and point, -(1 * 5), so points on the plane evaluate to
    // 0.
    EXPECT_EQ(PlaneFromPointNormal({0, 5, 0}, {0, 1, 0}), (Plane{0, 1, 0, -5}));
    // All four values are divided by the normal's length of 2. Scaling the normal alone would move
    // the plane from y = 5 to y = 10.
    EXPECT_EQ(PlaneNormalize(Plane{0, 2, 0, -10}), (Plane{0, 1, 0, -5}));
    // A plane without a normal has no length to divide by and comes back unchanged.
    EXPECT_EQ(PlaneNormalize(Plane{0, 0, 0, 3}), (Plane{0, 0, 0, 3}));

    // Moving the points up by 3 moves the plane y = 5 to y = 8; planes go through
    // the inverse transpose.
    Mat4 inv;
    ASSERT_TRUE(MatrixInverse(MatrixTranslation(0, 3, 0), &inv));
    // The inverse moves by -3, and its transpose brings that into d: 1 * -3 + -5 = -8.
    EXPECT_TRUE(Near(PlaneTransform(Plane{0, 1, 0, -5}, MatrixTranspose(inv)), Plane{0, 1, 0, -8}));

    Vec3 hit;
    ASSERT_TRUE(PlaneIntersectLine(Plane{0, 1, 0, -5}, {1, 0, 2}, {1, 10, 2}, &hit));
    // y runs from 0 to 10 and the plane lies at 5, so the hit is half way along.
    EXPECT_TRUE(Near(hit, Vec3{1, 5, 2}));
    // A line, not a segment: beyond the end points still meets the plane.
    ASSERT_TRUE(PlaneIntersectLine(Plane{0, 1, 0, -5}, {0, 0, 0}, {0, 1, 0}, &hit));
    EXPECT_TRUE(Near(hit, Vec3{0, 5, 0}));
    // Set to recognisable values: the line below runs parallel to the plane, so the call must
    // report no hit and leave this as it is.
    hit = {7, 7, 7};
    EXPECT_FALSE(PlaneIntersectLine(Plane{0, 1, 0, -5}, {0, 0, 0}, {1, 0, 0}, &hit));
    EXPECT_EQ(hit, (Vec3{7, 7, 7}));
}

} // namespace

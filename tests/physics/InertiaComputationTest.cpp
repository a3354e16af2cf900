// The sampled inertia of closed meshes, the weld of coinciding vertices and the
// 3 x 3 helpers, on plain triangle lists.
#include "physics/RigidBodyInertia.h"
#include "tests/physics/InertiaShapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using inertiatest::SplitFaceBox;
using inertiatest::TriangleList;

InertiaMesh View(const TriangleList& list) { return {list.min, list.max, list.vertices, list.indices}; }

// The tensor of a unit mass filling the box, about the origin: along each axis
// the mass is spread evenly, independently of the other axes.
void SolidBoxTensor(const Vec3& lo, const Vec3& hi, double out[9]) {
    double mean[3], meanSq[3];
    for (int a = 0; a < 3; ++a) {
        const double l = lo[a], h = hi[a];
        mean[a] = (l + h) / 2;
        meanSq[a] = (h * h * h - l * l * l) / (3 * (h - l));
    }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out[r * 3 + c] = r == c ? meanSq[(r + 1) % 3] + meanSq[(r + 2) % 3] : -mean[r] * mean[c];
}

TEST(InertiaComputation, AUnitCubeGivesASixthOnTheDiagonalAndSixInTheInverse) {
    const TriangleList cube = SplitFaceBox({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    double ibody[9];
    ComputeUnitMassInertia(View(cube), ibody);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            if (r == c) EXPECT_NEAR(ibody[r * 3 + c], 1.0 / 6, 0.005) << r;
            else EXPECT_NEAR(ibody[r * 3 + c], 0.0, 0.005) << r << c;
        }
    double inverse[9];
    ASSERT_TRUE(Matrix3Inverse(inverse, ibody));
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(inverse[i * 4], 6.0, 0.25);
}

TEST(InertiaComputation, AnOffCentreBoxIsTakenAboutTheOriginWithItsProducts) {
    // Off the origin on x and y: the products of inertia are large and
    // negative, and the moments carry the distance from the origin.
    const Vec3 lo{1, 1, -0.5f}, hi{2, 2, 0.5f};
    const TriangleList box = SplitFaceBox(lo, hi);
    double ibody[9], expected[9];
    ComputeUnitMassInertia(View(box), ibody);
    SolidBoxTensor(lo, hi, expected);
    for (int e = 0; e < 9; ++e) EXPECT_NEAR(ibody[e], expected[e], 0.01 * std::fabs(expected[e]) + 0.005) << e;
    EXPECT_EQ(ibody[1], ibody[3]);
}

TEST(InertiaComputation, NoVolumeGivesAZeroTensor) {
    const TriangleList cube = SplitFaceBox({-1, -1, -1}, {1, 1, 1});
    TriangleList flat = SplitFaceBox({-1, 0, -1}, {1, 0, 1});
    TriangleList noFaces = cube;
    noFaces.indices.clear();
    TriangleList missingVertices = cube;
    for (uint16_t& i : missingVertices.indices) i = uint16_t(i + 100);
    TriangleList farBox = cube;   // the faces lie outside the sampled box
    farBox.min = {10, 10, 10};
    farBox.max = {11, 11, 11};
    const struct {
        const char* what;
        const TriangleList& mesh;
    } cases[] = {{"flat", flat}, {"no faces", noFaces}, {"faces past the vertices", missingVertices},
                 {"no sample inside", farBox}};
    for (const auto& c : cases) {
        double ibody[9];
        std::fill(ibody, ibody + 9, 7.0);
        ComputeUnitMassInertia(View(c.mesh), ibody);
        for (double v : ibody) EXPECT_EQ(v, 0.0) << c.what;
        double inverse[9];
        EXPECT_FALSE(Matrix3Inverse(inverse, ibody)) << c.what;
    }
}

TEST(InertiaComputation, TwentyFourCornerVerticesWeldToEight) {
    const TriangleList cube = SplitFaceBox({-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    ASSERT_EQ(cube.vertices.size(), 24u);
    const VertexWeld weld = WeldVertices(cube.vertices);
    // The first two faces list all eight corners in corner order.
    EXPECT_EQ(weld.newToOld, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    ASSERT_EQ(weld.oldToNew.size(), 24u);
    for (uint32_t q = 0; q < 6; ++q)
        for (uint32_t i = 0; i < 4; ++i)
            EXPECT_EQ(weld.oldToNew[q * 4 + i], inertiatest::kFaceCorners[q][i]) << q << " " << i;
}

TEST(InertiaComputation, OnlyVerticesCloserThanTheWeldDistanceBecomeOne) {
    const struct {
        Vec3 a, b;
        bool one;
    } cases[] = {
        {{1, 2, 3}, {1, 2, 3}, true},
        {{0, 0, 0}, {5e-9f, 0, 0}, true},
        {{0, 0, 0}, {0, 2e-8f, 0}, false},
        {{1, 0, 0}, {std::nextafter(1.0f, 2.0f), 0, 0}, false},   // one float step apart at 1
    };
    for (const auto& c : cases) {
        const std::vector<Vec3> vertices{c.a, {9, 9, 9}, c.b};
        const VertexWeld weld = WeldVertices(vertices);
        EXPECT_EQ(weld.oldToNew[2], c.one ? 0u : 2u) << c.b.x << " " << c.b.y;
        EXPECT_EQ(weld.newToOld.size(), c.one ? 2u : 3u);
    }
    EXPECT_TRUE(WeldVertices({}).newToOld.empty());
}

TEST(InertiaComputation, MatrixHelpers) {
    const double m[9] = {2, 0, 1, 1, 3, 2, 1, 1, 2};
    EXPECT_DOUBLE_EQ(Matrix3Determinant(m), 6.0);
    // Struck-out row 0, column 1: 1*2 - 2*1 = 0; row 1, column 0: -(0*2 - 1*1) = 1.
    EXPECT_DOUBLE_EQ(Matrix3Cofactor(m, 0, 1), 0.0);
    EXPECT_DOUBLE_EQ(Matrix3Cofactor(m, 1, 0), 1.0);
    EXPECT_DOUBLE_EQ(Matrix3Cofactor(m, 7, -1), Matrix3Cofactor(m, 2, 0));

    double inverse[9], product[9];
    ASSERT_TRUE(Matrix3Inverse(inverse, m));
    Matrix3Multiply(product, m, inverse);
    for (int e = 0; e < 9; ++e) EXPECT_NEAR(product[e], e % 4 == 0 ? 1.0 : 0.0, 1e-12) << e;
    // Inverting in place, and multiplying into an operand, see the whole input.
    double same[9];
    std::copy(m, m + 9, same);
    ASSERT_TRUE(Matrix3Inverse(same, same));
    for (int e = 0; e < 9; ++e) EXPECT_DOUBLE_EQ(same[e], inverse[e]);
    Matrix3Multiply(same, m, same);
    for (int e = 0; e < 9; ++e) EXPECT_NEAR(same[e], e % 4 == 0 ? 1.0 : 0.0, 1e-12) << e;

    const double singular[9] = {1, 2, 3, 2, 4, 6, 0, 1, 1};
    double out[9];
    std::fill(out, out + 9, 5.0);
    EXPECT_FALSE(Matrix3Inverse(out, singular));
    for (double v : out) EXPECT_EQ(v, 0.0);
}

}   // namespace

// Gauss elimination and the pivoting solver of simultaneous contact forces.
#include "physics/ERigidBodySolvers.h"
#include "tests/physics/PhysicsTestSupport.h"

#include <cmath>
#include <ostream>
#include <cstdint>
#include <vector>

namespace {

using physicstest::PhysicsScene;

struct GaussCase {
    const char* what;
    std::vector<double> M, b;
    bool solved;
    std::vector<double> x;
};
void PrintTo(const GaussCase& c, std::ostream* os) { *os << c.what; }

class GaussTest : public ::testing::TestWithParam<GaussCase> {
protected:
    PhysicsScene scene;
};

TEST_P(GaussTest, SolvesThePackedSystem) {
    const GaussCase& c = GetParam();
    const unsigned n = unsigned(c.b.size());
    for (size_t i = 0; i < c.M.size(); ++i) RigidBodyGauss.M[i] = c.M[i];
    for (unsigned i = 0; i < n; ++i) RigidBodyGauss.b[i] = c.b[i];
    ASSERT_EQ(RigidBodyGauss.Elimination(n), c.solved) << c.what;
    for (unsigned i = 0; c.solved && i < n; ++i) EXPECT_NEAR(RigidBodyGauss.x[i], c.x[i], 1e-12) << c.what << " " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Systems, GaussTest,
    ::testing::Values(
        GaussCase{"rows exchanged with their right side", {0, 1, 1, 0}, {2, 3}, true, {3, 2}},
        // x = (1, 2, 3); the largest of column 0 is in row 2.
        GaussCase{"pivot in the last row", {1, 2, 3, 2, 1, 1, 5, 1, 2}, {14, 7, 13}, true, {1, 2, 3}},
        // 1 is the largest value of column 0, although -5 has the larger magnitude.
        GaussCase{"negative column", {-5, 1, 1, 1}, {-3, 3}, true, {1, 2}},
        // The largest value of column 0 is a tiny positive entry over a large
        // negative one: dividing by it would give x = (0, 1) where (1, 1)
        // solves the system, so the pivot is refused.
        GaussCase{"tiny positive over large negative", {1e-20, 1, -1, 1}, {1, 0}, false, {}},
        GaussCase{"two equal rows", {1, 2, 1, 2}, {3, 3}, false, {}},
        GaussCase{"a zero column", {0, 1, 0, 2}, {1, 2}, false, {}},
        // Equal rows but for rounding: the second pivot is noise, not a number
        // to divide by.
        GaussCase{"rows equal within rounding", {1, 1, 1, 1 + 1e-15}, {2, 2 + 1e-15}, false, {}},
        GaussCase{"one equation", {4}, {2}, true, {0.5}}));

// The pivot is the largest value of its column, not the largest magnitude:
// the triangular form left behind shows which row was taken.
TEST(GaussPivotTest, TheLargestValueIsThePivotNotTheLargestMagnitude) {
    PhysicsScene scene;
    const double M[] = {-5, 1, 1, 1}, b[] = {-3, 3};
    for (int i = 0; i < 4; ++i) RigidBodyGauss.M[i] = M[i];
    for (int i = 0; i < 2; ++i) RigidBodyGauss.b[i] = b[i];
    ASSERT_TRUE(RigidBodyGauss.Elimination(2));
    EXPECT_EQ(std::vector<double>(RigidBodyGauss.M, RigidBodyGauss.M + 4), (std::vector<double>{1, 1, 0, 6}));
    EXPECT_EQ(std::vector<double>(RigidBodyGauss.b, RigidBodyGauss.b + 2), (std::vector<double>{3, 12}));
    EXPECT_EQ(RigidBodyGauss.x[0], 1.0);
    EXPECT_EQ(RigidBodyGauss.x[1], 2.0);
}

TEST(GaussLimitsTest, NothingIsSolvedForSizeZeroOrAHundred) {
    PhysicsScene scene;
    EXPECT_FALSE(RigidBodyGauss.Elimination(0));
    Console.Print("before");
    EXPECT_EQ(PhysicsScene::Line(0), "before");
    EXPECT_FALSE(RigidBodyGauss.Elimination(100));
    EXPECT_EQ(PhysicsScene::Line(0), "ERROR in ERigidBodyGauss::Elimination(): n>=MAX_RIGIDBODYGAUSS_N");
}

struct QPCase {
    const char* what;
    std::vector<double> A, b;
    bool check, solved;
    std::vector<double> f, a;
};
void PrintTo(const QPCase& c, std::ostream* os) { *os << c.what; }

class QPTest : public ::testing::TestWithParam<QPCase> {
protected:
    PhysicsScene scene;
};

TEST_P(QPTest, FindsTheContactForces) {
    const QPCase& c = GetParam();
    const unsigned n = unsigned(c.b.size());
    ASSERT_EQ(RigidBodyQP.ComputeForces(n, c.A.data(), c.b.data(), c.check), c.solved) << c.what;
    for (unsigned i = 0; c.solved && i < n; ++i) {
        EXPECT_NEAR(RigidBodyQP.f[i], c.f[i], 1e-12) << c.what << " f" << i;
        EXPECT_NEAR(RigidBodyQP.a[i], c.a[i], 1e-12) << c.what << " a" << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Problems, QPTest,
    ::testing::Values(
        QPCase{"one closing contact", {2}, {-4}, true, true, {2}, {0}},
        QPCase{"one separating contact", {2}, {3}, true, true, {0}, {3}},
        QPCase{"two coupled contacts", {2, 1, 1, 2}, {-1, -1}, true, true, {1.0 / 3, 1.0 / 3}, {0, 0}},
        QPCase{"asymmetric, unchecked", {2, 1.02, 1, 2}, {-1, -1}, false, true,
               {0.98 / 2.98, (1 - 0.98 / 2.98) / 2}, {0, 0}},
        QPCase{"one of three separates", {1, 0, 0, 0, 1, 0, 0, 0, 1}, {-1, 2, -3}, true, true, {1, 0, 3}, {0, 2, 0}},
        // Driving the second contact takes the whole force off the first, which
        // leaves the clamped set and separates.
        QPCase{"a clamped contact lets go", {1, 2, 2, 5}, {-1, -3}, true, true, {0, 0.6}, {0.2, 0}},
        QPCase{"no step possible", {0}, {-1}, true, false, {}, {}},
        QPCase{"negative diagonal", {-1}, {-1}, true, false, {}, {}}));

TEST(QPCheckTest, AnAsymmetricMatrixIsReportedWhenChecked) {
    PhysicsScene scene;
    const double A[4] = {2, 1.02, 1, 2}, b[2] = {-1, -1};
    EXPECT_FALSE(RigidBodyQP.ComputeForces(2, A, b, true));
    EXPECT_EQ(RigidBodyQP.failed, 1);
    EXPECT_EQ(PhysicsScene::Line(0), "ERROR in ERigidBodyQP::ComputeForces()    Matrix A is NOT PSD");
    EXPECT_TRUE(RigidBodyQP.ComputeForces(2, A, b, false));
}

TEST(QPCheckTest, NullInputsAndAHundredContactsAreRefusedSilently) {
    PhysicsScene scene;
    const double A[1] = {1}, b[1] = {-1};
    Console.Print("before");
    RigidBodyQP.f[0] = 5;
    EXPECT_FALSE(RigidBodyQP.ComputeForces(1, nullptr, b, true));
    EXPECT_EQ(RigidBodyQP.f[0], 0.0);   // the forces are cleared first
    EXPECT_FALSE(RigidBodyQP.ComputeForces(1, A, nullptr, true));
    std::vector<double> big(100 * 100, 0.0), rhs(100, -1.0);
    EXPECT_FALSE(RigidBodyQP.ComputeForces(100, big.data(), rhs.data(), true));
    EXPECT_EQ(PhysicsScene::Line(0), "before");
}

// The step limits: on equal steps the earlier candidate keeps the place
// (the driven index, then the clamped, then the not clamped).
struct StepCase {
    const char* what;
    double deltaAd, ad;           // the driven contact (index 0)
    double f1, deltaF1;           // a clamped contact (index 1)
    double a2, deltaA2;           // a not-clamped contact (index 2)
    int32_t j;
    double s;
};
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.what; }

class MaxStepTest : public ::testing::TestWithParam<StepCase> {};

TEST_P(MaxStepTest, FindsTheFirstConstraintToBreak) {
    const StepCase& c = GetParam();
    ERigidBodyQP qp;
    qp.n = 3;
    qp.a[0] = c.ad;
    qp.deltaA[0] = c.deltaAd;
    qp.CL[1] = 1;
    qp.f[1] = c.f1;
    qp.deltaF[1] = c.deltaF1;
    qp.NC[2] = 1;
    qp.a[2] = c.a2;
    qp.deltaA[2] = c.deltaA2;
    qp.MaxStep(0);
    EXPECT_EQ(qp.j, c.j) << c.what;
    if (c.j >= 0) EXPECT_DOUBLE_EQ(qp.s, c.s) << c.what;
    EXPECT_EQ(qp.failed, c.j < 0 ? 1 : 0) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, MaxStepTest,
    ::testing::Values(StepCase{"the driven contact reaches zero", 2, -4, 1, 0.5, 1, 1, 0, 2},
                      StepCase{"a clamped force runs out first", 1, -4, 1, -1, 1, 1, 1, 1},
                      StepCase{"a separation closes first", 1, -4, 1, -1, 0.5, -1, 2, 0.5},
                      StepCase{"equal steps keep the driven contact", 1, -1, 1, -1, 1, -1, 0, 1},
                      StepCase{"equal steps keep the clamped before the not clamped", 0, -1, 2, -1, 2, -1, 1, 2},
                      StepCase{"nothing limits the step", 0, -1, 1, 1, 1, 1, -1, 0}));

// Problems with a known answer: A = M M^T is symmetric and positive
// semi-definite, for which a solution exists; whatever the solver returns
// must satisfy the conditions.
TEST(QPPropertyTest, SolutionsOfRandomPositiveProblemsSatisfyTheConditions) {
    PhysicsScene scene;
    uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return double(seed >> 8) / double(1u << 24) * 2 - 1;
    };
    int solved = 0;
    for (int trial = 0; trial < 40; ++trial) {
        const unsigned n = 2 + unsigned(trial % 9);
        std::vector<double> M(n * n), A(n * n), b(n);
        for (double& m : M) m = next();
        for (unsigned i = 0; i < n; ++i)
            for (unsigned k = 0; k < n; ++k) {
                double sum = i == k ? 0.1 : 0.0;   // strictly positive definite
                for (unsigned r = 0; r < n; ++r) sum += M[i * n + r] * M[k * n + r];
                A[i * n + k] = sum;
            }
        for (double& v : b) v = next();
        if (!RigidBodyQP.ComputeForces(n, A.data(), b.data(), true)) continue;
        ++solved;
        for (unsigned i = 0; i < n; ++i) {
            double ai = b[i];
            for (unsigned k = 0; k < n; ++k) ai += A[i * n + k] * RigidBodyQP.f[k];
            EXPECT_GE(RigidBodyQP.f[i], -1e-9) << trial;
            EXPECT_GE(ai, -1e-9) << trial;
            EXPECT_NEAR(RigidBodyQP.f[i] * ai, 0, 1e-9) << trial;
        }
    }
    EXPECT_EQ(solved, 40);
}

// Ten closing contacts of a crate in a falling pile: four on the floor at its
// bottom corners and six with the crate above it. Four coplanar contacts make
// the matrix singular (a rigid body has only three ways to move off a plane),
// and the clamped set meets that singularity through rounding noise. The
// solver must then give up, so the contacts are taken one by one, rather than
// report as a solution forces below zero or of absurd size: the response would
// apply the positive ones and fling the crate away.
TEST(QPPropertyTest, ASingularSetOfContactsFromAPileIsNoSolution) {
    PhysicsScene scene;
    const std::vector<double> A = {
        0.50017718458869309, 0.12500804594974452, -0.24999991987451708, 0.12516921876443138,
        -0.064596183112874545, -0.083463098237330446, -0.30618636580888847, 0.18994627228566052,
        0.049356497713995848, 0.14721476430550984, 0.12500804594974457, 0.49983875459112326,
        0.12483078157431193, -0.24999992706706675, 0.19871825062346132, 0.21747651749965674,
        0.057630200710413054, -0.18962343437351822, -0.3425170251620242, -0.1244264486759583,
        -0.24999991987451708, 0.12483078157431193, 0.4998228082187578, 0.12499210676992892,
        -0.18550666422455586, -0.16665720749866045, 0.056194835647735586, -0.43976914348709101,
        -0.29900797821657105, -0.39708577413297147, 0.12516921876443132, -0.24999992706706675,
        0.12499210676992892, 0.50016125260142696, -0.44882109796089165, -0.46759682323564761,
        -0.3076217308715658, -0.060199436827912317, 0.092865544659448893, -0.12544456115150343,
        -0.064596183112874489, 0.1987182506234613, -0.18550666422455586, -0.44882109796089159,
        0.87914199033544604, 0.90522798790949222, 0.54367669076024794, 0.29016752059888823,
        -0.029163057485397208, 0.3890436359431691, -0.083463098237330502, 0.21747651749965671,
        -0.16665720749866042, -0.46759682323564755, 0.90522798790949233, 0.93508923457611881,
        0.58126616248762497, 0.25168885307669947, -0.067396033012641271, 0.3614038304953916,
        -0.30618636580888847, 0.057630200710413082, 0.056194835647735628, -0.3076217308715658,
        0.54367669076024805, 0.58126616248762497, 0.62892411947390292, -0.1092567707753123,
        -0.12944884287350997, 0.00035835237693999239, 0.18994627228566055, -0.1896234343735182,
        -0.43976914348709106, -0.060199436827912331, 0.29016752059888817, 0.25168885307669953,
        -0.10925677077531228, 0.85129737268290062, 0.63037286238107071, 0.75709529338291315,
        0.04935649771399582, -0.34251702516202415, -0.29900797821657105, 0.092865544659448879,
        -0.029163057485397222, -0.067396033012641271, -0.12944884287350991, 0.63037286238107071,
        0.64041918387550978, 0.51965001040297887, 0.14721476430550984, -0.12442644867595833,
        -0.39708577413297147, -0.12544456115150343, 0.38904363594316915, 0.36140383049539165,
        0.00035835237693999499, 0.75709529338291315, 0.51965001040297887, 0.69530843218662253};
    const std::vector<double> b = {
        -8.8823996120224802, -13.665566870875619, -14.832793097182467, -10.04962583832933,
        -5.8518405456863425, -5.8322569033398501, -0.2800365661877211, -4.206497798833623,
        -0.094944000854677024, -4.4498919518097466};
    const unsigned n = unsigned(b.size());
    ASSERT_EQ(A.size(), size_t(n) * n);
    if (!RigidBodyQP.ComputeForces(n, A.data(), b.data(), true)) return;   // the sequential path takes them
    for (unsigned i = 0; i < n; ++i) {
        EXPECT_GE(RigidBodyQP.f[i], -1e-6) << "contact " << i;
        EXPECT_LT(std::fabs(RigidBodyQP.f[i]), 1e6) << "contact " << i;
    }
}

}   // namespace

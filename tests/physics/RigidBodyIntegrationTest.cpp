// The body's state: derivation of the dependent fields, the two-half-step
// integrator with its optional shortening, and impulses.
#include "tests/physics/PhysicsTestSupport.h"

#include <cmath>
#include <ostream>
#include <limits>

namespace {

using physicstest::MakeFreeBody;
using physicstest::PhysicsScene;

class RigidBodyIntegrationTest : public ::testing::Test {
protected:
    PhysicsScene scene;
    ERigidBodyPhysics body;
};

TEST_F(RigidBodyIntegrationTest, ABodyAtRestFallsInTwoHalfSteps) {
    MakeFreeBody(body, 8.0);
    ERigidBodyState out{};
    body.Integrate(0, 0.1, &out, false);

    // The first half step gains speed without moving; the second moves with it.
    EXPECT_DOUBLE_EQ(out.x[1], -1.5696);
    EXPECT_DOUBLE_EQ(out.P[1], -8.0 * 627.84 * 0.1);
    EXPECT_DOUBLE_EQ(out.v[1], -627.84 * 0.1);
    EXPECT_EQ(out.x[0], 0.0);
    EXPECT_EQ(out.x[2], 0.0);
    EXPECT_EQ(out.time, 0.1);
    EXPECT_EQ(out.force[1], -8.0 * kRigidBodyGravity);
    // The body itself has not moved.
    EXPECT_EQ(body.m_State.x[1], 0.0);
    EXPECT_EQ(body.m_State.P[1], 0.0);
}

TEST_F(RigidBodyIntegrationTest, AnEmptyIntervalRederivesTheStateWithoutMovingIt) {
    MakeFreeBody(body, 4.0);
    // Momenta whose derived fields are stale.
    rb::Set(body.m_State.x, 1, 2, 3);
    rb::Set(body.m_State.P, 8, 0, 0);
    rb::Set(body.m_State.L, 0, 0, 300);
    body.m_State.time = 3.0;
    ERigidBodyState out{};
    body.Integrate(3.0, 3.0, &out, false);

    EXPECT_EQ(out.time, 3.0);
    EXPECT_EQ(out.x[0], 1.0);
    EXPECT_EQ(out.x[1], 2.0);
    EXPECT_EQ(out.x[2], 3.0);
    EXPECT_EQ(out.P[0], 8.0);
    EXPECT_EQ(out.L[2], 300.0);
    EXPECT_DOUBLE_EQ(out.v[0], 2.0);
    EXPECT_DOUBLE_EQ(out.omega[2], 0.1);
    EXPECT_EQ(out.force[1], -4.0 * kRigidBodyGravity);
    EXPECT_EQ(out.torque[0], 0.0);
}

TEST_F(RigidBodyIntegrationTest, NothingIsWrittenForANegativeIntervalANullOutputOrAnUnbuiltBody) {
    MakeFreeBody(body);
    ERigidBodyState out{};
    out.time = 77;
    body.Integrate(1.0, 0.5, &out, false);
    EXPECT_EQ(out.time, 77);
    body.Integrate(0, 0.1, nullptr, false);   // must not crash

    ERigidBodyPhysics unbuilt;
    unbuilt.Integrate(0, 0.1, &out, false);
    EXPECT_EQ(out.time, 77);
}

// A fall from rest: the two half steps move by g h^2 / 4 and the whole step
// not at all, so the error estimate is g h^2 / 4.
struct AdaptiveCase {
    double h;
    bool adaptive;
    bool shortened;
};
void PrintTo(const AdaptiveCase& c, std::ostream* os) { *os << "h " << c.h << (c.adaptive ? " adaptive" : ""); }

class AdaptiveStepTest : public RigidBodyIntegrationTest, public ::testing::WithParamInterface<AdaptiveCase> {};

TEST_P(AdaptiveStepTest, ALargeErrorShortensTheStepOnlyWhenAsked) {
    const AdaptiveCase c = GetParam();
    MakeFreeBody(body, 2.0);
    ERigidBodyState out{};
    body.Integrate(1.0, 1.0 + c.h, &out, c.adaptive);

    const double error = kRigidBodyGravity * c.h * c.h / 4;
    if (c.shortened) {
        const double shorter = c.h * std::sqrt(0.08 / error);
        EXPECT_DOUBLE_EQ(out.time, 1.0 + shorter);
        // One whole step from rest: speed gained, no distance yet.
        EXPECT_EQ(out.x[1], 0.0);
        EXPECT_DOUBLE_EQ(out.P[1], -2.0 * kRigidBodyGravity * shorter);
    } else {
        EXPECT_EQ(out.time, 1.0 + c.h);
        EXPECT_NEAR(out.x[1], -error, 1e-12);   // h is t1 - t0, rounded
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, AdaptiveStepTest,
                         ::testing::Values(AdaptiveCase{0.1, true, true},      // error 1.57
                                           AdaptiveCase{0.1, false, false},    // the simulation's way
                                           AdaptiveCase{0.02, true, false},    // error 0.063
                                           AdaptiveCase{0.023, true, true}));  // error 0.083

TEST_F(RigidBodyIntegrationTest, AnImpulseThroughTheOriginChangesOnlyTheLinearMotion) {
    MakeFreeBody(body, 4.0);
    rb::Set(body.m_State.x, 10, 20, 30);
    const double point[3] = {10, 20, 30}, impulse[3] = {4, 8, -12};
    body.ApplyImpulse(point, impulse);

    EXPECT_EQ(body.m_State.P[0], 4.0);
    EXPECT_EQ(body.m_State.P[2], -12.0);
    EXPECT_EQ(body.m_State.v[1], 2.0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(body.m_State.L[i], 0.0);
        EXPECT_EQ(body.m_State.omega[i], 0.0);
    }
}

TEST_F(RigidBodyIntegrationTest, AnImpulseAwayFromTheOriginTurnsTheBody) {
    MakeFreeBody(body, 4.0, 1000, 2000, 4000);
    const double point[3] = {0, 2, 0}, impulse[3] = {3, 0, 0};
    body.ApplyImpulse(point, impulse);
    // r x J = (0, 2, 0) x (3, 0, 0) = (0, 0, -6).
    EXPECT_EQ(body.m_State.L[2], -6.0);
    EXPECT_DOUBLE_EQ(body.m_State.omega[2], -6.0 / 4000);
    EXPECT_EQ(body.m_State.omega[0], 0.0);
}

TEST_F(RigidBodyIntegrationTest, ASleepingBodyIgnoresImpulsesAndANonFiniteOneIsRefused) {
    MakeFreeBody(body, 4.0, 1000, 1000, 1000, /*awake=*/false);
    const double point[3] = {0, 0, 0}, impulse[3] = {1, 1, 1};
    body.ApplyImpulse(point, impulse);
    EXPECT_EQ(body.m_State.P[0], 0.0);

    body.m_bAwake = 1;
    const double bad[3] = {1, std::numeric_limits<double>::quiet_NaN(), 1};
    body.ApplyImpulse(point, bad);
    body.ApplyImpulse(bad, impulse);
    EXPECT_EQ(body.m_State.P[0], 0.0);
    EXPECT_EQ(PhysicsScene::Line(0), "ERigidBodyPhysics::ApplyImpulse: impulse with a non-finite value refused");
}

TEST_F(RigidBodyIntegrationTest, DerivationBuildsTheRotationAndTheWorldInverseInertia) {
    MakeFreeBody(body, 2.0, 100, 200, 400);
    // A quarter turn about Y, not yet of unit length.
    const double half = std::sqrt(0.5);
    ERigidBodyState& s = body.m_State;
    s.q[0] = 0;
    s.q[1] = 2 * half;
    s.q[2] = 0;
    s.q[3] = 2 * half;
    rb::Set(s.L, 0, 0, 100);
    body.SetNewState(&s);

    EXPECT_NEAR(s.q[1], half, 1e-15);
    // Body +X turns to world -Z: R's first column.
    EXPECT_NEAR(s.R[0], 0, 1e-15);
    EXPECT_NEAR(s.R[6], -1, 1e-15);
    // The body's X axis now lies along world Z: Iinv(2,2) = 1/Ibody(0,0).
    EXPECT_NEAR(s.Iinv[8], 1.0 / 100, 1e-15);
    EXPECT_NEAR(s.Iinv[0], 1.0 / 400, 1e-15);
    EXPECT_NEAR(s.omega[2], 1.0, 1e-13);
}

TEST_F(RigidBodyIntegrationTest, AZeroQuaternionIsReportedAndLeftAsItIs) {
    MakeFreeBody(body);
    ERigidBodyState s = body.m_State;
    s.q[3] = 0;
    body.SetNewState(&s);
    EXPECT_EQ(PhysicsScene::Line(0), "ERROR in ERigidBodyPhysics::SetNewState(): dQLen==0 !!!");
    EXPECT_EQ(s.q[3], 0.0);
}

TEST_F(RigidBodyIntegrationTest, ASpinningBodyTurnsAboutItsAxis) {
    MakeFreeBody(body, 1.0, 10, 10, 10);
    // omega = 1 rad/s about Y.
    rb::Set(body.m_State.L, 0, 10, 0);
    body.SetNewState(&body.m_State);
    ERigidBodyState out{};
    body.Integrate(0, 0.01, &out, false);
    // A rotation about Y changes only the quaternion's y and w.
    EXPECT_NEAR(out.q[1], std::sin(0.005), 1e-6);
    EXPECT_NEAR(out.q[3], std::cos(0.005), 1e-6);
    EXPECT_EQ(out.q[0], 0.0);
    EXPECT_EQ(out.q[2], 0.0);
}

TEST_F(RigidBodyIntegrationTest, StoppingClearsTheMomentaAndTheVelocities) {
    MakeFreeBody(body);
    rb::Set(body.m_State.P, 1, 2, 3);
    rb::Set(body.m_State.L, 4, 5, 6);
    body.SetNewState(&body.m_State);
    body.StopMotion();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(body.m_State.P[i], 0.0);
        EXPECT_EQ(body.m_State.L[i], 0.0);
        EXPECT_EQ(body.m_State.v[i], 0.0);
        EXPECT_EQ(body.m_State.omega[i], 0.0);
    }
}

}   // namespace

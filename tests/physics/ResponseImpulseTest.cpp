// The collision response of one body step: which contacts close, the impulses
// of one contact after another and of all closing contacts together, the
// damping of thrown objects and the random bounce of a body whose contacts
// all separate.
#include "tests/physics/ResponseTestSupport.h"

#include "platform/Random.h"

#include <cmath>
#include <numbers>

namespace {

using resptest::CubeBody;
using resptest::Len;
using resptest::ResponseScene;
using resptest::V3;
using resptest::Vel;

ERigidBodySimulation& Sim() { return RigidBodySimulation; }

// The velocity of the point of the body at world position p, which includes the part due to spin.
// With v = (0, -20, 0), omega = (0, 0, -3) and p at (8, -8, 0) from the centre, the spin adds
// (-24, -24, 0), so the point falls at 44.
V3 PointVelocity(const ERigidBodyPhysics* body, const V3& p) {
    V3 out;
    RigidBodyPointVelocity(body->m_State, p.data(), out.data());
    return out;
}

double AngularSpeed(const ERigidBodyPhysics* body) { return rb::Length(body->m_State.omega); }

// ---- classification ---------------------------------------------------------------

TEST(ResponseClassify, KeepsOnlyClosingContactsWithTheirRelativeVelocity) {
    ResponseScene scene;
    ERigidBodyPhysics* body = scene.Place(0, {.x = {0, 10, 0}, .v = {30, -40, 0}});
    ERigidBodyPhysics* other = scene.Place(1, {.x = {0, -10, 0}, .v = {0, 20, 0}});
    struct Case {
        const char* what;
        V3 n;
        bool againstBody;
        double dVrel;
        V3 tangent;
    };
    // dVrel is the relative velocity along the unit normal, and the tangent is the direction of
    // what remains. On the floor, (30, -40, 0) gives -40 and leaves (30, 0, 0), hence (1, 0, 0).
    // Against the other body, which rises at 20, the relative velocity is (30, -60, 0). Along the
    // wall nothing is removed, and (30, -40, 0) / 50 is (0.6, -0.8, 0).
    const Case cases[] = {
        {"closing on a floor", {0, 1, 0}, false, -40, {1, 0, 0}},
        {"a normal of any length counts as unit", {0, 5, 0}, false, -40, {1, 0, 0}},
        {"against a body rising towards it", {0, 1, 0}, true, -60, {1, 0, 0}},
        {"sliding along a wall: dVrel 0 is dropped", {0, 0, 1}, false, 0, {0.6, -0.8, 0}},
        {"moving away", {1, 0, 0}, false, 30, {0, -1, 0}},
        {"a zero normal", {0, 0, 0}, false, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        scene.SetContacts({scene.Contact(body, {0, 2, 0}, c.n, c.againstBody ? other->m_hObject : nullptr)});
        // A stale count of 7 is planted here, so the later check for 0 shows that classification
        // empties the resting list itself.
        Sim().m_RestingRaport.iNumContacts = 7;
        Sim().ClassifyContacts(&Sim().m_ContactRaport, 0);
        // The results are written back into the list that was passed in, even for a contact that
        // is dropped; closing contacts are also copied to the colliding list.
        const ERigidBodyContact& stored = Sim().m_ContactRaport.Contacts[0];
        EXPECT_NEAR(stored.dVrel, c.dVrel, 1e-9);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(stored.vTangent[k], c.tangent[k], 1e-9);
        EXPECT_EQ(Sim().m_CollidingRaport.iNumContacts, c.dVrel < 0 ? 1u : 0u);
        EXPECT_EQ(Sim().m_RestingRaport.iNumContacts, 0u);
        if (c.dVrel < 0) EXPECT_DOUBLE_EQ(Sim().m_CollidingRaport.Contacts[0].dVrel, stored.dVrel);
    }
}

// The hundred and first Append is refused, and classification keeps the order of the contacts, so
// the last one kept has x = 99.
TEST(ResponseClassify, ReadsAndKeepsAtMostAHundredContacts) {
    ResponseScene scene;
    ERigidBodyPhysics* body = scene.Place(0, {.v = {0, -50, 0}});
    auto list = std::make_unique<ContactRaport>();
    for (uint32_t i = 0; i < ContactRaport::kMaxContacts; ++i)
        ASSERT_TRUE(list->Append(scene.Contact(body, {double(i), -8, 0}, {0, 1, 0})));
    EXPECT_FALSE(list->Append(scene.Contact(body, {0, -8, 0}, {0, 1, 0})));
    Sim().ClassifyContacts(list.get(), 0);
    EXPECT_EQ(Sim().m_CollidingRaport.iNumContacts, 100u);
    EXPECT_DOUBLE_EQ(Sim().m_CollidingRaport.Contacts[99].p[0], 99.0);

    // A count beyond the room is read as the room.
    list->iNumContacts = 150;
    // The count is clamped before the entries are read; trusting 150 would run past the end of the
    // array of 100.
    Sim().ClassifyContacts(list.get(), 0);
    EXPECT_EQ(Sim().m_CollidingRaport.iNumContacts, 100u);
    // A null list is accepted and still empties the colliding list, so contacts of an earlier step
    // are not left over.
    Sim().ClassifyContacts(nullptr, 0);
    EXPECT_EQ(Sim().m_CollidingRaport.iNumContacts, 0u);
}

TEST(ResponseClassify, VerboseDumpsNameTheSidesAndTheVerdicts) {
    ResponseScene scene;
    ERigidBodyPhysics* body = scene.Place(0, {.v = {0, -100, 0}});
    ERigidBodyPhysics* other = scene.Place(1);
    std::snprintf(body->m_hObject->m_szName, ObjectSlot::kNameBytes, "crate");
    // The body moves only along y and this normal lies along x, so dVrel is 0 and the contact is
    // reported as moving away. Being of edge type, it is also the one contact here whose ea and eb
    // lines are printed.
    ERigidBodyContact edge = scene.Contact(body, {0, -8, 0}, {1, 0, 0}, other->m_hObject);
    edge.iType = ERigidBodyContact::kEdgeEdge;
    rb::Set(edge.ea, 0, 0, 1);
    rb::Set(edge.eb, 0, 1, 0);
    scene.SetContacts({scene.Contact(body, {0, -8, 0}, {0, 1, 0}), edge});

    // The silent level has to be checked first, because the console keeps its lines and the louder
    // runs below would already have written the text.
    Sim().ClassifyContacts(&Sim().m_ContactRaport, 0);
    EXPECT_FALSE(scene.ConsoleSaid("ClassifyContacts()"));

    Sim().ClassifyContacts(&Sim().m_ContactRaport, 1);
    for (const char* line : {"ClassifyContacts()  ENTER!", "A to obiekt z fizyka, obj=crate", "B = obiekt_nieruchomy",
                             " n=(0.000000,1.000000,0.000000)", " p=(0.000000,-8.000000,0.000000)",
                             "Colliding Contact nr 1, dVrel=-100.000000, type=Vertex/Face",
                             " ea=(0.000000,0.000000,1.000000)", " eb=(0.000000,1.000000,0.000000)",
                             "Moving Away Contact - FORGET IT!, dVrel=0.000000, type=Edge/Edge",
                             "ClassifyContacts()  Left...", "*******************************************"})
        EXPECT_TRUE(scene.ConsoleSaid(line)) << line;
    EXPECT_EQ(scene.ConsoleCount(" ea=("), 1u);
    EXPECT_FALSE(scene.ConsoleSaid("va=("));

    // Level 2 adds the velocities of the sides and the relative velocity to what level 1 prints.
    Sim().ClassifyContacts(&Sim().m_ContactRaport, 2);
    for (const char* line : {" punkt ponizej to punkt kolizji miedzy Dwoma Fizykami!",
                             "va_linear=(0.000000,-100.000000,0.000000)", "va=(0.000000,-100.000000,0.000000)",
                             "vb_linear=(0.000000,0.000000,0.000000)", "vb=(0.000000,0.000000,0.000000)",
                             "vVrelative=(0.000000,-100.000000,0.000000)"})
        EXPECT_TRUE(scene.ConsoleSaid(line)) << line;
    // Only the contact between two bodies says so; only a side with a body has a linear velocity.
    EXPECT_EQ(scene.ConsoleCount(" punkt ponizej"), 1u);
    EXPECT_EQ(scene.ConsoleCount("vb_linear="), 1u);
}

// ---- one contact after another ------------------------------------------------------

TEST(ResponseSequential, OneContactReversesTheNormalVelocityAtItsPointTo041) {
    struct Case {
        const char* what;
        V3 v, omega, p;
        bool onBody;       // the other side is a resting body of the same mass
        double tangentAfter;   // the centre's x velocity afterwards (NaN: not checked)
        bool sphere = false;   // no friction: a sliding corner's friction would turn the body too
    };
    // The relative normal speed turns round with a factor of 0.41: a fall at 100 becomes a rise at
    // 41, a normal impulse of 141 per unit of mass. Friction takes 0.14 of that from the sliding
    // speed, 50 - 19.74 = 30.26. On the resting body of equal mass the speeds end at -29.5 and
    // -70.5, which differ by 41 and still add up to -100.
    const Case cases[] = {
        {"straight down under the centre", {0, -100, 0}, {0, 0, 0}, {0, -8, 0}, false, 0},
        {"sliding: friction takes 0.14 of the normal impulse", {50, -100, 0}, {0, 0, 0}, {0, -8, 0}, false,
         50 - 0.14 * 141},
        {"a corner off the centre turns the body", {0, -100, 0}, {0, 0, 0}, {8, -8, 3}, false, NAN},
        {"a spinning corner, without friction", {0, -20, 0}, {0, 0, -3}, {8, -8, 0}, false, NAN, true},
        {"onto a resting body", {0, -100, 0}, {0, 0, 0}, {0, -8, 0}, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResponseScene scene;
        ERigidBodyPhysics* body = scene.Place(0, {.v = c.v, .omega = c.omega});
        body->m_Params.bAsSphere = c.sphere;
        ERigidBodyPhysics* below = c.onBody ? scene.Place(1, {.x = {0, -16, 0}}) : nullptr;
        // This has to be read before the response changes the state. A body below is at rest, so
        // the value is the relative velocity at the point in that case too.
        const V3 before = PointVelocity(body, c.p);
        scene.SetContacts({scene.Contact(body, c.p, {0, 1, 0}, below ? below->m_hObject : nullptr)});
        // Classification fills the colliding list that ResolveCollisionsSequential works through,
        // so it has to come first.
        Sim().ClassifyContacts(&Sim().m_ContactRaport, 0);
        ASSERT_EQ(Sim().m_CollidingRaport.iNumContacts, 1u);
        Sim().ResolveCollisionsSequential();

        double relative = PointVelocity(body, c.p)[1] - (below ? PointVelocity(below, c.p)[1] : 0.0);
        EXPECT_NEAR(relative, -0.41 * before[1], 1e-9);
        if (!std::isnan(c.tangentAfter)) EXPECT_NEAR(Vel(body)[0], c.tangentAfter, 1e-9);
        if (below) {
            // What one body gains the other loses.
            EXPECT_NEAR(body->m_State.P[1] + below->m_State.P[1], body->m_State.mass * c.v[1], 1e-9);
        }
        // Velocities follow the momenta at once.
        EXPECT_NEAR(Vel(body)[1], body->m_State.P[1] / body->m_State.mass, 1e-12);
    }
}

TEST(ResponseSequential, FrictionDependsOnHowTheBodyWasBuilt) {
    struct Case {
        const char* what;
        bool sphere, box;
        double mu;
    };
    // With a normal impulse of 141 per unit of mass, the sliding speed of 50 ends at 30.26 for a
    // plain body, 50 for a sphere-built one and 33.08 for a box-built one. The last case fixes
    // which flag counts when both are set.
    const Case cases[] = {
        {"plain", false, false, 0.14},
        {"sphere-built", true, false, 0.0},
        {"box-built", false, true, 0.12},
        {"box-built wins over sphere-built", true, true, 0.12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResponseScene scene;
        ERigidBodyPhysics* body = scene.Place(0, {.v = {50, -100, 0}});
        body->m_Params.bAsSphere = c.sphere;
        body->m_Params.bAsBox = c.box;
        scene.SetContacts({scene.Contact(body, {0, -8, 0}, {0, 1, 0})});
        Sim().ClassifyContacts(&Sim().m_ContactRaport, 0);
        Sim().ResolveCollisionsSequential();
        EXPECT_NEAR(Vel(body)[0], 50 - c.mu * 141, 1e-9);
    }
}

// ---- all closing contacts together ---------------------------------------------------

// m contact points on a ring under a falling cube, all pressing straight up.
std::vector<ERigidBodyContact> Ring(ResponseScene& scene, ERigidBodyPhysics* body, int m) {
    std::vector<ERigidBodyContact> contacts;
    for (int i = 0; i < m; ++i) {
        // The angles start at 0, so the first contact is at (6, -8, 0), off the centre; handled
        // alone it turns the cube. For m = 4 the next one is at (0, -8, 6).
        const double a = 2 * std::numbers::pi * i / m;
        contacts.push_back(scene.Contact(body, {6 * std::cos(a), -8, 6 * std::sin(a)}, {0, 1, 0}));
    }
    return contacts;
}

// m contacts on the corners of a triangle around the centre under a falling
// cube (two opposite points for m = 2), repeated in turn: a set whose forces
// the solver finds however many contacts repeat the corners.
std::vector<ERigidBodyContact> Corners(ResponseScene& scene, ERigidBodyPhysics* body, int m) {
    std::vector<ERigidBodyContact> contacts = Ring(scene, body, m == 2 ? 2 : 3);
    // For m = 7 the corners come in the order 0, 1, 2, 0, 1, 2, 0. Corner 0 then appears three
    // times and the others twice, yet the joint solution must still push evenly.
    for (int i = int(contacts.size()); i < m; ++i) contacts.push_back(contacts[size_t(i) % (m == 2 ? 2 : 3)]);
    contacts.resize(size_t(m));
    return contacts;
}

TEST(ResponseSimultaneous, TwoToFortyEightContactsAreSolvedTogether) {
    for (int m : {2, 3, 4, 7, 16, 48}) {
        SCOPED_TRACE(m);
        ResponseScene scene;
        ERigidBodyPhysics* body = scene.Place(0, {.v = {0, -100, 0}});
        scene.SetContacts(Corners(scene, body, m));
        // Besides being the argument of ResolveContacts, this copy is the starting state that the
        // one-at-a-time run below goes back to.
        const ERigidBodyState lastFree = body->m_State;
        // No separate classification is needed here: ResolveContacts sorts the contacts itself
        // before it applies impulses.
        EXPECT_EQ(Sim().ResolveContacts(0, &lastFree), ERigidBodySimulation::kContactsResolved);
        // Together the points push evenly: the cube bounces without turning.
        EXPECT_NEAR(Vel(body)[1], 41.0, 1e-6);
        EXPECT_NEAR(AngularSpeed(body), 0.0, 1e-9);
        if (m < 3) continue;
        // One at a time, the first corner tips the cube.
        body->SetState(&lastFree, true);
        Sim().ClassifyContacts(&Sim().m_ContactRaport, 0);
        Sim().ResolveCollisionsSequential();
        EXPECT_GT(AngularSpeed(body), 1e-3);
    }
}

TEST(ResponseSimultaneous, FortyNineContactsGoOneAfterAnother) {
    ResponseScene one;
    ERigidBodyPhysics* body = one.Place(0, {.v = {0, -100, 0}});
    // 49 is one more than the largest set solved together. All of them close, so none is dropped
    // before the limit is tested.
    one.SetContacts(Ring(one, body, 49));
    Sim().ClassifyContacts(&Sim().m_ContactRaport, 0);
    ASSERT_EQ(Sim().m_CollidingRaport.iNumContacts, 49u);
    const ERigidBodyState start = body->m_State;
    EXPECT_FALSE(Sim().ResolveCollisionsSimultaneous());
    EXPECT_EQ(std::memcmp(&start, &body->m_State, sizeof start), 0) << "refused before applying anything";

    Sim().ResolveCollisionsSequential();
    const ERigidBodyState sequential = body->m_State;
    // Both runs must start from the same state. Only then do equal velocities and angular momenta
    // show that ResolveContacts took the one-after-another path.
    body->m_State = start;
    EXPECT_EQ(Sim().ResolveContacts(0, &start), ERigidBodySimulation::kContactsResolved);
    for (int k = 0; k < 3; ++k) {
        EXPECT_DOUBLE_EQ(body->m_State.v[k], sequential.v[k]);
        EXPECT_DOUBLE_EQ(body->m_State.L[k], sequential.L[k]);
    }
    // One at a time, the first points tip the cube.
    EXPECT_GT(AngularSpeed(body), 1e-6);
}

TEST(ResponseSimultaneous, AMatrixTheSolverRefusesFallsBackToOneAfterAnother) {
    ResponseScene scene;
    ERigidBodyPhysics* body = scene.Place(0, {.mass = 1, .v = {0, -100, 0}});
    // A nonsense inverse inertia makes the far contact's diagonal negative.
    for (int i = 0; i < 9; ++i) body->m_State.Ibodyinv[i] = (i % 4 == 0) ? -0.001 : 0.0;
    // The body is not turned, so the inverse tensor in world axes equals the one in body axes;
    // both are set so that they agree.
    for (int i = 0; i < 9; ++i) body->m_State.Iinv[i] = body->m_State.Ibodyinv[i];
    rb::Set(body->m_State.L, 0, 0, 0);
    // The far contact's diagonal is 1/mass plus the inertia term: 1 - 0.001 * 60 * 60 = -2.6,
    // which no valid matrix has. The contact under the centre has no lever arm and keeps 1. It
    // must come first: it turns -100 into 41 without spin, so the far point is already rising when
    // its turn comes.
    scene.SetContacts({scene.Contact(body, {0, -8, 0}, {0, 1, 0}), scene.Contact(body, {60, -8, 0}, {0, 1, 0})});
    const ERigidBodyState lastFree = body->m_State;
    EXPECT_EQ(Sim().ResolveContacts(0, &lastFree), ERigidBodySimulation::kContactsResolved);
    EXPECT_TRUE(scene.ConsoleSaid("Matrix A is NOT PSD"));
    // The contact under the centre bounced the body; the far one was no longer closing.
    EXPECT_NEAR(Vel(body)[1], 41.0, 1e-9);
}

// ---- after the impulses ------------------------------------------------------------

TEST(ResponseContacts, ThrownObjectsAreDampedAndItemsCappedAfterEveryResponse) {
    struct Case {
        const char* what;
        bool sphere, box;
        double coef;
        double fall;
        double vyAfter;
    };
    // The bounce of 0.41 comes first, then the factor, then the cap. A thrown item falling at 1000
    // rises at 410, is damped to 381.3 and cut to 100, while a grenade keeps its 254.2. For the
    // plain body frictionCoef has no effect at all.
    const Case cases[] = {
        {"grenade", true, false, 0.62, -100, 41 * 0.62},
        {"grenade has no cap", true, false, 0.62, -1000, 410 * 0.62},
        {"thrown item", false, true, 0.93, -100, 41 * 0.93},
        {"thrown item is capped at 100", false, true, 0.93, -1000, 100},
        {"a plain body keeps its bounce", false, false, 0.5, -100, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResponseScene scene;
        // The spin is about the vertical axis through the contact point, so the point does not
        // slide and the impulse has no lever arm. Any change of L[1] is therefore the damping
        // alone.
        ERigidBodyPhysics* body = scene.Place(0, {.v = {0, c.fall, 0}, .omega = {0, 2, 0}});
        body->m_Params.bAsSphere = c.sphere;
        body->m_Params.bAsBox = c.box;
        body->m_Params.frictionCoef = float(c.coef);
        const double spinBefore = body->m_State.L[1];
        scene.SetContacts({scene.Contact(body, {0, -8, 0}, {0, 1, 0})});
        const ERigidBodyState lastFree = body->m_State;
        EXPECT_EQ(Sim().ResolveContacts(0, &lastFree), ERigidBodySimulation::kContactsResolved);
        EXPECT_NEAR(Vel(body)[1], c.vyAfter, 1e-4);
        EXPECT_NEAR(body->m_State.P[1], body->m_State.mass * Vel(body)[1], 1e-9);
        // The factor goes through float just as the parameter does; comparing with the plain
        // double would miss by the rounding, far more than 1e-9.
        const double k = (c.sphere || c.box) ? double(float(c.coef)) : 1.0;
        EXPECT_NEAR(body->m_State.L[1], k * spinBefore, 1e-9);
    }
}

TEST(ResponseContacts, ScalingTheAngularVelocityScalesTheAngularMomentumOnly) {
    ResponseScene scene;
    ERigidBodyPhysics* body = scene.Place(0, {.omega = {1, -2, 0.5}});
    // A turned body with an uneven tensor: L = R Ibody R^T omega.
    const double c = std::cos(0.7), s = std::sin(0.7);
    ERigidBodyState& st = body->m_State;
    // A turn of 0.7 about z mixes the unequal moments 3 and 5, so L is not parallel to omega and a
    // mistake in the frame would show.
    const double R[9] = {c, -s, 0, s, c, 0, 0, 0, 1};
    const double Ibody[9] = {3, 0, 0, 0, 5, 0, 0, 0, 7};
    std::copy(R, R + 9, st.R);
    std::copy(Ibody, Ibody + 9, st.Ibody);
    double world[9], tmp[9];
    rb::MulMat(tmp, st.R, st.Ibody);
    rb::MulMatTransposed(world, tmp, st.R);
    rb::MulMatVec(st.L, world, st.omega);
    const ERigidBodyState before = st;
    // Only L is scaled. The stored omega is out of step with it until the state is derived again,
    // so a caller must not read the new spin from omega straight away.
    ScaleAngularVelocity(&st, 0.25);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(st.L[k], 0.25 * before.L[k], 1e-12);
        EXPECT_EQ(st.omega[k], before.omega[k]);
    }
}

TEST(ResponseContacts, AllSeparatingContactsGiveARandomBounceThatLasts) {
    ResponseScene scene;
    ERigidBodyPhysics* body = scene.Place(0, {.v = {30, 40, 0}});
    // Along these normals the body moves at 40 and 30, both positive, so no contact closes and no
    // impulse is applied. The bounce keeps the speed of 50 and points somewhere between the two
    // normals, which is why x and y cannot be negative and z stays 0.
    scene.SetContacts({scene.Contact(body, {0, -8, 0}, {0, 1, 0}), scene.Contact(body, {-8, 0, 0}, {1, 0, 0})});
    plat::SeedRandom(7);
    const ERigidBodyState lastFree = body->m_State;
    EXPECT_EQ(Sim().ResolveContacts(0, &lastFree), ERigidBodySimulation::kTouchedNoImpulse);
    const V3 v = Vel(body);
    EXPECT_NEAR(Len(v), 50.0, 1e-9);
    EXPECT_GE(v[0], 0);
    EXPECT_GE(v[1], 0);
    EXPECT_NEAR(v[2], 0, 1e-12);
    // The momentum follows, so deriving the state again keeps the bounce.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(body->m_State.P[k], body->m_State.mass * v[k], 1e-9);
    // SetNewState works out the velocity from the momentum. Had the bounce been written to v
    // alone, this call would bring the old velocity back.
    ERigidBodyState derived = body->m_State;
    body->SetNewState(&derived);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(derived.v[k], v[k], 1e-9);
}

TEST(ResponseContacts, RandomBounceTurnsAwayFromTheContactsOfItsBody) {
    struct Case {
        const char* what;
        bool bodyIsSecond;
        bool otherBody;   // the contact names another body on both sides
        bool result;
        V3 direction;
    };
    const Case cases[] = {
        {"its own contact pushes it along the normal", false, false, true, {0, 1, 0}},
        {"as the second object it goes against the normal", true, false, true, {0, -1, 0}},
        {"a contact of other objects does nothing", false, true, false, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResponseScene scene;
        // The speed is 10, from 6 and 8, and the bounce must keep it. With a single contact,
        // chance has no influence on the direction, so the result is exactly 10 along the normal
        // or against it.
        ERigidBodyPhysics* body = scene.Place(0, {.v = {-6, 0, 8}});
        ERigidBodyPhysics* other = scene.Place(1);
        ERigidBodyContact contact = scene.Contact(c.otherBody ? other : body, {0, 0, 0}, {0, 1, 0});
        if (c.bodyIsSecond) std::swap(contact.hObjA, contact.hObjB);
        scene.SetContacts({contact});
        plat::SeedRandom(3);
        EXPECT_EQ(Sim().RandomBounce(0), c.result);
        if (c.result)
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(Vel(body)[k], 10 * c.direction[k], 1e-9);
        else
            EXPECT_EQ(Vel(body)[0], -6);
    }
    ResponseScene empty;
    empty.Place(0, {.v = {1, 0, 0}});
    EXPECT_FALSE(Sim().RandomBounce(0));
    // Nothing was placed in slot 5, so the call has to return false without touching a body.
    EXPECT_FALSE(Sim().RandomBounce(5));
}

TEST(ResponseContacts, SeparatingPushGivesEachSideItsMassTimesTheScaledNormal) {
    ResponseScene scene;
    ERigidBodyPhysics* body = scene.Place(0, {.mass = 2});
    ERigidBodyPhysics* other = scene.Place(1, {.mass = 5, .x = {0, -16, 0}});
    // The normal of length 3 is brought to unit length first; otherwise the speeds would be 3.3.
    // The momenta are 2 * 1.1 and 5 * -1.1, so both bodies part at 1.1 whatever their masses, and
    // the total momentum is not kept.
    scene.SetContacts({scene.Contact(body, {0, -8, 0}, {0, 3, 0}, other->m_hObject)});
    Sim().SeparateContactBodies();
    EXPECT_NEAR(Vel(body)[1], 1.1, 1e-12);
    EXPECT_NEAR(Vel(other)[1], -1.1, 1e-12);
    EXPECT_NEAR(AngularSpeed(body), 0, 1e-12);
}

// ---- resting contacts (nothing calls them) ----------------------------------------

TEST(ResponseResting, CouplingNeedsASharedObjectAndTheDerivativeFollowsTheSpin) {
    ResponseScene scene;
    ERigidBodyPhysics* body = scene.Place(0, {.mass = 2});
    ERigidBodyPhysics* other = scene.Place(1, {.mass = 4, .x = {40, 0, 0}, .omega = {0, 0, 2}});
    ObjectSlot elsewhere{};
    const ERigidBodyContact under = scene.Contact(body, {0, -8, 0}, {0, 1, 0});
    // Neither side of this contact is the object of the first body, so a force at one contact
    // cannot accelerate the other and the coupling is 0.
    const ERigidBodyContact apart = scene.Contact(other, {40, -8, 0}, {0, 1, 0}, &elsewhere);
    // A unit force under the centre accelerates the cube by 1/mass.
    EXPECT_NEAR(Sim().ComputeRestingCoupling(&under, &under), 0.5, 1e-12);
    EXPECT_EQ(Sim().ComputeRestingCoupling(&under, &apart), 0.0);
    EXPECT_EQ(Sim().ComputeRestingCoupling(nullptr, &under), 0.0);

    double out[3];
    // The spinning body is the second object here, and the normal is carried round by its spin;
    // the first body does not turn.
    const ERigidBodyContact onSpinner = scene.Contact(body, {40, 8, 0}, {1, 0, 0}, other->m_hObject);
    Sim().ComputeNormalDerivative(&onSpinner, out);
    EXPECT_NEAR(out[1], 2.0, 1e-12);   // (0,0,2) x (1,0,0)

    // With no contacts it does nothing; with 100 it refuses.
    Sim().ResolveRestingContacts();
    // Only the count is raised and no entries are filled in, so the refusal has to come before the
    // contacts are used.
    Sim().m_RestingRaport.iNumContacts = 100;
    Sim().ResolveRestingContacts();
    EXPECT_TRUE(scene.ConsoleSaid(
        "ERROR in void ERigidBodySimulation::ResolveRestingContacts():  m_RestingRaport.iNumContacts too big...."));
}

TEST(ResponseResting, AWeightOnAFloorGetsTheForceThatHoldsIt) {
    ResponseScene scene;
    ERigidBodyPhysics* body = scene.Place(0, {.mass = 2});
    rb::Set(body->m_State.force, 0, -2 * 627.84, 0);
    // The list belongs to the global simulation and Append adds to its end, so the count is reset
    // to make this contact entry 0.
    Sim().m_RestingRaport.iNumContacts = 0;
    Sim().m_RestingRaport.Append(scene.Contact(body, {0, -8, 0}, {0, 1, 0}));
    Sim().ComputeRestingBias();
    // The bias is the acceleration along the normal without any contact force: -1255.68 / 2 =
    // -627.84. A unit force gives 0.5, so the solver needs 1255.68 upwards, which cancels the
    // weight and leaves a net force of 0.
    EXPECT_NEAR(Sim().m_RestingB[0], -627.84, 1e-9);
    Sim().ResolveRestingContacts();
    EXPECT_NEAR(body->m_State.force[1], 0.0, 1e-6);
}

}  // namespace

// The frame step, the sleep rules and impulses: what the world does with its
// bodies from frame to frame.
#include "tests/physics/SimulationSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/MultiTestAccess.h"

#include "base/GameSettings.h"
#include "engine/ObjectParams.h"
#include "multi/CMulti.h"
#include "physics/ERigidBodyJointsMgr.h"
#include "physics/RigidBodyCollisionGeometry.h"
#include "physics/RigidBodyMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using simtest::BareSlot;
using simtest::IndexOf;
using simtest::SimScene;

// Wakes the object's body without pushing it.
void Wake(HOBJECT h) {
    const double at[3] = {h->m_vPosition.x, h->m_vPosition.y, h->m_vPosition.z};
    const double none[3] = {0, 0, 0};
    RigidBodySimulation.ApplyImpulse(h, at, none);
}

struct FrameCase {
    float frame;
    double simulated;
};

TEST(SimulationStep, AFreeBodyReachesTheFrameEndInOneStepAndLongFramesAreCut) {
    // Two half steps of free fall from rest drop a body by g h^2 / 4.
    const FrameCase cases[] = {{0.25f, 0.1}, {0.1f, 0.1}, {0.05f, double(0.05f)}};
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.frame);
        SimScene scene;
        HOBJECT crate = scene.AddCrate("crate", {0, 1000, 0});
        ERigidBodySlot* slot = SimScene::GiveBody(crate);
        ASSERT_NE(slot, nullptr);
        Wake(crate);
        ASSERT_TRUE(slot->pBody->IsAwake());
        EngineTestAccess::FrameTime() = c.frame;
        RigidBodySimulation.StepFrame();

        const ERigidBodyState& s = slot->pBody->m_State;
        EXPECT_EQ(slot->iLastResult, ERigidBodySimulation::kMovedFree);
        EXPECT_TRUE(slot->bDone);
        EXPECT_EQ(slot->pBody->m_iStepCounter, 1);   // done in the first pass
        EXPECT_DOUBLE_EQ(s.time, c.simulated);
        EXPECT_NEAR(s.x[1], 1000.0 - kRigidBodyGravity * c.simulated * c.simulated / 4, 1e-9);
        // The history moved at both passes: the start, then the end of the step.
        EXPECT_EQ(slot->History[1].x[1], 1000.0);
        EXPECT_EQ(slot->History[0].x[1], s.x[1]);
        EXPECT_NEAR(crate->m_vPosition.y, s.x[1], 1e-3);
        EXPECT_EQ(RigidBodySimulation.m_iNumAwake, 1);
        EXPECT_DOUBLE_EQ(slot->pBody->m_dAwakeTime, c.simulated);
    }
}

TEST(SimulationStep, AsleepBodiesAndTheEditorAreLeftAlone) {
    SimScene scene;
    HOBJECT crate = scene.AddCrate("crate", {0, 1000, 0});
    ERigidBodySlot* slot = SimScene::GiveBody(crate);
    ASSERT_NE(slot, nullptr);
    EngineTestAccess::FrameTime() = 0.02f;
    RigidBodySimulation.Update();   // asleep since it was added
    EXPECT_EQ(slot->iLastResult, ERigidBodySimulation::kNoStepYet);
    EXPECT_EQ(slot->pBody->m_State.x[1], 1000.0);

    Wake(crate);
    GameSettings.m_bEditorMode = true;
    RigidBodySimulation.Update();
    EXPECT_EQ(slot->pBody->m_State.x[1], 1000.0);
    GameSettings.m_bEditorMode = false;
    RigidBodySimulation.Update();
    EXPECT_LT(slot->pBody->m_State.x[1], 1000.0);
}

struct SleepCase {
    const char* name;
    bool joined;
    bool pathMoving;   // an object of its joint moves along a path
    double awake;      // seconds awake
    double gaps[3];    // between the positions of the four history states, newest first
    bool stepped;      // CheckSleep's answer
    bool momentaKept;  // when put to sleep
};

TEST(SimulationStep, SleepRules) {
    const SleepCase cases[] = {
        {"moving for 10.5 s sleeps and keeps its momenta", false, false, 10.5, {5, 5, 5}, false, true},
        {"moving for exactly 10 s goes on", false, false, 10.0, {5, 5, 5}, true, true},
        {"still but within its first 0.8 s goes on", false, false, 0.8, {0, 0, 0}, true, true},
        {"gaps 0.1, 0.13, 0.139 sleep and stop", false, false, 2.0, {0.1, 0.13, 0.139}, false, false},
        {"one gap of 0.14 keeps it awake", false, false, 2.0, {0.1, 0.14, 0.1}, true, true},
        {"joined and still for 24 s goes on", true, false, 24.0, {0, 0, 0}, true, true},
        {"joined and moving for 10.5 s goes on", true, false, 10.5, {5, 5, 5}, true, true},
        {"joined for 25.5 s sleeps and stops", true, false, 25.5, {5, 5, 5}, false, false},
        {"joined to a path mover never sleeps", true, true, 30.0, {0, 0, 0}, true, true},
    };
    for (const SleepCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimScene scene;
        ERigidBodySlot* slot = BareSlot();
        ASSERT_NE(slot, nullptr);
        ERigidBodyPhysics* body = slot->pBody;
        ObjectSlot mover, partner;
        mover.m_Bezier.stateFlags[1] = c.pathMoving ? 1 : 0;
        ERigidBodyJoint joint;
        joint.m_hObjectA = &partner;
        joint.m_hObjectB = &mover;
        if (c.joined) {
            body->m_Params.jointSwitch = 1;
            body->m_pJoints[0] = &joint;
        }
        body->m_bAwake = 1;
        RigidBodySimulation.m_iNumAwake = 1;
        body->m_dAwakeTime = c.awake;
        rb::Set(body->m_State.P, 3, 0, 0);
        rb::Set(body->m_State.L, 0, 2, 0);
        // The gaps along different axes: the distance is Euclidean.
        const double axes[3][3] = {{1, 0, 0}, {0, 0.6, 0.8}, {0, 1, 0}};
        for (int k = 1; k < 4; ++k)
            for (int i = 0; i < 3; ++i)
                slot->History[k].x[i] = slot->History[k - 1].x[i] + c.gaps[k - 1] * axes[k - 1][i];

        EXPECT_EQ(RigidBodySimulation.CheckSleep(IndexOf(slot)), c.stepped);
        EXPECT_EQ(body->IsAwake(), c.stepped);
        if (!c.stepped) {
            EXPECT_EQ(RigidBodySimulation.m_iNumAwake, 0);
        }
        EXPECT_EQ(body->m_State.P[0], c.momentaKept ? 3.0 : 0.0);
        EXPECT_EQ(body->m_State.L[1], c.momentaKept ? 2.0 : 0.0);
        body->m_pJoints[0] = nullptr;
    }
}

TEST(SimulationStep, CheckSleepOfASlotWithoutBodyIsFalse) {
    SimScene scene;
    EXPECT_FALSE(RigidBodySimulation.CheckSleep(0));
    EXPECT_FALSE(RigidBodySimulation.CheckSleep(ERigidBodySimulation::kMaxSlots));
}

struct MovedCase {
    float moved;
    double bodyX;   // where the impulse finds the body
};

TEST(SimulationStep, AnImpulseRebuildsASleepingBodyWhoseObjectWasMovedFarEnough) {
    const MovedCase cases[] = {{1.5f, 1.5}, {1.0f, 0.0}};
    for (const MovedCase& c : cases) {
        SCOPED_TRACE(c.moved);
        SimScene scene;
        HOBJECT crate = scene.AddCrate("crate", {0, 100, 0});
        ERigidBodySlot* slot = SimScene::GiveBody(crate);
        ASSERT_NE(slot, nullptr);
        const Vec3 to{c.moved, 100, 0};
        Engine.SetObjectPosition(crate, &to, false);
        const double point[3] = {c.moved, 100, 0};
        const double impulse[3] = {0, 80, 0};
        RigidBodySimulation.ApplyImpulse(crate, point, impulse);
        const ERigidBodyState& s = slot->pBody->m_State;
        EXPECT_TRUE(slot->pBody->IsAwake());
        EXPECT_DOUBLE_EQ(s.x[0], c.bodyX);
        EXPECT_DOUBLE_EQ(s.P[1], 80.0);
    }
}

struct StruckSleeperCase {
    const char* what;
    float moved;          // how far the object was moved while its body slept
    bool notImportant;
    int awakeBefore;      // bodies already awake elsewhere
    bool wakes;
};

TEST(SimulationStep, AStruckSleepingBodyWakesAsASleeperWhetherOrNotItsObjectWasMoved) {
    const StruckSleeperCase cases[] = {
        {"moved and rebuilt", 1.5f, false, 0, true},
        {"moved a little", 1.0f, false, 0, true},
        {"moved, not important, below the limit", 1.5f, true, 5, true},
        {"moved, not important, at the limit", 1.5f, true, 6, false},
        {"in place, not important, at the limit", 0.0f, true, 6, false},
    };
    for (const StruckSleeperCase& c : cases) {
        SCOPED_TRACE(c.what);
        SimScene scene;
        ASSERT_TRUE(SimScene::AddCrate("door", {0, 500, 0}));   // no body: only its action
        RigidBodyPhysicsParams params = physicstest::BoxParams();
        params.notImportant = c.notImportant ? 1 : 0;
        std::snprintf(params.szGiveActionTo, sizeof params.szGiveActionTo, "door");
        HOBJECT crate = SimScene::AddBodyObject("crate", {-16, -16, -16}, {16, 16, 16}, {0, 100, 0}, params);
        ERigidBodySlot* slot = SimScene::GiveBody(crate);
        ASSERT_NE(slot, nullptr);
        ERigidBodyPhysics* body = slot->pBody;
        ASSERT_FALSE(body->IsAwake());
        RigidBodySimulation.m_iNumAwake = c.awakeBefore;

        const Vec3 to{c.moved, 100, 0};
        Engine.SetObjectPosition(crate, &to, false);
        const double point[3] = {c.moved, 100, 0};
        const double impulse[3] = {0, 80, 0};
        physicstest::CallWatch calls;
        RigidBodySimulation.ApplyImpulse(crate, point, impulse);

        EXPECT_EQ(body->IsAwake(), c.wakes);
        EXPECT_EQ(RigidBodySimulation.m_iNumAwake, c.awakeBefore + (c.wakes ? 1 : 0));
        EXPECT_EQ(physicstest::CallWatch::Count("EEngineObject::RunAction"), c.wakes ? 1 : 0);
        EXPECT_DOUBLE_EQ(body->m_State.P[1], c.wakes ? 80.0 : 0.0);
        RigidBodySimulation.m_iNumAwake = 0;
    }
}

// The object a waking body names gets its action triggered: at once in single
// player; in multiplayer the request goes to every peer, and the action runs
// when it comes back, not here.
TEST(SimulationStep, AWakingBodyTriggersItsActionThroughThePeersInMultiplayer) {
    for (int netMode : {0, 1, 2}) {
        SCOPED_TRACE(netMode);
        SimScene scene;
        HOBJECT door = SimScene::AddCrate("door", {0, 500, 0});
        ASSERT_TRUE(door);
        ActionParams action;
        action.enabled = 1;
        Engine.SetActionParams(door, &action);
        RigidBodyPhysicsParams params = physicstest::BoxParams();
        std::snprintf(params.szGiveActionTo, sizeof params.szGiveActionTo, "door");
        HOBJECT crate = SimScene::AddBodyObject("crate", {-16, -16, -16}, {16, 16, 16}, {0, 100, 0}, params);
        ASSERT_NE(SimScene::GiveBody(crate), nullptr);
        MultiTestAccess::SetRole(NetRole(netMode));
        MultiTestAccess::GameStarted() = true;

        const double point[3] = {0, 100, 0};
        const double impulse[3] = {0, 80, 0};
        physicstest::CallWatch calls;
        RigidBodySimulation.ApplyImpulse(crate, point, impulse);
        EXPECT_EQ(physicstest::CallWatch::Count("EEngineObject::RunAction"), netMode == 0 ? 1 : 0);
        EXPECT_EQ(physicstest::CallWatch::Count("CMulti::SendObjectAction"), netMode == 0 ? 0 : 1);
        MultiTestAccess::SetRole(NetRole::Single);
        MultiTestAccess::GameStarted() = false;
        for (MultiTestAccess::strQueuedMessage& queued : MultiTestAccess::Queue())
            queued = MultiTestAccess::strQueuedMessage{};
    }
}

TEST(SimulationStep, AnImpulseWakesTheTouchingNeighboursUnlessTheBodyIsAThrownObject) {
    for (bool thrown : {false, true}) {
        SCOPED_TRACE(thrown);
        SimScene scene;
        HOBJECT pushed = scene.AddCrate("pushed", {0, 100, 0});
        HOBJECT neighbour = scene.AddCrate("neighbour", {34, 100, 0});   // 2 units apart
        if (thrown) {
            RigidBodyPhysicsParams params;
            Engine.GetRigidBodyParams(pushed, &params);
            params.bAsBox = 1;
            Engine.SetRigidBodyParams(pushed, &params);
        }
        ERigidBodySlot* a = SimScene::GiveBody(pushed);
        ERigidBodySlot* b = SimScene::GiveBody(neighbour);
        ASSERT_TRUE(a && b);
        const double point[3] = {0, 100, 0}, impulse[3] = {0, 40, 0};
        RigidBodySimulation.ApplyImpulse(pushed, point, impulse);
        EXPECT_TRUE(a->pBody->IsAwake());
        EXPECT_EQ(b->pBody->IsAwake(), !thrown);
    }
}

TEST(SimulationStep, ImpulsesWithValuesThatAreNoNumbersAreRefused) {
    SimScene scene;
    HOBJECT crate = scene.AddCrate("crate", {0, 100, 0});
    ERigidBodySlot* slot = SimScene::GiveBody(crate);
    ASSERT_NE(slot, nullptr);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Vec3 point{0, 100, 0}, push{40, 0, 0};
    const Vec3 badPoints[] = {{nan, 100, 0}, {0, inf, 0}};
    const Vec3 badPushes[] = {{40, 0, -inf}, {nan, nan, nan}};
    for (const Vec3& p : badPoints) {
        RigidBodySimulation.ApplyImpulseFloat(crate, &p, &push);
        EXPECT_NE(SimScene::Line(0).find("refused"), std::string::npos);
        EXPECT_NE(SimScene::Line(0).find("crate"), std::string::npos);
    }
    for (const Vec3& j : badPushes) RigidBodySimulation.ApplyImpulseFloat(crate, &point, &j);
    EXPECT_FALSE(slot->pBody->IsAwake());
    EXPECT_EQ(slot->pBody->m_State.P[0], 0.0);
    RigidBodySimulation.ApplyImpulseFloat(crate, nullptr, &push);
    RigidBodySimulation.ApplyImpulseFloat(nullptr, &point, &push);
    EXPECT_FALSE(slot->pBody->IsAwake());

    RigidBodySimulation.ApplyImpulseFloat(crate, &point, &push);
    EXPECT_TRUE(slot->pBody->IsAwake());
    EXPECT_DOUBLE_EQ(slot->pBody->m_State.P[0], 40.0);
}

// A box-built item wedged across a wall too thick to leave by any unstick
// move: it stays where it is, gains no time, tries no more this frame, and
// is flagged for deletion.
TEST(SimulationStep, AStuckThrownItemStaysForTheFrameAndIsFlaggedForDeletion) {
    SimScene scene;
    scene.AddBlock("wall", {-0.5f, -300, -300}, {0.5f, 300, 300});
    HOBJECT item = scene.AddCrate("item", {0, 0, 0}, {40, 40, 40});
    RigidBodyPhysicsParams params;
    Engine.GetRigidBodyParams(item, &params);
    params.bAsBox = 1;
    Engine.SetRigidBodyParams(item, &params);
    ERigidBodySlot* slot = SimScene::GiveBody(item);
    ASSERT_NE(slot, nullptr);
    Wake(item);
    EngineTestAccess::FrameTime() = 0.02f;
    RigidBodySimulation.StepFrame();
    EXPECT_EQ(slot->iLastResult, ERigidBodySimulation::kStuck);
    EXPECT_TRUE(slot->bDone);
    EXPECT_EQ(slot->pBody->m_iStepCounter, 1);
    EXPECT_EQ(slot->pBody->m_State.time, 0.0);
    EXPECT_EQ(slot->pBody->m_State.x[0], 0.0);
    EXPECT_EQ(slot->pBody->m_State.x[1], 0.0);
    EXPECT_TRUE(item->m_bDeleteMe);
}

// A crate dropped onto a floor falls freely, bounces, comes to rest on the
// floor and is put to sleep by the stillness rule.
TEST(SimulationStep, ABoxDroppedOnAFloorBouncesRestsAndSleeps) {
    SimScene scene;
    scene.AddBlock("floor", {-500, -40, -500}, {500, 0, 500});
    HOBJECT crate = scene.AddCrate("crate", {0, 100, 0});
    ERigidBodySlot* slot = SimScene::GiveBody(crate);
    ASSERT_NE(slot, nullptr);
    Wake(crate);
    EngineTestAccess::FrameTime() = 0.02f;
    std::vector<int> codes;
    double lowest = 100, highestAfterBounce = 0;
    int frames = 0;
    for (; frames < 600 && slot->pBody->IsAwake(); ++frames) {
        RigidBodySimulation.StepFrame();
        codes.push_back(slot->iLastResult);
        const double y = slot->pBody->m_State.x[1];
        lowest = std::min(lowest, y);
        if (std::find(codes.begin(), codes.end(), ERigidBodySimulation::kContactsResolved) != codes.end())
            highestAfterBounce = std::max(highestAfterBounce, y);
    }
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), ERigidBodySimulation::kMovedFree);
    const auto firstContact = std::find(codes.begin(), codes.end(), ERigidBodySimulation::kContactsResolved);
    ASSERT_NE(firstContact, codes.end());
    EXPECT_TRUE(std::all_of(codes.begin(), firstContact, [](int c) { return c == ERigidBodySimulation::kMovedFree; }));
    EXPECT_FALSE(slot->pBody->IsAwake()) << "still awake after " << frames << " frames";
    // Asleep before the ten-second rule: it stood still, and stopping zeroed it.
    EXPECT_LT(frames * 0.02, 10.0);
    EXPECT_EQ(slot->pBody->m_State.P[1], 0.0);
    // It rose again after the first contact, and rests on the floor.
    EXPECT_GT(highestAfterBounce, 17.0);
    EXPECT_GT(lowest, 14.0);
    EXPECT_NEAR(slot->pBody->m_State.x[1], 16.0, 1.5);
    EXPECT_NEAR(crate->m_vPosition.y, 16.0f, 1.5f);
    EXPECT_EQ(RigidBodySimulation.m_iNumAwake, 0);
}

}  // namespace

namespace {

// Every body's state and step result after a pile of crates turned every way
// fell onto a floor and onto each other.
struct PileOutcome {
    std::vector<ERigidBodyState> states;
    std::vector<int32_t> codes;
    std::vector<uint8_t> awake;
    // Where the engine objects were left: position, start position and
    // rotation, as bytes.
    std::vector<std::vector<unsigned char>> placements;
};

std::vector<unsigned char> PlacementBytes(HOBJECT h) {
    std::vector<unsigned char> out;
    const auto add = [&out](const auto& v) {
        const auto* b = reinterpret_cast<const unsigned char*>(&v);
        out.insert(out.end(), b, b + sizeof v);
    };
    add(h->m_vPosition);
    add(h->m_vBasePosition);
    add(h->m_Rotation);
    return out;
}

// The ways a pile run may take: the near-candidate cull; segment ends shared
// by several tests measured once; a place already given to the engine objects
// in the same frame step not given again; the crossing that last made a
// collision test's answer yes tried first.
struct Ways {
    bool cull = true;
    bool measureOnce = true;
    bool skipRepeatedPushes = true;
    bool tryLastCrossing = true;
    bool pairEdges = true;
};

PileOutcome DropPile(Ways ways) {
    rbgeo::NearCandidates::s_bCull = ways.cull;
    rbgeo::s_bMeasureOnce = ways.measureOnce;
    ERigidBodyPhysics::s_bSkipRepeatedPushes = ways.skipRepeatedPushes;
    ERigidBodyPhysics::s_bTryLastCrossing = ways.tryLastCrossing;
    ERigidBodyPhysics::s_bPairEdges = ways.pairEdges;
    PileOutcome out;
    {
        SimScene scene;
        scene.AddBlock("floor", {-600, -40, -600}, {600, 0, 600});
        std::vector<ERigidBodySlot*> slots;
        int n = 0;
        for (int layer = 0; layer < 3; ++layer)
            for (int i = 0; i < 3; ++i)
                for (int k = 0; k < 3; ++k, ++n) {
                    const std::string name = "crate" + std::to_string(n);
                    const Vec3 at{float(i - 1) * 40.0f + float(n % 5), 30.0f + float(layer) * 36.0f,
                                  float(k - 1) * 40.0f - float(n % 3)};
                    RigidBodyPhysicsParams params = physicstest::BoxParams(8.0f);
                    HOBJECT h = SimScene::AddBodyObject(name.c_str(), {-16, -16, -16}, {16, 16, 16}, at, params,
                                                        {1, 1, 1}, ERotation(0.7f * float(n), 0.3f * float(n % 4), 0));
                    EXPECT_NE(h, nullptr);
                    if (!h) continue;
                    ERigidBodySlot* slot = SimScene::GiveBody(h);
                    EXPECT_NE(slot, nullptr);
                    if (!slot) continue;
                    Wake(h);
                    slots.push_back(slot);
                }
        EngineTestAccess::FrameTime() = 1.0f / 60.0f;
        for (int frame = 0; frame < 150; ++frame) RigidBodySimulation.StepFrame();
        for (ERigidBodySlot* slot : slots) {
            out.states.push_back(slot->pBody->m_State);
            out.codes.push_back(slot->iLastResult);
            out.awake.push_back(slot->pBody->m_bAwake);
            out.placements.push_back(PlacementBytes(slot->pBody->m_hObject));
            out.placements.push_back(PlacementBytes(slot->pBody->m_hConstructionObj));
        }
    }
    rbgeo::NearCandidates::s_bCull = true;
    rbgeo::s_bMeasureOnce = true;
    ERigidBodyPhysics::s_bSkipRepeatedPushes = true;
    ERigidBodyPhysics::s_bTryLastCrossing = true;
    ERigidBodyPhysics::s_bPairEdges = true;
    return out;
}

void ExpectSamePile(const PileOutcome& a, const PileOutcome& b) {
    ASSERT_EQ(a.states.size(), 27u);
    ASSERT_EQ(b.states.size(), a.states.size());
    EXPECT_EQ(b.codes, a.codes);
    EXPECT_EQ(b.awake, a.awake);
    EXPECT_EQ(b.placements, a.placements);
    for (size_t i = 0; i < a.states.size(); ++i)
        EXPECT_EQ(std::memcmp(&b.states[i], &a.states[i], sizeof(ERigidBodyState)), 0) << "crate " << i;
}

// The collision tests and contact searches look only at the candidates near
// the body: a pile run that way ends bit for bit where a run over every
// candidate ends, contacts, bounces and sleep included.
TEST(SimulationStep, APileEndsTheSameWhetherOrNotFarCandidatesAreSkipped) {
    const PileOutcome all = DropPile({.cull = false});
    const PileOutcome near = DropPile({.cull = true});
    ExpectSamePile(all, near);
    // The run met something: the crates fell and some lie on others.
    double highest = 0;
    for (const ERigidBodyState& s : all.states) highest = std::max(highest, s.x[1]);
    EXPECT_GT(highest, 40.0);
    EXPECT_LT(highest, 100.0);
}

// Shared segment ends measured once, places not given twice in a frame step,
// the last crossing tried first and edge boxes shared by the two edges that
// join the same particles: the pile ends bit for bit as with every test
// measuring its own ends and walking edge by edge from the start, and every
// place given, bodies and engine objects alike.
TEST(SimulationStep, APileEndsTheSameWithOrWithoutTheShortcutsOfTheStep) {
    const PileOutcome plain = DropPile(
        {.measureOnce = false, .skipRepeatedPushes = false, .tryLastCrossing = false, .pairEdges = false});
    const PileOutcome both = DropPile({});
    ExpectSamePile(plain, both);
    // Some crates are still moving at the end, and some lie still.
    const long awake = std::count(plain.awake.begin(), plain.awake.end(), uint8_t(1));
    EXPECT_GT(awake, 0);
    EXPECT_LT(awake, 27);
}

}  // namespace

// Waking and sleeping: the awake count with the limit of not-important bodies,
// the joints following the body, the thrown-item rule of going to sleep, and
// the rolling sound that the engine update replays after a silence.
#include "physics/ERigidBodyJointsMgr.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/physics/PhysicsTestSupport.h"

#include <cmath>
#include <ostream>
#include <deque>

namespace {

using physicstest::CallWatch;
using physicstest::MakeFreeBody;
using physicstest::PhysicsScene;

// Returned by reference, so a test can set the simulation's global count before the call it
// examines and read it back afterwards.
int32_t& AwakeCount() { return RigidBodySimulation.m_iNumAwake; }

class RigidBodySleepTest : public ::testing::Test {
protected:
    PhysicsScene scene;
};

enum class Op { WakeUp, KeepAwake, WakeUpSilent, Sleep, SetAsleep };

// The rows fill this struct by position, so its field order is part of the table. The first three
// flags and countBefore describe the body and the simulation before the call; awakeAfter and
// countAfter are what the call must leave.
struct WakeCase {
    const char* what;
    Op op;
    bool constructed, notImportant, awakeBefore;
    int32_t countBefore;
    bool awakeAfter;
    int32_t countAfter;
};
// googletest finds this overload through the argument's type and prints the row's words as the
// parameter, where it would otherwise dump the struct's raw bytes.
void PrintTo(const WakeCase& c, std::ostream* os) { *os << c.what; }

class WakeTableTest : public RigidBodySleepTest, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(WakeTableTest, TheAwakeFlagAndTheCountFollowTheRules) {
    const WakeCase c = GetParam();
    ERigidBodyPhysics body;
    // The body gets its awake flag here and the count is set separately below, so a row can pair
    // an awake body with a count of 0, a state that waking and sleeping alone would not produce.
    MakeFreeBody(body, 8, 1, 1, 1, c.awakeBefore);
    body.m_bConstructed = c.constructed ? 1 : 0;
    body.m_Params.notImportant = c.notImportant ? 1 : 0;
    body.m_dAwakeTime = 7.0;   // long enough for KeepAwake to act on an awake body
    // Set after the body is made, so the row's number is the one the call starts from, whatever
    // happened to the count before.
    AwakeCount() = c.countBefore;
    switch (c.op) {
        case Op::WakeUp: body.WakeUp(); break;
        case Op::KeepAwake: body.KeepAwake(); break;
        case Op::WakeUpSilent: body.WakeUpSilent(); break;
        case Op::Sleep: body.Sleep(); break;
        case Op::SetAsleep: body.SetAsleep(); break;
    }
    EXPECT_EQ(body.IsAwake(), c.awakeAfter) << c.what;
    EXPECT_EQ(AwakeCount(), c.countAfter) << c.what;
}

// The limit is 6 and is tested before waking: a not-important body at 5 wakes and makes it 6, but
// at 6 it stays asleep. An important body still goes from 6 to 7, and silent waking ignores the
// limit even for a not-important one. Only a real change of the flag moves the count, and sleeping
// at 0 leaves it at 0.
INSTANTIATE_TEST_SUITE_P(
    Rules, WakeTableTest,
    ::testing::Values(
        WakeCase{"important wakes past the limit", Op::WakeUp, true, false, false, 6, true, 7},
        WakeCase{"not important below the limit", Op::WakeUp, true, true, false, 5, true, 6},
        WakeCase{"not important at the limit", Op::WakeUp, true, true, false, 6, false, 6},
        WakeCase{"waking an awake body counts nothing", Op::WakeUp, true, false, true, 3, true, 3},
        WakeCase{"an unbuilt body stays asleep", Op::WakeUp, false, false, false, 0, false, 0},
        WakeCase{"keep awake wakes a sleeping body", Op::KeepAwake, true, false, false, 2, true, 3},
        WakeCase{"keep awake, not important at the limit", Op::KeepAwake, true, true, false, 6, false, 6},
        WakeCase{"keep awake on a long-awake body", Op::KeepAwake, true, false, true, 2, true, 2},
        WakeCase{"silent waking knows no limit", Op::WakeUpSilent, true, true, false, 6, true, 7},
        WakeCase{"silent waking of an awake body", Op::WakeUpSilent, true, false, true, 4, true, 4},
        WakeCase{"sleep of an awake body", Op::Sleep, true, false, true, 3, false, 2},
        WakeCase{"sleep of a sleeping body", Op::Sleep, true, false, false, 3, false, 3},
        WakeCase{"the count never goes below 0", Op::Sleep, true, false, true, 0, false, 0},
        WakeCase{"set asleep of an awake body", Op::SetAsleep, true, false, true, 2, false, 1},
        WakeCase{"set asleep of a sleeping body", Op::SetAsleep, true, false, false, 2, false, 2}));

TEST_F(RigidBodySleepTest, OnlySixNotImportantBodiesWakeUntilOneSleeps) {
    std::deque<ERigidBodyPhysics> bodies(7);
    for (ERigidBodyPhysics& b : bodies) {
        MakeFreeBody(b, 8, 1, 1, 1, /*awake=*/false);
        b.m_Params.notImportant = 1;
    }
    // The count is not set here, so the test relies on it being 0 at the start. The first six
    // calls raise it to 6, and the seventh body meets the limit and is turned away without being
    // counted.
    for (ERigidBodyPhysics& b : bodies) b.WakeUp();
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(bodies[size_t(i)].IsAwake()) << i;
    EXPECT_FALSE(bodies[6].IsAwake());
    EXPECT_EQ(AwakeCount(), 6);

    // Sleeping takes the count from 6 to 5, which makes room for exactly one more. The refused
    // body is not woken by that itself; it has to ask again.
    bodies[2].Sleep();
    bodies[6].WakeUp();
    EXPECT_TRUE(bodies[6].IsAwake());
    EXPECT_EQ(AwakeCount(), 6);
}

TEST_F(RigidBodySleepTest, KeepAwakeRestartsTheAwakeTimeOnlyAfterFiveSeconds) {
    ERigidBodyPhysics body;
    MakeFreeBody(body);
    // The body is awake from the start, so the count is set to match it. It must still be 1 at the
    // end, because restarting the time is not a second waking.
    AwakeCount() = 1;
    body.m_iStepCounter = 12;

    // Just below the five seconds the time is left alone, so repeated calls do not keep pushing it
    // back to 0.
    body.m_dAwakeTime = 4.9;
    body.KeepAwake();
    EXPECT_EQ(body.m_dAwakeTime, 4.9);

    // The bound is inclusive: exactly 5.0 already restarts the time.
    body.m_dAwakeTime = 5.0;
    body.KeepAwake();
    EXPECT_EQ(body.m_dAwakeTime, 0.0);
    EXPECT_EQ(AwakeCount(), 1);
    EXPECT_EQ(body.m_iStepCounter, 12);   // it was awake all along
}

TEST_F(RigidBodySleepTest, WakingStartsTheStepCountTheJointsAndTheGiveActionObject) {
    // The object must carry the name that goes into szGiveActionTo below, since the action goes to
    // an object known to the body only by name.
    const HOBJECT target = PhysicsScene::AddBodyObject("door", {-1, -1, -1}, {1, 1, 1}, {}, RigidBodyPhysicsParams{});
    ASSERT_TRUE(target);
    ERigidBodyPhysics body;
    MakeFreeBody(body, 8, 1, 1, 1, /*awake=*/false);
    std::snprintf(body.m_Params.szGiveActionTo, sizeof body.m_Params.szGiveActionTo, "door");
    ERigidBodyJoint first, second, beyondTheEnd;
    body.m_pJoints[0] = &first;
    body.m_pJoints[1] = &second;
    body.m_pJoints[3] = &beyondTheEnd;   // after the null that ends the list
    // Values other than 0, so the zeros expected after waking can only come from the waking
    // itself.
    body.m_iStepCounter = 40;
    body.m_dAwakeTime = 3;

    // Created just before the waking, so that the counts below concern the calls made from here
    // on.
    CallWatch calls;
    body.WakeUp();
    EXPECT_EQ(CallWatch::Count("EEngineObject::RunAction"), 1);
    EXPECT_EQ(body.m_iStepCounter, 0);
    EXPECT_EQ(body.m_dAwakeTime, 0.0);
    EXPECT_TRUE(first.m_bActive);
    EXPECT_TRUE(second.m_bActive);
    EXPECT_FALSE(beyondTheEnd.m_bActive);

    body.WakeUp();   // already awake: no second action
    EXPECT_EQ(CallWatch::Count("EEngineObject::RunAction"), 1);

    // Sleeping switches off the same joints that waking switched on, so a joint's active flag
    // follows the state of its body.
    body.Sleep();
    EXPECT_FALSE(first.m_bActive);
    EXPECT_FALSE(second.m_bActive);
}

// Thrown items: a body built as a box lays its object flat when it falls
// asleep standing steeply.
struct FlatCase {
    const char* what;
    float yaw, pitch, roll;
    bool asBox;
    // Kept means the rotation is not touched. AlongRight turns the object so that its forward axis
    // is the old right axis with y dropped and the length made 1 again, with up at +Y. Identity is
    // for a right axis that stands upright and so has no level part to give a direction.
    enum Outcome { Kept, AlongRight, Identity } outcome;
};
void PrintTo(const FlatCase& c, std::ostream* os) { *os << c.what; }

class ThrownItemTest : public RigidBodySleepTest, public ::testing::WithParamInterface<FlatCase> {};

TEST_P(ThrownItemTest, SleepLaysASteepItemFlat) {
    const FlatCase c = GetParam();
    const HOBJECT item = PhysicsScene::AddBodyObject("item", {-2, -1, -3}, {2, 1, 3}, {5, 6, 7}, RigidBodyPhysicsParams{});
    ASSERT_TRUE(item);
    ERotation before(c.yaw, c.pitch, c.roll);
    Engine.SetObjectRotation(item, &before);
    // Read back into the same variable, so the later comparisons use the quaternion and axes as
    // the engine holds them and not the three angles of the row.
    Engine.GetObjectRotation(item, &before);

    ERigidBodyPhysics body;
    MakeFreeBody(body);
    // The handle is lent to the body for the one call and taken away again right after it, because
    // the object was made through the scene and not by this body.
    body.m_hObject = item;
    body.m_Params.bAsBox = c.asBox ? 1 : 0;
    body.Sleep();
    body.m_hObject = nullptr;

    ERotation after;
    Engine.GetObjectRotation(item, &after);
    switch (c.outcome) {
        // Compared exactly and not within a tolerance: a kept rotation must come back unchanged,
        // not merely close.
        case FlatCase::Kept: EXPECT_EQ(after.quaternion, before.quaternion) << c.what; break;
        case FlatCase::AlongRight: {
            // The level part of the old right axis. With roll 1.2 it is short, about 0.36 long, so
            // it must be divided by its length to give a unit direction. An upright right axis
            // would make this almost 0, which is why that case has its own outcome.
            const float len = std::sqrt(before.right.x * before.right.x + before.right.z * before.right.z);
            EXPECT_TRUE(coltest::Near(after.forward, Vec3{before.right.x / len, 0, before.right.z / len}, 1e-5f))
                << c.what;
            EXPECT_TRUE(coltest::Near(after.up, Vec3{0, 1, 0}, 1e-5f)) << c.what;
            break;
        }
        case FlatCase::Identity:
            EXPECT_TRUE(coltest::Near(after.forward, Vec3{0, 0, 1}, 1e-6f)) << c.what;
            EXPECT_TRUE(coltest::Near(after.up, Vec3{0, 1, 0}, 1e-6f)) << c.what;
            break;
    }
}

// Pi/2 rounded to float. Its cosine is about -4e-8 and not 0, so an axis turned by it is upright
// only to within rounding.
constexpr float kHalfPi = 1.5707964f;

// An item is kept when its forward axis is steep while its right axis is level, and laid flat when
// forward is not steep or right is. The steepness is the axis's y: a pitch of 1.2 gives sin 1.2 =
// 0.93 and is kept, while 0.5 gives 0.48 and is laid flat. The last row repeats the level one
// without the box flag and must change nothing.
INSTANTIATE_TEST_SUITE_P(
    Orientations, ThrownItemTest,
    ::testing::Values(FlatCase{"forward straight up, right level", 0.3f, -kHalfPi, 0, true, FlatCase::Kept},
                      FlatCase{"forward steep (|y| 0.93), right level", 0.8f, 1.2f, 0, true, FlatCase::Kept},
                      FlatCase{"forward level", 0.5f, 0, 0, true, FlatCase::AlongRight},
                      FlatCase{"forward half up", -1.0f, 0.5f, 0, true, FlatCase::AlongRight},
                      FlatCase{"right steep", 0.2f, 0, 1.2f, true, FlatCase::AlongRight},
                      // forward.y 0.705 and right.y 0.709: only the right axis decides.
                      FlatCase{"forward steep, right steep", 0.2f, 0.7825f, kHalfPi, true, FlatCase::AlongRight},
                      FlatCase{"on its side: right straight up", 0.4f, 0, kHalfPi, true, FlatCase::Identity},
                      FlatCase{"not a thrown item", 0.5f, 0, 0, false, FlatCase::Kept}));

// The rolling sound on a sound device that plays into nothing: a started
// sound stays playing until it is stopped.
class RollingSoundTest : public RigidBodySleepTest {
protected:
    // The order matters: the loopback device has to be the default before the manager starts, and
    // the wave file has to be written before a sound is created from it. The scene belongs to the
    // base class, so it already exists here.
    RollingSoundTest() {
        plat::SoundDevice::UseLoopbackAsDefault(audiotest::kRate, 2);
        SoundMgr.Init();
        const std::vector<uint8_t> wave =
            audiotest::WaveImage(1, audiotest::kRate, 16, audiotest::Sine(4410, 0.25f));
        scene.Write("roll.wav", std::string_view(reinterpret_cast<const char*>(wave.data()), wave.size()));
        MakeFreeBody(body);
        // Three different coordinates, so that a swapped axis shows up in the position tests.
        rb::Set(body.m_State.x, 10, 20, 30);
        body.m_hConstructionObj = PhysicsScene::AddBodyObject("shape", {-1, -1, -1}, {1, 1, 1}, {}, {});
        body.m_pRollingSound = sound = SoundMgr.CreateSound3D("roll.wav", false, false);
        body.m_Params.soundSwitch = 1;
    }
    // The body is a member and would outlive this destructor's own block, so it is released by
    // hand while the sound manager it has a sound from still exists. The default device is put
    // back last.
    ~RollingSoundTest() override {
        body.Release();
        SoundMgr.Destroy();
        plat::SoundDevice::UseLoopbackAsDefault(0);
    }

    ERigidBodyPhysics body;
    // The same pointer as the body's m_pRollingSound, kept so the tests can question the sound
    // directly. It is null if creation failed, hence the assertions at the start of tests.
    strSound* sound = nullptr;
};

TEST_F(RollingSoundTest, WithoutSilenceTheSoundStartsAgainAtOnce) {
    ASSERT_TRUE(sound);
    body.m_Params.silenceBetweenSounds = 0;
    EXPECT_FALSE(SoundMgr.IsPlaying(sound));
    // With a silence of 0 a single update finds the sound stopped and starts it, without leaving
    // the waiting flag set.
    body.UpdateEngineObject();
    EXPECT_TRUE(SoundMgr.IsPlaying(sound));
    EXPECT_EQ(body.m_bWaitingForSilence, 0);
}

TEST_F(RollingSoundTest, AfterTwoSecondsOfSilenceTheSoundStartsAgain) {
    ASSERT_TRUE(sound);
    body.m_Params.silenceBetweenSounds = 2;
    // The first update that finds the sound stopped only opens the wait. Starting takes a later
    // update that sees enough time on the timer.
    body.UpdateEngineObject();
    EXPECT_FALSE(SoundMgr.IsPlaying(sound));
    EXPECT_EQ(body.m_bWaitingForSilence, 1);

    body.m_dSilenceTimer = 1.9;   // the simulation advances it while the flag is set
    body.UpdateEngineObject();
    EXPECT_FALSE(SoundMgr.IsPlaying(sound));

    // The bound is inclusive: 1.9 is too early, while exactly 2.0 starts the sound and clears both
    // the flag and the timer, so the next silence is counted from 0.
    body.m_dSilenceTimer = 2.0;
    body.UpdateEngineObject();
    EXPECT_TRUE(SoundMgr.IsPlaying(sound));
    EXPECT_EQ(body.m_bWaitingForSilence, 0);
    EXPECT_EQ(body.m_dSilenceTimer, 0.0);
}

TEST_F(RollingSoundTest, TheSwitchOffKeepsTheSoundSilent) {
    body.m_Params.soundSwitch = 0;
    // The sound is stopped here too, but with the switch off that neither starts it nor opens a
    // wait.
    body.UpdateEngineObject();
    EXPECT_FALSE(SoundMgr.IsPlaying(sound));
    EXPECT_EQ(body.m_bWaitingForSilence, 0);
}

TEST_F(RollingSoundTest, TheSoundFollowsTheBodyAfterMoreThanAnInterval) {
    ASSERT_TRUE(sound && sound->buffer3D);
    // 0.15 does not trigger an update and 0.16 does. Below the interval the timer is kept and the
    // buffer's position stays as it was; beyond it the timer returns to 0 and the body's position
    // goes to the buffer.
    body.m_dSoundPositionTimer = 0.15;
    body.UpdateEngineObject();
    EXPECT_EQ(body.m_dSoundPositionTimer, 0.15);
    EXPECT_NE(sound->buffer3D->Pending().position.x, 10.0f);

    body.m_dSoundPositionTimer = 0.16;
    body.UpdateEngineObject();
    EXPECT_EQ(body.m_dSoundPositionTimer, 0.0);
    EXPECT_EQ(sound->buffer3D->Pending().position.x, 10.0f);
    EXPECT_EQ(sound->buffer3D->Pending().position.z, 30.0f);
}

TEST_F(RollingSoundTest, WakingASleepingBodyPlaysTheSoundOnceAndEndsTheWait) {
    // The flag is cleared directly and not through Sleep(), so nothing else about the body changes
    // before it is woken.
    body.m_bAwake = 0;
    body.m_bWaitingForSilence = 1;
    body.m_dSilenceTimer = 0.7;
    body.WakeUp();
    EXPECT_TRUE(SoundMgr.IsPlaying(sound));
    EXPECT_FALSE(sound->looping);
    EXPECT_EQ(body.m_bWaitingForSilence, 0);
    EXPECT_EQ(body.m_dSilenceTimer, 0.0);
}

TEST_F(RollingSoundTest, TheStateReachesBothEngineObjects) {
    const HOBJECT moved = PhysicsScene::AddBodyObject("moved", {-1, -1, -1}, {1, 1, 1}, {}, {});
    body.m_hObject = moved;
    // A quarter turn about Y.
    body.m_State.q[1] = std::sqrt(0.5);
    // The scalar part of q is its last element. A turn of 90 degrees stores the sine and cosine of
    // 45 degrees, and both are the square root of 0.5.
    body.m_State.q[3] = std::sqrt(0.5);
    body.SetNewState(&body.m_State);
    body.UpdateEngineObject();
    body.m_hObject = nullptr;

    for (HOBJECT h : {moved, body.m_hConstructionObj}) {
        Vec3 p;
        ERotation r;
        Engine.GetObjectPosition(h, &p);
        Engine.GetObjectRotation(h, &r);
        EXPECT_TRUE(coltest::Near(p, Vec3{10, 20, 30}, 1e-6f));
        // The engine's right axis is where the body's +X goes: R's first column.
        EXPECT_TRUE(coltest::Near(r.right, Vec3{float(body.m_State.R[0]), float(body.m_State.R[3]),
                                                float(body.m_State.R[6])}, 1e-6f));
        // R is stored row by row, so an axis is read with a stride of three. For this quarter turn
        // the first column is (0, 0, -1) and the third is (1, 0, 0); reading rows instead would
        // flip both signs, so the test tells the two layouts apart.
        EXPECT_TRUE(coltest::Near(r.forward, Vec3{float(body.m_State.R[2]), float(body.m_State.R[5]),
                                                  float(body.m_State.R[8])}, 1e-6f));
    }
}

}   // namespace

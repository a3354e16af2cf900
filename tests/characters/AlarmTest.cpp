// Alarms: the table of 36, their lifetime over the frames of the game, and who
// hears or sees them (hearing, a clear line, sight in front) in a small world
// of real boxes.
#include "tests/characters/CharacterTableSupport.h"
#include "tests/collision/MovePlayerSlideSupport.h"
#include "tests/game/MainGameTestSupport.h"
#include "tests/support/PostacMgrTestAccess.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

using slidetest::SlideWorld;
using tabletest::Describe;

// Follows alarms from AddAlarm, which puts them in a fixed table, through TnijAlarmy, which ages
// them, to HearsAlarm, which asks whether one character notices any of them. PostacMgrTestAccess
// reaches the table and the two inner steps, so a test can age or ask without running a frame. The
// hearing tests build a Scene first, then set its wall and its guard, add the alarm and ask last.
// One test runs real game frames to tie the lifetimes to them.
TEST(Alarms, TheFirstFreeSlotKeepsTheValuesAndOneMoreUpdate) {
    test::EngineTree tree;
    const Vec3 a{1, 2, 3}, b{4, 5, 6};
    PostacMgr.AddAlarm(&a, 640, 1280, 0, 2);
    PostacMgr.AddAlarm(&b, 0, 320, 640, 1);
    const strAlarm& first = PostacMgrTestAccess::Alarms()[0];
    EXPECT_TRUE(first.used);
    EXPECT_EQ(first.position, a);
    EXPECT_EQ(first.hearingRadius, 640);
    EXPECT_EQ(first.clearLineRadius, 1280);
    EXPECT_EQ(first.sightRange, 0);
    // Stored as the requested 2 plus one, the extra update of the test's name.
    EXPECT_EQ(first.lifetime, 3);
    EXPECT_EQ(PostacMgrTestAccess::Alarms()[1].position, b);
    EXPECT_EQ(PostacMgrTestAccess::Alarms()[1].lifetime, 2);

    // A freed slot is taken again before the later free ones.
    PostacMgrTestAccess::Alarms()[0] = strAlarm{};
    // Slot 0 is empty again while slot 1 is in use, so a search from the start must land in slot
    // 0. Slot 2 staying unused shows that the alarm was not simply appended.
    PostacMgr.AddAlarm(&b, 1, 1, 1, 5);
    EXPECT_EQ(PostacMgrTestAccess::Alarms()[0].lifetime, 6);
    EXPECT_FALSE(PostacMgrTestAccess::Alarms()[2].used);

    // A full table drops the request and keeps what it holds.
    for (int i = 0; i < PostacMgrTestAccess::kMaxAlarms; ++i) PostacMgr.AddAlarm(&a, 10, 0, 0, 1);
    // Establishes that no slot holds 101 yet. The next request asks for 100 and would be stored as
    // 101, so finding that value afterwards would mean it had pushed out an older alarm.
    for (const strAlarm& alarm : PostacMgrTestAccess::Alarms()) EXPECT_NE(alarm.lifetime, 101);
    PostacMgr.AddAlarm(&a, 10, 0, 0, 100);
    for (const strAlarm& alarm : PostacMgrTestAccess::Alarms()) EXPECT_NE(alarm.lifetime, 101);

    PostacMgr.ClearAlarms();
    for (const strAlarm& alarm : PostacMgrTestAccess::Alarms()) EXPECT_FALSE(alarm.used);
}

TEST(Alarms, EachAgingCountsDownAndFreesAtZero) {
    test::EngineTree tree;
    const Vec3 p{};
    PostacMgr.AddAlarm(&p, 10, 0, 0, 0);   // noticed by one update only
    PostacMgr.AddAlarm(&p, 10, 0, 0, 2);
    // The stored lifetimes go from 1 and 3 to 0 and 2: the first slot is freed at zero, the second
    // lives on.
    PostacMgrTestAccess::TnijAlarmy();
    EXPECT_FALSE(PostacMgrTestAccess::Alarms()[0].used);
    EXPECT_EQ(PostacMgrTestAccess::Alarms()[0].lifetime, 0);
    EXPECT_EQ(PostacMgrTestAccess::Alarms()[1].lifetime, 2);
    PostacMgrTestAccess::TnijAlarmy();
    // The second alarm goes from 2 to 1 to 0. The freed first slot is passed over twice more on
    // the way.
    PostacMgrTestAccess::TnijAlarmy();
    EXPECT_FALSE(PostacMgrTestAccess::Alarms()[1].used);
}

// A weapon's light raises its alarm after the characters' step of a frame: it
// is noticed in the next two frames' steps and gone after the second.
TEST(Alarms, ALifetimeOfOneRaisedAfterTheCharactersIsNoticedInTheNextTwoFrames) {
    test::GameTree game;
    // Far enough into the game for alarms to count, as nobody notices one before frame 150.
    test::GameTree::RunTo(200);
    // Forgets the calls of the first 200 frames, so that the count at the end covers only the two
    // frames run below.
    test::GameCalls().clear();
    strpostac& guard = *PostacMgrTestAccess::NewCharacter(&Describe(0, "guard", 100));
    // A character without a target notices nothing, so the guard needs one even though it plays no
    // part here.
    guard.hTarget = test::EngineTree::Add(OT_MESH, "target.x");
    guard.vPos = {0, 0, 0};
    // At ear height and 100 away, within the clear-line radius of 320; the hearing radius of 0
    // adds nothing.
    const Vec3 light{0, 96, 100};
    PostacMgr.AddAlarm(&light, 0, 320, 640, 1);

    // What the characters' step of each following frame would find.
    EXPECT_TRUE(PostacMgrTestAccess::HearsAlarm(&guard));
    // The alarm was stored with a lifetime of 2; this frame's aging leaves 1, and the next one
    // frees it.
    test::GameTree::RunFrames(1);
    EXPECT_TRUE(PostacMgrTestAccess::Alarms()[0].used);
    EXPECT_TRUE(PostacMgrTestAccess::HearsAlarm(&guard));
    test::GameTree::RunFrames(1);
    EXPECT_FALSE(PostacMgrTestAccess::Alarms()[0].used);
    EXPECT_FALSE(PostacMgrTestAccess::HearsAlarm(&guard));
    EXPECT_EQ(test::GameTree::Count("CPostacMgr::Update"), 2);
}

// A guard at the origin with a far target, looking along +Z (ear at height
// 96, eye at 128), in a world of boxes of its own.
struct Scene {
    // Each kind but kNoWall uses the same box and changes one thing about it, so a different
    // answer can come only from that change.
    enum Wall { kNoWall, kWall, kEffectWall, kCharacterWall, kTargetWall, kBodyWall };

    Scene() {
        guard = PostacMgrTestAccess::NewCharacter(&Describe(0, "guard", 100));
        // Nearly 5000 away, far behind the alarms at z 300, so the target itself never stands in a
        // tested line.
        guard->hTarget = world.AddBox("target", {-20, 0, 4980}, {20, 100, 5020});
        guard->vPos = {0, 0, 0};
    }

    // A wall across the way to the alarms in front, at z 140..160.
    void BuildWall(Wall wall) {
        if (wall == kNoWall) return;
        // Wide and high enough to cross the lines from both the ear at 96 and the eye at 128 to an
        // alarm at z 300.
        HOBJECT h = world.AddBox("wall", {-400, -50, 140}, {400, 400, 160});
        if (wall == kEffectWall) Engine.SetObjectKind(h, KIND_EFFECT_MESH, KIND_EFFECT_MESH);
        if (wall == kCharacterWall) Engine.SetObjectKind(h, KIND_CHARACTER, KIND_CHARACTER);
        // The box keeps its kind and only becomes the guard's target, so it is let through for
        // being that object, not for its type. The own body below works the same way.
        if (wall == kTargetWall) guard->hTarget = h;
        if (wall == kBodyWall) guard->hObject = h;
    }

    SlideWorld world;
    strpostac* guard = nullptr;
};

TEST(HearingAlarms, HearingClearLineAndSight) {
    constexpr float kBack = std::numbers::pi_v<float>;   // a yaw that looks along -Z
    struct Case {
        const char* what;
        Vec3 position;
        // A distance equal to the radius is already too far: 300 fails where 301 passes. For the
        // clear line and sight, 1 means off. The alarm at z 0.5 is level with the ear, and a sight
        // range of 1.5 reaches it, so the distance is not measured from the eye, which is 32
        // higher.
        float hearing, clearLine, sight;
        bool deaf;
        Scene::Wall wall;
        bool noticed;
        // Sight asks whether the alarm lies ahead of the eye along the wanted facing. With yaw 0
        // only z counts: at x 300, z 1 is seen, while 0 and -1 are not.
        float yaw = 0;   // of the wanted facing; the shown one stays along +Z
    } cases[] = {
        {"heard nearer than the hearing radius", {0, 96, 300}, 301, 0, 0, false, Scene::kNoWall, true},
        {"the hearing radius itself is too far", {0, 96, 300}, 300, 0, 0, false, Scene::kNoWall, false},
        {"a wall does not stop hearing", {0, 96, 300}, 301, 0, 0, false, Scene::kWall, true},
        {"a deaf one hears nothing", {0, 96, 300}, 301, 0, 0, true, Scene::kNoWall, false},
        {"heard over a clear line", {0, 96, 300}, 0, 301, 0, false, Scene::kNoWall, true},
        {"a wall blocks the clear line", {0, 96, 300}, 0, 301, 0, false, Scene::kWall, false},
        {"a deaf one hears no clear line", {0, 96, 300}, 0, 301, 0, true, Scene::kNoWall, false},
        {"the clear-line radius itself is too far", {0, 96, 300}, 0, 300, 0, false, Scene::kNoWall, false},
        {"a clear-line radius of 1 reaches nothing", {0, 96, 0.5f}, 0, 1, 0, false, Scene::kNoWall, false},
        {"effect meshes let the clear line through", {0, 96, 300}, 0, 301, 0, false, Scene::kEffectWall, true},
        {"characters let the clear line through", {0, 96, 300}, 0, 301, 0, false, Scene::kCharacterWall, true},
        {"the target lets the clear line through", {0, 96, 300}, 0, 301, 0, false, Scene::kTargetWall, true},
        {"the own body lets the clear line through", {0, 96, 300}, 0, 301, 0, false, Scene::kBodyWall, true},
        {"seen in front", {0, 96, 300}, 0, 0, 301, false, Scene::kNoWall, true},
        {"a deaf one still sees", {0, 96, 300}, 0, 0, 301, true, Scene::kNoWall, true},
        {"the sight range itself is too far", {0, 96, 300}, 0, 0, 300, false, Scene::kNoWall, false},
        {"a sight range of 1 reaches nothing", {0, 96, 0.5f}, 0, 0, 1, false, Scene::kNoWall, false},
        {"a sight range just above 1 reaches", {0, 96, 0.5f}, 0, 0, 1.5f, false, Scene::kNoWall, true},
        {"a wall blocks sight", {0, 96, 300}, 0, 0, 400, false, Scene::kWall, false},
        {"effect meshes block sight", {0, 96, 300}, 0, 0, 400, false, Scene::kEffectWall, false},
        {"characters do not block sight", {0, 96, 300}, 0, 0, 400, false, Scene::kCharacterWall, true},
        {"the target does not block sight", {0, 96, 300}, 0, 0, 400, false, Scene::kTargetWall, true},
        {"the own body does not block sight", {0, 96, 300}, 0, 0, 400, false, Scene::kBodyWall, true},
        {"not seen behind", {0, 96, -300}, 0, 0, 400, false, Scene::kNoWall, false},
        {"seen behind when it wants to turn round", {0, 96, -300}, 0, 0, 400, false, Scene::kNoWall, true, kBack},
        {"not seen in front when it wants to turn round", {0, 96, 300}, 0, 0, 400, false, Scene::kNoWall, false,
         kBack},
        {"not seen at right angles from the eye", {300, 128, 0}, 0, 0, 400, false, Scene::kNoWall, false},
        {"seen just in front of right angles", {300, 128, 1}, 0, 0, 400, false, Scene::kNoWall, true},
        {"not seen just behind right angles", {300, 128, -1}, 0, 0, 400, false, Scene::kNoWall, false},
    };
    for (const Case& c : cases) {
        // A new scene for each case, so the wall and the guard of one case do not reach the next.
        Scene scene;
        scene.BuildWall(c.wall);
        // Written in every case, false as well as true, so no case depends on what the description
        // held before.
        scene.guard->pDsc->deaf = c.deaf;
        scene.guard->rotTarget = ERotation(c.yaw, 0, 0);
        PostacMgr.AddAlarm(&c.position, c.hearing, c.clearLine, c.sight, 1);
        // HearsAlarm is asked directly and no frame runs, so a lifetime of 1 is enough.
        EXPECT_EQ(PostacMgrTestAccess::HearsAlarm(scene.guard), c.noticed) << c.what;
    }
}

TEST(HearingAlarms, NobodyNoticesWhileInvisibleEarlyOrWithoutATarget) {
    struct Case {
        const char* what;
        bool invisible;
        uint32_t frame;
        bool target;
        bool noticed;
    } cases[] = {
        {"from frame 150", false, 150, true, true},
        {"not before", false, 149, true, false},
        {"not while the player is invisible", true, 300, true, false},
        {"not without a target", false, 300, false, false},
    };
    for (const Case& c : cases) {
        Scene scene;
        GameSettings.Invisible = c.invisible;
        // Frame 150 is the first that counts and 149 is still too early.
        MainGame.SetWorldFrame(c.frame);
        if (!c.target) scene.guard->hTarget = nullptr;
        const Vec3 shot{0, 96, 100};
        // 100 in front and within 1000 in all three ways, so a refusal can come only from the
        // condition under test.
        PostacMgr.AddAlarm(&shot, 1000, 1000, 1000, 1);
        EXPECT_EQ(PostacMgrTestAccess::HearsAlarm(scene.guard), c.noticed) << c.what;
    }
}

TEST(HearingAlarms, AnyOfTheAlarmsWillDo) {
    Scene scene;
    // The first is outside all its radii of 500. The second is behind the guard, so it can only be
    // heard, at 200 within its 500.
    const Vec3 far{0, 96, 3000}, near{0, 96, -200};
    PostacMgr.AddAlarm(&far, 500, 500, 500, 1);
    EXPECT_FALSE(PostacMgrTestAccess::HearsAlarm(scene.guard));
    PostacMgr.AddAlarm(&near, 500, 0, 0, 1);
    // The alarm out of reach is still in the table, so the search has to go on past one that
    // fails.
    EXPECT_TRUE(PostacMgrTestAccess::HearsAlarm(scene.guard));
    // No character at all gives false, even with an alarm in the table that the guard hears.
    EXPECT_FALSE(PostacMgrTestAccess::HearsAlarm(nullptr));
}

}  // namespace

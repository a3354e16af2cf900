// A bot's body animation: the lower-body walk chosen from where it goes
// relative to its target, its pose by the target's distance, stopping for
// others in the way, and the upper body and idle stance.
#include "base/Console.h"
#include "base/GameSettings.h"
#include "multi/CMulti.h"
#include "platform/Random.h"
#include "tests/characters/CharacterWorldSupport.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PostacMgrTestAccess.h"

#include <map>
#include <string>

namespace {

using charworld::CallLog;
using charworld::CharacterWorld;

// Two bot phases: `bot` is the one the fixture walks in, and `bot_stoi` is the one a bot switches
// to when somebody blocks its way, so a script without it would break OthersInTheWayStopTheBot.
const std::string kBotPhases = "faza bot\nbot\nanimacja_dn dol_stoi\nfaza bot_stoi\nbot\n";

// The name is put together from gait, direction and stance. Poses 0 and 1 give `dol_biegnie`,
// poses 2 to 4 `dol_idzie`; directions 0 to 3 are tyl, lewo, przod, prawo; pose 1 and 3 end in
// `_kucki`, pose 4 in `_nisko_kucki`. So direction 1 with pose 4 gives dol_idzie_lewo_nisko_kucki.
TEST(BotAnimation, NameTable) {
    struct Case {
        bool running;
        int direction, pose;
        const char* name;
    };
    const Case cases[] = {
        {false, 0, 0, "dol_biegnie_tyl"},
        {false, 1, 0, "dol_biegnie_lewo"},
        {false, 2, 1, "dol_biegnie_przod_kucki"},
        {false, 3, 1, "dol_biegnie_prawo_kucki"},
        {false, 2, 2, "dol_idzie_przod"},
        {false, 0, 3, "dol_idzie_tyl_kucki"},
        {false, 1, 4, "dol_idzie_lewo_nisko_kucki"},
        {true, 2, 0, "dol_biegnie_przod"},
    };
    for (const Case& k : cases) {
        char name[64];
        PostacMgrTestAccess::BotAnimationName(k.running, k.direction, k.pose, name, sizeof name);
        EXPECT_STREQ(name, k.name) << k.direction << " " << k.pose;
    }
    // A name too long for the buffer is cut and still ended: 8 bytes hold the 7 characters
    // "dol_bie" and the terminator.
    char small[8];
    PostacMgrTestAccess::BotAnimationName(false, 0, 0, small, sizeof small);
    EXPECT_STREQ(small, "dol_bie");
}

// A bot at the origin in a bot phase, its target the player 1000 away along
// +z, on its way to the next point of its route.
struct Bot {
    CharacterWorld world;
    strpostac* bot = nullptr;
    // `who` has to be a character that `script` describes, which is why the script is read before
    // the bot is made.
    explicit Bot(const std::string& script = charworld::Enemy("wrog", "", kBotPhases), const char* who = "wrog") {
        world.ReadScript(script);
        bot = world.Make(who, {0, 0, 0});
        CharacterWorld::PlacePlayer({0, 0, 1000});
        bot->pActFaza = PostacMgrTestAccess::FindPhase(bot->pDsc, "bot");
        bot->hTarget = Player.Body();
        bot->fTargetDist = 1000;
        bot->bMoving = true;
        // Not 0: on the first point of a route the bot does not stop for others, which would hide
        // the blocking checks.
        bot->pointIndex = 1;
        bot->pointCount = 3;
        // The current point is the bot's own place, so the way to the next point has the same
        // direction whether it is measured from the point or from the bot.
        bot->points[1] = bot->vPos;
        bot->botPose = 0;   // a pose that stays: no new draw
        // Under the two seconds after which a pose may be redrawn, so botPose stays as a test sets
        // it.
        bot->fNodeTime = 0;
        CopyText(bot->animBotUp, sizeof bot->animBotUp, "gora_bron_n");
    }
    // Writes the point after the current one, points[2] with the fixture's pointIndex of 1. A test
    // that changes pointIndex must do so before calling this.
    void GoTo(const Vec3& next) { bot->points[bot->pointIndex + 1] = next; }
    std::string Lower() const { return bot->animBotDn; }
};

// The direction is the move seen by a bot that looks at its target. The target lies along +z, so a
// move to -z is backwards and one to +x is to the right.
TEST(BotAnimation, DirectionFromTheMoveAndTheTarget) {
    struct Case {
        const char* name;
        Vec3 next;
        const char* animation;
    };
    // The slanted cases bracket the sector that counts as backwards: {60, 50, -200} is about 17
    // degrees off straight back and still tyl, while {150, 0, -150} is 45 degrees off and already
    // prawo.
    const Case cases[] = {
        {"away_from_target", {0, 0, -200}, "dol_biegnie_tyl"},
        {"toward_target", {0, 0, 200}, "dol_biegnie_przod"},
        {"to_its_right", {200, 0, 0}, "dol_biegnie_prawo"},
        {"to_its_left", {-200, 0, 0}, "dol_biegnie_lewo"},
        {"back_and_a_little_aside", {60, 50, -200}, "dol_biegnie_tyl"},   // heights do not count
        {"half_back_is_aside", {150, 0, -150}, "dol_biegnie_prawo"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Bot b;
        b.GoTo(k.next);
        CallLog log;
        EXPECT_FALSE(PostacMgrTestAccess::BotUpdateWWezleBiegu(b.bot, false, false));
        EXPECT_EQ(b.Lower(), k.animation);
        EXPECT_STREQ(b.bot->hObject->m_szAnimation, k.animation);
        EXPECT_EQ(CallLog::Count("EEngine::SetAnimationLayer2"), 1);
        // Starting a lower-body walk also clears the base animation; the next test uses this to
        // tell a start from a call that changed nothing.
        EXPECT_EQ(b.bot->animBase[0], 0);
    }
}

TEST(BotAnimation, SameWalkIsNotRestartedButATurnIs) {
    Bot b;
    b.GoTo({0, 0, -200});
    EXPECT_FALSE(PostacMgrTestAccess::BotUpdateWWezleBiegu(b.bot, false, false));
    ASSERT_EQ(b.Lower(), "dol_biegnie_tyl");
    CallLog log;
    // A marker: it survives only as long as no walk is started.
    CopyText(b.bot->animBase, sizeof b.bot->animBase, "czujna_nuda");
    EXPECT_FALSE(PostacMgrTestAccess::BotUpdateWWezleBiegu(b.bot, false, false));
    EXPECT_EQ(CallLog::Count("EEngine::SetAnimationLayer2"), 0);
    EXPECT_STREQ(b.bot->animBase, "czujna_nuda");
    // Asked for, it starts again.
    EXPECT_FALSE(PostacMgrTestAccess::BotUpdateWWezleBiegu(b.bot, true, false));
    EXPECT_EQ(CallLog::Count("EEngine::SetAnimationLayer2"), 1);
    // The target has not moved, but the way now leads to +x instead of -z, so the direction goes
    // from tyl to prawo and the new name starts the layer a second time.
    b.GoTo({200, 0, 0});
    EXPECT_FALSE(PostacMgrTestAccess::BotUpdateWWezleBiegu(b.bot, false, false));
    EXPECT_EQ(CallLog::Count("EEngine::SetAnimationLayer2"), 2);
    EXPECT_EQ(b.Lower(), "dol_biegnie_prawo");
}

// The last argument asks for walking: the running crouch, pose 1, becomes the upright walk, pose
// 2, without waiting for a redraw.
TEST(BotAnimation, WalkingForcesTheUprightWalk) {
    Bot b;
    b.GoTo({0, 0, -200});
    b.bot->botPose = 1;
    EXPECT_FALSE(PostacMgrTestAccess::BotUpdateWWezleBiegu(b.bot, false, true));
    EXPECT_EQ(b.bot->botPose, 2);
    EXPECT_EQ(b.Lower(), "dol_idzie_tyl");
}

TEST(BotAnimation, RunningPartnerRunsForwardUpright) {
    // A partner running somewhere runs forward upright, whatever the target.
    Bot p(charworld::Partner("kumpel", "", kBotPhases), "kumpel");
    p.bot->bPartnerRunning = true;
    p.bot->bWaiting = true;   // running wakes it
    p.bot->botPose = -1;
    // With the target along +z this move would be prawo for an ordinary bot; the running partner
    // gets przod (direction 2) all the same.
    p.bot->vMoveDir = {1, 0, 0};
    EXPECT_FALSE(PostacMgrTestAccess::BotUpdateWWezleBiegu(p.bot, false, false));
    EXPECT_FALSE(p.bot->bWaiting);
    EXPECT_EQ(p.bot->botPose, 0);
    EXPECT_EQ(p.bot->botDir, 2);
    EXPECT_EQ(p.Lower(), "dol_biegnie_przod");
}

// The pose is drawn in sixths from one of three tables picked by fTargetDist. At 300, for example,
// pose 2 takes three of the six parts; at 1280 pose 0 takes four and pose 3 is gone.
TEST(BotAnimation, PosesAreDrawnByTheTargetsDistance) {
    // Shares of each pose over many draws: near targets make it crouch and walk
    // more, far ones mostly run upright.
    struct Case {
        float distance;
        std::map<int, double> shares;
    };
    const Case cases[] = {
        {300, {{0, 1.0 / 6}, {1, 1.0 / 6}, {2, 3.0 / 6}, {3, 1.0 / 6}}},
        {1000, {{0, 2.0 / 6}, {1, 1.0 / 6}, {2, 2.0 / 6}, {3, 1.0 / 6}}},
        {1280, {{0, 4.0 / 6}, {1, 1.0 / 6}, {2, 1.0 / 6}}},
    };
    // A fixed seed makes the counts the same on every run.
    plat::SeedRandom(11);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.distance);
        Bot b;
        b.GoTo({0, 0, 200});
        b.bot->fTargetDist = k.distance;
        std::map<int, int> counts;
        // With 3000 draws a share of one half has a standard deviation of about 0.009, so the
        // tolerance of 0.04 leaves ample room for chance and still tells 1/6 from 2/6.
        constexpr int kDraws = 3000;
        for (int i = 0; i < kDraws; ++i) {
            b.bot->botPose = -1;   // a fresh bot always draws
            // Below two seconds, so the draw comes from the pose of -1 alone; the timer going back
            // to 0 shows that it took place.
            b.bot->fNodeTime = 1;
            EXPECT_FALSE(PostacMgrTestAccess::BotUpdateWWezleBiegu(b.bot, false, false));
            EXPECT_EQ(b.bot->fNodeTime, 0);
            ++counts[b.bot->botPose];
        }
        // A pose outside the table must not turn up even once; the shares below would not notice
        // it.
        for (const auto& [pose, count] : counts) EXPECT_TRUE(k.shares.count(pose)) << "pose " << pose;
        // A pose that was never drawn is read as 0 from `counts` and so fails its share.
        for (const auto& [pose, share] : k.shares)
            EXPECT_NEAR(double(counts[pose]) / kDraws, share, 0.04) << "pose " << pose;
    }
}

TEST(BotAnimation, PoseIsKeptForTwoSecondsThenRedrawnHalfTheTime) {
    plat::SeedRandom(5);
    Bot b;
    b.GoTo({0, 0, 200});
    b.bot->fTargetDist = 300;   // the near table: most draws change the pose
    int changed = 0;
    constexpr int kTries = 2000;
    for (int i = 0; i < kTries; ++i) {
        b.bot->botPose = 0;
        // Just under the limit: pose and timer both stay. The timer keeps exactly 1.9, so this
        // call does not advance it itself.
        b.bot->fNodeTime = 1.9f;
        EXPECT_FALSE(PostacMgrTestAccess::BotUpdateWWezleBiegu(b.bot, false, false));
        EXPECT_EQ(b.bot->botPose, 0);
        EXPECT_FLOAT_EQ(b.bot->fNodeTime, 1.9f);
        // Past the limit the timer starts again in every case, also when the pose is kept, so the
        // next chance comes only two seconds later.
        b.bot->fNodeTime = 2.1f;
        EXPECT_FALSE(PostacMgrTestAccess::BotUpdateWWezleBiegu(b.bot, false, false));
        EXPECT_EQ(b.bot->fNodeTime, 0);
        // A draw that lands on pose 0 again is not counted as a change, which is why 5/12 of the
        // tries, about 833 of 2000, are expected instead of half.
        changed += b.bot->botPose != 0 ? 1 : 0;
    }
    // Half the time a draw, and five in six draws of the near table change pose 0.
    EXPECT_NEAR(double(changed) / kTries, 0.5 * 5 / 6, 0.04);
}

// The bot heads for -z. Another living enemy stops it when near and within a cone around the way;
// only a partner is stopped by the player.
TEST(BotAnimation, OthersInTheWayStopTheBot) {
    struct Case {
        const char* name;
        Vec3 other;          // another enemy (none when y is -1)
        bool otherDead;
        int pointIndex;
        Vec3 player;
        bool partner;
        bool stops;
    };
    // The cases bracket the limits. For enemies the range ends between 150 and 170 and the cone
    // between 55 and 65 degrees, both of those cases lying about 150 away. For a partner and the
    // player the range ends between 90 and 100, and the player's height of 300 does not count.
    const Case cases[] = {
        {"enemy_ahead_on_the_way", {0, 0, -150}, false, 1, {0, 0, 1000}, false, true},
        {"enemy_ahead_farther", {0, 0, -170}, false, 1, {0, 0, 1000}, false, false},
        {"enemy_aside", {150, 0, -40}, false, 1, {0, 0, 1000}, false, false},
        {"enemy_at_65_degrees", {136, 0, -63}, false, 1, {0, 0, 1000}, false, false},
        {"enemy_at_55_degrees", {123, 0, -86}, false, 1, {0, 0, 1000}, false, true},
        {"dead_enemy_ahead", {0, 0, -150}, true, 1, {0, 0, 1000}, false, false},
        {"first_point_of_the_route", {0, 0, -150}, false, 0, {0, 0, 1000}, false, false},
        {"partner_meets_player", {0, -1, 0}, false, 1, {0, 300, -90}, true, true},
        {"partner_player_too_far", {0, -1, 0}, false, 1, {0, 0, -100}, true, false},
        {"enemy_meets_player", {0, -1, 0}, false, 1, {0, 0, -90}, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Bot b(charworld::Enemy("wrog", "", kBotPhases) + charworld::Partner("kumpel", "", kBotPhases));
        // The partner takes over as the bot under test, so what the fixture set on the first bot
        // and this case needs is set again. The first bot stays in the world at the same spot, and
        // partner_player_too_far shows that it does not block the partner.
        if (k.partner) {
            b.bot = CharacterWorld::Make("kumpel", {0, 0, 0});
            b.bot->pActFaza = PostacMgrTestAccess::FindPhase(b.bot->pDsc, "bot");
            b.bot->botPose = 0;
            b.bot->bMoving = true;
            CopyText(b.bot->animBotUp, sizeof b.bot->animBotUp, "gora_bron_n");
        }
        b.bot->pointIndex = k.pointIndex;
        // Must come before GoTo, and after pointIndex: for index 0 the way then runs from
        // points[0] to points[1] instead of the fixture's points.
        b.bot->points[k.pointIndex] = b.bot->vPos;
        b.GoTo({0, 0, -200});
        CharacterWorld::PlacePlayer(k.player);
        if (k.other.y != -1) {
            strpostac* other = CharacterWorld::Make("wrog", k.other, "inny");
            ASSERT_NE(other, nullptr);
            other->bDead = k.otherDead;
        }
        CallLog log;
        // True means that no walk goes on: here because the bot was stopped, in the next test
        // because there was nothing to do.
        const bool result = PostacMgrTestAccess::BotUpdateWWezleBiegu(b.bot, false, false);
        EXPECT_EQ(result, k.stops);
        EXPECT_EQ(b.bot->bMoving, !k.stops);
        EXPECT_EQ(CallLog::Count("CPostacMgr::SetFaza"), k.stops ? 1 : 0);
        if (k.stops) EXPECT_EQ(b.bot->pActFaza, PostacMgrTestAccess::FindPhase(b.bot->pDsc, "bot_stoi"));
    }
}

TEST(BotAnimation, NothingToDoWhileWaitingWithoutPhaseOrTarget) {
    struct Case {
        const char* name;
        void (*change)(strpostac*);
    };
    const Case cases[] = {
        {"waiting", [](strpostac* c) { c->bWaiting = true; }},
        {"no_phase", [](strpostac* c) { c->pActFaza = nullptr; }},
        {"no_target", [](strpostac* c) { c->hTarget = nullptr; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Bot b;
        b.GoTo({0, 0, -200});
        CopyText(b.bot->animBotDn, sizeof b.bot->animBotDn, "dol_stoi");
        // A value that is no direction, so any write to botDir would show.
        b.bot->botDir = -1;
        k.change(b.bot);
        CallLog log;
        EXPECT_TRUE(PostacMgrTestAccess::BotUpdateWWezleBiegu(b.bot, false, false));
        EXPECT_EQ(CallLog::Count("EEngine::SetAnimationLayer2"), 0);
        EXPECT_EQ(b.bot->botDir, -1);
        EXPECT_EQ(b.Lower(), "dol_stoi");
    }
    // Without a target, a bot that has no walk yet still gets one (looking along its face).
    Bot b;
    // The same route gives dol_biegnie_tyl when the target stands along +z; with no target and
    // vFaceDir along +z the expected walk is przod.
    b.GoTo({0, 0, -200});
    b.bot->hTarget = nullptr;
    b.bot->vFaceDir = {0, 0, 1};
    EXPECT_FALSE(PostacMgrTestAccess::BotUpdateWWezleBiegu(b.bot, false, false));
    EXPECT_EQ(b.Lower(), "dol_biegnie_przod");
}

// Only role 1 sends, and it sends on every call: the second call keeps the same walk and starts no
// animation, yet the count is 2.
TEST(BotAnimation, ServerSendsTheWalk) {
    for (int mode : {0, 1, 2}) {
        SCOPED_TRACE(mode);
        Bot b;
        b.GoTo({0, 0, -200});
        MultiTestAccess::SetRole(NetRole(mode));
        CallLog log;
        EXPECT_FALSE(PostacMgrTestAccess::BotUpdateWWezleBiegu(b.bot, false, false));
        EXPECT_FALSE(PostacMgrTestAccess::BotUpdateWWezleBiegu(b.bot, false, false));
        EXPECT_EQ(CallLog::Count("CMulti::SendBotMoveAnim"), mode == 1 ? 2 : 0);
    }
}

// Seeing the target picks the upper animation, gora_bron_oko or gora_bron_n. The pose picks the
// stance of a bot that does not move: poses 0 and 2 stand, 1 and 4 kneel. A moving bot keeps its
// lower animation.
TEST(BotAnimation, UpperBodyAndIdleStance) {
    struct Case {
        const char* name;
        bool sees;
        int pose;
        bool moving;
        float upperTimer;
        const char* upper;   // the upper animation afterwards
        const char* lower;   // the lower animation afterwards
    };
    const Case cases[] = {
        {"sees_standing", true, 0, false, 0, "gora_bron_oko", "dol_stoi"},
        {"blind_walking_pose", false, 2, false, 0, "gora_bron_n", "dol_stoi"},
        {"crouched", false, 1, false, 0, "gora_bron_n", "dol_kleczy"},
        {"low_crouched", true, 4, false, 0, "gora_bron_oko", "dol_kleczy"},
        {"moving_keeps_its_walk", true, 3, true, 0, "gora_bron_oko", "dol_biegnie_przod"},
        {"upper_still_blending", true, 0, false, -0.1f, "", "dol_stoi"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Bot b;
        // Emptied so that whichever upper animation is chosen counts as new; only a negative
        // fUpperTimer can then hold it back.
        b.bot->animBotUp[0] = 0;
        CopyText(b.bot->animBotDn, sizeof b.bot->animBotDn, "dol_biegnie_przod");
        CopyText(b.bot->animBase, sizeof b.bot->animBase, "czujna_nuda");
        b.bot->bSeesTarget = k.sees;
        b.bot->botPose = k.pose;
        b.bot->bMoving = k.moving;
        b.bot->fUpperTimer = k.upperTimer;
        CallLog log;
        PostacMgrTestAccess::BotUpdate(b.bot);
        EXPECT_STREQ(b.bot->animBotUp, k.upper);
        EXPECT_STREQ(b.bot->animBotDn, k.lower);
        EXPECT_EQ(CallLog::Count("EEngine::SetAnimationLayer1"), k.upper[0] ? 1 : 0);
        EXPECT_EQ(CallLog::Count("EEngine::SetAnimationLayer2"), k.moving ? 0 : 1);
        // A start sets the timer to -0.2, and the -0.1 case shows that a negative timer blocks the
        // next start.
        if (k.upper[0]) EXPECT_FLOAT_EQ(b.bot->fUpperTimer, -0.2f);
    }

    // The same animations again start nothing.
    Bot b;
    b.bot->bMoving = false;
    PostacMgrTestAccess::BotUpdate(b.bot);
    // Rules out the timer as the reason for silence: the upper body could start now, so only the
    // unchanged name keeps it from doing so.
    b.bot->fUpperTimer = 0;
    CopyText(b.bot->animBase, sizeof b.bot->animBase, "czujna_nuda");
    CallLog log;
    PostacMgrTestAccess::BotUpdate(b.bot);
    EXPECT_EQ(CallLog::Count("EEngine::SetAnimationLayer1") + CallLog::Count("EEngine::SetAnimationLayer2"), 0);
    EXPECT_STREQ(b.bot->animBase, "czujna_nuda");
    EXPECT_EQ(b.bot->fUpperTimer, 0);

    // Waiting: nothing at all.
    b.bot->bWaiting = true;
    // This would call for gora_bron_oko with the timer at 0, so bWaiting is all that stops it.
    b.bot->bSeesTarget = true;
    PostacMgrTestAccess::BotUpdate(b.bot);
    EXPECT_EQ(CallLog::Count("EEngine::SetAnimationLayer1"), 0);
}

// The limit is strict: level 3 prints nothing, level 4 prints on the way in and on the way out.
TEST(BotAnimation, DebugTraceAboveLevelThree) {
    for (int level : {3, 4}) {
        SCOPED_TRACE(level);
        Bot b;
        GameSettings.Debug = level;
        PostacMgrTestAccess::BotUpdate(b.bot);
        EXPECT_EQ(b.world.ConsoleSaid("BotUpdate"), level > 3);
        EXPECT_EQ(b.world.ConsoleSaid("wychodze z BotUpdate"), level > 3);
    }
}

}  // namespace

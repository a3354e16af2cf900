// Game modes: map control's flags and scores, team points, the time limit, the
// end of the game on every peer, and the receivers of the modes' messages.
#include "tests/multi/MultiTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/MultiTestAccess.h"

#include "engine/EEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

using multitest::Bytes;
using multitest::Session;

// A frame time a float holds exactly, so that sums of frames are exact too.
constexpr float kStep = 0.0625f;

// A world object standing in for a flag point: "mc_flagN" at a place with a range.
HOBJECT PlaceFlag(int index, const Vec3& at, float range) {
    // Flag N takes object slot 10 + N, which is where the tests look for it. It has to be placed
    // before SetUpMapControl runs, as that call does the search by name.
    HOBJECT h = Engine.GetObject(10 + index);
    h->m_bUsed = 1;
    h->m_nType = OT_MESH;
    std::snprintf(h->m_szName, sizeof h->m_szName, "MC_Flag%i", index);   // names compare without case
    h->m_vPosition = at;
    h->m_fRange = range;
    return h;
}

// A player of a team, spawned and standing at a place.
void Stand(int slot, int team, const Vec3& at) {
    // Sets all three state flags, so that a test can take the player out again by clearing
    // m_bSpawned alone. The place goes into m_vReceivedPos, the position the flag's range is
    // measured to here.
    strMultiPlayer& p = MultiTestAccess::Players()[slot];
    p.m_bActive = p.m_bIntroduced = p.m_bSpawned = 1;
    p.m_Team = uint8_t(team);
    p.m_vReceivedPos = at;
}

// Simulates time by calling step once per frame of kStep; no real time passes. The frame time
// stays set afterwards.
void Advance(float seconds, void (*step)()) {
    MultiTestAccess::FrameTime() = kStep;
    // The number of frames is rounded to the nearest whole one: 10 s is 160 calls, while 7.9 s is
    // 126.4 frames and runs as 126, which is 7.875 s.
    for (int i = 0, n = int(std::lround(seconds / kStep)); i < n; ++i) step();
}

// Copies the four bytes because a float behind the one-byte type is not aligned for a direct read.
// The caller must know that at + 4 lies within the message.
float F32At(const uint8_t* bytes, size_t at) {
    float f;
    std::memcpy(&f, bytes + at, 4);
    return f;
}

// A running server session in map control with one flag of range 100 at the origin and nobody
// spawned, so that the capture moves just for the players a test puts down.
class MapControl : public ::testing::Test {
protected:
    Session session{NetRole::Server};
    void SetUp() override {
        // Mode 2 is map control; the tests use 3 for the mode that counts team points.
        MultiTestAccess::GameMode() = 2;
        // The session brings players of its own, who would otherwise be counted near the flag.
        for (int s = 0; s < 3; ++s) MultiTestAccess::Players()[s].m_bSpawned = 0;
        PlaceFlag(0, {0, 0, 0}, 100.0f);
        // Comes after PlaceFlag, or the search would find no flag point.
        MultiTestAccess::SetUpMapControl();
    }
};

TEST_F(MapControl, TheWorldsFlagPointsAreFoundAndStartNeutral) {
    EXPECT_EQ(MultiTestAccess::Flags()[0], Engine.GetObject(10));
    EXPECT_EQ(MultiTestAccess::Flags()[1], nullptr) << "a world without the point has no flag there";
    // -2 is the sign of no capture, and the 9999 below lies outside the range -1 to 1. Both make
    // the first real state count as a change, so it is sent even when the flag is neutral.
    EXPECT_EQ(MultiTestAccess::OwnerSign()[0], -2);
    EXPECT_FLOAT_EQ(MultiTestAccess::LastSentCapture()[0], 9999.0f);
    EXPECT_FLOAT_EQ(MultiTestAccess::Capture()[0], 0.0f);
}

// Each team-1 player in range adds 0.1 a second and each team-0 player takes 0.1 away, with the
// result held within -1 to 1. Two players of team 1 for 2.5 s give 2 * 0.1 * 2.5 = 0.5.
TEST_F(MapControl, PlayersInRangeMoveTheCaptureTowardTheirTeam) {
    struct Case {
        const char* what;
        int team1Near, team0Near, team1Far;
        float seconds;
        float capture;
    } cases[] = {
        {"one team-1 player takes it in 10 s", 1, 0, 0, 10.0f, 1.0f},
        {"half way after 5 s", 1, 0, 0, 5.0f, 0.5f},
        {"team 0 pulls it negative", 0, 1, 0, 4.0f, -0.4f},
        {"two of a team add up", 2, 0, 0, 2.5f, 0.5f},
        {"an opponent in range cancels", 1, 1, 0, 10.0f, 0.0f},
        {"a player out of range does nothing", 0, 0, 1, 10.0f, 0.0f},
        {"held past full stays at 1", 1, 0, 0, 30.0f, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the capture back to 0, as all cases share the fixture's session.
        MultiTestAccess::SetUpMapControl();
        // Players of the case before stay in their slots until cleared here.
        for (int s = 0; s < 16; ++s) MultiTestAccess::Players()[s].m_bSpawned = 0;
        int slot = 0;
        for (int i = 0; i < c.team1Near; ++i) Stand(slot++, 1, {50, 0, 0});
        // Placed on the negative side of another axis, so that the range must be a distance and
        // not a comparison of coordinates.
        for (int i = 0; i < c.team0Near; ++i) Stand(slot++, 0, {0, 0, -60});
        // One unit beyond the range of 100.
        for (int i = 0; i < c.team1Far; ++i) Stand(slot++, 1, {0, 0, 101});
        Advance(c.seconds, &MultiTestAccess::UpdateMapControl);
        // A frame adds 0.1 * 0.0625, which a float does not hold exactly, hence the tolerance.
        EXPECT_NEAR(MultiTestAccess::Capture()[0], c.capture, 1e-3f);
    }
}

TEST_F(MapControl, FlagStatesGoOutAtMostFiveTimesASecondAndOnlyWhenChanged) {
    Stand(1, 1, {0, 0, 0});
    // Three frames, 0.1875 s. The fourth frame below brings the timer to 0.25 s, the first value
    // above 0.2.
    Advance(0.1875f, &MultiTestAccess::UpdateMapControl);
    EXPECT_EQ(test::CountSent(M_FLAG_STATES), 0) << "not above 0.2 s yet";
    Advance(kStep, &MultiTestAccess::UpdateMapControl);
    const MultiTestAccess::strSentMessage* sent = test::LastSentOf(M_FLAG_STATES);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->route, MultiTestAccess::Route::All);
    EXPECT_TRUE(sent->guaranteed);
    // The type byte and three floats: all three flags travel, also those the world does not have.
    EXPECT_EQ(sent->length, 13);
    // Four frames of one player: 4 * 0.0625 * 0.1 = 0.025.
    EXPECT_NEAR(F32At(sent->bytes, 1), 0.025f, 1e-5f);
    EXPECT_FLOAT_EQ(F32At(sent->bytes, 5), 0.0f);
    // Nobody in range: the capture stands and nothing more is sent.
    MultiTestAccess::Players()[1].m_bSpawned = 0;
    const int before = MultiTestAccess::SentCount();
    // Two seconds leave room for several more sends, so an unchanged count shows that the interval
    // alone does not trigger one.
    Advance(2.0f, &MultiTestAccess::UpdateMapControl);
    EXPECT_EQ(MultiTestAccess::SentCount(), before);
}

// The score grows by a quarter of the capture each second, for team 1 when it is positive and for
// team 0 when negative. Half a capture over 8 s gives 0.5 * 0.25 * 8 = 1 point. Nobody is near the
// flag, so the capture keeps the value set.
TEST_F(MapControl, AHeldFlagScoresOneEveryFourSecondsForItsTeam) {
    struct Case {
        float capture;
        float seconds;
        float team0, team1;
    } cases[] = {
        {1.0f, 4.0f, 0.0f, 1.0f},
        {1.0f, 12.0f, 0.0f, 3.0f},
        {-1.0f, 8.0f, 2.0f, 0.0f},
        {0.5f, 8.0f, 0.0f, 1.0f},   // half held, half the pace
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        MultiTestAccess::SetUpMapControl();
        // Must follow SetUpMapControl, which sets the capture to 0.
        MultiTestAccess::Capture()[0] = c.capture;
        // Messages of earlier cases remain in the list, so the count is taken as a difference.
        const int before = MultiTestAccess::SentCount();
        Advance(c.seconds, &MultiTestAccess::UpdateMapControl);
        // The tolerance covers one frame at full capture, 0.0625 / 4 = 0.0156 points.
        EXPECT_NEAR(MultiTestAccess::TeamScore()[0], c.team0, 0.02f);
        EXPECT_NEAR(MultiTestAccess::TeamScore()[1], c.team1, 0.02f);
        // One M_TEAM_SCORES for each whole point, the last with the scores
        // as they stand (and the flag's state once).
        const MultiTestAccess::strSentMessage* sent = test::LastSentOf(M_TEAM_SCORES);
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(sent->length, 9);
        // Holds because each case stops on the frame that completes a point. Any further frame
        // would move the score ahead of the last message.
        EXPECT_FLOAT_EQ(F32At(sent->bytes, 1), MultiTestAccess::TeamScore()[0]);
        EXPECT_FLOAT_EQ(F32At(sent->bytes, 5), MultiTestAccess::TeamScore()[1]);
        // Three points in 12 s, for example, make three score messages and one of the flag's
        // state, four in all.
        EXPECT_EQ(MultiTestAccess::SentCount() - before, int(c.team0 + c.team1) + 1);
        EXPECT_FALSE(MultiTestAccess::GameOver());
    }
}

TEST_F(MapControl, AScoreReachingTheLimitIsClampedAndEndsTheGame) {
    MultiTestAccess::Session().m_iScoreLimit = 2;
    MultiTestAccess::Capture()[0] = 1.0f;
    // Runs 126 frames, which at 1/64 point each give 1.97, just under the limit.
    Advance(7.9f, &MultiTestAccess::UpdateMapControl);
    EXPECT_FALSE(MultiTestAccess::GameOver());
    // Two more frames make 128 / 64 = 2. Reaching the limit is enough here, whereas team points
    // have to go past it.
    Advance(0.125f, &MultiTestAccess::UpdateMapControl);
    EXPECT_TRUE(MultiTestAccess::GameOver());
    EXPECT_FLOAT_EQ(MultiTestAccess::TeamScore()[1], 2.0f);
    const MultiTestAccess::strSentMessage* sent = test::LastSentOf(M_TEAM_SCORES);
    ASSERT_NE(sent, nullptr);
    EXPECT_FLOAT_EQ(F32At(sent->bytes, 5), 2.0f);
    // The next update ends the game on the clients too.
    MultiTestAccess::UpdateGameOver();
    EXPECT_TRUE(MultiTestAccess::GameOverHandled());
    EXPECT_NE(test::LastSentOf(M_GAME_OVER), nullptr);
}

TEST_F(MapControl, OtherModesAndClientsLeaveCaptureAndScoresAlone) {
    Stand(1, 1, {0, 0, 0});
    MultiTestAccess::Capture()[1] = 0.0f;
    // The player in range would bring the capture to 0.5 in these 5 s if the mode were not
    // checked.
    MultiTestAccess::GameMode() = 3;
    Advance(5.0f, &MultiTestAccess::UpdateMapControl);
    EXPECT_FLOAT_EQ(MultiTestAccess::Capture()[0], 0.0f);
    MultiTestAccess::GameMode() = 2;
    MultiTestAccess::SetRole(NetRole::Client);
    // On a server this capture would earn 1.25 points in 5 s.
    MultiTestAccess::Capture()[0] = 1.0f;
    Advance(5.0f, &MultiTestAccess::UpdateMapControl);
    EXPECT_FLOAT_EQ(MultiTestAccess::Capture()[0], 1.0f) << "a client takes captures from the server";
    EXPECT_FLOAT_EQ(MultiTestAccess::TeamScore()[1], 0.0f);
    // Covers both halves of the test: neither the other mode nor the client has sent anything.
    EXPECT_EQ(MultiTestAccess::SentCount(), 0);
}

TEST(TeamPoints, OnlyPointsAboveTheLimitEndTheGame) {
    struct Case {
        const char* what;
        int mode;
        NetRole role;
        int limit;
        // Applied in order, one AddTeamPoints call for each pair.
        std::vector<std::pair<int, int>> kills;   // team, change
        int32_t team0, team1;
        bool over;
        // False where the call must be ignored altogether, with neither a count nor a message.
        bool sends;
    } cases[] = {
        {"reaching the limit is not enough", 3, NetRole::Server, 2, {{1, 1}, {1, 1}}, 0, 2, false, true},
        {"going past it ends and clamps", 3, NetRole::Server, 2, {{1, 1}, {1, 1}, {1, 1}}, 0, 2, true, true},
        {"a team can lose points", 3, NetRole::Server, 2, {{0, 1}, {0, -1}, {0, -1}}, -1, 0, false, true},
        {"no limit, no end", 3, NetRole::Server, 0, {{0, 1}, {0, 1}, {0, 1}}, 3, 0, false, true},
        {"map control has no points", 2, NetRole::Server, 1, {{0, 1}, {0, 1}}, 0, 0, false, false},
        {"a client does not count", 3, NetRole::Client, 1, {{0, 1}, {0, 1}}, 0, 0, false, false},
        {"no such team", 3, NetRole::Server, 1, {{2, 1}, {-1, 1}}, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session session(c.role);
        MultiTestAccess::GameMode() = c.mode;
        MultiTestAccess::Session().m_iScoreLimit = c.limit;
        // With a limit of 2, the third point makes 3, which is above it: the count goes back to 2
        // and the game ends. A limit of 0 means none, so there 3 points stand.
        for (auto [team, change] : c.kills) MultiTestAccess::AddTeamPoints(team, change);
        EXPECT_EQ(MultiTestAccess::TeamPoints()[0], c.team0);
        EXPECT_EQ(MultiTestAccess::TeamPoints()[1], c.team1);
        EXPECT_EQ(MultiTestAccess::GameOver(), c.over);
        const MultiTestAccess::strSentMessage* sent = test::LastSentOf(M_TEAM_POINTS);
        // Leaves the case here, as the checks below dereference the message.
        if (!c.sends) {
            EXPECT_EQ(sent, nullptr);
            continue;
        }
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(sent->route, MultiTestAccess::Route::All);
        // Points are signed but travel as 32 raw bits, so -1 goes out as 0xFFFFFFFF. After a clamp
        // the message holds the clamped count.
        EXPECT_EQ(multitest::SentBytes(*sent), Bytes().u8(M_TEAM_POINTS).u32(uint32_t(c.team0)).u32(uint32_t(c.team1)).v);
        // Each change is announced at once, also when the total returns to an earlier value.
        EXPECT_EQ(test::CountSent(M_TEAM_POINTS), int(c.kills.size()));
    }
}

TEST(TeamPoints, AClientStoresThePointsTheServerSends) {
    Session session(NetRole::Client);
    // -2 is written as 0xFFFFFFFE and has to come back as a signed number.
    const Bytes m = Bytes().u8(M_TEAM_POINTS).u32(7).u32(uint32_t(-2));
    MultiTestAccess::DispatchMessage(m.data(), m.size(), 0);
    // The points are checked after this step has run, unlike the values in the ModeMessages tests,
    // which are read straight after the dispatch.
    MultiTestAccess::UpdateKolejkeOgolna();
    EXPECT_EQ(MultiTestAccess::TeamPoints()[0], 7);
    EXPECT_EQ(MultiTestAccess::TeamPoints()[1], -2);
}

TEST(TimeLimit, CountsDownWhileTheGameRunsAndEndsItAtZeroOnEveryPeer) {
    for (NetRole role : {NetRole::Server, NetRole::Client}) {
        SCOPED_TRACE(int(role));
        Session session(role);
        // The limit is switched on before the game starts, to show that this alone does not move
        // the clock.
        MultiTestAccess::TimeLimitActive() = true;
        MultiTestAccess::SecondsLeft() = 5.0f;
        Advance(3.0f, &MultiTestAccess::UpdateTimeLimit);
        EXPECT_FLOAT_EQ(MultiTestAccess::SecondsLeft(), 5.0f) << "the clock waits for the game to start";
        MultiTestAccess::GameStarted() = true;
        Advance(3.0f, &MultiTestAccess::UpdateTimeLimit);
        EXPECT_NEAR(MultiTestAccess::SecondsLeft(), 2.0f, 1e-3f);
        EXPECT_FALSE(MultiTestAccess::GameOver());
        // Half a second more than the 2 s left, so the clock has to stop at 0 instead of reaching
        // -0.5.
        Advance(2.5f, &MultiTestAccess::UpdateTimeLimit);
        EXPECT_FLOAT_EQ(MultiTestAccess::SecondsLeft(), 0.0f);
        EXPECT_TRUE(MultiTestAccess::GameOver());
        // Both peers reach the game-over state by their own clock; this step then decides by role
        // whether to send the message.
        MultiTestAccess::UpdateGameOver();
        EXPECT_EQ(test::LastSentOf(M_GAME_OVER) != nullptr, role == NetRole::Server) << "only the server announces it";
    }
}

// The clock runs in the session's own step of every frame, also while the
// overlay is not drawn (the menu open over a host), so that the host, which
// gives each respawning player the time left, keeps the match's length.
TEST(TimeLimit, TheClockRunsWhileNothingDrawsTheTime) {
    Session session(NetRole::Server);
    MultiTestAccess::TimeLimitActive() = true;
    MultiTestAccess::GameStarted() = true;
    MultiTestAccess::SecondsLeft() = 5.0f;
    // Set on the engine, because Multi.Update() runs the whole frame step here and not a single
    // mode function. Thirty frames of 0.1 s take 3 of the 5 seconds.
    EngineTestAccess::FrameTime() = 0.1f;
    for (int frame = 0; frame < 30; ++frame) Multi.Update();
    EXPECT_NEAR(MultiTestAccess::SecondsLeft(), 2.0f, 1e-3f);
    // Another 3 s against the 2 left, which again has to end at exactly 0.
    for (int frame = 0; frame < 30; ++frame) Multi.Update();
    EXPECT_FLOAT_EQ(MultiTestAccess::SecondsLeft(), 0.0f);
    EXPECT_TRUE(MultiTestAccess::GameOver());
}

TEST(TimeLimit, TheGameOverStepKillsTheOwnPlayerAndLooksThroughTheMultiCamera) {
    Session session(NetRole::Client);
    // Slot 20 keeps clear of the flag points, which begin at slot 10.
    HOBJECT camera = Engine.GetObject(20);
    camera->m_bUsed = 1;
    camera->m_vPosition = {10, 20, 30};
    camera->m_Rotation = ERotation(Vec3{1, 0, 0});
    MultiTestAccess::MultiCamera() = camera;
    MultiTestAccess::OwnAlive() = true;
    // Set by hand, so the step is tested without a clock or a score that leads up to it.
    MultiTestAccess::GameOver() = true;
    MultiTestAccess::UpdateGameOver();
    EXPECT_FALSE(MultiTestAccess::OwnAlive());
    // The position is compared exactly; the direction below has a tolerance because it passes
    // through a rotation.
    EXPECT_EQ(MultiTestAccess::DeathCamPos().x, 10.0f);
    EXPECT_EQ(MultiTestAccess::DeathCamPos().z, 30.0f);
    EXPECT_NEAR(MultiTestAccess::DeathCamDir().x, 1.0f, 1e-4f);
}

// --- the receivers of the modes' messages ---

TEST(ModeMessages, AClientTakesTheServersValuesWithinTheirBounds) {
    // A NaN compares false with any number, so clamping by comparisons could let it through. Such
    // values need a refusal of their own, while finite ones out of range are clamped.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        Bytes message;
        bool refused;
    } cases[] = {
        {"time left", Bytes().u8(M_TIME_LIMIT).f32(120.0f), false},
        {"time left not a number", Bytes().u8(M_TIME_LIMIT).f32(nan), true},
        {"flags clamped", Bytes().u8(M_FLAG_STATES).f32(-3.0f).f32(0.5f).f32(7.0f), false},
        {"a flag not a number", Bytes().u8(M_FLAG_STATES).f32(0.1f).f32(inf).f32(0.0f), true},
        {"scores", Bytes().u8(M_TEAM_SCORES).f32(3.5f).f32(1.0f), false},
        {"a score not a number", Bytes().u8(M_TEAM_SCORES).f32(nan).f32(1.0f), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session session(NetRole::Client);
        // A value that none of the messages contains, so an untouched capture can be told from a
        // stored one.
        MultiTestAccess::Capture()[0] = MultiTestAccess::Capture()[1] = MultiTestAccess::Capture()[2] = 0.25f;
        MultiTestAccess::DispatchMessage(c.message.data(), c.message.size(), 0);
        const std::vector<std::string> lines = test::ConsoleLines();
        // The refusal is recognised by the last console line, so it has to contain this word. The
        // test for an empty list comes first because back() needs an element.
        const bool refusedLine = !lines.empty() && lines.back().find("refused") != std::string::npos;
        EXPECT_EQ(refusedLine, c.refused);
        if (c.refused) {
            EXPECT_FALSE(MultiTestAccess::TimeLimitActive());
            // In the infinity case the first flag's 0.1 is valid, yet it must not be stored: one
            // bad value refuses the whole message.
            EXPECT_FLOAT_EQ(MultiTestAccess::Capture()[0], 0.25f);
            EXPECT_FLOAT_EQ(MultiTestAccess::TeamScore()[0], 0.0f);
        }
    }
    Session session(NetRole::Client);
    Bytes flags = Bytes().u8(M_FLAG_STATES).f32(-3.0f).f32(0.5f).f32(7.0f);
    MultiTestAccess::DispatchMessage(flags.data(), flags.size(), 0);
    // -3 and 7 are finite and end up at the nearest bound, while 0.5 passes unchanged.
    EXPECT_FLOAT_EQ(MultiTestAccess::Capture()[0], -1.0f);
    EXPECT_FLOAT_EQ(MultiTestAccess::Capture()[1], 0.5f);
    EXPECT_FLOAT_EQ(MultiTestAccess::Capture()[2], 1.0f);
    Bytes time = Bytes().u8(M_TIME_LIMIT).f32(120.0f);
    MultiTestAccess::DispatchMessage(time.data(), time.size(), 0);
    // The message also switches the limit on; no separate message does that here.
    EXPECT_TRUE(MultiTestAccess::TimeLimitActive());
    EXPECT_FLOAT_EQ(MultiTestAccess::SecondsLeft(), 120.0f);
    Bytes over = Bytes().u8(M_GAME_OVER);
    MultiTestAccess::DispatchMessage(over.data(), over.size(), 0);
    EXPECT_TRUE(MultiTestAccess::GameOver());
}

TEST(ModeMessages, GameStartedSetsTheFlagAndOnAServerTheSessionByte) {
    for (NetRole role : {NetRole::Server, NetRole::Client}) {
        Session session(role);
        const Bytes m = Bytes().u8(M_GAME_STARTED);
        // A server gets the message from a player's slot, a client from slot 0.
        MultiTestAccess::DispatchMessage(m.data(), m.size(), role == NetRole::Server ? multitest::kAla : 0);
        EXPECT_TRUE(MultiTestAccess::GameStarted());
        // The session's own byte is the server's to set; on a client it stays 0.
        EXPECT_EQ(MultiTestAccess::Session().m_bGameStarted, role == NetRole::Server ? 1 : 0);
    }
}

TEST(TeamHeadCounts, TheSessionAnnouncesHowManyPlayEachTeam) {
    Session session(NetRole::Server);
    MultiTestAccess::GameMode() = 3;
    // 255 matches neither team's head count, so the first update sees a change and writes both
    // numbers.
    MultiTestAccess::LastTeamCount()[0] = MultiTestAccess::LastTeamCount()[1] = 255;
    MultiTestAccess::Players()[0].m_Team = 0;
    MultiTestAccess::Players()[1].m_Team = 1;
    MultiTestAccess::Players()[2].m_Team = 1;
    MultiTestAccess::UpdateTeamHeadCounts();
    EXPECT_EQ(MultiTestAccess::Session().m_iTeam1Players, 2);
    EXPECT_EQ(MultiTestAccess::Session().m_iTeam0Players, 1);
    // An inactive player keeps the team number but no longer counts, so team 1 drops from 2 to 1.
    MultiTestAccess::Players()[2].m_bActive = 0;
    MultiTestAccess::UpdateTeamHeadCounts();
    EXPECT_EQ(MultiTestAccess::Session().m_iTeam1Players, 1);
}

}  // namespace

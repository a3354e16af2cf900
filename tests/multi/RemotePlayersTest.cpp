// The other players of a session: a joining player's introduction and what
// the server tells every side about it, the avatars' smoothing between
// states, how often the own state goes out, the players' sound events, a
// departure, the join shown once and the animation bytes a peer sends.
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "game/PlayerStatus.h"
#include "input/CmdMgr.h"
#include "platform/Files.h"
#include "tests/multi/MultiTestSupport.h"
#include "tests/support/CallLog.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PlayerTestAccess.h"
#include "tests/support/TempTree.h"
#include "tests/ui/PanelTestAccess.h"
#include "ui/Panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using multitest::kAla;
using multitest::kBob;
using multitest::Session;

// The join and avatar state this suite relies on back to none: a record's
// positions and orientation outlive the table's reset.
void ClearAvatarBookkeeping() {
    // SetUp runs this before a test has built its Session, so tests call it again right after each
    // Session to clear whatever the new one filled in. A flag left true here would keep a later
    // test from seeing its join message.
    std::fill(std::begin(MultiTestAccess::JoinShown()), std::end(MultiTestAccess::JoinShown()), false);
    // The three handles of a slot are only forgotten, not deleted. Otherwise the next
    // joining-and-leaving update could act on objects that belong to an earlier case.
    for (auto& retired : MultiTestAccess::Retired()) retired[0] = retired[1] = retired[2] = nullptr;
    for (strMultiPlayer& p : MultiTestAccess::Players()) {
        // Both places are zeroed together so that an untouched slot has no distance to cover when
        // avatars are placed.
        p.m_vReceivedPos = p.m_vShownPos = {};
        // The turning test counts on this start: from the identity, the first frame must land on
        // exactly half the received yaw.
        p.m_Rotation = kIdentityRotation;
        p.m_fThrowTime = 0.0f;
    }
}

// A stand-in for an avatar: an object the placing and leaving steps can move
// and delete without a model file.
HOBJECT StandInObject() {
    // A light takes no model file here, yet gives a real handle whose position, rotation and
    // delete mark the tests can read back. Each call adds another object, so handles made in one
    // test can be told apart.
    ObjectDesc d;
    d.type = OT_LIGHT;
    return Engine.AddObject(&d);
}

// Builds the message a joining client sends: the type byte, then the profile in its wire form of
// strMultiPlayer::kBytes. The claimed id is a parameter so that a test can let it differ from the
// connection the message comes by. The model is fixed at 2, which the acceptance test looks for
// afterwards.
std::vector<uint8_t> Introduction(const char* name, net::DPNID claimedId) {
    strMultiPlayer profile;
    CopyText(profile.m_szName, sizeof profile.m_szName, name);
    profile.m_Dpnid = claimedId;
    profile.m_iModel = 2;
    std::vector<uint8_t> m(1 + strMultiPlayer::kBytes);
    m[0] = M_INTRODUCING;
    profile.Write(m.data() + 1);
    return m;
}

// Everything sent since `from` messages were sent, oldest first.
std::vector<MultiTestAccess::strSentMessage> SentSince(int from) {
    std::vector<MultiTestAccess::strSentMessage> out;
    // LastSent counts backwards from the newest message at 0, so the loop starts at the oldest
    // wanted one. With 7 sent and from = 4 it asks for 2, 1 and 0. A null answer is skipped, which
    // makes the result shorter than the count difference, so callers check the size before they
    // index.
    for (int back = MultiTestAccess::SentCount() - from - 1; back >= 0; --back)
        if (const MultiTestAccess::strSentMessage* m = MultiTestAccess::LastSent(back)) out.push_back(*m);
    return out;
}

// Returns the lines added since the snapshot, by finding the longest tail of the old lines that is
// also the head of the current ones. With A B C before and B C D now, three lines do not match,
// two do, and D is returned. Without an overlap the whole current window counts as new.
std::vector<std::string> LinesAfter(const std::vector<std::string>& before) {
    std::vector<std::string> now = test::ConsoleLines();
    size_t keep = 0;
    // The console keeps a window of lines: find where the old ones end.
    for (size_t k = std::min(before.size(), now.size()); k > 0; --k) {
        // k never exceeds either size, so both ranges stay inside their vectors. Trying the
        // longest overlap first matters: a shorter accidental match would report old lines as new.
        if (std::equal(before.end() - long(k), before.end(), now.begin())) {
            keep = k;
            break;
        }
    }
    return std::vector<std::string>(now.begin() + long(keep), now.end());
}

// Counts the panel messages still showing whose first text is exactly this name. Entries with no
// fade left do not count, even if their text is still there.
int PanelMessagesNaming(const char* name) {
    int n = 0;
    for (const auto& m : PanelTestAccess::Messages()) n += m.fade > 0 && std::string(m.text1) == name;
    return n;
}

// The cleared state lives outside the Session objects, so it is reset on both sides of a test:
// before, against what other suites left, and after, so that nothing leaks into them.
struct RemotePlayers : testing::Test {
    void SetUp() override { ClearAvatarBookkeeping(); }
    void TearDown() override { ClearAvatarBookkeeping(); }
};

// Each row sends one introduction from Ala's connection to a server and checks the console, the
// slot, the player count and, for a refusal, what was sent. A refusal has to leave the count alone
// and free the slot.
TEST_F(RemotePlayers, AnIntroductionIsAcceptedOrRefusedByModeStartAndMaximum) {
    struct Case {
        const char* what;
        int mode;
        bool started;
        int current;
        int maximum;
        // The lines stand in console order. The line about the disconnection follows every refusal
        // and is appended by the check below, so the rows leave it out.
        std::vector<std::string> refusal;   // empty: accepted
    };
    // Once started, modes 0 and 1 refuse and modes 2 and 3 still accept. The maximum holds in
    // either case and is compared before the newcomer is counted: 1 of 2 is accepted and becomes
    // 2, while 2 of 2 is refused.
    const Case cases[] = {
        {"mode 0 before the start", 0, false, 1, 2, {}},
        {"mode 0 after the start", 0, true, 1, 2, {"Game already in progress, new player rejected!"}},
        {"mode 1 after the start", 1, true, 2, 8, {"Game already in progress, new player rejected!"}},
        {"mode 2 after the start", 2, true, 3, 16, {}},
        {"mode 3 after the start", 3, true, 1, 16, {}},
        {"a fifth of four", 3, false, 4, 4,
         {"*** Too many players, new player rejected!", "Current players: 4", "Max players: 4"}},
        {"full before the start in mode 0", 0, false, 2, 2,
         {"*** Too many players, new player rejected!", "Current players: 2", "Max players: 2"}},
    };
    for (const Case& c : cases) {
        // A fresh session per row, because an accepted or refused player changes the table and the
        // counts the next row starts from.
        Session s(NetRole::Server);
        ClearAvatarBookkeeping();
        MultiTestAccess::GameMode() = c.mode;
        MultiTestAccess::GameStarted() = c.started;
        MultiTestAccess::Session().m_iCurrentPlayers = c.current;
        MultiTestAccess::Session().m_iMaxPlayers = c.maximum;
        MultiTestAccess::Players()[1].m_bIntroduced = 0;   // Ala has a slot, not yet a profile
        // Both baselines have to be taken before the dispatch, since the console and the sent
        // messages also hold what setting up the session produced.
        const std::vector<std::string> before = test::ConsoleLines();
        const int sentBefore = MultiTestAccess::SentCount();
        // The profile names another id: the connection it came by counts.
        const std::vector<uint8_t> m = Introduction("Ala", 999);
        MultiTestAccess::DispatchMessage(m.data(), m.size(), kAla);
        // Dispatching does not finish the work: the queue is handled in the update. Two updates
        // run before the checks, and the queue has to be empty after them.
        MultiTestAccess::UpdateKolejkeOgolna();
        MultiTestAccess::UpdateKolejkeOgolna();
        const std::vector<std::string> lines = LinesAfter(before);
        const strMultiPlayer& ala = MultiTestAccess::Players()[1];
        if (c.refusal.empty()) {
            EXPECT_EQ(ala.m_bActive, 1) << c.what;
            EXPECT_EQ(ala.m_bIntroduced, 1) << c.what;
            EXPECT_EQ(ala.m_Dpnid, kAla) << c.what;
            EXPECT_EQ(ala.m_iModel, 2) << c.what;
            EXPECT_EQ(MultiTestAccess::Session().m_iCurrentPlayers, c.current + 1) << c.what;
            // Comparing the whole list, not searching it, also proves that no refusal line was
            // written next to the welcome.
            EXPECT_EQ(lines, std::vector<std::string>{"server welcomes player Ala (idx == 1)"}) << c.what;
        } else {
            std::vector<std::string> expected = c.refusal;
            expected.push_back("Ala has been disconnected");
            EXPECT_EQ(lines, expected) << c.what;
            EXPECT_EQ(ala.m_bActive, 0) << c.what;
            EXPECT_EQ(ala.m_bIntroduced, 0) << c.what;
            EXPECT_EQ(MultiTestAccess::Session().m_iCurrentPlayers, c.current) << c.what;
            // Nothing of the welcome went out: only the departure, to all.
            const auto sent = SentSince(sentBefore);
            // An assertion that ends the test, because the lines below index the first entry.
            ASSERT_EQ(sent.size(), 1u) << c.what;
            EXPECT_EQ(sent[0].route, MultiTestAccess::Route::All) << c.what;
            // A departure is two bytes long: the type and the slot that became free.
            EXPECT_EQ(sent[0].length, 2u) << c.what;
            EXPECT_EQ(sent[0].bytes[0], M_PLAYER_LEFT) << c.what;
            EXPECT_EQ(sent[0].bytes[1], 1u) << c.what;
        }
        EXPECT_EQ(multitest::QueuedCount(), 0) << c.what;
    }
}

// The newcomer learns of every introduced player, each of the others of the
// newcomer; a started game and the flags of map control follow.
TEST_F(RemotePlayers, ALateJoinerGetsTheOthersAndTheOthersGetIt) {
    struct Case {
        int mode;
        bool started;
        bool gameStarted;
        bool flagStates;
    };
    // The flag states go out in the started game of mode 2 but not in that of mode 3, while both
    // get the message that the game has started. Mode 1 is joined before the start and gets
    // neither.
    for (const Case& c : {Case{1, false, false, false}, Case{2, true, true, true}, Case{3, true, true, false}}) {
        Session s(NetRole::Server);
        ClearAvatarBookkeeping();
        MultiTestAccess::GameMode() = c.mode;
        MultiTestAccess::GameStarted() = c.started;
        MultiTestAccess::Session().m_iMaxPlayers = 16;
        MultiTestAccess::Session().m_iCurrentPlayers = 2;
        // Entry 1 is left alone, so the three values expected in the flag message are -0.5, 0 and
        // 1. Their difference would show a swapped order.
        MultiTestAccess::Capture()[0] = -0.5f;
        MultiTestAccess::Capture()[2] = 1.0f;
        MultiTestAccess::Players()[1].m_bIntroduced = 0;
        // A value other than zero, so that the comparison of frags below can tell Bob's real
        // record from an empty one.
        MultiTestAccess::Players()[2].m_iFrags = 7;
        Session::Seat(3, 103, "Cyd");   // connected, not yet introduced: told of Ala, not to Ala
        MultiTestAccess::Players()[3].m_bIntroduced = 0;
        const int sentBefore = MultiTestAccess::SentCount();
        const std::vector<uint8_t> m = Introduction("Ala", kAla);
        MultiTestAccess::DispatchMessage(m.data(), m.size(), kAla);
        MultiTestAccess::UpdateKolejkeOgolna();
        MultiTestAccess::UpdateKolejkeOgolna();

        std::vector<std::pair<uint32_t, uint32_t>> infos;   // (to slot, about slot)
        int started = 0, flags = 0;
        for (const MultiTestAccess::strSentMessage& sent : SentSince(sentBefore)) {
            // Each of these messages goes to one addressed player. A broadcast would also reach
            // slots that must not get it.
            ASSERT_EQ(sent.route, MultiTestAccess::Route::Player) << c.mode;
            if (sent.bytes[0] == M_PLAYER_INFO) {
                // The record sits between the type byte and a last byte with the slot it
                // describes, which is why that slot is read at 1 + kBytes.
                ASSERT_EQ(sent.length, 2 + strMultiPlayer::kBytes);
                const uint32_t about = sent.bytes[1 + strMultiPlayer::kBytes];
                infos.emplace_back(sent.slot, about);
                strMultiPlayer record;
                ASSERT_TRUE(record.Read(sent.bytes + 1));
                // The record is compared with the server's table at the slot the message names, so
                // a record sent under the wrong slot number fails here.
                EXPECT_STREQ(record.m_szName, MultiTestAccess::Players()[about].m_szName);
                EXPECT_EQ(record.m_iFrags, MultiTestAccess::Players()[about].m_iFrags);
            } else if (sent.bytes[0] == M_GAME_STARTED) {
                EXPECT_EQ(sent.slot, 1u);
                ++started;
            } else if (sent.bytes[0] == M_FLAG_STATES) {
                EXPECT_EQ(sent.slot, 1u);
                // One type byte and three floats of four bytes each make 13.
                EXPECT_EQ(sent.length, 13);
                EXPECT_EQ(test::VecAt(sent.bytes, 1), (Vec3{-0.5f, 0.0f, 1.0f}));
                ++flags;
            }
        }
        // First the newcomer's record goes to slots 2 and 3, then the records of slots 0 and 2 go
        // to the newcomer. Slot 3 appears only as a receiver because it is not introduced, and the
        // server's own slot 0 needs no message to itself.
        const std::vector<std::pair<uint32_t, uint32_t>> expected = {{2, 1}, {3, 1}, {1, 0}, {1, 2}};
        EXPECT_EQ(infos, expected) << c.mode;
        EXPECT_EQ(started, c.gameStarted ? 1 : 0) << c.mode;
        EXPECT_EQ(flags, c.flagStates ? 1 : 0) << c.mode;
    }
}

// A client takes a record from its server: the handles it had for the slot
// are not kept (the next update deletes their objects), its own slot only
// becomes introduced, and a player already in the world is shown at once.
TEST_F(RemotePlayers, AClientTakesAPlayerRecordWithoutTheOldHandles) {
    Session s(NetRole::Client);   // own slot 1
    ClearAvatarBookkeeping();
    // Below frame 101 no avatars are made for joined players, so the update further down only has
    // the old handles to deal with.
    MainGame.SetWorldFrame(50);
    HOBJECT oldAvatar = StandInObject();
    HOBJECT oldGoggles = StandInObject();
    ASSERT_NE(oldAvatar, nullptr);
    MultiTestAccess::Players()[2].m_hCharacter = oldAvatar;
    MultiTestAccess::Players()[2].m_hGoggles = oldGoggles;
    // Cleared so that the record about the own slot has something to change: the flag must come
    // back as 1 while the name stays.
    MultiTestAccess::Players()[1].m_bIntroduced = 0;

    strMultiPlayer record;
    CopyText(record.m_szName, sizeof record.m_szName, "Dora");
    record.m_bSpawned = 1;
    // Sent as 1 and expected as 0 after the arrival: a throw in progress at the sender is not
    // taken over with the record.
    record.m_bThrowing = 1;
    record.m_vReceivedPos = {10, 20, 30};
    // The lambda holds the record by reference, so both calls send the same one. That the second,
    // about slot 1, also carries the name Dora is what shows whether the own record was kept.
    auto infoAbout = [&](uint32_t slot) {
        std::vector<uint8_t> m(2 + strMultiPlayer::kBytes);
        m[0] = M_PLAYER_INFO;
        record.Write(m.data() + 1);
        m.back() = uint8_t(slot);
        return m;
    };
    std::vector<uint8_t> m = infoAbout(2);
    MultiTestAccess::DispatchMessage(m.data(), m.size(), 0);
    const strMultiPlayer& p = MultiTestAccess::Players()[2];
    EXPECT_STREQ(p.m_szName, "Dora");
    EXPECT_EQ(p.m_hCharacter, nullptr);
    EXPECT_EQ(p.m_hGoggles, nullptr);
    EXPECT_EQ(p.m_bThrowing, 0);
    EXPECT_EQ(p.m_bActive, 1);
    EXPECT_EQ(p.m_bIntroduced, 1);
    EXPECT_EQ(oldAvatar->m_bDeleteMe, 0);   // not from the network thread
    int tasks = 0;
    // The player was already spawned, so its arrival leaves a respawn task at the received
    // position. Unused entries of the task table are skipped, and exactly one used entry is
    // expected.
    for (const MultiTestAccess::strRespawnTask& t : MultiTestAccess::RespawnTasks()) {
        if (!t.used) continue;
        ++tasks;
        EXPECT_EQ(t.slot, 2u);
        EXPECT_EQ(t.position, (Vec3{10, 20, 30}));
    }
    EXPECT_EQ(tasks, 1);
    // Up to here the old objects were only set aside. This update is the step that marks them for
    // deletion.
    MultiTestAccess::UpdateJoiningAndLeaving();
    EXPECT_EQ(oldAvatar->m_bDeleteMe, 1);
    EXPECT_EQ(oldGoggles->m_bDeleteMe, 1);

    // Its own slot keeps its own record.
    m = infoAbout(1);
    MultiTestAccess::DispatchMessage(m.data(), m.size(), 0);
    EXPECT_EQ(MultiTestAccess::Players()[1].m_bIntroduced, 1);
    EXPECT_STREQ(MultiTestAccess::Players()[1].m_szName, "Ala");
}

TEST_F(RemotePlayers, AnAvatarMovesSmoothlyTowardsItsReceivedPlace) {
    struct Case {
        const char* what;
        float distance;
        int32_t anim;
        float frameTime;
        // The shown place starts at z = 0 and the goal lies straight ahead on z, so the step of
        // one frame equals the new z.
        float expectedStep;
    };
    // 1.3 x 512 x (sqrt(d / 512) + 0.1) units per second, between 4 and 2024.
    const Case cases[] = {
        {"beyond 512 jumps", 600.0f, 1, 0.01f, 600.0f},
        {"standing below 8 snaps", 5.0f, 0, 0.01f, 5.0f},
        {"kneeling below 8 snaps", 7.9f, 13, 0.01f, 7.9f},
        {"walking below 8 moves", 5.0f, 5, 0.01f, 1.3234f},
        {"standing at 8 moves", 8.0f, 0, 0.01f, 1.4977f},
        {"100 away at about 360 per second", 100.0f, 1, 0.01f, 3.6070f},
        {"512 away does not jump", 512.0f, 1, 0.01f, 7.3216f},
        {"never past the goal", 100.0f, 1, 1.0f, 100.0f},
    };
    for (const Case& c : cases) {
        Session s(NetRole::Client);
        ClearAvatarBookkeeping();
        HOBJECT avatar = StandInObject();
        ASSERT_NE(avatar, nullptr);
        strMultiPlayer& p = MultiTestAccess::Players()[2];
        p.m_hCharacter = avatar;
        // Both places share x = 100, so a change in x would show that the step does not follow the
        // line between them.
        p.m_vShownPos = {100, 0, 0};
        p.m_vReceivedPos = {100, 0, c.distance};
        p.m_iAnim = c.anim;
        MultiTestAccess::FrameTime() = c.frameTime;
        MultiTestAccess::UpdatePlacingAvatars();
        EXPECT_NEAR(p.m_vShownPos.z, c.expectedStep, 1e-3f) << c.what;
        EXPECT_FLOAT_EQ(p.m_vShownPos.x, 100.0f) << c.what;
        // The object has to stand at the smoothed place, not at the received one.
        EXPECT_EQ(avatar->m_vPosition, p.m_vShownPos) << c.what;
    }
}

// The avatar turns halfway to the received yaw each frame.
TEST_F(RemotePlayers, AnAvatarTurnsHalfwayEachFrame) {
    Session s(NetRole::Client);
    ClearAvatarBookkeeping();
    HOBJECT avatar = StandInObject();
    strMultiPlayer& p = MultiTestAccess::Players()[2];
    p.m_hCharacter = avatar;
    p.m_YawByte = MultiTestAccess::AngleToByte(1.0f);
    // The yaw travels as one byte and loses precision, so the goal is the angle the byte turns
    // back into and not the 1.0 put in.
    const float goal = MultiTestAccess::ByteToAngle(p.m_YawByte);
    // Each frame covers half of what is left: from 0 to 1/2, then to 1/2 + 1/4 = 3/4, then to 3/4
    // + 1/8 = 7/8 of the goal.
    for (float expected : {goal / 2, goal * 3 / 4, goal * 7 / 8}) {
        MultiTestAccess::UpdatePlacingAvatars();
        const ERotation shouldBe(expected, 0.0f, 0.0f);
        // Comparing the forward vectors avoids comparing angles, where the same direction can have
        // more than one number.
        EXPECT_NEAR(Length(avatar->m_Rotation.forward - shouldBe.forward), 0.0f, 1e-3f) << expected;
    }
}

// The steps share one session, because the timer and the last sent state have to carry over from
// row to row. A message needs both: 0.15 s gone by and a change large enough.
TEST_F(RemotePlayers, TheOwnStateGoesOutAtMostEveryFifteenHundredthsWhenChanged) {
    struct Step {
        const char* what;
        float frameTime;
        Vec3 position;
        bool crouching;
        bool sent;
        // Only read in rows that send. The message carries the height of the feet, not of the
        // player's position: 100 - 59 = 41 standing and 100 - 24 = 76 crouching.
        float feetY;
    };
    // Two frames of 0.1 s are needed for each of the first two messages, as one alone stays under
    // 0.15 s. The next two rows have time enough but no move of at least a unit: 0 and then 0.5.
    // In the last row x is still only 0.5 off, and the feet rising from 41 to 76 make the change.
    const Step steps[] = {
        {"before 0.15 s", 0.1f, {0, 100, 0}, false, false, 0},
        {"at 0.2 s", 0.1f, {0, 100, 0}, false, true, 41},
        {"0.1 s later", 0.1f, {50, 100, 0}, false, false, 0},
        {"moved, 0.2 s later", 0.1f, {50, 100, 0}, false, true, 41},
        {"unchanged", 0.2f, {50, 100, 0}, false, false, 0},
        {"moved under a unit", 0.2f, {50.5f, 100, 0}, false, false, 0},
        {"crouching", 0.2f, {50.5f, 100, 0}, true, true, 76},
    };
    Session s(NetRole::Client);
    ClearAvatarBookkeeping();
    int sent = MultiTestAccess::SentCount();
    for (const Step& step : steps) {
        MultiTestAccess::FrameTime() = step.frameTime;
        PlayerTestAccess::Position() = step.position;
        PlayerTestAccess::Crouching() = step.crouching;
        MultiTestAccess::UpdateOwnState();
        EXPECT_EQ(MultiTestAccess::SentCount() - sent, step.sent ? 1 : 0) << step.what;
        // Taken again before the early continue, so each row is measured against the one before it
        // and not against the start.
        sent = MultiTestAccess::SentCount();
        if (!step.sent) continue;
        const MultiTestAccess::strSentMessage* m = MultiTestAccess::LastSent();
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->route, MultiTestAccess::Route::Server);
        // The state may get lost on the way, unlike the animation message, which is sent
        // guaranteed.
        EXPECT_FALSE(m->guaranteed);
        ASSERT_EQ(m->length, 21);
        EXPECT_EQ(m->bytes[0], M_PLAYER_STATE);
        EXPECT_EQ(m->bytes[1], 1);
        EXPECT_EQ(test::VecAt(m->bytes, 5), (Vec3{step.position.x, step.feetY, step.position.z})) << step.what;
        // The own slot's record is updated with the same feet height that was sent.
        EXPECT_EQ(MultiTestAccess::Players()[1].m_vReceivedPos.y, step.feetY) << step.what;
    }
    // Nothing while dead.
    PlayerStatus.m_bDead = true;
    // Far away and with a full second gone by, this state would go out if the player were alive,
    // so only the death can hold it back.
    PlayerTestAccess::Position() = {900, 0, 0};
    MultiTestAccess::FrameTime() = 1.0f;
    MultiTestAccess::UpdateOwnState();
    EXPECT_EQ(MultiTestAccess::SentCount(), sent);
}

// As with the own state, the rows build on each other: what counts is the difference from what was
// last sent, not from the last frame.
TEST_F(RemotePlayers, TheServerBroadcastsOnlyChangedSlotsEveryFifteenHundredths) {
    struct Step {
        const char* what;
        float frameTime;
        Vec3 alaMove;
        int alaTurn;
        Vec3 bobMove;
        std::vector<uint8_t> sentSlots;
    };
    // Ala's move goes out at once, as no earlier broadcast holds it back. Bob's falls inside the
    // interval and waits until 0.05 + 0.05 + 0.06 = 0.16 s have passed. Later his 2 units are too
    // few, but with the next move he is (4, 0, 2.5) from the last sent place, about 4.7 units, and
    // is sent. That last move alone, about 3.2 units, would not have been enough.
    const Step steps[] = {
        {"nothing moved", 0.05f, {}, 0, {}, {}},
        {"Ala moved", 0.05f, {10, 0, 0}, 0, {}, {1}},
        {"within the interval", 0.05f, {}, 0, {10, 0, 0}, {}},
        {"still within", 0.05f, {}, 0, {}, {}},
        {"Bob's move goes out", 0.06f, {}, 0, {}, {2}},
        {"Ala turned, Bob moved under 4", 0.2f, {}, 3, {2, 0, 0}, {1}},
        {"Bob's small moves add up", 0.2f, {}, 0, {2, 0, 2.5f}, {2}},
    };
    Session s(NetRole::Server);
    ClearAvatarBookkeeping();
    for (const Step& step : steps) {
        MultiTestAccess::Players()[1].m_vReceivedPos += step.alaMove;
        // The sum is cast back to a byte, so a turn past 255 wraps round as the yaw does.
        MultiTestAccess::Players()[1].m_YawByte = uint8_t(MultiTestAccess::Players()[1].m_YawByte + step.alaTurn);
        MultiTestAccess::Players()[2].m_vReceivedPos += step.bobMove;
        const int before = MultiTestAccess::SentCount();
        MultiTestAccess::FrameTime() = step.frameTime;
        MultiTestAccess::UpdateStateBroadcast();
        std::vector<uint8_t> slots;
        // When nothing was sent, LastSent could still give the message of an earlier row, so it is
        // read only if the count moved.
        if (MultiTestAccess::SentCount() != before) {
            const MultiTestAccess::strSentMessage* m = MultiTestAccess::LastSent();
            ASSERT_EQ(m->bytes[0], M_PLAYER_STATES);
            EXPECT_TRUE(m->guaranteed);
            EXPECT_EQ(m->route, MultiTestAccess::Route::All);
            // The message holds the type, the number of records and then that many records of
            // fixed size, without padding at the end.
            ASSERT_EQ(m->length, 2 + m->bytes[1] * wire::kStateRecordBytes);
            for (int k = 0; k < m->bytes[1]; ++k) {
                const uint8_t* record = m->bytes + 2 + k * wire::kStateRecordBytes;
                slots.push_back(record[0]);
                // In a record the slot comes first, the position starts at byte 4 and the yaw is
                // byte 16.
                EXPECT_EQ(test::VecAt(record, 4), MultiTestAccess::Players()[record[0]].m_vReceivedPos);
                EXPECT_EQ(record[16], MultiTestAccess::Players()[record[0]].m_YawByte);
            }
        }
        EXPECT_EQ(slots, step.sentSlots) << step.what;
    }
}

// Another player's jump sound makes its avatar jump once; footsteps and the
// own slot's sounds do not, and sounds far from the camera stay silent.
TEST_F(RemotePlayers, AJumpSoundMakesTheAvatarPlayTheJumpOnce) {
    struct Case {
        const char* what;
        uint8_t slot;
        uint8_t kind;
        float distance;
        int jumps;
        int sounds;
    };
    // Distance decides only about the sound: at 2000 units Bob still jumps, but silently. Kind 0
    // is the jump and 2 the footstep. Kind 9 does neither.
    const Case cases[] = {
        {"Bob jumps near by", 2, 0, 100.0f, 1, 1},
        {"Bob jumps far away", 2, 0, 2000.0f, 1, 0},
        {"Bob's footstep", 2, 2, 100.0f, 0, 1},
        {"Bob's silent kind", 2, 9, 100.0f, 0, 0},
        {"the own jump", 1, 0, 100.0f, 0, 0},
    };
    for (const Case& c : cases) {
        Session s(NetRole::Client);
        ClearAvatarBookkeeping();
        strMultiPlayer& bob = MultiTestAccess::Players()[2];
        bob.m_bSpawned = 1;
        bob.m_iAnim = 0;
        bob.m_iWeapon = 0;
        CopyText(bob.m_szAnimName, sizeof bob.m_szAnimName, "dol_stoi");
        bob.m_hCharacter = StandInObject();
        Vec3 camera;
        Camera.GetPosition(&camera);
        // Placed relative to the camera, so the row's distance holds wherever the camera happens
        // to be.
        const Vec3 at = camera + Vec3{c.distance, 0, 0};
        multitest::Bytes m;
        m.u8(M_PLAYER_SOUND).u8(c.slot).u8(c.kind).vec(at.x, at.y, at.z);
        MultiTestAccess::QueueMessage(m.data(), m.size(), 0);
        // Opened after the avatar and the message are set up, so that only calls made by the four
        // frames are counted.
        test::CallLog log;
        // One frame is enough for the jump. The other three would raise the count if the event or
        // the changed mark were not used up.
        for (int frame = 0; frame < 4; ++frame) {
            MultiTestAccess::FrameTime() = 0.02f;
            MultiTestAccess::UpdateKolejkeOgolna();
            MultiTestAccess::UpdateSoundEvents();
            MultiTestAccess::UpdateAvatarAnimations();
        }
        EXPECT_EQ(log.Count("EEngine::SetAnimationLayer2"), c.jumps) << c.what;
        EXPECT_EQ(log.Count("CSoundMgr::PlaySound3D"), c.sounds) << c.what;
        EXPECT_STREQ(bob.m_szAnimName, c.jumps ? "dol_skacze" : "dol_stoi") << c.what;
        EXPECT_EQ(bob.m_bAnimChanged, 0) << c.what;
    }
}

// Storing and passing on are separate: the server relays a sound even after the game is over, when
// it no longer keeps it itself. A client never relays.
TEST_F(RemotePlayers, AGameOverDropsSoundsAndTheServerPassesThemOn) {
    struct Case {
        NetRole role;
        bool gameOver;
        int stored;
        int relayed;
    };
    for (const Case& c : {Case{NetRole::Server, false, 1, 1}, Case{NetRole::Server, true, 0, 1}, Case{NetRole::Client, false, 1, 0},
                          Case{NetRole::Client, true, 0, 0}}) {
        Session s(c.role);
        ClearAvatarBookkeeping();
        MultiTestAccess::GameOver() = c.gameOver;
        multitest::Bytes m;
        m.u8(M_PLAYER_SOUND).u8(2).u8(1).vec(1, 2, 3);
        const int before = MultiTestAccess::SentCount();
        // On the server the message comes by Bob's connection and names Bob's slot 2. On a client
        // it comes from the server, given as 0 here.
        MultiTestAccess::DispatchMessage(m.data(), m.size(), c.role == NetRole::Server ? kBob : 0);
        MultiTestAccess::UpdateKolejkeOgolna();
        int stored = 0;
        for (const MultiTestAccess::strSoundEvent& e : MultiTestAccess::SoundEvents()) stored += e.used;
        EXPECT_EQ(stored, c.stored) << int(c.role) << c.gameOver;
        EXPECT_EQ(MultiTestAccess::SentCount() - before, c.relayed) << int(c.role) << c.gameOver;
        // The relayed message must be byte for byte the one received, with the slot and the
        // position unchanged.
        if (c.relayed) EXPECT_EQ(multitest::SentBytes(*MultiTestAccess::LastSent()), m.v);
    }
}

// The record is cleared when the message arrives, while the objects go only in the next update.
// The second row is the client's own slot: being told of its own departure means the session is
// lost.
TEST_F(RemotePlayers, APlayerThatLeavesLosesItsAvatarOnTheNextUpdate) {
    struct Case {
        uint8_t slot;
        bool sessionLost;
    };
    for (const Case& c : {Case{2, false}, Case{1, true}}) {
        Session s(NetRole::Client);   // own slot 1
        ClearAvatarBookkeeping();
        // Set to something other than zero, so that the loss of the session visibly empties it and
        // another player's departure visibly does not.
        MultiTestAccess::HostCount() = 3;
        HOBJECT avatar = StandInObject();
        HOBJECT weapon = StandInObject();
        strMultiPlayer& p = MultiTestAccess::Players()[c.slot];
        p.m_bSpawned = 1;
        // The own slot never has an avatar, so its row leaves the handles null, and the update
        // must cope with that.
        if (c.slot != 1) {
            p.m_hCharacter = avatar;
            p.m_hWeaponModel = weapon;
        }
        const uint8_t m[] = {M_PLAYER_LEFT, c.slot};
        MultiTestAccess::DispatchMessage(m, sizeof m, 0);
        // Read after the departure: the name stays in the record although the slot is no longer
        // active.
        const std::string name = p.m_szName;
        EXPECT_TRUE(test::ConsoleHasLine("Player " + name + " has left the game"));
        EXPECT_EQ(p.m_bActive, 0);
        EXPECT_EQ(p.m_bIntroduced, 0);
        EXPECT_EQ(p.m_bSpawned, 0);
        EXPECT_EQ(MultiTestAccess::SessionLost(), c.sessionLost);
        EXPECT_EQ(MultiTestAccess::HostCount(), c.sessionLost ? 0 : 3);
        MultiTestAccess::UpdateJoiningAndLeaving();
        EXPECT_EQ(p.m_hCharacter, nullptr);
        EXPECT_EQ(p.m_hWeaponModel, nullptr);
        if (c.slot != 1) {
            EXPECT_EQ(avatar->m_bDeleteMe, 1);
            EXPECT_EQ(weapon->m_bDeleteMe, 1);
            EXPECT_EQ(PanelMessagesNaming(name.c_str()), 1);
        }
    }
    // A slot beyond the table is ignored.
    Session s(NetRole::Client);
    ClearAvatarBookkeeping();
    const std::vector<std::string> before = test::ConsoleLines();
    // Slots run from 0 to 15, so 16 is the first number outside the table. The console and the
    // session must stay as they were.
    const uint8_t m[] = {M_PLAYER_LEFT, 16};
    MultiTestAccess::ReceivePlayerLeft(m, sizeof m);
    EXPECT_EQ(test::ConsoleLines(), before);
    EXPECT_FALSE(MultiTestAccess::SessionLost());
}

// With no model file the avatar is tried again every frame, but its join is
// told once; the own slot never gets an avatar, and none before frame 101.
TEST_F(RemotePlayers, AJoinIsToldOncePerSlotEvenWhenTheModelFails) {
    Session s(NetRole::Client);   // own slot 1
    ClearAvatarBookkeeping();
    // Old panel messages would be counted by name as well, so the panel has to start empty.
    Panel.Reset();
    MainGame.SetWorldFrame(100);
    MultiTestAccess::UpdateJoiningAndLeaving();
    EXPECT_EQ(PanelMessagesNaming("Bob"), 0);
    MainGame.SetWorldFrame(101);
    test::CallLog log;
    // The model fails in each of these updates, so the join message cannot depend on an avatar
    // having been made.
    for (int frame = 0; frame < 3; ++frame) MultiTestAccess::UpdateJoiningAndLeaving();
    EXPECT_EQ(log.Count("Panel::AddMessage"), 2);   // Host and Bob, once each
    EXPECT_EQ(PanelMessagesNaming("Bob"), 1);
    EXPECT_EQ(PanelMessagesNaming("Host"), 1);
    EXPECT_EQ(PanelMessagesNaming("Ala"), 0);
    EXPECT_EQ(MultiTestAccess::Players()[2].m_hCharacter, nullptr);
    // After leaving, a new player in the slot is told again.
    MultiTestAccess::Players()[2].m_bIntroduced = 0;
    // This update is needed between the two changes. If the flag went to 0 and back to 1 without
    // it, no update would see the slot empty, and the new player would look like the old one.
    // After it the count goes from 2 to 3.
    MultiTestAccess::UpdateJoiningAndLeaving();
    MultiTestAccess::Players()[2].m_bIntroduced = 1;
    MultiTestAccess::UpdateJoiningAndLeaving();
    EXPECT_EQ(log.Count("Panel::AddMessage"), 3);
}

// The server takes a client's animation bytes; an index beyond the 17 names
// is kept but never looked up.
TEST_F(RemotePlayers, AnAnimationIndexBeyondTheTableIsNeverPlayed) {
    struct Case {
        uint8_t anim;
        uint8_t weapon;
        const char* played;   // null: nothing
        bool weaponChanged;
    };
    // Index 16 is the last of the 17 names and 17 the first outside. Index 15 lies inside the
    // table, yet together with weapon 13 nothing is played.
    const Case cases[] = {
        {16, 0, "dol_stoi", true},
        {1, 0, "dol_biegnie_przod", true},
        {17, 0, nullptr, true},
        {200, 0, nullptr, true},
        {15, 13, nullptr, true},
    };
    for (const Case& c : cases) {
        Session s(NetRole::Server);
        ClearAvatarBookkeeping();
        strMultiPlayer& ala = MultiTestAccess::Players()[1];
        ala.m_bSpawned = 1;
        // Differs from the weapons in the rows, 0 and 13, so each message counts as a weapon
        // change.
        ala.m_iWeapon = 5;
        ala.m_hCharacter = StandInObject();
        const uint8_t m[] = {M_PLAYER_ANIM, 1, c.anim, c.weapon};
        MultiTestAccess::DispatchMessage(m, sizeof m, kAla);
        // The value is stored as it came, even 200. The range is checked where the name is looked
        // up, so other code must not use the stored number as an index unchecked.
        EXPECT_EQ(ala.m_iAnim, c.anim);
        EXPECT_EQ(ala.m_iWeapon, c.weapon);
        EXPECT_EQ(ala.m_bAnimChanged, 1);
        EXPECT_EQ(ala.m_bWeaponChanged, c.weaponChanged ? 1 : 0);
        test::CallLog log;
        MultiTestAccess::UpdateAvatarAnimations();
        EXPECT_EQ(log.Count("EEngine::SetAnimationLayer2"), c.played ? 1 : 0) << int(c.anim);
        // When nothing is played the name stays empty, so the record does not claim an animation
        // that never started.
        EXPECT_STREQ(ala.m_szAnimName, c.played ? c.played : "") << int(c.anim);
    }
}

// The own lower-body animation follows the movement keys and the stance; a
// client tells its server of each change once.
TEST_F(RemotePlayers, TheOwnAnimationFollowsTheKeysAndGoesOutOncePerChange) {
    struct Case {
        const char* what;
        bool moving;
        bool crouching;
        bool running;
        bool left, right, back;
        int32_t anim;
    };
    // Without a movement key the stance alone decides: 0 or 13. Otherwise back wins over the sides
    // and right wins over left, as left and right held together while walking give 7. Crouching
    // wins over running: the last but one row has both and gives 12.
    const Case cases[] = {
        {"standing", false, false, false, false, false, false, 0},
        {"kneeling", false, true, false, false, false, false, 13},
        {"running forward", true, false, true, false, false, false, 1},
        {"walking forward", true, false, false, false, false, false, 5},
        {"running left", true, false, true, true, false, false, 2},
        {"walking right", true, false, false, true, true, false, 7},
        {"running back overrides the sides", true, false, true, true, true, true, 4},
        {"crouching back", true, true, true, false, false, true, 12},
        {"sides held without a movement key", false, false, true, true, false, false, 0},
    };
    constexpr int kForwardKey = 17;
    for (NetRole role : {NetRole::Client, NetRole::Server}) {
        for (const Case& c : cases) {
            Session s(role);
            ClearAvatarBookkeeping();
            // Movement is read from the key bound here, while stance, running and direction come
            // from the player. The rows can therefore hold a side without moving.
            CmdMgr.m_Bindings[3][0] = kForwardKey;
            CmdMgr.m_KeyStates[kForwardKey] = c.moving;
            PlayerTestAccess::Crouching() = c.crouching;
            PlayerTestAccess::Running() = c.running;
            PlayerTestAccess::StrafeLeft() = c.left;
            PlayerTestAccess::StrafeRight() = c.right;
            PlayerTestAccess::MovingBack() = c.back;
            const int before = MultiTestAccess::SentCount();
            MultiTestAccess::UpdateOwnAnimation();
            MultiTestAccess::UpdateOwnAnimation();   // unchanged: nothing more
            // Looked up by the own slot, because it differs between the two roles the loop runs
            // through.
            const strMultiPlayer& own = MultiTestAccess::Players()[Multi.OwnSlot()];
            EXPECT_EQ(own.m_iAnim, c.anim) << c.what;
            EXPECT_EQ(own.m_iWeapon, 0) << c.what;
            EXPECT_STREQ(own.m_szAnimName, MultiTestAccess::AnimNames()[c.anim]) << c.what;
            if (role == NetRole::Server) {
                // The server has no one to report its own animation to here: its record changes,
                // but no message goes out.
                EXPECT_EQ(MultiTestAccess::SentCount(), before) << c.what;
                continue;
            }
            // One message after two updates: the second finds the same animation and weapon and
            // stays quiet.
            ASSERT_EQ(MultiTestAccess::SentCount() - before, 1) << c.what;
            const MultiTestAccess::strSentMessage* m = MultiTestAccess::LastSent();
            EXPECT_EQ(multitest::SentBytes(*m), (std::vector<uint8_t>{M_PLAYER_ANIM, 1, uint8_t(c.anim), 0})) << c.what;
            EXPECT_TRUE(m->guaranteed);
            EXPECT_EQ(m->route, MultiTestAccess::Route::Server);
        }
    }
    // The binding and the key state sit in the global CmdMgr, outside the sessions, and would
    // otherwise reach later tests.
    CmdMgr.Reset();
}

// A grenade throw plays for 0.6 s, then the avatar holds its weapon again; a
// player out of the world stops throwing at once.
TEST_F(RemotePlayers, AGrenadeThrowEndsWithTheWeaponAnimation) {
    struct Case {
        const char* what;
        bool spawned;
        int32_t weapon;
        int frames;   // of a quarter second
        bool throwing;
        int weaponAnimations;
    };
    // After two frames 0.6 - 0.5 = 0.1 s are left and the throw goes on. The third takes it below
    // zero and ends it. Six frames still start the weapon animation only once. Weapon 1 and the
    // number 40 end the throw without one, and so does a player out of the world, already in the
    // first frame.
    const Case cases[] = {
        {"under 0.6 s", true, 7, 2, true, 0},
        {"past 0.6 s", true, 7, 3, false, 1},
        {"long past", true, 7, 6, false, 1},
        {"without a weapon look", true, 1, 3, false, 0},
        {"a number beyond the table counts as none", true, 40, 3, false, 0},
        {"out of the world", false, 7, 1, false, 0},
    };
    for (const Case& c : cases) {
        Session s(NetRole::Client);
        ClearAvatarBookkeeping();
        strMultiPlayer& bob = MultiTestAccess::Players()[2];
        bob.m_bSpawned = c.spawned;
        bob.m_iWeapon = c.weapon;
        bob.m_hCharacter = StandInObject();
        bob.m_bThrowing = 1;
        bob.m_fThrowTime = 0.6f;
        test::CallLog log;
        MultiTestAccess::FrameTime() = 0.25f;
        for (int frame = 0; frame < c.frames; ++frame) MultiTestAccess::UpdateGrenadeThrows();
        EXPECT_EQ(bob.m_bThrowing, c.throwing ? 1 : 0) << c.what;
        EXPECT_EQ(log.Count("EEngine::SetAnimationLayer1"), c.weaponAnimations) << c.what;
    }
}

// Every half second the own player without ground below gets its collision
// data refreshed.
TEST_F(RemotePlayers, TheStuckCheckRunsEveryHalfSecond) {
    Session s(NetRole::Client);
    ClearAvatarBookkeeping();
    ObjectDesc d;
    d.type = OT_LIGHT;
    PlayerTestAccess::SetBody(Engine.AddObject(&d));   // standing on nothing
    ASSERT_NE(Player.Body(), nullptr);
    MultiTestAccess::FrameTime() = 0.2f;
    const bool expected[] = {true, false, false, true, false, false};
    for (bool refreshed : expected) {
        // Cleared before each call, so that a set flag can only come from the call that follows.
        PlayerTestAccess::ForceCollisionRefresh() = false;
        Multi.CheckPlayerStuck();
        EXPECT_EQ(PlayerTestAccess::ForceCollisionRefresh(), refreshed);
    }
}

TEST_F(RemotePlayers, AnObjectIsFoundAsAPlayerByItsAvatar) {
    Session s(NetRole::Server);
    ClearAvatarBookkeeping();
    HOBJECT ala = StandInObject();
    HOBJECT bob = StandInObject();
    // An object that is no one's avatar. It must be answered like a null handle: no name, no
    // colour and not a teammate.
    HOBJECT crate = StandInObject();
    MultiTestAccess::Players()[1].m_hCharacter = ala;
    MultiTestAccess::Players()[1].m_iColor = 7;
    MultiTestAccess::Players()[2].m_hCharacter = bob;
    // Slot 0 is the server's own, so this is the team the others are compared with: Ala shares it
    // and Bob does not.
    MultiTestAccess::Players()[0].m_Team = 1;
    MultiTestAccess::Players()[1].m_Team = 1;
    MultiTestAccess::Players()[2].m_Team = 0;
    struct Case {
        HOBJECT object;
        const char* name;
        int32_t color;
        int index;
        bool teammate;
    };
    // The index 0 for the crate and for null is also the number of the server's own slot, so a
    // caller cannot tell the two apart by the index alone.
    const Case cases[] = {
        {ala, "Ala", 7, 1, true},
        {bob, "Bob", 0, 2, false},
        {crate, "", -1, 0, false},
        {nullptr, "", -1, 0, false},
    };
    for (const Case& c : cases) {
        // Filled beforehand to show that an object without a player empties the buffer instead of
        // leaving the old text in it.
        char name[32] = "stale";
        int32_t color = -1;
        Multi.GetPlayerNameByObject(c.object, name, sizeof name, &color);
        EXPECT_STREQ(name, c.name);
        EXPECT_EQ(color, c.color) << c.name;
        EXPECT_EQ(Multi.PlayerIndexOfObject(c.object), c.index) << c.name;
        EXPECT_EQ(Multi.IsTeammate(c.object), c.teammate) << c.name;
    }
    // Outside a session nobody has a name.
    MultiTestAccess::SetRole(NetRole::Single);
    char name[32] = "stale";
    // Ala's avatar is still in the table, so the empty name comes from the role alone. The colour
    // is optional: null may be passed for it.
    Multi.GetPlayerNameByObject(ala, name, sizeof name, nullptr);
    EXPECT_STREQ(name, "");
}

}  // namespace

// A skinned avatar from the sample soldier standing in for a player model.
namespace {

// Puts model files under the names the game looks for, so that avatars can really be made and
// animated. The tree is a member, so it exists before SetUp creates any folder and lasts until the
// test is over.
struct SkinnedAvatar : RemotePlayers {
    test::TempTree tree;
    void SetUp() override {
        RemotePlayers::SetUp();
        const std::filesystem::path soldier = std::filesystem::path(ZORV_SOURCE_DATA_DIR) / "models" / "zolnierz";
        // The parent folder is made first, and each step is asserted, as the copies below have
        // nowhere to go without it.
        ASSERT_TRUE(plat::MakeFolder("models"));
        ASSERT_TRUE(plat::MakeFolder("models/multi_marine"));
        // The recursive walk reaches a folder before its contents, so each folder exists by the
        // time a file is copied into it.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(soldier)) {
            std::string file = std::filesystem::relative(entry.path(), soldier).generic_string();
            // Only the model file itself gets the new name. The other files keep their relative
            // paths, so references from the model to them still fit.
            if (file == "zolnierz.x") file = "multi_marine.x";
            file = "models/multi_marine/" + file;
            if (entry.is_directory())
                ASSERT_TRUE(plat::MakeFolder(file)) << file;
            else
                ASSERT_TRUE(plat::CopyFile(entry.path().string(), file)) << file;
        }
    }
};

TEST_F(SkinnedAvatar, AJoiningPlayerGetsANamedAvatarWhereItStands) {
    Session s(NetRole::Client);   // own slot 1
    ClearAvatarBookkeeping();
    // The first frame at which avatars are made.
    MainGame.SetWorldFrame(101);
    // Only the two remote slots need a model. The own slot 1 is expected to have no object at all.
    for (int slot : {0, 2}) MultiTestAccess::Players()[slot].m_iModel = 2;
    MultiTestAccess::Players()[2].m_vReceivedPos = {64, 8, -32};
    MultiTestAccess::UpdateJoiningAndLeaving();
    HOBJECT bob = Multi.GetRemotePlayerObject(2);
    ASSERT_NE(bob, nullptr);
    EXPECT_STREQ(bob->m_szName, "multi2");
    EXPECT_EQ(bob->m_nFlags, 128u);
    EXPECT_EQ(bob->m_nKind, 32u);
    EXPECT_EQ(bob->m_vPosition, (Vec3{64, 8, -32}));
    EXPECT_STREQ(bob->m_szAnimation, "czujna_nuda");
    EXPECT_EQ(Multi.GetRemotePlayerObject(1), nullptr);   // the own slot
    ASSERT_NE(Multi.GetRemotePlayerObject(0), nullptr);
    // The object's name is built from the slot number, so slots 0 and 2 give multi0 and multi2.
    EXPECT_STREQ(Multi.GetRemotePlayerObject(0)->m_szName, "multi0");

    // Its jump plays once, without looping.
    strMultiPlayer& p = MultiTestAccess::Players()[2];
    p.m_bSpawned = 1;
    p.m_iAnim = 0;
    p.m_iWeapon = 0;
    multitest::Bytes m;
    m.u8(M_PLAYER_SOUND).u8(2).u8(0).vec(64, 8, -32);
    MultiTestAccess::QueueMessage(m.data(), m.size(), 0);
    // The order matters: the queue has to store the event before the sound step can handle it, and
    // the animation step comes last to play the result within the same frame.
    MultiTestAccess::UpdateKolejkeOgolna();
    MultiTestAccess::UpdateSoundEvents();
    MultiTestAccess::UpdateAvatarAnimations();
    EXPECT_STREQ(bob->m_szAnimation, "dol_skacze");
    // A looping jump would go on after the one sound that set it off.
    EXPECT_EQ(bob->m_bAnimationLoops, 0);
}

}  // namespace

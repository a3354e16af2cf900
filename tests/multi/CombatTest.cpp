// Shots, deaths, respawns and corpses in a session without a network: the
// kill accounting of each mode, the respawn request and the start point the
// server chooses, the corpses' life, and what the server does with a client's
// shot that claims more than its weapon can do.
#include "base/GameSettings.h"
#include "characters/CPostacMgr.h"
#include "collision/EIntersectSegment.h"
#include "engine/EEngine.h"
#include "game/CItemMgr.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "game/PlayerStatus.h"
#include "input/CmdMgr.h"
#include "tests/multi/MultiTestSupport.h"
#include "tests/support/PlayerTestAccess.h"
#include "tests/ui/PanelTestAccess.h"
#include "ui/Panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace multitest;

namespace {

// Builds the message a client receives for a death: type, killer, victim, two zero bytes, then the
// place, then the headshot flag and three zero bytes. The place starts at byte 5, the offset at
// which the server's own message is read back in TheServerPassesADeathOnAndTakesItsOwnAtOnce.
// Killer 16 stands for the world, since the players are slots 0 to 15.
Bytes KilledMessage(uint8_t killer, uint8_t victim, bool headShot = false) {
    return Bytes().u8s({M_PLAYER_KILLED, killer, victim, 0, 0}).vec(10, 0, 20).u8s({uint8_t(headShot), 0, 0, 0});
}

// The two texts of one panel message. The defaulted comparison is what lets whole vectors of lines
// be compared with EXPECT_EQ, order included.
struct PanelLine {
    std::string left, right;
    bool operator==(const PanelLine&) const = default;
};

// Collects the messages still visible, in the order of the panel's table. An entry whose fade has
// run down to zero is skipped, so unused entries do not show up as empty lines.
std::vector<PanelLine> PanelLines() {
    std::vector<PanelLine> lines;
    for (const strPanelMessage& m : PanelTestAccess::Messages())
        if (m.fade > 0.0f) lines.push_back({m.text1, m.text2});
    return lines;
}

// Counts the used corpse entries of the slot. The used flag has to be tested along with the slot,
// because a freed entry may still carry an old slot number.
int CorpsesOf(int slot) {
    int n = 0;
    for (const MultiTestAccess::strCorpse& c : MultiTestAccess::Corpses()) n += c.used && c.slot == slot;
    return n;
}

// A mesh of the world at a place, straight in the engine's table.
void PlaceMesh(int nth, const char* name, const Vec3& at) {
    // The object table is divided into ranges by type, so a mesh has to be written inside the
    // range of OT_MESH. The index nth counts from the start of that range and is not compared with
    // its end. A failed ASSERT_TRUE leaves only this helper; the calling test runs on.
    int first = 0, end = 0;
    ASSERT_TRUE(SlotRangeOfType(OT_MESH, &first, &end));
    ObjectSlot& o = Engine.Objects()[first + nth];
    o.m_bUsed = 1;
    o.m_nType = OT_MESH;
    CopyText(o.m_szName, sizeof o.m_szName, name);
    o.m_vPosition = at;
}

// Binds the action to key 30 in its first binding and marks that key as down. Both lines must use
// the same key index, or the action would not read as held.
void HoldAction(int action) {
    CmdMgr.m_Bindings[action][0] = 30;
    CmdMgr.m_KeyStates[30] = 1;
}

}  // namespace

// Feeds a client one death message per case and compares the counters and the panel. In modes 0
// and 1 only the victim's death counts and no line is shown. In mode 2 a suicide or a death by the
// world takes a frag from the victim. In mode 3 a kill gives the killer a frag, even when the
// victim is a teammate.
TEST(KillAccounting, EachModeCountsFragsDeathsAndShowsTheRightLine) {
    struct Case {
        const char* what;
        int mode;
        uint8_t killer, victim;
        uint8_t killerTeam, victimTeam;
        int killerFrags, killerDeaths, victimFrags, victimDeaths;
        std::vector<PanelLine> lines;
    };
    // The columns after the teams are the killer's frags and deaths, then the victim's. In the
    // suicide row both pairs describe slot 2: it goes from 0 to -1 frags and has one death, not
    // two.
    const Case cases[] = {
        {"hero mode: deaths only", 0, 1, 2, 1, 0, 0, 0, 0, 1, {}},
        {"hero mode 1: deaths only", 1, 16, 2, 1, 0, 0, 0, 0, 1, {}},
        {"suicide in map control", 2, 2, 2, 0, 0, -1, 1, -1, 1, {{"Bob", ""}}},
        {"the world kills in map control", 2, 16, 2, 0, 0, 0, 0, -1, 1, {{"Bob", ""}}},
        {"kill of an opponent", 3, 1, 2, 1, 0, 1, 0, 0, 1, {{"Ala", "Bob"}}},
        {"kill of a teammate", 3, 1, 2, 1, 1, 1, 0, 0, 1, {{"Ala", "Bob"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session session(NetRole::Client);
        MultiTestAccess::GameMode() = c.mode;
        MultiTestAccess::Players()[1].m_Team = c.killerTeam;
        MultiTestAccess::Players()[2].m_Team = c.victimTeam;
        const Bytes m = KilledMessage(c.killer, c.victim);
        MultiTestAccess::DispatchMessage(m.data(), m.size(), 0);
        // The counters are read only after UpdateKolejkeOgolna has run. The tests that feed a
        // kill, a shot or a grenade all follow the dispatch with this call, while the respawn
        // messages are tested without it.
        MultiTestAccess::UpdateKolejkeOgolna();
        // The killer's columns are checked only for a real player other than the victim. Number 16
        // is the world and keeps no score here, and a suicide is covered by the victim's checks
        // below.
        if (c.killer < 16 && c.killer != c.victim) {
            EXPECT_EQ(MultiTestAccess::Players()[c.killer].m_iFrags, c.killerFrags);
            EXPECT_EQ(MultiTestAccess::Players()[c.killer].m_iDeaths, c.killerDeaths);
        }
        EXPECT_EQ(MultiTestAccess::Players()[c.victim].m_iFrags, c.victimFrags);
        EXPECT_EQ(MultiTestAccess::Players()[c.victim].m_iDeaths, c.victimDeaths);
        EXPECT_EQ(PanelLines(), c.lines);
        // A client only shows what the server sends on.
        EXPECT_EQ(MultiTestAccess::SentCount(), 0);
    }
}

// The server's own player is slot 0, and its death needs no incoming message: SendPlayerKilled
// sends it to all and applies it here in the same call. The attacker and the hit position must be
// set before that call, since they become the killer and the place in the message. The slot is
// marked as spawned because a player outside the world leaves no corpse.
TEST(KillAccounting, TheServerPassesADeathOnAndTakesItsOwnAtOnce) {
    Session session(NetRole::Server);
    MultiTestAccess::GameMode() = 2;
    MultiTestAccess::Players()[0].m_bSpawned = 1;
    MultiTestAccess::OwnAlive() = true;
    MultiTestAccess::LastAttacker() = 1;
    MultiTestAccess::LastHitPosition() = {5, 6, 7};
    Multi.SendPlayerKilled(false);
    EXPECT_FALSE(MultiTestAccess::OwnAlive());
    EXPECT_EQ(MultiTestAccess::TimeSinceDeath(), 0.0f);
    EXPECT_EQ(MultiTestAccess::Players()[1].m_iFrags, 1);
    EXPECT_EQ(MultiTestAccess::Players()[0].m_iDeaths, 1);
    EXPECT_EQ(CorpsesOf(0), 1);
    ASSERT_EQ(test::CountSent(M_PLAYER_KILLED), 1);
    EXPECT_EQ(test::LastSentOf(M_PLAYER_KILLED)->route, MultiTestAccess::Route::All);
    EXPECT_EQ(test::VecAt(test::LastSentOf(M_PLAYER_KILLED)->bytes, 5), (Vec3{5, 6, 7}));
}

// Slot 16 is valid as a killer but not as a victim. The refusal must come before any counting: the
// killer in slot 1 gets no frag, entry 16 of the player table stays untouched and no corpse is
// made.
TEST(KillAccounting, ADeathOfNoPlayerIsRefusedWithALine) {
    Session session(NetRole::Client);
    MultiTestAccess::GameMode() = 3;
    MultiTestAccess::Players()[2].m_bSpawned = 1;
    const Bytes m = KilledMessage(1, 16);
    MultiTestAccess::DispatchMessage(m.data(), m.size(), 0);
    MultiTestAccess::UpdateKolejkeOgolna();
    EXPECT_TRUE(test::ConsoleHasLine("Death of player 16 refused: no such player"));
    EXPECT_EQ(MultiTestAccess::Players()[1].m_iFrags, 0);
    EXPECT_EQ(MultiTestAccess::Players()[16].m_iDeaths, 0);
    for (const MultiTestAccess::strCorpse& c : MultiTestAccess::Corpses()) EXPECT_FALSE(c.used);
}

// A request needs all the conditions at once: more than the wait since death, a frame late enough,
// a started game that is not over, and the fire action held.
TEST(RespawnRequest, WaitsSixSecondsAKeyAndThePlayAndGoesOnce) {
    struct Case {
        const char* what;
        float sinceDeath;
        uint32_t frame;
        bool started, held, over;
        int sent;
    };
    // Each refused row differs from the "after 6 s" row in one value only, so a failure points at
    // the condition that was not respected. Frame 300 still counts as loading here, frame 400 does
    // not.
    const Case cases[] = {
        {"before 6 s", 5.9f, 400, true, true, false, 0},
        {"after 6 s", 6.1f, 400, true, true, false, 1},
        {"no key", 6.1f, 400, true, false, false, 0},
        {"still loading", 6.1f, 300, true, true, false, 0},
        {"not started", 6.1f, 400, false, true, false, 0},
        {"game over", 6.1f, 400, true, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session session(NetRole::Client);
        MultiTestAccess::TimeSinceDeath() = c.sinceDeath;
        MainGame.SetWorldFrame(c.frame);
        MultiTestAccess::GameStarted() = c.started;
        MultiTestAccess::GameOver() = c.over;
        if (c.held) HoldAction(CPlayer::kActionFire);
        // Asked on three frames: a request already out is not asked again.
        for (int frame = 0; frame < 3; ++frame) MultiTestAccess::UpdateRespawnInput();
        EXPECT_EQ(test::CountSent(M_RESPAWN_REQUEST), c.sent);
        if (c.sent) {
            // Byte 1 is the slot that asks. A client session plays slot 1, so this is its own
            // number, and the request goes to the server alone.
            EXPECT_EQ(test::LastSentOf(M_RESPAWN_REQUEST)->bytes[1], 1);
            EXPECT_EQ(test::LastSentOf(M_RESPAWN_REQUEST)->route, MultiTestAccess::Route::Server);
        }
    }
}

// Both requests arrive before the queue is worked off, so the second finds slot 1 already waiting.
// Were it queued again, the player would be sent two respawns.
TEST(RespawnRequest, TheServerQueuesASlotOnce) {
    Session session(NetRole::Server);
    const Bytes m = Bytes().u8s({M_RESPAWN_REQUEST, 1});
    MultiTestAccess::DispatchMessage(m.data(), m.size(), kAla);
    MultiTestAccess::DispatchMessage(m.data(), m.size(), kAla);
    MultiTestAccess::FrameTime() = 0.0f;
    MultiTestAccess::UpdateZadaniaRespawnu();
    EXPECT_EQ(test::CountSent(M_RESPAWNED), 1);
}

// A point counts as taken when a player stands near it: 10 and 50 units away are near in these
// cases, 950 is not. In the first case the server's player is 50 from the first point and 950 from
// the second, so the second is chosen. In the third case one player at 250 is 50 from both points
// and blocks them both, which leads back to the first.
TEST(StartPoints, AFreePointElseTheFirstElseTheOrigin) {
    struct Case {
        const char* what;
        std::vector<Vec3> points;
        Vec3 own, other;   // where the server's player and slot 2 stand
        Vec3 expected;
    };
    const Case cases[] = {
        {"one taken, the other free", {{0, 0, 0}, {1000, 0, 0}}, {50, 0, 0}, {-9000, 0, 0}, {1000, 0, 0}},
        {"each taken by someone: the first", {{0, 0, 0}, {1000, 0, 0}}, {10, 0, 0}, {990, 0, 0}, {0, 0, 0}},
        {"one player near both: the first", {{200, 0, 0}, {300, 0, 0}}, {250, 0, 0}, {-9000, 0, 0}, {200, 0, 0}},
        {"none at all: the origin", {}, {10, 0, 0}, {20, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session session(NetRole::Server);
        MultiTestAccess::GameMode() = 2;
        // Names are compared without case.
        for (size_t i = 0; i < c.points.size(); ++i)
            PlaceMesh(int(i), i % 2 ? "GAME_START_POINT" : "game_start_point", c.points[i]);
        // A mesh with another name must never be chosen. It matters most in the case without
        // points, where it is the only mesh placed and the answer still has to be the origin.
        PlaceMesh(int(c.points.size()), "not_a_start", {5000, 0, 0});
        // The server's own player is judged by its actual position, the other players by the last
        // position received from them. The requester is put far from the points so that its old
        // place cannot make one of them look taken.
        PlayerTestAccess::Position() = c.own;
        MultiTestAccess::Players()[2].m_vReceivedPos = c.other;
        MultiTestAccess::Players()[1].m_vReceivedPos = {-9000, 0, -9000};   // the requester itself
        MultiTestAccess::QueueRespawnRequest(1);
        MultiTestAccess::UpdateZadaniaRespawnu();
        const MultiTestAccess::strSentMessage* sent = test::LastSentOf(M_RESPAWNED);
        ASSERT_NE(sent, nullptr);
        EXPECT_EQ(sent->bytes[1], 1);
        EXPECT_EQ(sent->route, MultiTestAccess::Route::All);
        EXPECT_EQ(test::VecAt(sent->bytes, 2), c.expected);
        // The server takes its own message too: the slot waits for its respawn.
        EXPECT_EQ(MultiTestAccess::Players()[1].m_iWeapon, 255);
        // The entry that held slot 1 now holds 256, a value that no slot number sent in one byte
        // can have, so the request is not answered again on the next update.
        EXPECT_EQ(MultiTestAccess::RespawnRequests()[0], 256u);
    }
}

// In mode 0 the place of death decides, not the start point: the player falls at height 20 and
// returns at 20 + 48 = 68 with the other two coordinates unchanged. The start point at 3000 is
// placed to prove that it is ignored.
TEST(Respawn, AHeroModePlayerComesBack48UpWhereItFellAndItsCorpseGoes) {
    Session session(NetRole::Server);
    MultiTestAccess::GameMode() = 0;
    PlaceMesh(0, "game_start_point", {3000, 0, 0});
    MultiTestAccess::Players()[0].m_bSpawned = 1;
    MultiTestAccess::OwnAlive() = true;
    PlayerTestAccess::Position() = {100, 20, 300};
    MultiTestAccess::LastAttacker() = 16;
    Multi.SendPlayerKilled(false);
    ASSERT_EQ(CorpsesOf(0), 1);
    // A short update first shows that the corpse outlives an ordinary frame, so its absence at the
    // end is due to the respawn and not to its age.
    MultiTestAccess::FrameTime() = 0.1f;
    MultiTestAccess::UpdateCorpses();
    ASSERT_EQ(CorpsesOf(0), 1);

    // The order matters: the request is queued, UpdateZadaniaRespawnu answers it with the place,
    // and UpdateRespawnTasks then puts the player back into the world.
    MultiTestAccess::QueueRespawnRequest(0);
    MultiTestAccess::UpdateZadaniaRespawnu();
    MultiTestAccess::UpdateRespawnTasks();
    EXPECT_TRUE(MultiTestAccess::OwnAlive());
    EXPECT_EQ(Player.Position(), (Vec3{100, 68, 300}));
    EXPECT_EQ(CorpsesOf(0), 0);
    EXPECT_TRUE(MultiTestAccess::Players()[0].m_bSpawned);
    EXPECT_FALSE(PlayerStatus.m_bDead);
    EXPECT_EQ(PlayerStatus.m_fHealth, PlayerStatus.m_fMaxHealth);
}

// The message can arrive before the avatar exists. The first update therefore has to keep the task
// instead of dropping it, and the second, once the slot has a character, completes it with the
// position from the message.
TEST(Respawn, AnotherPlayersRespawnWaitsForItsAvatar) {
    Session session(NetRole::Client);
    const Bytes m = Bytes().u8s({M_RESPAWNED, 2}).vec(7, 8, 9);
    MultiTestAccess::DispatchMessage(m.data(), m.size(), 0);
    MultiTestAccess::UpdateRespawnTasks();
    EXPECT_FALSE(MultiTestAccess::Players()[2].m_bSpawned);
    ObjectSlot avatar;
    avatar.m_bUsed = 1;
    MultiTestAccess::Players()[2].m_hCharacter = &avatar;
    MultiTestAccess::UpdateRespawnTasks();
    // The avatar is a local declared after the session, so it is destroyed first. The pointer is
    // cleared so that the session's end never sees a dead object.
    MultiTestAccess::Players()[2].m_hCharacter = nullptr;
    EXPECT_TRUE(MultiTestAccess::Players()[2].m_bSpawned);
    EXPECT_EQ(MultiTestAccess::Players()[2].m_vReceivedPos, (Vec3{7, 8, 9}));
    EXPECT_EQ(avatar.m_nFlags, 21u);
}

// The limit includes its end: a corpse is still there after 29.5 seconds and gone at exactly 30.
// Adding a corpse also marks its player as no longer spawned.
TEST(Corpses, LastThirtySecondsAndOnlyForThe16Players) {
    struct Case {
        float seconds;
        bool kept;
    };
    for (const Case c : {Case{29.5f, true}, Case{30.0f, false}, Case{45.0f, false}}) {
        SCOPED_TRACE(c.seconds);
        Session session(NetRole::Client);
        MultiTestAccess::Players()[2].m_bSpawned = 1;
        MultiTestAccess::AddCorpse(2, {0, 0, 0});
        ASSERT_EQ(CorpsesOf(2), 1);
        EXPECT_FALSE(MultiTestAccess::Players()[2].m_bSpawned);
        MultiTestAccess::FrameTime() = 0.5f;
        // Steps of 0.5 are exact in a float, so the total has no rounding error: 59 updates make
        // 29.5 seconds and 60 make 30.0.
        for (float t = 0.0f; t < c.seconds; t += 0.5f) MultiTestAccess::UpdateCorpses();
        EXPECT_EQ(CorpsesOf(2), c.kept ? 1 : 0);
    }
    // Slot 16 has an entry in the player table and is even marked as spawned, yet it gets no
    // corpse. Slot 300 must be refused by its number before any table is indexed with it.
    Session session(NetRole::Client);
    MultiTestAccess::Players()[16].m_bSpawned = 1;
    MultiTestAccess::AddCorpse(16, {0, 0, 0});
    MultiTestAccess::AddCorpse(300, {0, 0, 0});
    for (const MultiTestAccess::strCorpse& c : MultiTestAccess::Corpses()) EXPECT_FALSE(c.used);
}

// Slot 2 is never marked as spawned here, unlike in the tests that expect a corpse. The death
// message itself is valid, so only that flag keeps the corpse from being made.
TEST(Corpses, ADeathOfAPlayerNotInTheWorldLeavesNone) {
    Session session(NetRole::Client);
    MultiTestAccess::GameMode() = 2;
    const Bytes m = KilledMessage(1, 2);
    MultiTestAccess::DispatchMessage(m.data(), m.size(), 0);
    MultiTestAccess::UpdateKolejkeOgolna();
    EXPECT_EQ(CorpsesOf(2), 0);
}

// Reaching the limit is enough: 3 frags of 3 end the game, 2 do not. A limit of 0 means no limit,
// so 50 frags change nothing, and a client never ends the game by its own count.
TEST(FragLimit, TheServerEndsTheGameWhenAPlayerReachesIt) {
    struct Case {
        NetRole role;
        int limit, frags;
        bool over;
    };
    for (const Case c : {Case{NetRole::Server, 3, 2, false}, Case{NetRole::Server, 3, 3, true}, Case{NetRole::Server, 0, 50, false},
                         Case{NetRole::Client, 3, 3, false}}) {
        SCOPED_TRACE(testing::Message() << int(c.role) << " " << c.limit << " " << c.frags);
        Session session(c.role);
        MultiTestAccess::Session().m_iFragLimit = c.limit;
        MultiTestAccess::Players()[2].m_iFrags = c.frags;
        // The frag limit is checked as part of this update, which is why a test of the limit calls
        // the one for corpses.
        MultiTestAccess::UpdateCorpses();
        EXPECT_EQ(MultiTestAccess::GameOver(), c.over);
    }
}

// A claim above the weapon's bound is lowered and the shot still goes out, while a shot with a
// weapon the player does not carry is dropped whole. With a hit value of 20 the bounds are 0.8 *
// 20 = 16 for the body and 10 * 20 = 200 for the head. With 40 the head bound would be 400, but
// damage travels in one byte, so 255 passes uncut.
TEST(ReplicatedShot, TheServerTakesAClientsHitsOnlyWithItsWeaponAndWithinWhatItDoes) {
    struct Case {
        const char* what;
        uint8_t weapon;
        float hit;          // the weapon's hit value
        uint8_t damage;     // claimed
        uint8_t head;       // the headshot byte
        int relayed;
        uint8_t relayedDamage;
        const char* line;   // null: none
    };
    // A body hit does at most 0.8 of the weapon's hit, a headshot ten times
    // it: no body hit of an ordinary weapon takes a player's 100 at once.
    const Case cases[] = {
        {"honest", 7, 20.0f, 16, 0, 1, 16, nullptr},
        {"a headshot's full damage", 7, 20.0f, 200, 1, 1, 200, nullptr},
        {"a body hit as hard as a headshot: cut", 7, 20.0f, 150, 0, 1, 16,
         "Hit of player 1 cut from 150 to 16, the most weapon 7 does"},
        {"a headshot beyond ten times: cut", 7, 20.0f, 250, 1, 1, 200,
         "Hit of player 1 cut from 250 to 200, the most weapon 7 does"},
        {"a strong weapon caps at 255", 7, 40.0f, 255, 1, 1, 255, nullptr},
        {"another weapon than carried", 5, 20.0f, 10, 0, 0, 0,
         "Shot of player 1 refused: weapon 5 is not the one it carries"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session session(NetRole::Server);
        MultiTestAccess::GameMode() = 2;
        ItemDescription* desc = ItemMgr.AddDescription();
        desc->Unique_Id = 7;
        desc->Hit = c.hit;
        MultiTestAccess::Players()[1].m_iWeapon = 7;
        MultiTestAccess::Players()[2].m_bSpawned = 1;
        Bytes shot;
        // The four bytes after the two vectors are the weapon, the shooter's slot, a zero and the
        // number of hits. That number must match the hit records appended below.
        shot.u8(M_SHOT).vec(0, 0, 0).vec(0, 0, 1).u8s({c.weapon, 1, 0, 2});
        // The first hit is always an honest 10 to the body and the second is the claim under test.
        // Both are read back from the relayed message, which shows that cutting one hit leaves its
        // neighbour alone.
        for (uint8_t d : {uint8_t(10), c.damage})
            shot.u8s({1, 2, d, d == 10 ? uint8_t(0) : c.head}).vec(1, 2, 3).vec(0, 1, 0).u32(0);
        MultiTestAccess::DispatchMessage(shot.data(), shot.size(), kAla);
        MultiTestAccess::UpdateKolejkeOgolna();
        EXPECT_EQ(test::CountSent(M_SHOT), c.relayed);
        if (c.relayed) {
            const MultiTestAccess::strSentMessage* sent = test::LastSentOf(M_SHOT);
            EXPECT_EQ(sent->route, MultiTestAccess::Route::All);
            EXPECT_EQ(sent->bytes[wire::kShotHeaderBytes + 2], 10);
            EXPECT_EQ(sent->bytes[wire::kShotHeaderBytes + wire::kShotHitBytes + 2], c.relayedDamage);
        }
        if (c.line) {
            EXPECT_TRUE(test::ConsoleHasLine(c.line));
        } else {
            for (const std::string& line : test::ConsoleLines()) EXPECT_EQ(line.find("player 1"), std::string::npos) << line;
        }
        // Drops the description added for this case, so that the next one can add weapon 7 again
        // with its own hit value.
        ItemMgr.Reset();
    }
}

// A client's hit on an AI character is bounded by that character's own
// description (here a head that takes twenty times the weapon's hit), not by
// the player's ten times.
TEST(ReplicatedShot, TheServerBoundsAClientsHitOnACharacterByTheCharactersOwnRule) {
    struct Case {
        const char* what;
        uint8_t damage;   // claimed
        float taken;
        bool cutByWeapon;
    };
    const Case cases[] = {
        {"a headshot beyond a player's ten times", 200, 200.0f, false},
        {"beyond even the character's head", 250, 200.0f, true},
        {"an ordinary hit", 40, 40.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session session(NetRole::Server);
        ItemDescription* desc = ItemMgr.AddDescription();
        desc->Unique_Id = 7;
        desc->Hit = 10.0f;
        MultiTestAccess::Players()[1].m_iWeapon = 7;
        // The character's entry in the manager keeps a pointer to this description after the case
        // ends, so it must outlive the loop body. Being static, it is also reset for each case.
        static strPostacDsc hardHead;
        hardHead = strPostacDsc{};
        hardHead.head_shot_multiplier = 20.0f;
        strpostac& enemy = PostacMgr.Characters()[4];
        // A hit record of kind 2 names its target by netId, so the 9 in the message finds this
        // character although it sits at index 4 of the table. Its health of 1000 is more than any
        // claim takes, so the loss can be read off directly.
        enemy.used = true;
        enemy.netId = 9;
        enemy.pDsc = &hardHead;
        enemy.fHealth = 1000.0f;
        CopyText(enemy.name, sizeof enemy.name, "wrog");

        Bytes shot;
        shot.u8(M_SHOT).vec(0, 0, 0).vec(0, 0, 1).u8s({7, 1, 0, 1});
        shot.u8s({2, 9, c.damage, 1}).vec(1, 2, 3).vec(0, 1, 0).u32(0);
        MultiTestAccess::DispatchMessage(shot.data(), shot.size(), kAla);
        MultiTestAccess::UpdateKolejkeOgolna();

        EXPECT_EQ(test::CountSent(M_SHOT), 1);
        EXPECT_NEAR(1000.0f - enemy.fHealth, c.taken, 1e-3f);
        EXPECT_EQ(test::ConsoleHasLine("A reported hit on wrog took 250, more than its weapon can: 200 counted"),
                  c.cutByWeapon);
        // The words "cut from" belong to the line of the players' rule. Their absence shows that
        // this hit was not measured by that rule as well.
        for (const std::string& line : test::ConsoleLines()) EXPECT_EQ(line.find("cut from"), std::string::npos) << line;
        ItemMgr.Reset();
    }
}

// The client plays slot 1 and the shot comes from slot 2. A hit of kind 1 on slot 1 records the
// shooter, one of kind 0 records 16, the world's number, and a hit on slot 0 concerns someone
// else. The start value -7 is no slot, so finding it again proves that nothing was written.
TEST(ReplicatedShot, AHitOnTheOwnPlayerNamesItsShooterAsTheLastAttacker) {
    struct Case {
        uint8_t kind, target;
        int attacker;
    };
    for (const Case c : {Case{1, 1, 2}, Case{0, 1, 16}, Case{1, 0, -7}}) {
        SCOPED_TRACE(testing::Message() << int(c.kind) << " " << int(c.target));
        Session session(NetRole::Client);
        MultiTestAccess::GameStarted() = true;
        MultiTestAccess::OwnAlive() = true;
        MainGame.SetWorldFrame(400);
        MultiTestAccess::LastAttacker() = -7;
        Bytes shot;
        shot.u8(M_SHOT).vec(0, 0, 0).vec(0, 0, 1).u8s({0, 2, 0, 1});
        shot.u8s({c.kind, c.target, 5, 0}).vec(1, 2, 3).vec(0, 1, 0).u32(0);
        MultiTestAccess::DispatchMessage(shot.data(), shot.size(), 0);
        MultiTestAccess::UpdateKolejkeOgolna();
        EXPECT_EQ(MultiTestAccess::LastAttacker(), c.attacker);
    }
}

// The weapon's hit is 20 throughout. In modes 2 and 3 the body rows give 16 or less and the head,
// zone 1, gives 10 * 20 = 200, which are the bounds the server applies to a client's claim. In
// modes 0 and 1 other numbers hold: a head hit in mode 1 is still flagged as a headshot but does
// only 22.
TEST(BulletHit, TheShooterJudgesTheDamageByZoneAndMode) {
    struct Case {
        int mode, difficulty, zone;
        uint8_t damage, headShot;
    };
    const Case cases[] = {
        {2, 1, 0, 16, 0},  {2, 1, 2, 15, 0}, {3, 1, 5, 11, 0},     {2, 1, 1, 200, 1},
        {0, 0, 0, 15, 0},  {0, 1, 4, 18, 0}, {1, 2, 1, 22, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " difficulty " << c.difficulty << " zone " << c.zone);
        Session session(NetRole::Client);
        MultiTestAccess::GameMode() = c.mode;
        GameSettings.Difficulty = c.difficulty;
        ItemDescription weapon;
        weapon.Hit = 20.0f;
        ObjectSlot avatar;
        // The player is found by comparing the object that was hit with each slot's character, so
        // a bare local object is enough as an avatar.
        MultiTestAccess::Players()[2].m_hCharacter = &avatar;
        IntersectResult hit;
        hit.m_hObject = &avatar;
        hit.m_iZone = c.zone;
        hit.m_vPoint = {1, 2, 3};
        // The hits of a shot pile up until they are cleared. Starting empty makes the recorded hit
        // entry 0 and the count exactly 1.
        Multi.ClearShotHits();
        EXPECT_TRUE(Multi.BulletHit(&weapon, &hit, nullptr, 0));
        // Cleared before the ASSERT below, which may leave the test early: the avatar is destroyed
        // before the session and must not stay referenced.
        MultiTestAccess::Players()[2].m_hCharacter = nullptr;
        ASSERT_EQ(MultiTestAccess::Shot().hitCount, 1);
        EXPECT_EQ(MultiTestAccess::Shot().hits[0].kind, 1);
        EXPECT_EQ(MultiTestAccess::Shot().hits[0].target, 2);
        EXPECT_EQ(MultiTestAccess::Shot().hits[0].damage, c.damage);
        EXPECT_EQ(MultiTestAccess::Shot().hits[0].headShot, c.headShot);
    }
}

// False means that the hit was not a player's and nothing was recorded for sending. A missing
// weapon gives the same answer instead of being read.
TEST(BulletHit, NobodysObjectIsNotAPlayerHit) {
    Session session(NetRole::Client);
    ItemDescription weapon;
    weapon.Hit = 20.0f;
    ObjectSlot wall;
    IntersectResult hit;
    hit.m_hObject = &wall;
    Multi.ClearShotHits();
    EXPECT_FALSE(Multi.BulletHit(&weapon, &hit, nullptr, 0));
    EXPECT_FALSE(Multi.BulletHit(nullptr, &hit, nullptr, 0));
    EXPECT_EQ(MultiTestAccess::Shot().hitCount, 0);
}

// Slot 1 is the client's own, so a grenade message naming it starts no throw and creates nothing.
// For slot 2 the throwing flag and the 0.6 seconds are set even though the grenade itself cannot
// be added, and that failure is reported on the console.
TEST(Grenade, TheThrowersAvatarThrowsAndAFailedGrenadeIsNamed) {
    struct Case {
        uint8_t slot;
        bool thrown;
    };
    for (const Case c : {Case{2, true}, Case{1, false}}) {
        SCOPED_TRACE(int(c.slot));
        Session session(NetRole::Client);
        const Bytes m = Bytes().u8(M_GRENADE).u32(77).u8s({c.slot, 0, 0, 0}).vec(1, 2, 3).vec(0, 100, 0);
        MultiTestAccess::DispatchMessage(m.data(), m.size(), 0);
        MultiTestAccess::UpdateKolejkeOgolna();
        EXPECT_EQ(MultiTestAccess::Players()[c.slot].m_bThrowing, c.thrown ? 1 : 0);
        EXPECT_FLOAT_EQ(MultiTestAccess::Players()[c.slot].m_fThrowTime, c.thrown ? 0.6f : 0.0f);
        // Without the grenade's model nothing can be thrown here.
        EXPECT_EQ(test::ConsoleHasLine("Nie dodalem granatu!"), c.thrown);
    }
}

// The session settings and the player profile: their stored bytes field by
// field, the defaults, and their files, which a short or damaged copy or a
// folder that cannot be written never harms.
#include "multi/CMulti.h"
#include "platform/Bytes.h"
#include "tests/support/ConsoleLines.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/ResetGlobals.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using test::ConsoleHasLine;

// The tests fill session and player records, turn them into fixed-size byte arrays with Write,
// check single offsets, and feed the same or altered bytes back through Read. The later tests take
// the whole way through Multi: Set, Save, Load and Get, with the files scripts/sp.bin and
// scripts/pp.bin in a temporary tree. Multi is one global object, so the fixture resets it around
// each test, and tests that play a restart or loop over cases reset it again in between.
struct SettingsTest : testing::Test {
    void SetUp() override { test::ResetAllGlobals(); }
    void TearDown() override { test::ResetAllGlobals(); }
};

// Copies up to the first zero byte, so the field needs a terminator inside the record; without one
// the copy would run on into the next fields.
std::string FieldText(const uint8_t* at) { return std::string(reinterpret_cast<const char*>(at)); }

// The limits 25, 15 and 300 and the team counts 2 and 1 all differ, so two of them stored in each
// other's place fail the offset checks. Mode 3 is still accepted by Read, while 4 is refused
// further down.
strMultiSession SampleSession() {
    strMultiSession s;
    CopyText(s.m_szName, sizeof s.m_szName, "Nocna gra");
    s.m_iFragLimit = 25;
    s.m_iTimeLimit = 15;
    s.m_iScoreLimit = 300;
    CopyText(s.m_szWorld, sizeof s.m_szWorld, "worlds\\test.w");
    s.m_bHost = 1;
    s.m_iGameMode = 3;
    s.m_iMaxPlayers = 8;
    s.m_iCurrentPlayers = 3;
    s.m_bHero = 1;
    s.m_bGameStarted = 1;
    s.m_iTeam1Players = 2;
    s.m_iTeam0Players = 1;
    return s;
}

TEST_F(SettingsTest, SessionRecordHasItsFieldsAtTheirOffsets) {
    uint8_t bytes[strMultiSession::kBytes];
    // A buffer of zeros would hide bytes that Write skips. With 0xAB underneath, a zero in the
    // padding proves that Write put it there.
    std::memset(bytes, 0xAB, sizeof bytes);
    SampleSession().Write(bytes);
    EXPECT_EQ(FieldText(bytes + 0), "Nocna gra");
    EXPECT_EQ(bytes[63], 0);   // the name's field is padded with zeros
    struct Int { size_t offset; int32_t value; };
    // The name takes 64 bytes, so the first number sits at 64. Team 1's count comes before team
    // 0's: 2 at 228, then 1 at 232.
    for (const Int& f : {Int{64, 25}, Int{68, 15}, Int{72, 300}, Int{212, 3}, Int{216, 8}, Int{220, 3},
                         Int{228, 2}, Int{232, 1}})
        EXPECT_EQ(int32_t(plat::LoadU32(bytes + f.offset)), f.value) << "offset " << f.offset;
    EXPECT_EQ(FieldText(bytes + 76), "worlds\\test.w");
    // The world's text starts at 76 and has 132 bytes, so 207 is its last one and the next field
    // begins at 208.
    EXPECT_EQ(bytes[207], 0);
    EXPECT_EQ(bytes[208], 1);
    EXPECT_EQ(bytes[224], 1);
    EXPECT_EQ(bytes[225], 1);
    // These bytes fill up the space after the one-byte flags until the next four-byte number, at
    // 212 and at 228. Written as zeros, they make equal settings give equal bytes.
    for (size_t unused : {209u, 210u, 211u, 226u, 227u}) EXPECT_EQ(bytes[unused], 0) << unused;

    strMultiSession back;
    ASSERT_TRUE(back.Read(bytes));
    uint8_t again[strMultiSession::kBytes];
    // Writing the copy again and comparing whole records also covers fields that have no check of
    // their own above.
    back.Write(again);
    EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);
}

TEST_F(SettingsTest, PlayerRecordHasItsFieldsAtTheirOffsetsAndNoHandles) {
    strMultiPlayer p;
    p.m_bActive = 1;
    p.m_bIntroduced = 1;
    p.m_bSpawned = 1;
    p.m_Team = 0;
    p.m_Dpnid = 0x01020304;
    CopyText(p.m_szName, sizeof p.m_szName, "Borsuk");
    p.m_iModel = 3;
    // A made-up address that is never followed. It only has to be non-null, so that the zeros
    // expected in the record show that Write leaves handles out.
    p.m_hCharacter = reinterpret_cast<HOBJECT>(uintptr_t(0x1234));
    p.m_hWeaponModel = p.m_hCharacter;
    p.m_hGoggles = p.m_hCharacter;
    p.m_vReceivedPos = {1, 2, 3};
    p.m_YawByte = 200;
    p.m_vShownPos = {4, 5, 6};
    p.m_Rotation = ERotation(0.5f, 0.0f, 0.0f);
    p.m_iAnim = 7;
    p.m_iWeapon = 12;
    CopyText(p.m_szWeaponSocket, sizeof p.m_szWeaponSocket, "reka");
    CopyText(p.m_szMuzzleSocket, sizeof p.m_szMuzzleSocket, "lufa");
    p.m_bAnimChanged = 1;
    p.m_bWeaponChanged = 1;
    p.m_fThrowTime = 0.25f;
    p.m_bThrowing = 1;
    CopyText(p.m_szAnimName, sizeof p.m_szAnimName, "dol_idzie_przod");
    p.m_iFrags = 9;
    p.m_iDeaths = 4;
    p.m_vWeaponPos = {7, 8, 9};
    p.m_PitchByte = 99;
    p.m_iLobbyChoice = 2;
    p.m_iColor = 11;

    uint8_t bytes[strMultiPlayer::kBytes];
    std::memset(bytes, 0xAB, sizeof bytes);
    p.Write(bytes);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 1);
    EXPECT_EQ(bytes[2], 1);
    EXPECT_EQ(bytes[3], 0);
    EXPECT_EQ(plat::LoadU32(bytes + 4), 0x01020304u);
    EXPECT_EQ(FieldText(bytes + 12), "Borsuk");
    EXPECT_EQ(FieldText(bytes + 216), "reka");
    EXPECT_EQ(FieldText(bytes + 248), "lufa");
    EXPECT_EQ(FieldText(bytes + 294), "dol_idzie_przod");
    EXPECT_EQ(bytes[68], 200);
    EXPECT_EQ(bytes[280], 1);
    EXPECT_EQ(bytes[281], 1);
    EXPECT_EQ(bytes[292], 1);
    EXPECT_EQ(bytes[352], 99);
    struct Int { size_t offset; int32_t value; };
    // The handles' places at 52, 208 and 212 must hold 0 although all three handles are set in p.
    // Each place is four bytes wide and stays in the layout so that the fields behind it keep
    // their offsets.
    for (const Int& f : {Int{44, 3}, Int{200, 7}, Int{204, 12}, Int{328, 9}, Int{332, 4}, Int{356, 2}, Int{360, 11},
                         // the three handles and the unused words
                         Int{52, 0}, Int{208, 0}, Int{212, 0}, Int{8, 0}, Int{288, 0}})
        EXPECT_EQ(int32_t(plat::LoadU32(bytes + f.offset)), f.value) << "offset " << f.offset;
    struct Float { size_t offset; float value; };
    // Of each vector the first and the last component are checked: the received position has 1 at
    // 56 and 3 at 64, which leaves 60 for the 2 between them.
    for (const Float& f : {Float{56, 1}, Float{64, 3}, Float{72, 4}, Float{80, 6}, Float{284, 0.25f}, Float{340, 7},
                           Float{348, 9}}) {
        float value;
        const uint32_t bits = plat::LoadU32(bytes + f.offset);
        // The bits are copied rather than read through a float pointer, since a place in a byte
        // array promises neither the alignment nor the type of a float.
        std::memcpy(&value, &bits, sizeof value);
        EXPECT_EQ(value, f.value) << "offset " << f.offset;
    }
    uint8_t rotation[ERotation::kBytes];
    // The expected bytes come from the rotation itself, so this checks where the record puts them
    // and not how a rotation is encoded.
    p.m_Rotation.ToBytes(rotation);
    EXPECT_EQ(std::memcmp(bytes + 84, rotation, sizeof rotation), 0);

    // Read back: everything but the handles, which never leave this process.
    strMultiPlayer back;
    // Set beforehand so that Read has something to clear; in a fresh record a null handle
    // afterwards would prove little.
    back.m_hCharacter = p.m_hCharacter;
    ASSERT_TRUE(back.Read(bytes));
    EXPECT_EQ(back.m_hCharacter, nullptr);
    EXPECT_EQ(back.m_hWeaponModel, nullptr);
    EXPECT_EQ(back.m_hGoggles, nullptr);
    uint8_t again[strMultiPlayer::kBytes];
    back.Write(again);
    // Whole records can be compared even though the handles are lost, because both writes store
    // zeros for them.
    EXPECT_EQ(std::memcmp(bytes, again, sizeof bytes), 0);
}

TEST_F(SettingsTest, RecordsFromOutsideAreTerminatedAndChecked) {
    // Handles and texts filled to the brim, as a peer may send them.
    uint8_t bytes[strMultiPlayer::kBytes];
    // A default record passes Read's checks, so only the bytes changed below decide the outcome.
    strMultiPlayer().Write(bytes);
    // Fills 12 to 43, right up to the model at 44, and leaves no terminator. Read has to end the
    // text itself and keeps 31 of the 32 characters.
    std::memset(bytes + 12, 'x', 32);
    std::memset(bytes + 52, 0xFF, 4);
    // The same for the 34 bytes from 294 to 327: 33 characters remain and the last byte becomes
    // the terminator.
    std::memset(bytes + 294, 'y', 34);
    strMultiPlayer p;
    ASSERT_TRUE(p.Read(bytes));
    EXPECT_EQ(std::string(p.m_szName), std::string(31, 'x'));
    EXPECT_EQ(std::string(p.m_szAnimName), std::string(33, 'y'));
    EXPECT_EQ(p.m_hCharacter, nullptr);

    struct Bad { const char* what; size_t offset; uint32_t value; };
    // Values just outside the range: model 3 and colour 11 were accepted in the test above, 4 and
    // 12 are not. The model -1 shows that the lower end is checked too.
    for (const Bad& b : {Bad{"model", 44, 4}, Bad{"model", 44, uint32_t(-1)}, Bad{"colour", 360, 12},
                         Bad{"team", 3, 2}}) {
        strMultiPlayer().Write(bytes);
        // The team is a single byte at offset 3. A four-byte store there would also overwrite the
        // start of the id at offset 4.
        if (b.offset == 3) bytes[3] = uint8_t(b.value);
        else plat::StoreU32(bytes + b.offset, b.value);
        strMultiPlayer kept;
        // A refused record must leave its target as it was. Were Read to fill the fields before
        // checking them, this name would be gone.
        CopyText(kept.m_szName, sizeof kept.m_szName, "Kept");
        const char* why = nullptr;
        EXPECT_FALSE(kept.Read(bytes, &why)) << b.what;
        EXPECT_STREQ(kept.m_szName, "Kept") << b.what;
        // Stops the test here if Read gave no reason, since the next line builds a string from the
        // pointer. The reason must name the bad field, so a refusal for some other cause does not
        // pass.
        ASSERT_NE(why, nullptr);
        EXPECT_NE(std::string(why).find(b.what), std::string::npos) << why;
    }

    uint8_t session[strMultiSession::kBytes];
    SampleSession().Write(session);
    // Both texts are filled to their last byte, 64 for the name and 132 for the world, and come
    // back one character shorter.
    std::memset(session, 'n', 64);
    std::memset(session + 76, 'w', 132);
    strMultiSession s;
    ASSERT_TRUE(s.Read(session));
    EXPECT_EQ(std::string(s.m_szName), std::string(63, 'n'));
    EXPECT_EQ(std::string(s.m_szWorld), std::string(131, 'w'));
    for (int32_t mode : {-1, 4}) {
        plat::StoreU32(session + 212, uint32_t(mode));
        strMultiSession kept;
        // The bytes still carry the long run of 'n' as name, so finding the default name in kept
        // shows that nothing was copied before the refusal.
        EXPECT_FALSE(kept.Read(session)) << mode;
        EXPECT_STREQ(kept.m_szName, "Orvenna Games");
    }
}

TEST_F(SettingsTest, WithoutFilesTheDefaultsHold) {
    test::TempTree tree;
    // The tree holds no files at this point, so both loads must return with the values of a fresh
    // start untouched.
    Multi.LoadSessionSettings();
    Multi.LoadPlayerProfile();
    strMultiSession s;
    Multi.GetSessionSettings(&s);
    EXPECT_STREQ(s.m_szName, "Orvenna Games");
    EXPECT_EQ(s.m_iFragLimit, 0);
    EXPECT_EQ(s.m_iTimeLimit, 0);
    EXPECT_EQ(s.m_iScoreLimit, 0);
    EXPECT_EQ(s.m_iGameMode, 0);
    EXPECT_EQ(s.m_iMaxPlayers, 2);
    EXPECT_EQ(s.m_iCurrentPlayers, 1);
    strMultiPlayer p;
    Multi.GetPlayerProfile(&p);
    EXPECT_STREQ(p.m_szName, "Valdrin");
    EXPECT_EQ(p.m_Team, 1);
    EXPECT_EQ(p.m_iModel, 0);
    EXPECT_EQ(p.m_iColor, 0);
}

TEST_F(SettingsTest, SavedSettingsAndProfileComeBack) {
    test::TempTree tree;
    // Writing any file below scripts puts the folder in place that the two saves need.
    tree.Write("scripts/keep.txt", "");
    const strMultiSession sample = SampleSession();
    Multi.SetSessionSettings(&sample);
    // The mode is also kept apart from the settings record, and setting the settings has to carry
    // it over.
    EXPECT_EQ(MultiTestAccess::GameMode(), 3);
    strMultiPlayer profile;
    CopyText(profile.m_szName, sizeof profile.m_szName, "Borsuk");
    profile.m_iColor = 5;
    profile.m_iModel = 2;
    Multi.SetPlayerProfile(&profile);
    EXPECT_STREQ(MultiTestAccess::Players()[0].m_szName, "Borsuk");   // the own slot takes the name and colour
    EXPECT_EQ(MultiTestAccess::Players()[0].m_iColor, 5);
    Multi.SaveSessionSettings();
    Multi.SavePlayerProfile();
    // The file is the bare record with nothing before or after it, which lets the loader tell a
    // cut file by its length.
    EXPECT_EQ(tree.Read("scripts/sp.bin").size(), strMultiSession::kBytes);
    EXPECT_EQ(tree.Read("scripts/pp.bin").size(), strMultiPlayer::kBytes);
    EXPECT_FALSE(tree.Exists("scripts/sp.bin.tmp"));

    // Plays a restart. Without it the values would still be in memory, and the loads could do
    // nothing and yet pass.
    test::ResetAllGlobals();
    Multi.LoadSessionSettings();
    Multi.LoadPlayerProfile();
    strMultiSession s;
    Multi.GetSessionSettings(&s);
    EXPECT_STREQ(s.m_szName, "Nocna gra");
    EXPECT_STREQ(s.m_szWorld, "worlds\\test.w");
    EXPECT_EQ(s.m_iMaxPlayers, 8);
    strMultiPlayer p;
    Multi.GetPlayerProfile(&p);
    EXPECT_STREQ(p.m_szName, "Borsuk");
    EXPECT_EQ(p.m_iModel, 2);
    EXPECT_EQ(p.m_iColor, 5);
}

TEST_F(SettingsTest, ShortOrDamagedFilesAreRefusedWithALine) {
    test::TempTree tree;
    uint8_t session[strMultiSession::kBytes];
    SampleSession().Write(session);
    uint8_t profile[strMultiPlayer::kBytes];
    strMultiPlayer named;
    CopyText(named.m_szName, sizeof named.m_szName, "Borsuk");
    named.Write(profile);
    profile[3] = 7;   // no such team
    struct Case { const char* what; std::string sp; std::string pp; const char* spLine; const char* ppLine; };
    // The 363 profile bytes break off inside the colour at 360, one byte before its end. The
    // damaged session swaps only the mode at 212 for 9 and keeps its length, 212 + 4 + 20 = 236,
    // so it is refused for its mode and not as too short. The explicit length 4 is needed because
    // the literal contains zeros.
    const Case cases[] = {
        {"short", std::string(reinterpret_cast<char*>(session), 100), std::string(reinterpret_cast<char*>(profile), 363),
         "scripts\\sp.bin is too short, the defaults stay", "scripts\\pp.bin is too short, the defaults stay"},
        {"empty", "", "", "scripts\\sp.bin is too short, the defaults stay",
         "scripts\\pp.bin is too short, the defaults stay"},
        {"damaged", std::string(reinterpret_cast<char*>(session), 212) + std::string("\x09\0\0\0", 4) +
                        std::string(reinterpret_cast<char*>(session) + 216, 20),
         std::string(reinterpret_cast<char*>(profile), sizeof profile),
         "scripts\\sp.bin refused: unknown game mode, the defaults stay",
         "scripts\\pp.bin refused: unknown team, the defaults stay"},
    };
    for (const Case& c : cases) {
        // Each case has to start from the defaults, or a name left by an earlier case could decide
        // the checks below.
        test::ResetAllGlobals();
        tree.Write("scripts/sp.bin", c.sp);
        tree.Write("scripts/pp.bin", c.pp);
        Multi.LoadSessionSettings();
        Multi.LoadPlayerProfile();
        EXPECT_STREQ(MultiTestAccess::Session().m_szName, "Orvenna Games") << c.what;
        EXPECT_STREQ(MultiTestAccess::Profile().m_szName, "Valdrin") << c.what;
        EXPECT_TRUE(ConsoleHasLine(c.spLine)) << c.what;
        EXPECT_TRUE(ConsoleHasLine(c.ppLine)) << c.what;
    }
}

TEST_F(SettingsTest, AnEmptyNameComesBackAsTheDefaultName) {
    strMultiPlayer profile;
    profile.m_szName[0] = 0;
    // The empty name is taken without complaint; what counts is that whoever asks for the profile
    // afterwards gets a usable name.
    Multi.SetPlayerProfile(&profile);
    strMultiPlayer out;
    Multi.GetPlayerProfile(&out);
    EXPECT_STREQ(out.m_szName, "Valdrin");
}

// "scripts" is a file here, so nothing can be written below it (the tests
// may run as a user whom no folder permission stops).
TEST_F(SettingsTest, AnUnwritableFolderChangesNothingAndSaysNothing) {
    test::TempTree tree;
    tree.Write("scripts", "not a folder");
    // The whole list is compared before and after, so a single added line, whatever its text,
    // fails the test.
    const std::vector<std::string> before = test::ConsoleLines();
    Multi.SaveSessionSettings();
    Multi.SavePlayerProfile();
    EXPECT_EQ(tree.Read("scripts"), "not a folder");
    EXPECT_EQ(test::ConsoleLines(), before);
}

}  // namespace

// The host's start of the match is kept with its settings; a client's start
// changes neither.
TEST_F(SettingsTest, TheHostsStartOfTheMatchIsKeptInItsSettings) {
    // Mode 1 plays the host and mode 2 a client. Both count the match as started, but only the
    // host puts this in its settings and on disk.
    for (const int netMode : {1, 2}) {
        SCOPED_TRACE(netMode);
        test::ResetAllGlobals();
        // A new tree for each pass, so that the file saved by the host is not found in the
        // client's pass.
        test::TempTree tree;
        tree.Write("scripts/keep.txt", "");
        MultiTestAccess::SetRole(NetRole(netMode));
        Multi.SendGameStarted();
        EXPECT_TRUE(MultiTestAccess::GameStarted());
        EXPECT_EQ(MultiTestAccess::Session().m_bGameStarted, netMode == 1 ? 1 : 0);
        EXPECT_EQ(tree.Exists("scripts/sp.bin"), netMode == 1);
        if (netMode != 1) continue;
        const std::string stored = tree.Read("scripts/sp.bin");
        // Read gets only a pointer and no length, so the size must be certain before the stored
        // bytes are handed to it.
        ASSERT_EQ(stored.size(), strMultiSession::kBytes);
        strMultiSession s;
        ASSERT_TRUE(s.Read(reinterpret_cast<const uint8_t*>(stored.data())));
        EXPECT_EQ(s.m_bGameStarted, 1);
    }
}

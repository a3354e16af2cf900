// The stored forms: the 100-byte status record and the player's 890-byte block of
// a saved game, byte for byte; loading a stance swaps the bodies; a damaged block
// is refused.
#include "base/Console.h"
#include "engine/ObjectFlags.h"
#include "tests/game/PlayerTestSupport.h"
#include "tests/support/PlayerTestAccess.h"
#include "tests/support/MemoryStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace playertest;

namespace {

// Whether the console holds the text (a long line is split over screen lines,
// so they are searched joined).
bool ConsoleSaid(const std::string& text) {
    std::string all;
    for (int i = 0; i < Console.kLines; ++i) all += Console.GetLine(i);
    return all.find(text) != std::string::npos;
}

// Takes ints so that values such as 0xC8 can be listed without casts; each is cut to its low eight
// bits.
std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(uint8_t(v));
    return out;
}

// There is no range check: at + n must not pass the end of the block, so callers assert the size
// first or slice a record of fixed size.
std::vector<uint8_t> Slice(const std::vector<uint8_t>& b, size_t at, size_t n) {
    return std::vector<uint8_t>(b.begin() + long(at), b.begin() + long(at + n));
}

float FloatAt(const std::vector<uint8_t>& b, size_t at) {
    float f;
    // Copied rather than read through a cast pointer, because the block's floats are not aligned:
    // the first sits at offset 30.
    std::memcpy(&f, b.data() + at, 4);
    return f;
}

TEST(PlayerStatusRecord, DefaultsAreStoredByteForByte) {
    // The word struct is needed because the global object PlayerStatus hides the type of the same
    // name.
    struct PlayerStatus s;
    uint8_t out[PlayerStatus::kBytes];
    s.ToBytes(out);
    // Numbers are stored low byte first: 100.0f is 0x42C80000 and so appears as 00 00 C8 42.
    std::vector<uint8_t> expected = Bytes({0, 0, 0, 0,                  // dead, padding
                                           0, 0, 0xC8, 0x42,            // health 100
                                           0, 0, 0xC8, 0x42,            // cap 100
                                           0, 0, 0xC8, 0x42,            // maximum 100
                                           0, 0, 0x80, 0x3F,            // special 1.0
                                           3, 0, 0, 0, 3, 0, 0, 0});    // medkits, grenades
    // The list covers the first 28 bytes. Everything after it, the objective, the play time and
    // the statistics, must be zero by default.
    expected.resize(PlayerStatus::kBytes, 0);
    EXPECT_EQ(std::vector<uint8_t>(out, out + sizeof out), expected);
}

TEST(PlayerStatusRecord, FieldsSitAtTheirOffsetsAndComeBack) {
    struct PlayerStatus s;
    s.m_bDead = true;
    s.m_vObjective = {1, 2, 3};
    s.m_fPlayTime = -2;
    // Four different bytes, so the check at offset 44 shows the byte order as well as the place.
    s.m_iShots[PlayerStatus::kWorld] = 0x01020304;
    s.m_iMedkitsUsed[PlayerStatus::kGame] = 7;
    uint8_t out[PlayerStatus::kBytes];
    s.ToBytes(out);
    const std::vector<uint8_t> b(out, out + sizeof out);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(FloatAt(b, 28), 1.0f);
    EXPECT_EQ(FloatAt(b, 36), 3.0f);
    EXPECT_EQ(Slice(b, 40, 4), Bytes({0, 0, 0, 0xC0}));   // -2.0
    EXPECT_EQ(Slice(b, 44, 4), Bytes({4, 3, 2, 1}));
    // The last four bytes of the record, so this also fixes the length of the statistics before
    // it.
    EXPECT_EQ(Slice(b, 96, 4), Bytes({7, 0, 0, 0}));

    // Comparing the bytes of a second store covers the whole record, including fields this test
    // never names.
    struct PlayerStatus back;
    ASSERT_TRUE(back.FromBytes(out));
    uint8_t again[PlayerStatus::kBytes];
    back.ToBytes(again);
    EXPECT_EQ(std::memcmp(out, again, sizeof out), 0);
}

TEST(PlayerStatusRecord, ImpossibleValuesAreRefused) {
    struct PlayerStatus s;
    uint8_t good[PlayerStatus::kBytes];
    s.ToBytes(good);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        int offset;
        // The zero bits are filled in below, since NaN and infinity have no integer literal here.
        // The last two cases are the medkits as -1 and the grenades as the lowest 32-bit integer.
        uint32_t bits;
    } cases[] = {{4, 0}, {8, 0}, {28, 0}, {20, 0xFFFFFFFFu}, {24, 0x80000000u}};
    std::memcpy(&cases[0].bits, &nan, 4);
    std::memcpy(&cases[1].bits, &inf, 4);
    std::memcpy(&cases[2].bits, &nan, 4);
    for (const Case& c : cases) {
        uint8_t bad[PlayerStatus::kBytes];
        std::memcpy(bad, good, sizeof bad);
        std::memcpy(bad + c.offset, &c.bits, 4);
        struct PlayerStatus r;
        // Differs from the 3 medkits in the bytes, so a record that copied fields before finding
        // the bad one would show it.
        r.m_iMedkits = 5;
        EXPECT_FALSE(r.FromBytes(bad)) << c.offset;
        EXPECT_EQ(r.m_iMedkits, 5);
    }
}

// Passes the player's block through memory streams, so a test can inspect, cut or patch the bytes
// between saving and loading.
class PlayerSave : public PlayerWorld {
protected:
    // The player's block as a saved game holds it.
    std::vector<uint8_t> Save() {
        test::MemoryStream f;
        // A fatal ASSERT cannot be used in a function that returns a value, so a failed save is
        // only recorded here and the bytes written so far are still returned.
        EXPECT_TRUE(PlayerTestAccess::SaveGame(f));
        std::vector<uint8_t> out = f.Bytes();
        return out;
    }
    bool Load(const std::vector<uint8_t>& block) {
        test::MemoryStream f;
        f.Writer().WriteBytes(block.data(), block.size());
        // Writing leaves the stream at its end; without the rewind the load would find nothing to
        // read.
        f.Rewind();
        const bool ok = PlayerTestAccess::LoadGame(f);
        return ok;
    }
};

// The layout adds up as 30 flag bytes, 27 floats from 30, two ints at 138 and 142, four
// orientations of 116 bytes from 146, 15 vectors of 12 bytes from 610 and the 100-byte status
// record from 790, which ends at 890. Changing the size of one part moves every offset after it.
TEST_F(PlayerSave, TheBlockIsEightHundredNinetyBytesInItsFixedOrder) {
    PlayerTestAccess::UseKey() = true;
    PlayerTestAccess::RunMode() = false;
    PlayerTestAccess::WeaponSlotKey() = true;
    PlayerTestAccess::TotalTime() = 2.5;
    PlayerTestAccess::TimeSinceHit() = 0.25f;
    PlayerTestAccess::LadderPhase() = -1;
    PlayerTestAccess::GroundKind() = 4;
    // A quarter turn about y gives numbers that are easy to check: quaternion y is sin(45°), about
    // 0.707, and the forward vector points along +x.
    PlayerTestAccess::ViewRotation() = ERotation(kPi / 2, 0, 0);
    PlayerTestAccess::Position() = {7, 8, 9};
    PlayerTestAccess::Velocity() = {-1, -2, -3};
    PlayerStatus.m_fHealth = 42;
    const std::vector<uint8_t> b = Save();
    // Fatal on purpose: the reads below use fixed offsets and would run past a shorter block.
    ASSERT_EQ(b.size(), size_t(PlayerTestAccess::kSavedBytes));

    EXPECT_EQ(b[0], 1);    // use key latch
    EXPECT_EQ(b[17], 0);   // run mode
    EXPECT_EQ(b[29], 1);   // weapon-slot latch
    EXPECT_EQ(FloatAt(b, 30), 2.5f);          // total time, first of 27 floats
    EXPECT_EQ(FloatAt(b, 30 + 26 * 4), 0.25f);   // time since hit, the last
    EXPECT_EQ(Slice(b, 138, 4), Bytes({0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Slice(b, 142, 4), Bytes({4, 0, 0, 0}));
    EXPECT_EQ(FloatAt(b, 146 + 12), 1.0f);    // death camera: identity quaternion w
    const size_t view = 146 + 3 * 116;         // the view orientation, fourth
    EXPECT_NEAR(FloatAt(b, view + 4), std::sin(kPi / 4), 1e-6f);   // quaternion y
    EXPECT_NEAR(FloatAt(b, view + 80), 1.0f, 1e-6f);               // forward x
    const size_t vectors = 146 + 4 * 116;
    EXPECT_EQ(vectors, 610u);
    EXPECT_EQ(FloatAt(b, vectors + 10 * 12), 7.0f);       // position, the 11th vector
    // 610 + 14 * 12 + 8 is 786, so this float ends exactly where the status record begins at 790.
    EXPECT_EQ(FloatAt(b, vectors + 14 * 12 + 8), -3.0f);  // velocity z, the last
    EXPECT_EQ(FloatAt(b, 790 + 4), 42.0f);                // status record: health
}

TEST_F(PlayerSave, ALoadedBlockComesBackWhole) {
    PlayerTestAccess::DeathTime() = 3;
    PlayerTestAccess::FallStartHeight() = 123;
    PlayerTestAccess::ShakeAxis() = {0, 1, 0};
    PlayerTestAccess::ShakeSign() = true;
    PlayerStatus.m_iGrenades = 5;
    PlayerTestAccess::ForceCollisionRefresh() = false;   // none pending when saved
    const std::vector<uint8_t> saved = Save();
    // Wiped so that the values checked after the load can only have come from the block.
    PlayerTestAccess::DeathTime() = 0;
    PlayerTestAccess::FallStartHeight() = 0;
    PlayerTestAccess::ShakeAxis() = {};
    PlayerTestAccess::ShakeSign() = false;
    PlayerStatus.m_iGrenades = 0;
    ASSERT_TRUE(Load(saved));
    EXPECT_EQ(Player.DeathTime(), 3.0f);
    EXPECT_EQ(PlayerTestAccess::FallStartHeight(), 123.0f);
    EXPECT_EQ(PlayerTestAccess::ShakeAxis(), (Vec3{0, 1, 0}));
    EXPECT_TRUE(PlayerTestAccess::ShakeSign());
    EXPECT_EQ(PlayerStatus.m_iGrenades, 5);
    // The load forces the collision refresh whatever the block held.
    EXPECT_TRUE(PlayerTestAccess::ForceCollisionRefresh());
    // The load has just set this flag, which is itself part of the block; left on, the second save
    // would differ from the first.
    PlayerTestAccess::ForceCollisionRefresh() = false;
    EXPECT_EQ(Save(), saved);
}

// A slide continuation pending from before a load, and the movement's finder.
void LeaveSlideState() {
    // The frame makes the slide create its finder. It may also move the player, so callers save
    // their block before this and set the position they compare afterwards. The ASSERT leaves only
    // this helper, not the calling test.
    PlayerWorld::Frames(1);
    ASSERT_NE(MovePlayerSlide.m_pFinder, nullptr);
    MovePlayerSlide.m_bContinuing = true;
    MovePlayerSlide.m_vContinueDir = {1, 0, 0};
    MovePlayerSlide.m_fContinueRemaining = 30;
}

TEST_F(PlayerSave, LoadingACrouchedPlayerSwapsTheBodiesAndTheActiveOneCollides) {
    HOBJECT stand = Player.StandingBody(), crouch = Player.CrouchingBody();
    // Only the stance flag changes here; the standing body stays the active one, so the swap
    // checked below is the work of the load.
    PlayerTestAccess::Crouching() = true;
    PlayerTestAccess::Position() = {50, 24.5f, -50};
    const std::vector<uint8_t> saved = Save();
    PlayerTestAccess::Crouching() = false;
    LeaveSlideState();
    ASSERT_TRUE(Load(saved));
    EXPECT_EQ(Player.Body(), crouch);
    EXPECT_EQ(GameView.playerBody, crouch);
    EXPECT_STREQ(crouch->m_szName, "hero");
    EXPECT_STREQ(stand->m_szName, "___zz");
    // Colliding, as after a crouch swap: with its flags cleared the body would
    // give no collision geometry to anything that falls or is thrown at it.
    EXPECT_EQ(crouch->m_nFlags, PlayerTestAccess::kActiveFlags);
    EXPECT_NE(crouch->m_nFlags & OF_COLLIDE, 0u);
    EXPECT_EQ(crouch->m_bPlayerBody, 1);
    EXPECT_EQ(crouch->m_vPosition, (Vec3{50, 24.5f, -50}));
    EXPECT_EQ(stand->m_nFlags, PlayerTestAccess::kInactiveLoadedFlags);
    EXPECT_EQ(stand->m_nFlags2, PlayerTestAccess::kInactiveFlags2);
    EXPECT_EQ(stand->m_bPlayerBody, 0);
    // The slide starts afresh in the loaded world.
    EXPECT_EQ(MovePlayerSlide.m_pFinder, nullptr);
    EXPECT_FALSE(MovePlayerSlide.m_bContinuing);

    // And back to standing.
    PlayerTestAccess::Crouching() = false;
    // The crouching body is still active while the block says standing, so this load has to swap
    // the other way.
    const std::vector<uint8_t> standing = Save();
    ASSERT_TRUE(Load(standing));
    EXPECT_EQ(Player.Body(), stand);
    EXPECT_EQ(GameView.playerBody, stand);
    EXPECT_EQ(stand->m_nFlags, PlayerTestAccess::kActiveFlags);
    EXPECT_EQ(crouch->m_nFlags, PlayerTestAccess::kInactiveLoadedFlags);
    EXPECT_STREQ(stand->m_szName, "hero");
}

TEST_F(PlayerSave, ADamagedBlockIsRefusedAndChangesNothing) {
    PlayerTestAccess::Position() = {1, 2, 3};
    std::vector<uint8_t> saved = Save();
    LeaveSlideState();
    PlayerTestAccess::Position() = {4, 5, 6};
    PlayerStatus.m_fHealth = 77;

    // 500 bytes end inside the fourth orientation, which runs from 494 to 609.
    std::vector<uint8_t> shortBlock(saved.begin(), saved.begin() + 500);
    EXPECT_FALSE(Load(shortBlock));
    // Here the player's own part is complete and only the last byte of the status record is
    // missing. The load must still leave the player alone, so nothing may be applied until the
    // status has been read and checked.
    std::vector<uint8_t> shortStatus(saved.begin(), saved.end() - 1);
    EXPECT_FALSE(Load(shortStatus));
    std::vector<uint8_t> notANumber = saved;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    std::memcpy(notANumber.data() + 610 + 10 * 12, &nan, 4);   // position x
    EXPECT_FALSE(Load(notANumber));
    EXPECT_EQ(Player.Position(), (Vec3{4, 5, 6}));
    EXPECT_EQ(PlayerStatus.m_fHealth, 77.0f);
    // An accepted load drops the finder and the continuation; a refused one leaves both, as the
    // old world goes on.
    EXPECT_NE(MovePlayerSlide.m_pFinder, nullptr);
    EXPECT_TRUE(MovePlayerSlide.m_bContinuing);
    EXPECT_TRUE(ConsoleSaid("ERROR in saved game: the player's block: a position or direction of the player is not a "
                            "finite number; block refused"));
}

// Values no game writes refuse the block whole, with one line naming the
// value: the player and his status stay as they were.
TEST_F(PlayerSave, ValuesNoGameWritesRefuseTheBlockWithALine) {
    PlayerTestAccess::Position() = {1, 2, 3};
    const std::vector<uint8_t> saved = Save();
    // The type of the value decides how many bytes are overwritten, so each case must pass the
    // exact stored type: a plain 3.0 would be a double and spoil the next four bytes too.
    auto patched = [&saved](size_t at, auto value) {
        std::vector<uint8_t> b = saved;
        std::memcpy(b.data() + at, &value, sizeof value);
        return b;
    };
    const size_t vectors = 610, status = 790;
    struct Case {
        std::vector<uint8_t> bytes;
        const char* said;
    };
    // Apart from the infinity, these are finite values outside their range. The count of -2
    // medkits is caught by the status record's own check and so has a different message. The
    // expected texts stop before the limits or the end of the line, because only a part is
    // searched for.
    const Case cases[] = {
        {patched(5, uint8_t(9)), "a flag 9 is not within 0 .. 1"},
        {patched(30, -1.0f), "the total time -1 is not within"},
        {patched(30 + 4 * 5, 3.4e38f), "a value of the player 3.4e+38 is not within"},
        {patched(138, int32_t(5)), "the ladder phase 5 is not within -1 .. 1"},
        {patched(146 + 8, std::numeric_limits<float>::infinity()), "an orientation is cut short or not a finite turn"},
        {patched(vectors + 10 * 12, -2.1e9f), "a position or direction of the player -2.1e+09 is not within"},
        {patched(status + 4, 1.0e30f), "a health or meter value 1e+30 is not within"},
        {patched(status + 20, int32_t(-2)), "the status record holds a value that is not a number or a negative count"},
        {patched(status + 28 + 4, 5.0e6f), "the objective 5e+06 is not within"},
        {patched(status + 40, -3.0f), "the play time -3 is not within"},
        {patched(status + 44, int32_t(-1)), "a statistic -1 is not within"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        // Set again for each case and unlike the block's 1, 2, 3, so even a partly applied block
        // is noticed.
        PlayerTestAccess::Position() = {4, 5, 6};
        PlayerStatus.m_fHealth = 77;
        PlayerStatus.m_iMedkits = 2;
        EXPECT_FALSE(Load(c.bytes));
        EXPECT_EQ(Player.Position(), (Vec3{4, 5, 6}));
        EXPECT_EQ(PlayerStatus.m_fHealth, 77.0f);
        EXPECT_EQ(PlayerStatus.m_iMedkits, 2);
        // Earlier cases may still be on the console, but no two texts are alike, so an old line
        // cannot satisfy a later case.
        EXPECT_TRUE(ConsoleSaid(std::string("ERROR in saved game: the player's block: ") + c.said));
    }
    // The same block without a patch loads, which shows that each refusal came from the patched
    // value alone.
    EXPECT_TRUE(Load(saved));
    EXPECT_EQ(Player.Position(), (Vec3{1, 2, 3}));
}

}  // namespace

// The weapons' block of saved games: its 400 bytes field by field, the round
// trip, a game saved while aiming or in the middle of a throw, and the blocks
// it refuses or mends.
#include "base/Console.h"
#include "base/SavedBlock.h"
#include "platform/Bytes.h"
#include "tests/game/GrenadeRocketLaserSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace weapontest;

namespace {

// Copies the first n bytes into a vector of their own, so the loader sees a block that really ends
// there. n must not exceed the size of bytes.
bool LoadPrefix(const std::vector<uint8_t>& bytes, size_t n) {
    return LoadBlock(std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(n)));
}

// Overwrites four bytes in place through the same writer type that builds the expected block, so
// the byte order matches. The vector does not grow: at + 4 must lie within it.
void PutI32(std::vector<uint8_t>& bytes, size_t at, int32_t value) {
    plat::ByteWriter w(bytes.data() + at, 4);
    w.WriteI32(value);
}

// Steps of a quarter are exact in binary, so stored bytes can be compared without rounding: index
// 0 gives 0.5, index 4 gives 1.5 and index 15 gives 4.25.
float StoredValue(int i) { return 0.5f + 0.25f * float(i); }

// Whether the console holds the text (a long line is split over screen lines,
// so they are searched joined).
bool ConsoleSaid(const std::string& text) {
    // Lines are joined in index order with nothing between them, so a message cut at a screen edge
    // reads as one text again.
    std::string all;
    for (int i = 0; i < Console.kLines; ++i) all += Console.GetLine(i);
    return all.find(text) != std::string::npos;
}

// An armed tree whose weapon state can be filled with known values. What SetEverything assigns and
// what the byte-order test writes out by hand must be changed together.
class BlockTree : public ArmedTree {
public:
    // Every saved member set to a value of its own.
    void SetEverything() {
        Bronie.m_bAiming = true;
        Bronie.m_bFovRefresh = false;
        Bronie.m_bHidden = true;
        Bronie.m_bMeleeLanded = false;
        Bronie.m_bAnimLoop = true;
        Bronie.m_bLightOn = true;
        Bronie.m_bSecondBlowQueued = false;
        Bronie.m_bFireHeld = true;
        Bronie.m_nGrenadeWeapons = 2;
        // A permutation of 0 to 4, so two groups' places exchanged on the way to or from the block
        // would show. Index 2 holds 4, which the round trip checks.
        const int32_t places[5] = {1, 0, 4, 2, 3};
        std::memcpy(Bronie.m_iRememberedPlace, places, sizeof places);
        Bronie.m_iAction = kActionShoot;
        // The order here is the stored order: float i lies at byte 36 + 4 * i, so the aim's blend
        // (1) is at 40, the standing time (4) at 52 and the bob (15) at 96.
        float* floats[16] = {&Bronie.m_fCurrentYaw,     &Bronie.m_fAimBlend,    &Bronie.m_fSway,
                             &Bronie.m_fShotValue1,     &Bronie.m_fStandingTime, &Bronie.m_fMovingTime,
                             &Bronie.m_fStillTime,      &Bronie.m_fTurningTime, &Bronie.m_fSwitchProgress,
                             &Bronie.m_fSwitchPhase,    &Bronie.m_fPreviousYaw, &Bronie.m_fWheelPosition,
                             &Bronie.m_fRecoil,         &Bronie.m_fShotValue3,  &Bronie.m_fRecoilDecay,
                             &Bronie.m_fBob};
        for (int i = 0; i < 16; ++i) *floats[i] = StoredValue(i);
        // Left-overs of a longer name after the terminator are not stored.
        CopyText(Bronie.m_szAnim, sizeof Bronie.m_szAnim, "strzal_dlugie");
        CopyText(Bronie.m_szAnim, sizeof Bronie.m_szAnim, "strzal");
        m_pRifleItem = InHand(m_pRifle, 15, 12, 40);
        m_pLauncherItem = Carry(m_pLauncher, 20, 1, 3);
        // The next weapon differs from the one in hand, so the two stored ids cannot be mistaken
        // for each other.
        Bronie.m_pNextWeapon = m_pLauncherItem;
        Bronie.m_WeaponOrientation = ERotation(0.5f, 0.25f, 0.0f);
        Bronie.m_vWeaponPosition = {1, 2, 3};
    }
    // Both stay null until SetEverything has run.
    ItemInstance* m_pRifleItem = nullptr;
    ItemInstance* m_pLauncherItem = nullptr;
};

}  // namespace

// Builds the block by hand and compares it whole. The fields start at: flags 0, grenade weapon
// count 8, remembered places 12, action 32, floats 36, animation name 100, weapon in hand 164,
// slots 168, next weapon 268, orientation 272, position 388. The other tests patch the block at
// these offsets, so a moved field means changing them too.
TEST(WeaponBlock, FourHundredBytesInTheStoredOrder) {
    BlockTree tree;
    tree.SetEverything();

    std::vector<uint8_t> expected;
    plat::ByteWriter w(expected);
    for (bool b : {true, false, true, false, true, true, false, true}) w.WriteBool(b);
    w.WriteI32(2);
    for (int32_t place : {1, 0, 4, 2, 3}) w.WriteI32(place);
    w.WriteI32(2);
    for (int i = 0; i < 16; ++i) w.WriteF32(StoredValue(i));
    w.WriteFixedText("strzal", 64);
    w.WriteI32(7);
    // The rifle sits in slot 15 and is stored as 7, the launcher in slot 20 as 12; the other 23
    // slots hold the empty mark 0xFFFF.
    for (int slot = 0; slot < 25; ++slot) w.WriteI32(slot == 15 ? 7 : slot == 20 ? 12 : 0xFFFF);
    w.WriteI32(12);
    uint8_t rotation[ERotation::kBytes];
    ERotation(0.5f, 0.25f, 0.0f).ToBytes(rotation);
    w.WriteBytes(rotation, sizeof rotation);
    for (float f : {1.0f, 2.0f, 3.0f}) w.WriteF32(f);
    ASSERT_EQ(expected.size(), 400u);

    EXPECT_EQ(SavedBlock(), expected);
}

TEST(WeaponBlock, EmptyHandsAndSlotsAreStoredAs65535) {
    BlockTree tree;
    const std::vector<uint8_t> bytes = SavedBlock();
    ASSERT_EQ(bytes.size(), 400u);
    // 108 bytes are 27 ids of four bytes: the weapon in hand, 25 slots and the next weapon, which
    // lie side by side from 164 to 271.
    plat::ByteReader r(bytes.data() + 164, 108);
    for (int i = 0; i < 27; ++i) EXPECT_EQ(r.ReadI32(), 65535) << i;
}

TEST(WeaponBlock, ARoundTripBringsBackEveryValueAndQueuesTheAnimation) {
    BlockTree tree;
    tree.SetEverything();
    // With the hands and slots emptied before saving, the block holds only empty marks for
    // weapons, so this round trip is about the plain values and needs no item to be found again.
    // The slot must be taken by reference, or only a copy would be cleared.
    Bronie.m_pCurrentWeapon = Bronie.m_pNextWeapon = nullptr;
    for (ItemInstance*& slot : Bronie.m_pSlots) slot = nullptr;
    const std::vector<uint8_t> bytes = SavedBlock();

    Bronie.Reset();
    ASSERT_TRUE(LoadBlock(bytes));
    EXPECT_TRUE(Bronie.m_bAiming);
    EXPECT_TRUE(Bronie.m_bHidden);
    EXPECT_TRUE(Bronie.m_bLightOn);
    EXPECT_TRUE(Bronie.m_bFireHeld);
    EXPECT_FALSE(Bronie.m_bSecondBlowQueued);
    EXPECT_EQ(Bronie.m_nGrenadeWeapons, 2);
    EXPECT_EQ(Bronie.m_iRememberedPlace[2], 4);
    EXPECT_EQ(Bronie.m_iAction, kActionShoot);
    EXPECT_FLOAT_EQ(Bronie.m_fCurrentYaw, StoredValue(0));
    EXPECT_FLOAT_EQ(Bronie.m_fAimBlend, StoredValue(1));
    EXPECT_FLOAT_EQ(Bronie.m_fBob, StoredValue(15));
    // The animation that was playing is queued for the next update, not started.
    EXPECT_STREQ(Bronie.m_szQueuedAnim, "strzal");
    EXPECT_TRUE(Bronie.m_bQueuedAnimLoop);
    EXPECT_EQ(Bronie.m_WeaponOrientation, ERotation(0.5f, 0.25f, 0.0f));
    EXPECT_EQ(Bronie.m_vWeaponPosition, (Vec3{1, 2, 3}));
}

TEST(WeaponBlock, AGameSavedWhileAimingComesBackAiming) {
    BlockTree tree;
    Bronie.m_bAiming = true;
    Bronie.m_fAimBlend = 1.0f;
    CopyText(Bronie.m_szAnim, sizeof Bronie.m_szAnim, "celuje");
    Bronie.m_bAnimLoop = true;
    const std::vector<uint8_t> bytes = SavedBlock();
    Bronie.Reset();
    ASSERT_TRUE(LoadBlock(bytes));
    EXPECT_TRUE(Bronie.m_bAiming);
    EXPECT_FLOAT_EQ(Bronie.m_fAimBlend, 1.0f);
    EXPECT_STREQ(Bronie.m_szQueuedAnim, "celuje");
    EXPECT_TRUE(Bronie.m_bQueuedAnimLoop);
}

TEST(WeaponBlock, AGameSavedMidThrowLowersTheHandWithoutAThrow) {
    BlockTree tree;
    tree.WriteMesh(CBronie::kGrenadeMesh);
    PlayerStatus.m_iGrenades = 3;
    // The hand starts out visible, so the cleared flag checked after loading is the load's own
    // work.
    Bronie.m_hGrenadeHand = WeaponTree::AddAt(OT_MESH, {0, -100, 0}, OF_VISIBLE | NOINTERSECT);
    Bronie.m_iAction = kActionGrenadeHold;
    Bronie.m_bHandShown = true;
    Bronie.m_fWeaponLowered = 1.0f;
    Bronie.m_fGrenadeCooking = 0.5f;
    const std::vector<uint8_t> bytes = SavedBlock();

    // These are set after saving, as left-overs of the running game: loading has to clear them as
    // well as the throw's state.
    Bronie.m_bGrenadeKeyHeld = true;
    Bronie.m_fHandHidden = 0.5f;
    ASSERT_TRUE(LoadBlock(bytes));
    EXPECT_EQ(Bronie.m_iAction, kActionGrenadeLower);
    EXPECT_FALSE(Bronie.m_bHandShown);
    EXPECT_FALSE(Bronie.m_bGrenadeKeyHeld);
    EXPECT_FLOAT_EQ(Bronie.m_fWeaponLowered, 0.0f);
    EXPECT_FLOAT_EQ(Bronie.m_fHandHidden, 0.0f);
    EXPECT_EQ(Bronie.m_hGrenadeHand->m_nFlags & OF_VISIBLE, 0u);

    EngineTestAccess::FrameTime() = 0.05f;
    // At 0.05 s a frame, 40 updates give the lowering two seconds to end; the bound keeps a stuck
    // action from looping for ever. The unchanged count of 3 and the absence of a grenade object
    // then show that nothing was thrown.
    for (int i = 0; i < 40 && Bronie.m_iAction != kActionNone; ++i) Bronie.UpdateGrenade();
    EXPECT_EQ(Bronie.m_iAction, kActionNone);
    EXPECT_EQ(PlayerStatus.m_iGrenades, 3);
    for (const ObjectSlot& s : Engine.Objects()) EXPECT_FALSE(s.m_bUsed && (s.m_nKind & KIND_GRENADE));
}

TEST(WeaponBlock, SavedActionsAreTakenOrMended) {
    struct Case {
        int32_t saved;
        int32_t loaded;
        bool said;   // a console line names a value the block cannot hold
    };
    // Saved 6 and 8 come back as 9 without a word, while 10, -1 and the largest integer become 0
    // with a console line. The block itself is accepted in each case.
    const Case cases[] = {{0, 0, false},  {1, 1, false},  {5, 5, false},  {6, 9, false}, {8, 9, false},
                          {9, 9, false},  {10, 0, true},  {-1, 0, true},  {0x7FFFFFFF, 0, true}};
    for (const Case& c : cases) {
        BlockTree tree;
        std::vector<uint8_t> bytes = SavedBlock();
        PutI32(bytes, 32, c.saved);
        ASSERT_TRUE(LoadBlock(bytes));
        EXPECT_EQ(Bronie.m_iAction, c.loaded) << c.saved;
        EXPECT_EQ(fxtest::ConsoleHas("unknown weapon action"), c.said) << c.saved;
    }
}

TEST(WeaponBlock, AnAnimationNameFillingItsFieldIsCutToFit) {
    BlockTree tree;
    std::vector<uint8_t> bytes = SavedBlock();
    // All 64 bytes are filled, leaving no terminator; the loaded name keeps 63 characters to make
    // room for one.
    std::memset(bytes.data() + 100, 'a', 64);
    ASSERT_TRUE(LoadBlock(bytes));
    EXPECT_EQ(std::strlen(Bronie.m_szQueuedAnim), 63u);
}

TEST(WeaponBlock, APlaceOutsideItsGroupIsTakenAsTheFirst) {
    BlockTree tree;
    std::vector<uint8_t> bytes = SavedBlock();
    // Group 3's place is at byte 24 and group 4's at 28. 25 is out of range and becomes 0, while 4
    // is kept as the last valid place.
    PutI32(bytes, 12 + 4 * 3, 25);
    PutI32(bytes, 12 + 4 * 4, 4);
    ASSERT_TRUE(LoadBlock(bytes));
    EXPECT_EQ(Bronie.m_iRememberedPlace[3], 0);
    EXPECT_EQ(Bronie.m_iRememberedPlace[4], 4);
    EXPECT_TRUE(fxtest::ConsoleHas("no such place in a weapon group"));
}

TEST(WeaponBlock, AShortOrDamagedBlockIsRefusedAndChangesNothing) {
    BlockTree tree;
    Bronie.m_fAimBlend = 0.75f;
    Bronie.m_iAction = kActionReload;
    std::vector<uint8_t> bytes = SavedBlock();
    // The live values now differ from the saved 0.75 and reload, so a block applied in part before
    // its refusal would show.
    Bronie.m_fAimBlend = 0.25f;
    Bronie.m_iAction = kActionNone;

    // The lengths cut the block at nothing, one byte short of the eight flags, among the slots,
    // and one byte short of the end.
    for (size_t n : {size_t(0), size_t(7), size_t(200), size_t(399)}) {
        EXPECT_FALSE(LoadPrefix(bytes, n)) << n;
        EXPECT_FLOAT_EQ(Bronie.m_fAimBlend, 0.25f);
        EXPECT_EQ(Bronie.m_iAction, kActionNone);
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Byte 40 is the aim's blend, the second float. The block has its full length here, so the
    // value alone causes the refusal.
    std::memcpy(bytes.data() + 40, &nan, sizeof nan);
    EXPECT_FALSE(LoadBlock(bytes));
    EXPECT_FLOAT_EQ(Bronie.m_fAimBlend, 0.25f);
    EXPECT_TRUE(ConsoleSaid("ERROR in saved game: the weapons' block: the aim's blend is not a finite number; block refused"));
}

// Values no game writes refuse the block whole with one line naming the
// value; the weapons stay as they were.
TEST(WeaponBlock, ValuesNoGameWritesRefuseTheBlockWithALine) {
    BlockTree tree;
    tree.SetEverything();
    const std::vector<uint8_t> good = SavedBlock();
    // Returns a changed copy and leaves good intact. The value's type sets how many bytes are
    // overwritten, which is why the cases spell out uint8_t and int32_t.
    auto patched = [&good](size_t at, auto value) {
        std::vector<uint8_t> b = good;
        std::memcpy(b.data() + at, &value, sizeof value);
        return b;
    };
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        std::vector<uint8_t> bytes;
        const char* said;
    };
    // The cases run in block order from byte 3 to byte 388, with at least one for each kind of
    // field that has a limit, and each expects the message for its own field.
    const Case cases[] = {
        {patched(3, uint8_t(7)), "a flag 7 is not within 0 .. 1"},
        {patched(8, int32_t(-3)), "the count of grenade weapons -3 is not within"},
        {patched(36, 3.4e38f), "the view's yaw 3.4e+38 is not within"},
        {patched(36 + 4 * 4, -5.0f), "the standing time -5 is not within"},
        {patched(36 + 4 * 15, inf), "the bob is not a finite number"},
        {patched(164, int32_t(300)), "the weapon in hand is neither an item's id nor"},
        {patched(168 + 4 * 7, int32_t(-1)), "a slot's weapon -1 is not within"},
        {patched(268, int32_t(0x7FFFFFFF)), "the next weapon 2.14748e+09 is not within"},
        {patched(272, std::numeric_limits<float>::quiet_NaN()), "the weapon's orientation is not a finite turn"},
        {patched(388, -2.1e9f), "the weapon's position -2.1e+09 is not within"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.said);
        // Each of the three differs from what good holds (0.75, shoot and 2). The last case is bad
        // only at byte 388, so values taken over while reading would already have changed them.
        Bronie.m_fAimBlend = 0.25f;
        Bronie.m_iAction = kActionNone;
        Bronie.m_nGrenadeWeapons = 1;
        EXPECT_FALSE(LoadBlock(c.bytes));
        EXPECT_FLOAT_EQ(Bronie.m_fAimBlend, 0.25f);
        EXPECT_EQ(Bronie.m_iAction, kActionNone);
        EXPECT_EQ(Bronie.m_nGrenadeWeapons, 1);
        EXPECT_TRUE(ConsoleSaid(std::string("ERROR in saved game: the weapons' block: ") + c.said));
    }
    // The unpatched block still loads, so the refusals above came from the patched values and not
    // from the block they were made from.
    EXPECT_TRUE(LoadBlock(good));
    EXPECT_EQ(Bronie.m_nGrenadeWeapons, 2);
}

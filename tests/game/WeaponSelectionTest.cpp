// Choosing the weapon in hand: group commands, next and previous weapon over
// the 25 slots, the mouse wheel, and the lowering and raising of a switch.
#include "tests/game/WeaponTestSupport.h"

#include <cmath>

namespace {

using weapontest::WeaponWorld;

// Follows a change of weapon through its states. A command names the target in m_pNextWeapon and
// sets m_fSwitchPhase to 1; the old weapon goes down while m_fSwitchProgress runs up to 1, then
// the target becomes m_pCurrentWeapon and the phase turns to -1 until it is raised and the phase
// is 0. The tests give a command, check the state it sets at once, then step the frames and check
// the outcome. A weapon lies in slot group * 5 + place, so group 1, place 0 is slot 5.
class WeaponSelection : public WeaponWorld {
public:
    // Frames until the weapon in hand is another than `from`.
    static int FramesUntilInHandChanges(const ItemInstance* from) {
        int frames = 0;
        // The limit of 1000 frames lets a switch that never ends fail on its count instead of
        // hanging the test.
        while (Bronie.m_pCurrentWeapon == from && frames < 1000) {
            Step(1);
            ++frames;
        }
        return frames;
    }
    // Counts the frames until the phase is back at 0. Call it once the new weapon is in hand;
    // before that the count would include the lowering too.
    static int FramesUntilRaised() {
        int frames = 0;
        while (Bronie.m_fSwitchPhase != 0.0f && frames < 1000) {
            Step(1);
            ++frames;
        }
        return frames;
    }
};

TEST_F(WeaponSelection, WithEmptyHandsAGroupIsRaisedWithoutLowering) {
    ItemInstance* pistol = Carry(Describe("HKP2000", 1, 0), 13, 26, true);
    Bronie.TakeWeapon(pistol);
    Bronie.SelectGroup(1);
    EXPECT_EQ(Bronie.m_pNextWeapon, pistol);
    EXPECT_EQ(Bronie.m_iAction, kActionSwitch);
    EXPECT_EQ(Bronie.m_fSwitchProgress, 1.0f);   // nothing to lower

    // With the progress already at 1, a single frame is enough to put the pistol in hand and start
    // raising it.
    Step(1);
    EXPECT_EQ(Bronie.m_pCurrentWeapon, pistol);
    EXPECT_EQ(Bronie.m_fSwitchPhase, -1.0f);
    // The action ends when the weapon changes hands, not when it is fully raised: the phase is
    // still -1 here.
    EXPECT_EQ(Bronie.m_iAction, kActionNone);
    EXPECT_STREQ(Bronie.m_szAnim, "idle");
    EXPECT_EQ(Count("Panel::ShowWeaponSlots"), 1);
    uint32_t flags = 0;
    Engine.GetObjectFlags(pistol->model, &flags);
    EXPECT_EQ(flags, CBronie::kModelShown);
    // Raised at 4 a second.
    EXPECT_NEAR(FramesUntilRaised(), 25, 1);
}

// Lowering runs at 8 a second, 1 a second for a rocket launcher; raising at 4.
TEST_F(WeaponSelection, ASwitchLowersAndRaisesAtItsRates) {
    // A frame is a hundredth of a second. Lowering at 8 a second takes 0.125 seconds, 12.5 frames
    // and so 13; at 1 a second it takes 100. Raising at 4 a second takes 25 in both cases.
    const struct {
        bool launcher;
        int lowerFrames;
    } cases[] = {{false, 13}, {true, 100}};
    for (const auto& c : cases) {
        // The two cases use different groups, 1 to 3 and then 0 to 2, so the second finds its
        // slots free of the weapons left by the first.
        const int oldGroup = c.launcher ? 0 : 1, newGroup = c.launcher ? 2 : 3;
        ItemDescription* from = Describe(c.launcher ? "rlauncher" : "DesertEagle", oldGroup, 0);
        from->Rocket_Launcher = c.launcher;
        ItemInstance* old = Carry(from, 1, 5, true);
        Draw(old);
        ASSERT_EQ(Bronie.m_pCurrentWeapon, old);
        ItemInstance* rifle = Carry(Describe("ColtM4", newGroup, 0), 30, 60, true);
        Bronie.TakeWeapon(rifle);

        Bronie.SelectGroup(newGroup);
        EXPECT_EQ(Bronie.m_fSwitchProgress, 0.0f);
        EXPECT_NEAR(FramesUntilInHandChanges(old), c.lowerFrames, 1) << c.launcher;
        EXPECT_EQ(Bronie.m_pCurrentWeapon, rifle);
        uint32_t flags = 0;
        Engine.GetObjectFlags(old->model, &flags);
        EXPECT_EQ(flags, CBronie::kHiddenNoHit);
        EXPECT_NEAR(FramesUntilRaised(), 25, 1) << c.launcher;
        EXPECT_EQ(Bronie.m_iAction, kActionNone);
        Bronie.ReleaseCurrentWeapon();
    }
}

// The groups with slots are 0 to 4, so 7 names no weapon. The phase of 1 with a null m_pNextWeapon
// means lowering to empty hands; 20 frames cover the 13 this takes.
TEST_F(WeaponSelection, GroupSevenPutsTheWeaponAway) {
    ItemInstance* pistol = Carry(Describe("HKP2000", 1, 0), 13, 26, true);
    Draw(pistol);
    Bronie.SelectGroup(7);
    EXPECT_EQ(Bronie.m_pNextWeapon, nullptr);
    EXPECT_EQ(Bronie.m_fSwitchPhase, 1.0f);
    Step(20);
    EXPECT_EQ(Bronie.m_pCurrentWeapon, nullptr);
    uint32_t flags = 0;
    Engine.GetObjectFlags(pistol->model, &flags);
    EXPECT_EQ(flags, CBronie::kHiddenNoHit);
    EXPECT_EQ(Bronie.m_szAnim[0], 0);
    // The switch is over: the empty hands take the grenade command.
    EXPECT_EQ(Bronie.m_iAction, kActionNone);
    PlayerStatus.m_iGrenades = 1;
    Bronie.HoldGrenade();
    EXPECT_EQ(Bronie.m_iAction, kActionGrenadeRaise);
}

TEST_F(WeaponSelection, TheSameGroupAgainTakesItsNextPlace) {
    ItemInstance* first = Carry(Describe("HKP2000", 1, 0), 13, 0);
    ItemInstance* empty = Carry(Describe("Glock", 1, 1), 0, 0);
    ItemInstance* third = Carry(Describe("DesertEagle", 1, 3), 7, 0);
    for (ItemInstance* w : {first, empty, third}) Bronie.TakeWeapon(w);
    Draw(first);
    // The search starts after place 0, the one in hand. Place 1 has neither loaded nor spare
    // cartridges, place 2 holds nothing, and place 3 is taken and remembered for the group.
    Bronie.SelectGroup(1);
    EXPECT_EQ(Bronie.m_pNextWeapon, third);   // the empty one is passed over
    EXPECT_EQ(Bronie.m_iRememberedPlace[1], 3);
    // Lowering and raising take about 13 and 25 frames, so 60 see the whole switch through before
    // the next command.
    Step(60);
    EXPECT_EQ(Bronie.m_pCurrentWeapon, third);
    Bronie.SelectGroup(1);   // wraps round to place 0
    EXPECT_EQ(Bronie.m_pNextWeapon, first);
}

TEST_F(WeaponSelection, PreviousWeaponLowersAndDrawsTheOnlySelectableOneAgain) {
    ItemInstance* pistol = Carry(Describe("HKP2000", 1, 0), 13, 0, true);
    Bronie.TakeWeapon(Carry(Describe("ColtM4", 3, 0), 0, 0));   // empty: not selectable
    Draw(pistol);
    Bronie.PreviousWeapon();
    EXPECT_EQ(Bronie.m_pNextWeapon, pistol);
    EXPECT_EQ(Bronie.m_fSwitchPhase, 1.0f);
    EXPECT_EQ(Bronie.m_fSwitchProgress, 0.0f);
    // It goes down, and the same weapon comes up again.
    int frames = 0;
    // The phase is watched here because m_pCurrentWeapon is the same pistol before and after, so
    // waiting for it to change would run to the limit.
    while (Bronie.m_fSwitchPhase == 1.0f && frames < 100) {
        Step(1);
        ++frames;
    }
    EXPECT_EQ(frames, 13);
    EXPECT_EQ(Bronie.m_pCurrentWeapon, pistol);
    EXPECT_EQ(Bronie.m_fSwitchPhase, -1.0f);
    EXPECT_EQ(Count("Panel::ShowWeaponSlots"), 2);   // drawn, then drawn again
}

TEST_F(WeaponSelection, NextWeaponWalksForwardOverTheSlotsAndWraps) {
    // Group 4, place 4 is slot 24, the last. The others lie in slots 1, 3 and 4, so the walk wraps
    // round, passes the empty gun in 1 and stops at the knife in 3.
    ItemInstance* last = Carry(Describe("Scorpion", 4, 4), 20, 0);
    ItemInstance* empty = Carry(Describe("Remington", 0, 1), 0, 0);
    ItemInstance* knife = Carry(Describe("K-Bar", 0, 3), 0, 0);
    knife->melee = true;   // a knife needs no cartridges
    ItemInstance* shotgun = Carry(Describe("Mossberg", 0, 4), 8, 0);
    for (ItemInstance* w : {last, empty, knife, shotgun}) Bronie.TakeWeapon(w);
    Draw(last);
    // Place 4 holds the loaded shotgun; were the remembered place used, the shotgun would be
    // chosen instead of the knife.
    Bronie.m_iRememberedPlace[0] = 4;

    // From the last slot round to the first selectable one; its group is
    // searched from its first place, not from the place it remembered.
    Bronie.NextWeapon();
    EXPECT_EQ(Bronie.m_pNextWeapon, knife);
    EXPECT_EQ(Bronie.m_iRememberedPlace[0], 3);
    EXPECT_TRUE(Bronie.m_bFovRefresh);
    Step(60);
    ASSERT_EQ(Bronie.m_pCurrentWeapon, knife);
    Bronie.NextWeapon();
    EXPECT_EQ(Bronie.m_pNextWeapon, shotgun);
}

TEST_F(WeaponSelection, TheWheelChangesTheWeaponPastAnEighthOfPi) {
    // An eighth of pi is about 0.3927, so 0.40 passes it and 0.39 does not. A positive turn calls
    // for the next weapon, a negative one for the previous.
    const struct {
        double wheel;
        int next, previous;
    } cases[] = {{0.40, 1, 0}, {0.39, 0, 0}, {-0.39, 0, 0}, {-0.40, 0, 1}};
    for (const auto& c : cases) {
        Forget();
        // The stored position goes back to 0 so that each wheel value is the whole turn since the
        // last update.
        Bronie.m_fWheelPosition = 0.0f;
        Mouse.m_Current.wheel = c.wheel;
        Bronie.UpdateWheel();
        EXPECT_EQ(Count("CBronie::NextWeapon"), c.next) << c.wheel;
        EXPECT_EQ(Count("CBronie::PreviousWeapon"), c.previous) << c.wheel;
        // Clears whatever switch the call began, since a running switch would refuse the next
        // case's command.
        Bronie.m_iAction = kActionNone;
        Bronie.m_fSwitchPhase = 0.0f;
    }
}

TEST_F(WeaponSelection, NoCommandActsWhileASwitchRunsOrTheWeaponIsHidden) {
    ItemInstance* pistol = Carry(Describe("HKP2000", 1, 0), 13, 0, true);
    ItemInstance* rifle = Carry(Describe("ColtM4", 3, 0), 30, 0, true);
    Bronie.TakeWeapon(rifle);
    Draw(pistol);
    Bronie.m_bLightOn = true;
    Forget();
    Bronie.HideWeapon();
    EXPECT_EQ(Count("CBronie::ToggleLight"), 1);   // a scene puts the light out
    Bronie.SelectGroup(3);
    Bronie.Fire();
    // The rifle is loaded and in its slot, so only the hiding can have kept the group command from
    // choosing it.
    EXPECT_EQ(Bronie.m_pNextWeapon, nullptr);
    EXPECT_EQ(pistol->magazine, 13);
    uint32_t flags = 0;
    Engine.GetObjectFlags(pistol->model, &flags);
    EXPECT_EQ(flags & 1u, 0u);
    Bronie.ShowWeapon();
    Engine.GetObjectFlags(pistol->model, &flags);
    EXPECT_EQ(flags & 1u, 1u);

    Bronie.SelectGroup(3);
    ASSERT_EQ(Bronie.m_pNextWeapon, rifle);
    // Group 1 holds the pistol, so a command that got through would replace the rifle as the
    // target.
    Bronie.SelectGroup(1);   // the switch already runs
    Bronie.Fire();
    EXPECT_EQ(Bronie.m_pNextWeapon, rifle);
    EXPECT_EQ(pistol->magazine, 13);
}

// Letting go of a weapon is not losing it: the hands, the aim and the model's shown bit are
// cleared, while the slot keeps its pointer.
TEST_F(WeaponSelection, ReleasingTheWeaponEmptiesTheHands) {
    ItemInstance* pistol = Carry(Describe("HKP2000", 1, 0), 13, 0, true);
    Draw(pistol);
    Bronie.m_bAiming = true;
    Bronie.m_fAimBlend = 0.5f;
    Bronie.ReleaseCurrentWeapon();
    EXPECT_EQ(Bronie.m_pCurrentWeapon, nullptr);
    EXPECT_FALSE(Bronie.m_bAiming);
    EXPECT_EQ(Bronie.m_fAimBlend, 0.0f);
    uint32_t flags = 0;
    Engine.GetObjectFlags(pistol->model, &flags);
    EXPECT_EQ(flags & 1u, 0u);
    EXPECT_EQ(Bronie.m_pSlots[5], pistol);   // still carried
}

} // namespace

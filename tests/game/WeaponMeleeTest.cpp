// Melee blows: the first blow and the second that follows while the command
// is still given, the hit test from the eye towards the hit socket, and a
// weapon whose model has no hit socket.
#include "tests/game/WeaponTestSupport.h"
#include "tests/support/PlayerTestAccess.h"

#include <string>
#include <vector>

namespace {

using weapontest::WeaponWorld;

// Judges a blow by what it leaves behind: the animations shown on the weapon, the recorded
// MeleeHit calls and the action once the blow is over. A test describes a weapon, draws it, gives
// a command and then steps the world, because the command only starts the blow and the frames
// after it carry it out. Bronie and the call records outlive one pass of the case loop, so a pass
// clears the records before its blow and empties the hands at its end.
class WeaponMelee : public WeaponWorld {
public:
    // A crate 50 units ahead of the eye, within reach of a blow.
    void CrateAhead() { AddBox("crate", {-50, 50, kEye.z + 50}, {50, 150, kEye.z + 90}); }

    // The animations started on the weapon, in order, over `frames` frames;
    // before each frame `command` gives the player's command for that frame.
    template <class Command>
    static std::vector<std::string> Animations(int frames, Command&& command) {
        std::vector<std::string> started;
        for (int frame = 0; frame < frames; ++frame) {
            command(frame);
            Step(1);
            // Only a change of name is added, so "hit" shown over many frames gives one entry. Two
            // blows in a row with the same animation would also give one, which is why the hits
            // are counted separately.
            if (started.empty() || started.back() != Bronie.m_szAnim) started.emplace_back(Bronie.m_szAnim);
        }
        return started;
    }
};

using Blows = std::vector<std::string>;

TEST_F(WeaponMelee, ABlowFollowsWithTheSecondWhileTheCommandIsGiven) {
    enum How { kTap, kFireAgainDuringTheBlow, kFireHeld, kMeleeKeyWithAGun };
    const struct {
        const char* what;
        How how;
        Blows animations;
        int hits;
    } cases[] = {
        {"a tap", kTap, {"hit", "idle"}, 1},
        {"fire again during the blow", kFireAgainDuringTheBlow, {"hit", "hit2", "idle"}, 2},
        {"fire held through the blow", kFireHeld, {"hit", "hit2", "idle"}, 2},
        {"the melee key held with a gun", kMeleeKeyWithAGun, {"hit", "hit2", "idle"}, 2},
    };
    CrateAhead();
    int group = 0;
    for (const auto& c : cases) {
        // The running group number, 0 to 3, gives each case a slot of its own.
        ItemDescription* desc = Describe(c.what, group++, 0);
        // The gun has Melee off, so its blows must come from QuickMelee and not from Fire.
        desc->Melee = c.how != kMeleeKeyWithAGun;
        CopyText(desc->Anim_Hit, sizeof desc->Anim_Hit, "hit");
        CopyText(desc->Anim_Hit2, sizeof desc->Anim_Hit2, "hit2");
        Draw(Carry(desc, 30, 0, true));
        Forget();
        const Blows seen = Animations(100, [&](int frame) {
            switch (c.how) {
            case kTap:
                if (frame == 0) Bronie.Fire();
                break;
            case kFireAgainDuringTheBlow:
                // Frame 10 still falls within the first blow; a single command there is enough to
                // bring on the second.
                if (frame == 0 || frame == 10) Bronie.Fire();
                break;
            case kFireHeld:
                if (frame < 35) Bronie.Fire();
                break;
            case kMeleeKeyWithAGun:
                if (frame < 35) {
                    playertest::Hold(PlayerTestAccess::kActionMelee);
                    Bronie.QuickMelee();
                } else {
                    playertest::Release(PlayerTestAccess::kActionMelee);
                }
                break;
            }
        });
        EXPECT_EQ(seen, c.animations) << c.what;
        EXPECT_EQ(Count("CMainGame::MeleeHit"), c.hits) << c.what;
        EXPECT_EQ(Bronie.m_iAction, kActionNone) << c.what;
        Bronie.ReleaseCurrentWeapon();
    }
}

TEST_F(WeaponMelee, ABlowAtNothingHitsNothing) {
    ItemDescription* desc = Describe("K-Bar", 0, 0);
    desc->Melee = true;
    CopyText(desc->Anim_Hit, sizeof desc->Anim_Hit, "hit");
    Draw(Carry(desc, 0, 0, true));
    Bronie.Fire();
    // Shows that the blow did start, so the zero hits below come from the empty space ahead and
    // not from a refused command.
    EXPECT_EQ(Bronie.m_iAction, kActionMelee);
    Step(50);
    EXPECT_EQ(Count("CMainGame::MeleeHit"), 0);
    EXPECT_EQ(Bronie.m_iAction, kActionNone);
}

TEST_F(WeaponMelee, AModelWithoutTheHitSocketSaysSoAndHitsNothing) {
    CrateAhead();
    ItemDescription* desc = Describe("CS", 0, 0);
    desc->Melee = true;
    CopyText(desc->Anim_Hit, sizeof desc->Anim_Hit, "hit");
    CopyText(desc->Socket_Hit, sizeof desc->Socket_Hit, "blade");
    Draw(Carry(desc, 0, 0, true));
    Bronie.Fire();
    Step(3);
    EXPECT_EQ(Line(0), "No hit socket");
    // Three frames give the message at least twice: it is not held back after the first time.
    EXPECT_EQ(Line(1), "No hit socket");
    EXPECT_EQ(Count("CMainGame::MeleeHit"), 0);
}

// Anim_Hit stays unset here, and both ways to strike must then leave the action at none. The crate
// is within reach, so the zero hits cannot be for want of a target.
TEST_F(WeaponMelee, AWeaponWithoutAHitAnimationCannotStrike) {
    CrateAhead();
    ItemDescription* desc = Describe("Pipe", 0, 0);
    desc->Melee = true;
    Draw(Carry(desc, 0, 0, true));
    Bronie.Fire();
    Bronie.QuickMelee();
    EXPECT_EQ(Bronie.m_iAction, kActionNone);
    Step(5);
    EXPECT_EQ(Count("CMainGame::MeleeHit"), 0);
}

} // namespace

// Characters firing: who may shoot at once, what one shot does (pellets,
// blind shots, sway, the gates that hold it back, the network roles), the pace
// of fire with bursts and the bots' reloads, rockets and the laser sight.
// The bullets are the effect manager's real tracers, counted in its table.
#include "tests/characters/PhaseTestSupport.h"

#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "game/CMainGame.h"
#include "game/SaveMgr.h"
#include "multi/CMulti.h"
#include "render/CFX.h"
#include "render/ELaserMgr.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PlayerTestAccess.h"
#include "ui/Panel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>
#include "tests/support/PostacMgrTestAccess.h"
#include "tests/support/SentMessages.h"

namespace {

using phasetest::CountCalls;

// Radians in one degree. The sway test needs it because the weapon's dispersion is given in
// degrees while AngleBetween answers in radians.
constexpr float kDegree = 3.14159265f / 180.0f;

// Soldiers that fire from the socket "bron"; the second one fires in bursts,
// the third names a muzzle its model lacks.
const std::string kPhases =
    "faza stoi\nanimacja stoi\nloop\n"
    "faza strzela\nanimacja stoi\nloop\nstrzal 1\n"
    "faza slepy\nanimacja stoi\nloop\nstrzal 1\nstrzal_slepy\n"
    "faza bot_strzela\nbot\nloop\n"
    "faza oslona\nanimacja stoi\nloop\n"
    "faza strzela_do_oslony\nanimacja stoi\nloop\nstrzal 1\non_reload oslona\n";
// Each description carries its own copy of the same phases, so a test can pair any soldier with
// any phase. The burst shooter has no laser line, which is why the laser test works with the other
// two only.
const std::string kScript = "postac wrog\nmodel models\\postac\\postac.x\nsocket_blik bron\nlaser bron\n" + kPhases +
                            "postac seria\nmodel models\\postac\\postac.x\nsocket_blik bron\nburst\n" + kPhases +
                            "postac bez_lufy\nmodel models\\postac\\postac.x\nsocket_blik lufa\nlaser lufa\n" +
                            kPhases;

// The weapon's values that tests vary. Designated initializers must follow the order of these
// fields, so a new field belongs where the existing lists still compile. With no dispersion by
// default, a plain shot flies straight at the target and can be compared with the muzzle-to-target
// line.
struct Weapon {
    float delay = 0.2f;
    float dispersion = 0.0f;
    bool shotgun = false;
    // Ten rounds, so a single shot leaves 9 and a shot held back leaves 10; the tests tell the two
    // apart by that.
    int32_t magazine = 10;
};

// The stage for a shot: a player to aim at, a flash effect to count, and soldiers made ready to
// fire. A test builds a scene, makes a Soldier, changes the one thing it is about, calls into the
// manager, then reads the outcome from the effect table, the call log and the soldier's own
// record. Where a test has several cases, each builds a new scene, so shots and characters of one
// case are not counted in the next.
class ShootScene : public phasetest::PhaseScene {
public:
    ShootScene() {
        ReadScript(kScript);
        // Sixty seconds lies well outside the ten in which an explosion widens the sway. Tests
        // that want the wide sway overwrite this after the scene is built.
        PlayerTestAccess::TimeSinceExplosion() = 60;   // nothing went off near the player lately
        // Soldiers stand at the origin unless told otherwise, so the target is 2000 ahead of them
        // along z and a little above their feet.
        target = PlayerAt({0, 100, 2000});
        // The flash takes cache slot 0; a test that needs another effect must pick another slot or
        // it would overwrite this one.
        flash = Effect(0, "blysk");
    }

    // A soldier of the description at `at`, holding a weapon, in the phase,
    // seeing the player it aims at and ready to fire.
    strpostac& Soldier(const char* description, const char* phase, const Weapon& w = {},
                       const char* name = "Marek", const Vec3& at = {}) {
        strpostac& c = Character(description, name, at);
        ItemInstance* item = Arm(c, w.delay);
        ItemDescription* d = item->desc;
        // The server's shot message names the weapon by this number, and the network test looks
        // for the same 7 there.
        d->Unique_Id = 7;
        // What a reload fills the magazine up to: the reload tests expect exactly 30 afterwards.
        d->Ammo = 30;
        d->dispersion = w.dispersion;
        d->Shotgun = w.shotgun;
        CopyText(d->Shoot_Sound, sizeof d->Shoot_Sound, "sounds\\strzal.wav");
        // Flashes counts this effect by its name, so a weapon without it would seem to fire
        // without a flash.
        d->Enemy_Shoot_FX.Append(flash);
        item->magazine = w.magazine;
        // The phase comes first and the target, sight and right to shoot after it, so the soldier
        // starts with the values written here whatever the phase change did to them.
        PostacMgr.SetFaza(&c, phase, 0);
        c.hTarget = target;
        c.bSeesTarget = true;
        c.bCanShoot = true;
        c.fBlendLeft = 0;
        // Clears what the setup itself logged, so that a later count of sounds or hits covers only
        // what the test does from here on.
        test::CallLog::Clear();
        return c;
    }

    // An effect description of no look of its own in the effect cache.
    static const strFXDesc* Effect(int slot, const char* name) {
        strFXDesc& d = FX.m_Cache[slot];
        d.Reset();
        CopyText(d.name, sizeof d.name, name);
        d.type = FX_NONE;
        d.lifeTime = 5.0f;
        return &d;
    }

    // The bullets the character's body fired, in slot order.
    static std::vector<const strFX*> Bullets(const strpostac& c) {
        std::vector<const strFX*> out;
        // The search begins at slot 1; a tracer in slot 0 would not be counted.
        for (int i = 1; i < CFX::MAX_FX; ++i)
            if (FX.m_FX[i].active && FX.m_FX[i].type == FX_TRACER && FX.m_FX[i].owner == c.hObject)
                out.push_back(&FX.m_FX[i]);
        return out;
    }
    // Muzzle flashes on the character's body.
    int Flashes(const strpostac& c) const {
        int n = 0;
        // The whole && chain is evaluated first and adds 0 or 1. Wrapping the literal in
        // std::string makes the name compare by its text and not by address.
        for (const strFX& fx : FX.m_FX) n += fx.active && fx.attached == c.hObject && fx.name == std::string("blysk");
        return n;
    }

    // Asks the engine for the socket as the body stands now, so the tests compare a bullet's start
    // with the real model and not with a fixed number. A missing socket fails the running test but
    // does not stop it. The orientation is filled only when the caller passes a place for it.
    static Vec3 Muzzle(const strpostac& c, const char* socket = "bron", ERotation* orientation = nullptr) {
        Vec3 at;
        EXPECT_TRUE(Engine.GetSocketPosition(c.hObject, socket, &at, orientation));
        return at;
    }

    HOBJECT target = nullptr;
    const strFXDesc* flash = nullptr;
};

// Neither vector has to be unit length: the cross and dot products both grow with the two lengths,
// and atan2 depends only on their ratio. It also stays exact for tiny angles, where an arc cosine
// loses digits. The result is never negative, so it does not tell to which side a shot strays.
float AngleBetween(const Vec3& a, const Vec3& b) { return std::atan2(Length(Cross(a, b)), Dot(a, b)); }

// The cases pin a limit of two shooters on easy, three on normal and four on hard. When the places
// are taken, a nearer character may still get in by taking the right from the farthest living
// shooter that sees its target and is not the partner. With 500, 950, 900 and 800 firing on hard,
// a newcomer at 600 displaces the one at 950. Partners and blind shooters still fill a place
// although they cannot be displaced.
TEST(CharacterShoot, OnlyAsManyFireAtOnceAsTheDifficultyAllowsAndANearerOneTakesOver) {
    struct Other {
        // One character that already holds the right to shoot. The defaults describe an ordinary
        // enemy, so a case spells out only what is special.
        float dist;
        bool sees = true;
        bool partner = false;
        bool dead = false;
    };
    struct Case {
        const char* what;
        int difficulty;
        std::vector<Other> others;   // already firing
        float myDist;
        bool mySight;
        bool iAmPartner;
        bool expected;
        // With -1 no index matches, so the check at the end demands that every other character
        // still holds its right.
        int loser;   // the one among `others` that loses its right, -1 none
        // Only the burst case needs another description; the rest leave these two fields out.
        const char* description = "wrog";
        float myBurstPause = 0;
    };
    const Case cases[] = {
        {"easy: one fires, a second may join", 0, {{500}}, 1000, true, false, true, -1},
        {"easy: two fire, a farther one waits", 0, {{500}, {800}}, 1000, true, false, false, -1},
        {"easy: a nearer one takes over from the farthest", 0, {{500}, {800}}, 300, true, false, true, 1},
        {"normal: two fire, a third may join", 1, {{500}, {800}}, 1000, true, false, true, -1},
        {"normal: three fire, a farther one waits", 1, {{500}, {800}, {900}}, 1000, true, false, false, -1},
        {"hard: three fire, a fourth may join", 2, {{500}, {800}, {900}}, 1000, true, false, true, -1},
        {"hard: four fire, a farther one waits", 2, {{500}, {800}, {900}, {950}}, 1000, true, false, false, -1},
        {"hard: a nearer one takes over from the farthest", 2, {{500}, {950}, {900}, {800}}, 600, true, false, true, 1},
        {"the partner firing farther off keeps its right", 0, {{2000, true, true}, {800}}, 300, true, false, true, 1},
        {"only the partner is farther: no takeover", 0, {{2000, true, true}, {200}}, 300, true, false, false, -1},
        {"shooters blind to their target are not taken over", 0, {{900, false}, {800, false}}, 300, true, false,
         false, -1},
        {"the dead do not count", 0, {{500}, {800, true, false, true}}, 1000, true, false, true, -1},
        {"no sight, no right", 0, {}, 1000, false, false, false, -1},
        {"the partner always may, seeing or not", 0, {{500}, {800}}, 1000, false, true, true, -1},
        {"a burst's pause holds the right back", 0, {}, 1000, true, false, false, -1, "seria", 0.3f},
    };
    for (const Case& k : cases) {
        ShootScene scene;
        GameSettings.Difficulty = k.difficulty;
        std::vector<strpostac*> others;
        for (size_t i = 0; i < k.others.size(); ++i) {
            const Other& o = k.others[i];
            const std::string name = "inny" + std::to_string(i);
            // Who counts as nearer is decided by fTargetDist below, not by these places, which
            // merely stand the characters 100 apart.
            strpostac& c = scene.Character("wrog", name.c_str(), {float(i) * 100, 0, 0});
            // The phase is assigned directly and not through SetFaza, so no side effect of a phase
            // change mixes with the fields set here.
            c.pActFaza = PostacMgrTestAccess::FindPhase(c.pDsc, "strzela");
            c.fShotInterval = 1;
            c.bCanShoot = true;
            c.bSeesTarget = o.sees;
            c.bPartner = o.partner;
            c.bDead = o.dead;
            c.fTargetDist = o.dist;
            others.push_back(&c);
        }
        strpostac& me = scene.Character(k.description, "ja", {0, 0, -300});
        me.pActFaza = PostacMgrTestAccess::FindPhase(me.pDsc, "strzela");
        me.fShotInterval = 1;
        me.bSeesTarget = k.mySight;
        me.bPartner = k.iAmPartner;
        me.fTargetDist = k.myDist;
        me.fBurstPause = k.myBurstPause;

        // Only this one character is updated, yet it may change another's record: a takeover
        // clears the loser's bCanShoot within the same call.
        PostacMgrTestAccess::UpdateCanShoot(&me);
        EXPECT_EQ(me.bCanShoot, k.expected) << k.what;
        // The others are checked as well, since granting the right without taking it from the
        // loser, or taking it from the wrong one, would break the limit while the line above still
        // passed.
        for (size_t i = 0; i < others.size(); ++i)
            EXPECT_EQ(others[i]->bCanShoot, int(i) != k.loser) << k.what << ", shooter " << i;
    }
}

// The rifle run is the control: one bullet, straight to within 0.001 radians. The shotgun must put
// six tracers in the table and still take a single round, so the magazine goes from 10 to 9 in
// both runs.
TEST(CharacterShoot, AShotgunFiresSixPelletsSpreadAroundTheAimForOneRound) {
    for (const bool shotgun : {false, true}) {
        ShootScene scene;
        strpostac& c = scene.Soldier("wrog", "strzela", {.shotgun = shotgun});
        const Vec3 muzzle = ShootScene::Muzzle(c);
        // A shot is aimed from the muzzle and not from the soldier's feet, so the expected line
        // has to start there too.
        const Vec3 straight = Normalize(scene.target->m_vPosition - muzzle);

        EXPECT_EQ(PostacMgrTestAccess::StrzalWlasciwy(&c), 1);
        const std::vector<const strFX*> bullets = ShootScene::Bullets(c);
        ASSERT_EQ(bullets.size(), shotgun ? 6u : 1u);
        EXPECT_EQ(c.pWeapon->magazine, 9) << "one round a shot";
        for (size_t i = 0; i < bullets.size(); ++i) {
            EXPECT_NEAR(Length(bullets[i]->position - muzzle), 0, 1e-3) << i;
            // Only the direction matters here, so the speed is divided out. The shotgun's bound
            // comes to 6 * 0.05 * 1.5 = 0.45 radians, about 26 degrees.
            const float off = AngleBetween(Normalize(bullets[i]->velocity), straight);
            // Each pellet turns on from the one before, by at most 0.05 about
            // each axis: six of them stay within six such turns.
            EXPECT_LT(off, shotgun ? 6 * 0.05f * 1.5f : 1e-3f) << i;
            // Neighbouring pellets must differ in direction; six bullets flying as one would pass
            // the checks above. The first pellet has none before it to be compared with.
            if (shotgun && i > 0)
                EXPECT_GT(AngleBetween(bullets[i]->velocity, bullets[i - 1]->velocity), 0) << "pellet " << i;
        }
    }
}

// A blind shot and a shot during a cutscene's letterbox make their noise and
// flash and cost a round, but nothing flies.
TEST(CharacterShoot, BlindShotsAndLetterboxShotsSoundAndFlashButFireNoBullet) {
    struct Case {
        const char* phase;
        bool letterbox;
        size_t bullets;
    };
    // The first row is the control that shows the same setup does fire a bullet when neither
    // reason to withhold it applies.
    const Case cases[] = {{"strzela", false, 1}, {"slepy", false, 0}, {"strzela", true, 0}};
    for (const Case& k : cases) {
        ShootScene scene;
        strpostac& c = scene.Soldier("wrog", k.phase);
        // Written for the false cases too, so that no case depends on what the panel held before
        // it.
        Panel.SetLetterbox(k.letterbox);
        // The answer is 1 although nothing flies: the return value says that a shot took place,
        // not that there is a bullet.
        EXPECT_EQ(PostacMgrTestAccess::StrzalWlasciwy(&c), 1) << k.phase;
        EXPECT_EQ(ShootScene::Bullets(c).size(), k.bullets) << k.phase;
        EXPECT_EQ(CountCalls("CSoundMgr::PlaySound3D"), 1u) << k.phase;
        EXPECT_EQ(scene.Flashes(c), 1) << k.phase;
        EXPECT_EQ(c.pWeapon->magazine, 9) << k.phase;
        // The flag has to be clear again whichever way the shot ended, also when no bullet was
        // made; left set, later traces would pass through this soldier.
        EXPECT_EQ(c.hObject->m_nFlags & NOINTERSECT, 0u) << "the body is hit again after its shot";
    }
}

// With the sideways sway at its peak and the vertical one at rest, the shot
// leaves the straight line by the dispersion's share 0.6, steadier for burst
// shooters and four times wider within 10 s of an explosion near the player.
TEST(CharacterShoot, TheSwayGrowsFourfoldForTenSecondsAfterANearExplosion) {
    struct Case {
        const char* description;
        float sinceExplosion;
        float factor;
    };
    // With a dispersion of 2 degrees the plain case strays 2 * 0.6 = 1.2 degrees, and 4.8 at 9.5 s
    // after an explosion. At exactly 10 s the widening is already over. The burst shooter has 0.6
    // of the plain sway, 0.72 degrees, and both factors multiply: 0.6 * 4 = 2.4 gives 2.88
    // degrees.
    const Case cases[] = {
        {"wrog", 60, 1.0f}, {"wrog", 9.5f, 4.0f}, {"wrog", 10, 1.0f}, {"seria", 60, 0.6f}, {"seria", 2, 2.4f},
    };
    for (const Case& k : cases) {
        ShootScene scene;
        strpostac& c = scene.Soldier(k.description, "strzela", {.dispersion = 2.0f});
        // Must follow the scene, whose constructor sets this time to 60.
        PlayerTestAccess::TimeSinceExplosion() = k.sinceExplosion;
        c.fSwayA = 3.14159265f / 12;   // sin(6 A) = 1
        // Without vertical sway the whole deviation is sideways, which the last check confirms by
        // the unchanged height of the flight.
        c.fSwayB = 0;
        const Vec3 muzzle = ShootScene::Muzzle(c);
        ASSERT_EQ(PostacMgrTestAccess::StrzalWlasciwy(&c), 1);
        const std::vector<const strFX*> bullets = ShootScene::Bullets(c);
        ASSERT_EQ(bullets.size(), 1u);
        const Vec3 straight = Normalize(scene.target->m_vPosition - muzzle);
        const Vec3 flown = Normalize(bullets[0]->velocity);
        // The angle carries no sign, so this fixes how far the shot strays and leaves open whether
        // it goes left or right.
        EXPECT_NEAR(AngleBetween(flown, straight), 2.0f * kDegree * 0.6f * k.factor, 1e-4f)
            << k.description << " " << k.sinceExplosion;
        EXPECT_NEAR(flown.y, straight.y, 1e-3f) << "the sway is sideways only";
    }
}

// Every case starts from a soldier that would fire and spoils one condition, so a refusal can be
// traced to that condition. A refused shot must leave no trace at all: no bullet, no sound and no
// round spent.
TEST(CharacterShoot, NoShotWhileFlinchingOrJustAfterALoadOrWithoutWhatAShotNeeds) {
    struct Case {
        const char* what;
        // Runs on the finished soldier just before the shot, and may also change global state such
        // as the world frame or the forced camera.
        std::function<void(strpostac&)> set;
        bool fires;
    };
    const Case cases[] = {
        {"ready", [](strpostac&) {}, true},
        {"in a hit reaction", [](strpostac& c) { ShootScene::SkinOf(c.hObject)->m_dRecoilX = 0.1; }, false},
        {"frame 239 after a load",
         [](strpostac&) {
             // The hold lasts for the first 240 frames and applies only to a world that came from
             // a save: frame 239 refuses, frame 240 fires, and frame 10 of a world that was not
             // loaded fires as well.
             SaveMgr.m_bLoadedFromSave = true;
             MainGame.SetWorldFrame(239);
         },
         false},
        {"frame 240 after a load",
         [](strpostac&) {
             SaveMgr.m_bLoadedFromSave = true;
             MainGame.SetWorldFrame(240);
         },
         true},
        {"frame 10 of a world entered anew", [](strpostac&) { MainGame.SetWorldFrame(10); }, true},
        {"no target", [](strpostac& c) { c.hTarget = nullptr; }, false},
        {"no target in the scripted camera view",
         [](strpostac& c) {
             // The case before this one shows that a missing target normally stops the shot; the
             // forced camera is what lifts that condition.
             c.hTarget = nullptr;
             EngineTestAccess::CameraForced() = true;
         },
         true},
        {"no weapon", [](strpostac& c) { c.pWeapon = nullptr; }, false},
        {"a weapon without its object", [](strpostac& c) { c.pWeapon->object = nullptr; }, false},
        {"a bot reloading", [](strpostac& c) {
             // A bot's phase reads fUpperTimer as its reload: below zero it is still busy and the
             // shot is refused, above zero it may fire. The next case changes only the sign.
             c.pActFaza = PostacMgrTestAccess::FindPhase(c.pDsc, "bot_strzela");
             c.fUpperTimer = -0.1f;
         },
         false},
        {"a bot ready", [](strpostac& c) {
             c.pActFaza = PostacMgrTestAccess::FindPhase(c.pDsc, "bot_strzela");
             c.fUpperTimer = 0.1f;
         },
         true},
    };
    for (const Case& k : cases) {
        ShootScene scene;
        strpostac& c = scene.Soldier("wrog", "strzela");
        k.set(c);
        EXPECT_EQ(PostacMgrTestAccess::StrzalWlasciwy(&c), k.fires ? 1 : 0) << k.what;
        EXPECT_EQ(ShootScene::Bullets(c).size(), k.fires ? 1u : 0u) << k.what;
        EXPECT_EQ(CountCalls("CSoundMgr::PlaySound3D"), k.fires ? 1u : 0u) << k.what;
        // The case without a weapon has no magazine left to look at. The weapon without its object
        // does, and must still hold its 10 rounds.
        if (c.pWeapon) EXPECT_EQ(c.pWeapon->magazine, k.fires ? 9 : 10) << k.what;
    }
}

// Losing sight does more than skip one shot: the call also takes bCanShoot away, so the soldier
// has to be granted the right again before it can fire. The round stays in the magazine.
TEST(CharacterShoot, OutOfSightAPhaseThatNamesNoTargetGivesTheRightUp) {
    ShootScene scene;
    strpostac& c = scene.Soldier("wrog", "strzela");
    c.bSeesTarget = false;
    EXPECT_EQ(PostacMgrTestAccess::StrzalWlasciwy(&c), 0);
    EXPECT_FALSE(c.bCanShoot);
    EXPECT_TRUE(ShootScene::Bullets(c).empty());
    EXPECT_EQ(c.pWeapon->magazine, 10);
}

TEST(CharacterShoot, AnEmptyMagazineCostsTheShotReloadsAndSendsThePhaseToItsReload) {
    ShootScene scene;
    // This is the phase with an on_reload line; it names the phase \"oslona\", where the soldier
    // must end up.
    strpostac& c = scene.Soldier("wrog", "strzela_do_oslony", {.magazine = 0});
    // The answer is 0 because the reload takes the place of the shot. The magazine is already full
    // when the call returns, with no bullet made on the way.
    EXPECT_EQ(PostacMgrTestAccess::StrzalWlasciwy(&c), 0);
    EXPECT_STREQ(c.pActFaza->name, "oslona");
    EXPECT_EQ(c.pWeapon->magazine, 30);
    EXPECT_TRUE(ShootScene::Bullets(c).empty());
    // The next shot goes.
    PostacMgr.SetFaza(&c, "strzela", 0);
    // Set again so that the sight check cannot hold this shot back, whatever the two phase changes
    // left in the field.
    c.bSeesTarget = true;
    EXPECT_EQ(PostacMgrTestAccess::StrzalWlasciwy(&c), 1);
    EXPECT_EQ(c.pWeapon->magazine, 29);
}

// Shots counted over two seconds of frames: the pace of a rifle, of bursts of
// three with their half-second pause, and of a shotgun.
TEST(CharacterShoot, ThePaceOfFireFollowsTheWeaponAndBurstsPauseAfterThree) {
    struct Case {
        const char* description;
        Weapon weapon;
        // Read as a cycle: for three entries the gaps 1, 2, 3 take them in turn and gap 4 starts
        // over, so the pause falls after every third shot.
        std::vector<float> gaps;   // between successive shots, repeating
    };
    // A magazine of 1000 cannot run empty in 256 frames, so no reload disturbs the measured gaps.
    const Case cases[] = {
        {"wrog", {.delay = 0.2f, .magazine = 1000}, {0.3f}},
        {"seria", {.delay = 0.2f, .magazine = 1000}, {0.16f, 0.16f, 0.5f}},
        {"wrog", {.delay = 0.5f, .shotgun = true, .magazine = 1000}, {0.1f}},
    };
    // A power of two is exact in binary, so the frame times carry no rounding error; 256 such
    // steps make the two seconds.
    constexpr float kStep = 1.0f / 128;
    for (const Case& k : cases) {
        ShootScene scene;
        strpostac& c = scene.Soldier(k.description, "strzela", k.weapon);
        PostacMgrTestAccess::FrameTime() = kStep;
        std::vector<float> shots;
        for (int frame = 0; frame < 256; ++frame) {
            c.fBurstPause -= kStep;   // as the character's step counts it down
            PostacMgrTestAccess::UpdateStrzal(&c);
            // A frame counts once however many tracers it made, so the six pellets of a shotgun
            // are one shot.
            if (!ShootScene::Bullets(c).empty()) shots.push_back(float(frame) * kStep);
            // Clears the table for the next frame. Without this the first bullet would still be
            // there and later frames would be taken for shots too.
            FX.RemoveAllFX();
        }
        // Five shots give four gaps, enough to pass through a burst's pause and into the next
        // burst.
        ASSERT_GE(shots.size(), 5u) << k.description;
        EXPECT_EQ(shots[0], 0.0f) << "the first shot of a phase comes at once";
        // A shot can only fall on a frame, so a gap may be off by up to one step: 0.3 s is 38.4
        // frames and comes out as 38 or 39. The extra hundredth absorbs rounding in the
        // subtraction.
        for (size_t i = 1; i < shots.size(); ++i)
            EXPECT_NEAR(shots[i] - shots[i - 1], k.gaps[(i - 1) % k.gaps.size()], kStep * 1.01f)
                << k.description << " gap " << i;
    }
}

// A bot reloads as part of firing its last round, so that shot still goes and the call answers 1,
// unlike the empty magazine above, which costs a shot. The rifle case shows that an ordinary round
// leaves the timer alone.
TEST(CharacterShoot, ABotReloadsAtItsLastRoundAndIsHeldBackByItsShotgunsRecoil) {
    struct Case {
        const char* what;
        Weapon weapon;
        int32_t magazineAfter;
        float upperTimerAfter;
        const char* upperBody;
    };
    // A negative upper timer holds a bot's fire, so the reload at -1.0 blocks it for longer than
    // the shotgun's recoil at -0.4.
    const Case cases[] = {
        {"the last round", {.magazine = 1}, 30, -1.0f, "gora_bron_oko_reload"},
        {"a rifle round", {.magazine = 5}, 4, 0.5f, ""},
        {"a shotgun round", {.shotgun = true, .magazine = 5}, 4, -0.4f, ""},
    };
    for (const Case& k : cases) {
        ShootScene scene;
        strpostac& c = scene.Soldier("wrog", "bot_strzela", k.weapon);
        // The three starting values differ from what a reload leaves behind, so a reload that
        // forgot one of them would show. The timer also has to be positive here or the bot could
        // not fire at all.
        c.fUpperTimer = 0.5f;
        c.burstCount = 2;
        c.animBotUp[0] = 0;
        ASSERT_EQ(PostacMgrTestAccess::StrzalWlasciwy(&c), 1) << k.what;
        EXPECT_EQ(c.pWeapon->magazine, k.magazineAfter) << k.what;
        EXPECT_FLOAT_EQ(c.fUpperTimer, k.upperTimerAfter) << k.what;
        EXPECT_STREQ(c.animBotUp, k.upperBody) << k.what;
        // Only the reload is required to reset the burst; for the other two cases the count is
        // left open.
        if (k.upperBody[0]) EXPECT_EQ(c.burstCount, 0) << k.what;
    }
}

// Single player fires the bullet itself; a server tests it at once (it hits
// the player's body straight ahead) and sends the shot; a client leaves the
// shot to the server's message.
TEST(CharacterShoot, TheNetworkRoleDecidesWhoFiresTheBullet) {
    struct Case {
        int netMode;
        size_t bullets;
        size_t shotSounds;
        size_t routedHits;
        int32_t shotsSent;
    };
    // The roles are 0 for single player, 1 for the server and 2 for a client.
    const Case cases[] = {{0, 1, 1, 0, 0}, {1, 0, 1, 1, 1}, {2, 0, 0, 0, 0}};
    for (const Case& k : cases) {
        ShootScene scene;
        strpostac& c = scene.Soldier("wrog", "strzela");
        MultiTestAccess::SetRole(NetRole(k.netMode));
        PostacMgrTestAccess::StrzalWlasciwy(&c);
        EXPECT_EQ(ShootScene::Bullets(c).size(), k.bullets) << k.netMode;
        // The shot's own sound comes before its hit (which may make sounds of its own).
        const std::vector<std::string> order = test::CallLog::Only({"CSoundMgr::PlaySound3D", "CMainGame::BulletHit"});
        // The position of the first BulletHit equals the number of sounds logged before it.
        // Without a hit, find returns the end and every sound counts: one for single player, none
        // for the client.
        const size_t shotSounds =
            size_t(std::find(order.begin(), order.end(), "CMainGame::BulletHit") - order.begin());
        EXPECT_EQ(shotSounds, k.shotSounds) << k.netMode;
        EXPECT_EQ(CountCalls("CMainGame::BulletHit"), k.routedHits) << k.netMode;
        EXPECT_EQ(test::CountSent(M_SHOT), k.shotsSent) << k.netMode;
        if (k.netMode == 1) {
            // The message carries the description's Unique_Id, the 7 given in Soldier, and the
            // muzzle as the shot's origin.
            EXPECT_EQ(MultiTestAccess::Shot().weapon, 7);
            EXPECT_NEAR(Length(MultiTestAccess::Shot().origin - ShootScene::Muzzle(c)), 0, 1e-3);
        }
    }
}

// A missing muzzle is reported but does not cancel the shot, in contrast to a rocket, which is not
// launched without its socket.
TEST(CharacterShoot, AMissingMuzzleSocketIsSaidAndTheShotLeavesFromTheFeet) {
    ShootScene scene;
    // The soldier stands off the origin so that a bullet leaving from its feet cannot be confused
    // with one leaving from a zero position.
    strpostac& c = scene.Soldier("bez_lufy", "strzela", {}, "Jurek", {40, 0, 0});
    // Reading the console here drops the lines written by the setup; the next read returns only
    // what the shot said.
    scene.NewConsole();
    ASSERT_EQ(PostacMgrTestAccess::StrzalWlasciwy(&c), 1);
    EXPECT_NE(scene.NewConsole().find("Postac Jurek nie czyta socketa strzalu: lufa"), std::string::npos);
    const std::vector<const strFX*> bullets = ShootScene::Bullets(c);
    ASSERT_EQ(bullets.size(), 1u);
    EXPECT_NEAR(Length(bullets[0]->position - c.vPos), 0, 1e-3);
}

// A target that cannot be found does not stop the rocket: it then flies along the socket's own
// forward axis, and the console names the missing target. An empty name does the same without a
// message. Only the missing socket prevents the launch.
TEST(CharacterShoot, ARocketFliesFromTheSocketAtTheNamedCharacterOrObject) {
    struct Case {
        const char* socket;
        const char* target;
        bool flies;
        const char* said;   // a console line part, or ""
    };
    const Case cases[] = {
        {"bron", "cel", true, ""},
        {"bron", "skrzynia", true, ""},
        {"bron", "", true, ""},
        {"bron", "nikt", true, "Marek nie ma celu rakiety: nikt"},
        {"lufa", "cel", false, "Marek nie ma socketa rakiety lufa"},
    };
    for (const Case& k : cases) {
        ShootScene scene;
        // Slot 1, because the scene's flash lives in slot 0.
        ShootScene::Effect(1, "rakieta");
        // The soldier gets a different weapon in hand, so the later check on the rocket's weapon
        // shows that it belongs to the launcher's description and not to the weapon carried.
        ItemDescription* launcher = ItemMgr.AddDescription();
        CopyText(launcher->Name, sizeof launcher->Name, "rlauncher");
        strpostac& c = scene.Soldier("wrog", "stoi");
        strpostac& aimed = scene.Character("wrog", "cel", {500, 0, 1000});
        HOBJECT crate = scene.Thing("skrzynia", {-300, 50, 800});
        // Drops the setup's console lines so that the search below sees only those of the launch.
        scene.NewConsole();

        PostacMgrTestAccess::FireRocket(&c, k.socket, k.target);
        const strFX* rocket = nullptr;
        for (const strFX& fx : FX.m_FX)
            if (fx.active && fx.name == std::string("rakieta")) rocket = &fx;
        if (k.said[0]) EXPECT_NE(scene.NewConsole().find(k.said), std::string::npos) << k.target;
        if (!k.flies) {
            EXPECT_EQ(rocket, nullptr) << k.socket;
            // There is neither a rocket to examine nor a socket to measure from in this case.
            continue;
        }
        ASSERT_NE(rocket, nullptr) << k.target;
        ERotation socketTurn;
        const Vec3 start = ShootScene::Muzzle(c, "bron", &socketTurn);
        // The direction for the empty and the unknown target; the two lines below replace it when
        // there is something to aim at.
        Vec3 along = socketTurn.forward;
        // A character is aimed at 64 above its position, since vPos lies at its feet, whereas an
        // object is aimed at its position itself.
        if (std::string(k.target) == "cel") along = Normalize(aimed.vPos + Vec3{0, 64, 0} - start);
        if (std::string(k.target) == "skrzynia") along = Normalize(crate->m_vPosition - start);
        EXPECT_TRUE(rocket->rocket);
        EXPECT_EQ(rocket->owner, c.hObject);
        EXPECT_EQ(rocket->weapon, launcher);
        EXPECT_NEAR(Length(rocket->position - start), 0, 1e-3) << k.target;
        EXPECT_NEAR(Length(rocket->orientation.forward - along), 0, 1e-4) << k.target;
    }
}

// The beam runs 4000 along the laser socket's aim and ends at the first thing
// it meets; a model without the socket switches the sight off.
TEST(CharacterShoot, TheLaserBeamEndsAtTheFirstHitAndGoesOffWithoutItsSocket) {
    struct Case {
        const char* description;
        bool wall;
        bool stays;
    };
    const Case cases[] = {{"wrog", false, true}, {"wrog", true, true}, {"bez_lufy", false, false}};
    for (const Case& k : cases) {
        ShootScene scene;
        strpostac& c = scene.Soldier(k.description, "stoi");
        // The box is 20 thick and placed at z = 600, so its near face lies at z = 590, the plane
        // used for the expected length below.
        coltest::MakeBox("sciana", {-500, -100, -10}, {500, 1000, 10});
        if (k.wall) ShootScene::AddMesh("sciana", {0, 0, 600});
        c.bLaser = true;
        // The ends are arbitrary but easy to recognize: {4, 5, 6} still being there afterwards
        // shows that the beam was not rewritten.
        c.laserSlot = LaserMgr.AddLaser({1, 2, 3}, {4, 5, 6}, 0x400000);
        // Keeps the sway out of the aim, so the beam can be compared with the socket's forward
        // axis alone.
        c.fSwayA = c.fSwayB = 0;
        PostacMgrTestAccess::UpdateLaser(&c);
        const strLaser beam = LaserMgr.GetBeam(c.laserSlot);
        EXPECT_EQ(c.bLaser, k.stays) << k.description;
        if (!k.stays) {
            EXPECT_NEAR(Length(beam.end - Vec3{4, 5, 6}), 0, 1e-6) << "the beam is left as it was";
            continue;
        }
        ERotation aim;
        const Vec3 start = ShootScene::Muzzle(c, "bron", &aim);
        EXPECT_NEAR(Length(beam.start - start), 0, 1e-3);
        // The distance along the beam to the plane z = 590. From a start at z = 20 it would be 570
        // for an aim straight down z, and longer for a slanted one, because a smaller forward.z
        // divides the same depth.
        const float length = k.wall ? (590 - start.z) / aim.forward.z : 4000;
        EXPECT_NEAR(Length(beam.end - (start + aim.forward * length)), 0, 0.5f) << k.wall;
    }
}

}  // namespace

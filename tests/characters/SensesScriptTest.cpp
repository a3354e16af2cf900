// What scripts and the network do to a character by name or id: teleporting,
// a phase by name, the phase a server sent, and the character's one 3D sound.
#include "audio/SoundMgr.h"
#include "multi/CMulti.h"
#include "platform/sound/SampleMedia.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundDevice.h"
#include "tests/characters/CharacterWorldSupport.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/PostacMgrTestAccess.h"

#include <vector>

namespace {

using charworld::CallLog;
using charworld::CharacterWorld;

// Both phases matter to the tests below: "estimate" is the one a teleported character must end up
// in, and "biegnie" is the one asked for by name or by network id.
const std::string kScript = charworld::Enemy("wrog", "", "faza estimate\nanimacja stoi\nfaza biegnie\nanimacja biegnie\n");

// The corpse and the living character share one name and the corpse is made first, so a search
// that stopped at the first match would move the wrong one. The call spells the name in capitals,
// which shows that case is ignored.
TEST(SensesScript, TeleportMovesTheFirstLivingCharacterOfThatName) {
    CharacterWorld world;
    world.ReadScript(kScript);
    strpostac* dead = world.Make("wrog", {0, 0, 0}, "Straznik");
    strpostac* alive = world.Make("wrog", {500, 0, 0}, "Straznik");
    ASSERT_TRUE(dead && alive);
    dead->bDead = true;
    // Leftovers of a walk under way. They all differ from the values checked after the teleport,
    // so a field that was not reset shows up; the cleared run mode is -1, not 0.
    alive->bMoving = true;
    alive->bPartnerRunning = true;
    alive->runToMode = 2;
    alive->placeCount = 3;
    alive->pointCount = 5;
    alive->points[0] = {1, 2, 3};

    CallLog log;
    const Vec3 to{-700, 20, 300};
    PostacMgr.TeleportCharacter("STRAZNIK", &to);
    EXPECT_EQ(dead->vPos.x, 0);
    EXPECT_EQ(alive->vPos.x, to.x);
    EXPECT_EQ(alive->vPos.z, to.z);
    // The first route point takes the destination even though the point count drops to 0, so no
    // old point stays at the front of the array.
    EXPECT_EQ(alive->points[0].x, to.x);
    EXPECT_FALSE(alive->bMoving);
    EXPECT_FALSE(alive->bPartnerRunning);
    EXPECT_EQ(alive->runToMode, -1);
    EXPECT_EQ(alive->placeCount, 0);
    EXPECT_EQ(alive->pointCount, 0);
    EXPECT_EQ(alive->pActPath, nullptr);   // no graph here
    // Order and number both count here: one SetPosition, then one SetFaza, so the phase starts
    // with the character already at its new place.
    EXPECT_EQ(CallLog::Only({"CPostacMgr::SetPosition", "CPostacMgr::SetFaza"}),
              (std::vector<std::string>{"CPostacMgr::SetPosition", "CPostacMgr::SetFaza"}));
    EXPECT_EQ(alive->pActFaza, PostacMgrTestAccess::FindPhase(alive->pDsc, "estimate"));
}

// The character starts at 5000, far outside the 600-unit floor, and lands inside it. The path and
// place found afterwards can therefore only belong to the destination.
TEST(SensesScript, TeleportFindsItsPlaceOnTheGraph) {
    CharacterWorld world;
    world.paths.Box({-600, -32, -600}, {600, 0, 600});
    // The graph has to exist before the teleport, since without one the path stays null, as in the
    // test above. The start point lies 100 above the floor's top at y 0.
    ASSERT_NE(world.paths.Grow({0, 100, 0}), nullptr);
    world.ReadScript(kScript);
    strpostac* c = world.Make("wrog", {5000, 0, 5000});
    ASSERT_NE(c, nullptr);
    const Vec3 to{100, 0, 100};
    PostacMgr.TeleportCharacter("wrog", &to);
    EXPECT_NE(c->pActPath, nullptr);
    EXPECT_NE(c->pActPlace, nullptr);
}

// A dead character, a ghost and an unknown name each give the console line; an empty name is
// passed over silently. In all four cases the one character present keeps its state.
TEST(SensesScript, TeleportingNobodyLivingPrintsAndChangesNothing) {
    struct Case {
        const char* name;
        bool dead, ghost;
        bool line;
    };
    for (const Case& k : {Case{"wrog", true, false, true}, Case{"wrog", false, true, true},
                          Case{"inny", false, false, true}, Case{"", false, false, false}}) {
        SCOPED_TRACE(std::string(k.name) + (k.dead ? " dead" : "") + (k.ghost ? " ghost" : ""));
        CharacterWorld world;
        world.ReadScript(kScript);
        strpostac* c = world.Make("wrog", {10, 0, 20});
        ASSERT_NE(c, nullptr);
        c->bDead = k.dead;
        c->bGhost = k.ghost;
        // A marker: a teleport that went through would set this count to 0, so a 4 afterwards
        // proves that the walk state was left alone too.
        c->pointCount = 4;
        CallLog log;
        const Vec3 to{900, 0, 900};
        PostacMgr.TeleportCharacter(k.name, &to);
        EXPECT_EQ(c->vPos.x, 10);
        EXPECT_EQ(c->pointCount, 4);
        EXPECT_EQ(CallLog::Count("CPostacMgr::SetFaza"), 0);
        EXPECT_EQ(world.ConsoleSaid(std::string("Nie znalazlem zywej postaci ") + k.name + " do teleportowania!"),
                  k.line);
    }
    CharacterWorld world;
    // A null name is turned away as quietly as an empty one, and the null position with it does no
    // harm. Only the start of the message is looked for, as there is no name to complete it.
    PostacMgr.TeleportCharacter(nullptr, nullptr);
    EXPECT_FALSE(world.ConsoleSaid("Nie znalazlem"));
}

TEST(SensesScript, SetFazaByNameAnswersZeroOnlyWhenALivingCharacterTookIt) {
    struct Case {
        const char* character;
        const char* phase;
        int result;   // 0 or non-zero
    };
    const Case cases[] = {
        {"Wartownik", "biegnie", 0}, {"WARTOWNIK", "biegnie", 0}, {"nikt", "biegnie", 1},
        {"Trup", "biegnie", 1},      {"", "biegnie", 1},          {nullptr, "biegnie", 1},
        {"Wartownik", "", 1},        {"Wartownik", nullptr, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.character ? k.character : "(null)") + " / " + (k.phase ? k.phase : "(null)"));
        CharacterWorld world;
        world.ReadScript(kScript);
        strpostac* guard = world.Make("wrog", {0, 0, 0}, "Wartownik");
        strpostac* corpse = world.Make("wrog", {100, 0, 0}, "Trup");
        ASSERT_TRUE(guard && corpse);
        corpse->bDead = true;
        CallLog log;
        const int result = PostacMgr.SetFazaByName(k.character, k.phase, 0);
        // Only zero against non-zero is compared, because the callers' contract is "0 means
        // taken"; the actual number is printed if the check fails.
        EXPECT_EQ(result != 0, k.result != 0) << result;
        // A refused request must not reach SetFaza at all, so the call count tells a refusal from
        // a phase change that was started and then failed.
        EXPECT_EQ(CallLog::Count("CPostacMgr::SetFaza"), k.result == 0 ? 1 : 0);
        if (k.result == 0) EXPECT_EQ(guard->pActFaza, PostacMgrTestAccess::FindPhase(guard->pDsc, "biegnie"));
        // A new character has no phase yet, so null proves that the corpse was left alone, even in
        // the case that asks for it by its own name.
        EXPECT_EQ(corpse->pActFaza, nullptr);
    }
}

TEST(SensesScript, NetworkIdsAndThePhaseAServerSent) {
    CharacterWorld world;
    world.ReadScript(kScript);
    strpostac* a = world.Make("wrog", {0, 0, 0}, "a");
    strpostac* b = world.Make("wrog", {100, 0, 0}, "b");
    ASSERT_TRUE(a && b);
    // The ids differ from the order of creation, so a lookup that took the id for an index would
    // fail.
    a->netId = 3;
    b->netId = 7;
    EXPECT_EQ(PostacMgr.FindCharacterByNetId(7), b);
    EXPECT_EQ(PostacMgr.FindCharacterByNetId(3), a);
    EXPECT_EQ(PostacMgr.FindCharacterByNetId(9), nullptr);

    const strFaza* run = PostacMgrTestAccess::FindPhase(b->pDsc, "biegnie");
    ASSERT_NE(run, nullptr);
    const Vec3 there{400, 5, 800};
    CallLog log;
    // Not a client: nothing follows the message.
    PostacMgr.SetFazaFromNetwork(b, run->id, &there);
    EXPECT_EQ(b->vPos.x, 100);
    EXPECT_EQ(CallLog::Count("CPostacMgr::SetFaza"), 0);

    MultiTestAccess::SetRole(NetRole::Client);
    // The phase is looked up before the position is applied: an unknown id drops the whole
    // message, and the character stays at x 100 instead of moving without its phase.
    PostacMgr.SetFazaFromNetwork(b, 999, &there);   // no such phase
    EXPECT_EQ(b->vPos.x, 100);
    EXPECT_EQ(CallLog::Count("CPostacMgr::SetFaza"), 0);
    PostacMgr.SetFazaFromNetwork(b, run->id, &there);
    EXPECT_EQ(b->vPos.x, there.x);
    EXPECT_EQ(b->vPos.z, there.z);
    // The engine object holds a position of its own. It must move together with the character's,
    // or the body would be drawn away from where the character is.
    EXPECT_EQ(b->hObject->m_vPosition.x, there.x);
    EXPECT_EQ(b->hObject->m_vPosition.z, there.z);
    // The log covers the two ignored messages as well, so a count of 1 means that this last
    // message alone changed the phase.
    EXPECT_EQ(CallLog::Count("CPostacMgr::SetFaza"), 1);
    EXPECT_EQ(b->pActFaza, run);
}

// The sound manager on a loopback device while it lives.
struct SoundOn {
    // The loopback device has to be the default before Init, which starts the manager on whatever
    // device is the default then.
    SoundOn() {
        plat::SoundDevice::UseLoopbackAsDefault(44100, 2);
        SoundMgr.Init();
    }
    // The reverse order of the constructor: the manager goes first, while its device setting still
    // stands.
    ~SoundOn() {
        SoundMgr.Destroy();
        plat::SoundDevice::UseLoopbackAsDefault(0);
    }
};

TEST(SensesScript, OneSoundACharacterAtItsPlaceWithItsRange) {
    CharacterWorld world;
    // 4410 mono samples at 44100 a second make a tenth of a second of silence; the wave file is
    // given their size in bytes, 8820.
    const std::vector<int16_t> silence(4410, 0);
    const std::vector<uint8_t> wave =
        plat::MakeWaveFile(plat::PcmFormat(1, 44100, 16), silence.data(), silence.size() * sizeof(int16_t));
    world.Write("sounds/wrog/krzyk.wav", std::string(wave.begin(), wave.end()));
    world.Write("sounds/wrog/stoj.wav", std::string(wave.begin(), wave.end()));
    // Declared after the world, so it is destroyed before it and the manager shuts down while the
    // world still exists.
    const SoundOn sound;
    world.ReadScript(kScript);
    strpostac* c = world.Make("wrog", {300, 40, -900});
    ASSERT_NE(c, nullptr);

    PostacMgrTestAccess::PlayCharacterSound(c, "sounds\\wrog\\krzyk.wav");
    ASSERT_NE(c->pSound, nullptr);
    strSound* first = c->pSound;
    EXPECT_STREQ(first->name, "sounds\\wrog\\krzyk.wav");
    EXPECT_FALSE(first->looping);
    EXPECT_TRUE(SoundMgr.IsPlaying(first));
    ASSERT_NE(first->buffer3D, nullptr);
    // The settings are read from the buffer's pending state, so the range of 4096 and the
    // character's position can be checked without any mixing.
    const plat::Sound3DBuffer::State state = first->buffer3D->Pending();
    EXPECT_EQ(state.maxDistance, 4096);
    EXPECT_EQ(state.position.x, 300);
    EXPECT_EQ(state.position.z, -900);

    // The next one replaces it; an empty name only silences.
    PostacMgrTestAccess::PlayCharacterSound(c, "sounds\\wrog\\stoj.wav");
    ASSERT_NE(c->pSound, nullptr);
    EXPECT_STREQ(c->pSound->name, "sounds\\wrog\\stoj.wav");
    // Counts the manager's own list. The character's pointer alone would not show a replaced sound
    // that was still left in the manager.
    auto count = [] {
        int n = 0;
        for (const strSound* s = SoundMgr.FirstSound(); s; s = s->next) ++n;
        return n;
    };
    EXPECT_EQ(count(), 1);
    PostacMgrTestAccess::PlayCharacterSound(c, "");
    EXPECT_EQ(c->pSound, nullptr);
    EXPECT_EQ(count(), 0);
}

}  // namespace

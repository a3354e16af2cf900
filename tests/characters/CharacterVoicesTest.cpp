// The enemies' shouted lines and their goggles: three lines at most at once,
// who never speaks, the first sighting's range, the echo that grows with the
// distance, the voice files by sound category and the alternative-voices
// option, the sample sets the build makes, and goggles kept on their socket.
#include "audio/SoundMgr.h"
#include "audio/WaveFile.h"
#include "base/GameSettings.h"
#include "platform/Paths.h"
#include "platform/Random.h"
#include "platform/sound/SampleMedia.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundDevice.h"
#include "tests/characters/CharacterWorldSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/PostacMgrTestAccess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using charworld::CharacterWorld;

constexpr int kRate = 22050;
// Five frames pass the 0.4 s at which a voice makes its first check, and the loops of 300 frames
// cover 30 s of game time.
constexpr float kFrame = 0.1f;

// The character world with the sound manager on a loopback output (a line
// plays until the test mixes past its end) and a tenth of a second of tone in
// every file of the usual voice sets and sound category 2's own set.
class VoiceWorld : public CharacterWorld {
public:
    // The order matters: the voice files exist before any line can ask for one, and the loopback
    // output is the default before SoundMgr.Init runs.
    VoiceWorld() {
        WriteVoices();
        plat::SoundDevice::UseLoopbackAsDefault(kRate, 2);
        SoundMgr.Init();
        // A fixed seed makes the random choices the same on every run, so the bounds on how many
        // enemies shout can't fail by chance.
        plat::SeedRandom(7);
        // The base constructor left the engine at frames of 1/30 s. The character manager keeps a
        // frame time of its own, so both are set.
        EngineTestAccess::FrameTime() = kFrame;
        PostacMgrTestAccess::FrameTime() = kFrame;
        m_pEnemy = Description("wrog");
    }
    // This body runs before the base class is destroyed, so the globals are reset while the data
    // tree still exists.
    ~VoiceWorld() {
        test::ResetAllGlobals();
        plat::SoundDevice::UseLoopbackAsDefault(0);
    }

    // Takes a free record in the manager's own table, so the caller must not delete it. Sound
    // category 3 uses the usual voice sets, one of the two categories that WriteVoices makes files
    // for.
    static strPostacDsc* Description(const char* name) {
        strPostacDsc* d = PostacMgrTestAccess::NewDescription();
        CopyText(d->name, sizeof d->name, name);
        d->sound_category = 3;
        d->HP = 100;
        return d;
    }
    // A character that sees its target that far away.
    static strpostac* Seeing(strPostacDsc* description, float distance) {
        strpostac* c = PostacMgrTestAccess::NewCharacter(description);
        c->vPos = {0, 0, distance};
        // Sight and both distances are set by hand because Frame runs only the voice functions,
        // with no call that would work them out from the positions.
        c->bSeesTarget = true;
        c->fTargetDist = distance;
        c->fCameraDist = distance;
        return c;
    }

    // One frame of the characters' voices: channels first, then each voice.
    static void Frame(const std::vector<strpostac*>& characters) {
        // The channel update releases ended lines and picks the one free channel that a voice may
        // take this frame. Run after the voices, it would leave them with the choice of the frame
        // before.
        PostacMgrTestAccess::UpdateVoiceChannels();
        for (strpostac* c : characters) PostacMgrTestAccess::UpdateVoice(c);
    }
    // Mixes the loopback output past the end of every line.
    static void MixPastLines() {
        // 22050 / 4 is 5512 sample frames, about a quarter of a second and longer than the 0.1 s
        // tone. The buffer holds two floats a frame for stereo, and Render is given the frame
        // count, hence the halving below.
        std::vector<float> out(size_t(kRate) / 4 * 2);
        SoundMgr.GetDevice()->Render(out.data(), out.size() / 2);
    }
    // The names of the sounds the manager holds.
    static std::vector<std::string> Lines() {
        // Reads the manager's own list, while BusyChannels reads the character manager's table.
        // Checking both shows that a released line leaves no sound behind.
        std::vector<std::string> names;
        for (const strSound* s = SoundMgr.FirstSound(); s; s = s->next) names.emplace_back(s->name);
        return names;
    }
    static int BusyChannels() {
        int busy = 0;
        for (const strSound* s : PostacMgrTestAccess::VoiceSounds()) busy += s != nullptr;
        return busy;
    }

    // Points into the manager's table. ReadScript frees all descriptions first, so a test that
    // calls it must not use this pointer afterwards.
    strPostacDsc* m_pEnemy = nullptr;

private:
    void WriteVoices() const {
        std::vector<int16_t> tone(size_t(kRate) / 10);
        // A sawtooth from -5000 to 4800 that repeats every 50 samples. The sum is unsigned and
        // wraps below zero; narrowing to 16 bits brings the negative value back, so i = 0 gives
        // -5000.
        for (size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<int16_t>((i % 50) * 200 - 5000);
        const std::vector<uint8_t> wave =
            plat::MakeWaveFile(plat::PcmFormat(1, kRate, 16), tone.data(), tone.size() * sizeof(int16_t));
        // Built from the iterators and not from a C string, so the zero bytes of the wave stay in.
        const std::string bytes(wave.begin(), wave.end());
        // Category 2 uses some files in more than one group, so those are written again with the
        // same bytes.
        for (int32_t category : {3, 2})
            for (bool alternative : {false, true})
                for (int group = 0; group < CPostacMgr::kVoiceGroups; ++group)
                    for (int pick = 0; pick < CPostacMgr::VoiceGroupSize(category, group); ++pick) {
                        char file[128];
                        // A failed ASSERT leaves only this function, not the constructor that
                        // called it; the function must return void for the macro to compile.
                        ASSERT_TRUE(CPostacMgr::VoiceFile(category, alternative, group, pick, file, sizeof file));
                        std::string relative(file);
                        // The game's paths use backslashes, while the tree's Write is given
                        // forward slashes.
                        for (char& ch : relative)
                            if (ch == '\\') ch = '/';
                        Write(relative, bytes);
                    }
    }
};

// The group a file of the usual set belongs to by its number, -1 for another file.
int GroupOf(const std::string& name) {
    // The last match is needed because the folder name begins with \En too. In
    // voices\EnemyRM\En18.wav the search from the end lands on the file, which gives 18 and so
    // group 1.
    const size_t at = name.rfind("\\En");
    if (at == std::string::npos) return -1;
    const int number = std::stoi(name.substr(at + 3, 2));
    if (number < 1 || number > 67) return -1;
    // The limits are the running sums of the usual group sizes 17, 30, 10 and 10, so a change to
    // those sizes must be made here as well.
    return number <= 17 ? 0 : number <= 47 ? 1 : number <= 57 ? 2 : 3;
}

// Nothing is mixed during the 300 frames, so no line can end and the channels fill up and stay
// full. The eight enemies stand 500 to 1200 away, well inside the range of a first sighting.
TEST(CharacterVoices, AtMostThreeLinesPlayAtOnceAndAnEndedLineFreesItsChannel) {
    VoiceWorld world;
    std::vector<strpostac*> enemies;
    for (int i = 0; i < 8; ++i) enemies.push_back(VoiceWorld::Seeing(world.m_pEnemy, 500.0f + 100.0f * float(i)));

    int most = 0;
    for (int frame = 0; frame < 300; ++frame) {
        VoiceWorld::Frame(enemies);
        const int held = int(VoiceWorld::Lines().size());
        EXPECT_LE(held, PostacMgrTestAccess::kVoiceChannels) << "frame " << frame;
        most = std::max(most, held);
    }
    // Shows that the limit was really reached; the check inside the loop would also pass if nobody
    // spoke.
    EXPECT_EQ(most, PostacMgrTestAccess::kVoiceChannels);
    EXPECT_EQ(VoiceWorld::BusyChannels(), PostacMgrTestAccess::kVoiceChannels);
    PostacMgrTestAccess::UpdateVoiceChannels();
    EXPECT_EQ(PostacMgrTestAccess::FreeVoice(), -1);

    // The lines end: their channels are emptied and released, and the first
    // one is free again.
    VoiceWorld::MixPastLines();
    // Mixing only ends the lines. Their channels are given back by this update.
    PostacMgrTestAccess::UpdateVoiceChannels();
    EXPECT_EQ(VoiceWorld::BusyChannels(), 0);
    EXPECT_TRUE(VoiceWorld::Lines().empty());
    EXPECT_EQ(PostacMgrTestAccess::FreeVoice(), 0);

    // Leaving the world stops what still plays.
    for (int frame = 0; frame < 100 && VoiceWorld::BusyChannels() == 0; ++frame) VoiceWorld::Frame(enemies);
    // Without a line still playing, the checks after OnExitWorld would prove nothing.
    ASSERT_GT(VoiceWorld::BusyChannels(), 0);
    PostacMgr.OnExitWorld();
    EXPECT_EQ(VoiceWorld::BusyChannels(), 0);
    EXPECT_TRUE(VoiceWorld::Lines().empty());
    // No channel update comes in between, so OnExitWorld itself has to leave the first channel as
    // the free one.
    EXPECT_EQ(PostacMgrTestAccess::FreeVoice(), 0);
}

// The plain enemy is the control: it speaks within the same 300 frames, which gives the silence of
// the other three its meaning.
TEST(CharacterVoices, PartnersSilentDescriptionsAndShutUpPhasesNeverSpeak) {
    struct Case {
        const char* name;
        bool partner, silent, shutUp;
        bool speaks;
    };
    const Case cases[] = {
        {"enemy", false, false, false, true},
        {"partner", true, false, false, false},
        {"silent", false, true, false, false},
        {"shut_up", false, false, true, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A new world for each case seeds the random numbers again and starts with empty channels,
        // so the cases differ only in their flags.
        VoiceWorld world;
        strPostacDsc* d = VoiceWorld::Description(k.name);
        d->partner = k.partner;
        d->silent = k.silent;
        strpostac* c = VoiceWorld::Seeing(d, 800);
        c->bPartner = k.partner;
        if (k.shutUp) {
            // The ban belongs to the phase the character is in, so the character needs a current
            // phase before the flag can be set.
            c->pActFaza = PostacMgrTestAccess::NewPhase(d);
            c->pActFaza->shut_up = true;
        }
        bool spoke = false;
        for (int frame = 0; frame < 300 && !spoke; ++frame) {
            VoiceWorld::Frame({c});
            spoke = !VoiceWorld::Lines().empty();
            VoiceWorld::MixPastLines();
        }
        EXPECT_EQ(spoke, k.speaks);
    }
}

TEST(CharacterVoices, AFirstSightingBeyond3000IsSilentAndLaterLinesMayStillCome) {
    VoiceWorld world;
    // Each enemy has its first check (0.4 s in) alone, on a free channel, and
    // no second one before the next enemy comes.
    int shouted = 0;
    for (int i = 0; i < 12; ++i) {
        strpostac* c = VoiceWorld::Seeing(world.m_pEnemy, 3000);
        for (int frame = 0; frame < 5; ++frame) VoiceWorld::Frame({c});
        // The flag is set whether or not the enemy shouted, so the one in three that stays silent
        // has used up its first sighting too.
        EXPECT_TRUE(c->bVoiceSighted);
        for (const std::string& line : VoiceWorld::Lines()) {
            EXPECT_EQ(GroupOf(line), 0) << line;
            ++shouted;
        }
        // Ends and releases this enemy's line, so that the next one finds a free channel and no
        // line is counted twice.
        VoiceWorld::MixPastLines();
        PostacMgrTestAccess::UpdateVoiceChannels();
    }
    // Two in three shout.
    EXPECT_GE(shouted, 5);
    // Two in three of 12 is 8 on average. Fewer than 12 shows that the choice can also fall on
    // silence.
    EXPECT_LT(shouted, 12);

    strpostac* far = VoiceWorld::Seeing(world.m_pEnemy, 3001);
    for (int frame = 0; frame < 5; ++frame) VoiceWorld::Frame({far});
    // At 3001, one unit past the range, the sighting still counts as made. That is why the line
    // that comes later is from group 1 and not from group 0.
    EXPECT_TRUE(far->bVoiceSighted);
    EXPECT_TRUE(VoiceWorld::Lines().empty());
    // Seen on, more than 4 s after the last line, it repeats itself.
    std::vector<std::string> later;
    // Stops on the very frame a line starts, so the time since the last line is still exactly 0
    // when it is checked below.
    for (int frame = 0; frame < 300 && later.empty(); ++frame) {
        VoiceWorld::Frame({far});
        later = VoiceWorld::Lines();
    }
    ASSERT_EQ(later.size(), 1u);
    EXPECT_EQ(GroupOf(later[0]), 1) << later[0];
    EXPECT_EQ(far->fSinceVoice, 0.0f);
}

// The delay is 0.06 times the distance, held between 120 and 420. So 2500 gives 150 and 5000 gives
// 300, while the bounds are met at 2000 and 7000.
TEST(CharacterVoices, EchoDelayGrowsWithTheCameraDistanceWithinItsBounds) {
    const struct {
        float distance;
        float delay;
    } cases[] = {{0, 120}, {1000, 120}, {2000, 120}, {2500, 150}, {5000, 300}, {6999, 419.94f}, {7000, 420},
                 {20000, 420}};
    for (const auto& k : cases) EXPECT_NEAR(PostacMgrTestAccess::VoiceEchoDelay(k.distance), k.delay, 1e-3f) << k.distance;
}

TEST(CharacterVoices, ALineIsPlacedWhereItsSpeakerStandsWithItsEchoAndRange) {
    for (bool alternative : {false, true}) {
        SCOPED_TRACE(alternative ? "alternative voices" : "usual voices");
        VoiceWorld world;
        // Set for each new world, and before PlayVoice, because the option decides the folder of
        // the file that is loaded.
        GameSettings.m_bVoices = alternative;
        strpostac* c = VoiceWorld::Seeing(world.m_pEnemy, 5000);
        c->vPos = {100, 20, 5000};
        PostacMgrTestAccess::UpdateVoiceChannels();
        // Called directly, so neither chance nor the sighting rules decide whether a line comes.
        // It still needs the channel update above, which picks the channel.
        PostacMgrTestAccess::PlayVoice(c, 2);
        ASSERT_EQ(VoiceWorld::BusyChannels(), 1);
        const strSound* s = PostacMgrTestAccess::VoiceSounds()[0];
        const std::string name = s->name;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The \En after the folder keeps EnemyRM apart from EnemyRMN.
        EXPECT_EQ(name.rfind(alternative ? "voices\\EnemyRMN\\En" : "voices\\EnemyRM\\En", 0), 0u) << name;
        EXPECT_EQ(GroupOf(name), 2) << name;

        plat::SoundEffectSlot* echo = s->buffer->FindEffect(plat::SoundEffectKind::Echo);
        ASSERT_NE(echo, nullptr);
        plat::EchoParams p;
        ASSERT_EQ(echo->GetEchoParameters(&p), plat::SoundResult::Ok);
        EXPECT_FLOAT_EQ(p.wetDryMix, 26);
        EXPECT_FLOAT_EQ(p.feedback, 50);
        // 5000 × 0.06 = 300, the same on both sides.
        EXPECT_FLOAT_EQ(p.leftDelay, 300);
        EXPECT_FLOAT_EQ(p.rightDelay, 300);
        EXPECT_EQ(p.panDelay, 0);
        ASSERT_NE(s->buffer3D, nullptr);
        const plat::Sound3DBuffer::State placed = s->buffer3D->Pending();
        EXPECT_FLOAT_EQ(placed.maxDistance, 5048);
        EXPECT_FLOAT_EQ(placed.position.x, 100);
        EXPECT_FLOAT_EQ(placed.position.y, 20);
        EXPECT_FLOAT_EQ(placed.position.z, 5000);
        EXPECT_TRUE(SoundMgr.IsPlaying(PostacMgrTestAccess::VoiceSounds()[0]));
        EXPECT_EQ(c->fSinceVoice, 0.0f);
        // The channel is taken: no second line starts this frame.
        PostacMgrTestAccess::PlayVoice(c, 3);
        // Two channels are still empty, yet the second call is refused: a channel update offers
        // one channel, and a new one is offered only by the next update.
        EXPECT_EQ(VoiceWorld::BusyChannels(), 1);
    }
}

TEST(CharacterVoices, FilesByCategoryGroupAndTheAlternativeVoicesOption) {
    struct Case {
        int32_t category;
        bool alternative;
        int group, pick;
        const char* file;   // null: refused
    };
    // In the usual sets the file number is the sizes of the earlier groups, plus the pick within
    // its group, plus one: group 1, pick 29 is 17 + 29 + 1 = 47. A pick of 17 in group 0 wraps to
    // 0 and gives En01. Category 2 follows no such run, and its Sk10 serves both group 0 and group
    // 3.
    const Case cases[] = {
        {0, false, 0, 0, "voices\\EnemyRM\\En01.wav"},
        {0, true, 0, 16, "voices\\EnemyRFN\\En17.wav"},
        {0, false, 0, 17, "voices\\EnemyRM\\En01.wav"},   // picks come round within the group
        {3, false, 1, 0, "voices\\EnemyRM\\En18.wav"},
        {3, true, 1, 29, "voices\\EnemyRMN\\En47.wav"},
        {3, false, 2, 0, "voices\\EnemyRM\\En48.wav"},
        {3, false, 2, 9, "voices\\EnemyRM\\En57.wav"},
        {3, false, 3, 0, "voices\\EnemyRM\\En58.wav"},
        {3, false, 3, 9, "voices\\EnemyRM\\En67.wav"},
        {4, true, 0, 0, "voices\\EnemyOTN\\En01.wav"},
        {5, false, 0, 0, "voices\\EnemyOT\\En01.wav"},
        {5, true, 0, 0, "voices\\EnemySMN\\En01.wav"},
        {1, false, 0, 0, "voices\\EnemyAQ\\En01.wav"},
        {-1, true, 0, 0, "voices\\EnemyAQN\\En01.wav"},
        {2, false, 0, 0, "voices\\EnemyB\\Sk01.wav"},
        {2, false, 0, 3, "voices\\EnemyB\\Sk10.wav"},
        {2, true, 1, 1, "voices\\EnemyBN\\Sk05.wav"},
        {2, false, 2, 0, "voices\\EnemyB\\Sk02.wav"},
        {2, false, 2, 5, "voices\\EnemyB\\Sk09.wav"},
        {2, false, 3, 1, "voices\\EnemyB\\Sk06.wav"},
        {2, false, 3, 2, "voices\\EnemyB\\Sk10.wav"},
        {3, false, 4, 0, nullptr},
        {3, false, -1, 0, nullptr},
        {3, false, 0, -1, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.category) + (k.alternative ? " N " : " ") + std::to_string(k.group) + " " +
                     std::to_string(k.pick));
        // Filled beforehand to show that a refusal empties the buffer instead of leaving the old
        // text in it.
        char file[64] = "junk";
        EXPECT_EQ(CPostacMgr::VoiceFile(k.category, k.alternative, k.group, k.pick, file, sizeof file),
                  k.file != nullptr);
        EXPECT_STREQ(file, k.file ? k.file : "");
    }
    // A path that does not fit is refused, not cut.
    char tiny[16];
    // The path voices\EnemyRM\En01.wav needs 24 bytes with its terminator, and only 16 are there.
    EXPECT_FALSE(CPostacMgr::VoiceFile(3, false, 0, 0, tiny, sizeof tiny));
    EXPECT_STREQ(tiny, "");
    // Group sizes: the usual sets and category 2's own lines.
    const int usual[] = {17, 30, 10, 10}, own[] = {4, 3, 6, 2};
    for (int g = 0; g < CPostacMgr::kVoiceGroups; ++g) {
        EXPECT_EQ(CPostacMgr::VoiceGroupSize(3, g), usual[g]);
        EXPECT_EQ(CPostacMgr::VoiceGroupSize(2, g), own[g]);
    }
    EXPECT_EQ(CPostacMgr::VoiceGroupSize(3, 4), 0);
}

TEST(CharacterVoices, SampleSetsHoldEveryLineAsAShortDistinctMonoWave) {
    const std::string previousRoot = plat::DataRoot();
    plat::SetDataRoot(ZORV_SOURCE_DATA_DIR);
    std::set<std::string> files;
    // Holds the sample bytes themselves, so two files with the same sound count once.
    std::set<std::vector<uint8_t>> sounds;
    for (int32_t category : {3, 2})
        for (bool alternative : {false, true})
            for (int group = 0; group < CPostacMgr::kVoiceGroups; ++group)
                for (int pick = 0; pick < CPostacMgr::VoiceGroupSize(category, group); ++pick) {
                    char file[64];
                    ASSERT_TRUE(CPostacMgr::VoiceFile(category, alternative, group, pick, file, sizeof file));
                    // Category 2 reaches some files through more than one group; each file is
                    // loaded and measured once.
                    if (!files.insert(file).second) continue;
                    CWaveFile wave;
                    ASSERT_TRUE(wave.LoadWaveFromFile(file)) << file;
                    EXPECT_EQ(wave.m_Format.channels, 1) << file;
                    const double seconds = double(wave.m_Data.size()) / wave.m_Format.avgBytesPerSec;
                    EXPECT_GE(seconds, 0.2) << file;
                    EXPECT_LE(seconds, 0.6) << file;
                    sounds.insert(wave.m_Data);
                }
    plat::SetDataRoot(previousRoot);
    // 67 lines in each usual folder and 10 in each of category 2's.
    EXPECT_EQ(files.size(), 2u * 67 + 2u * 10);
    // Equal counts mean that no two files hold the same samples.
    EXPECT_EQ(sounds.size(), files.size());
}

TEST(CharacterGoggles, GogglesFollowTheirSocketAndAMissingSocketIsSaid) {
    CharacterWorld world;
    pathworld::InstallBoxModel("models\\gogle.x", {-4, -2, -2}, {4, 2, 2});
    // The tiny model has only the sockets oczy and bron, so brak is missing on purpose. Both
    // descriptions name the goggles' model, so slepy has goggles but nowhere to put them.
    world.ReadScript(charworld::Enemy("wrog", "gogle models\\gogle.x\nsocket_gogle oczy\n") +
                     charworld::Enemy("slepy", "gogle models\\gogle.x\nsocket_gogle brak\n"));
    strpostac* c = world.Make("wrog", {0, 0, 1000});
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->hGoggles, nullptr);

    const struct {
        Vec3 at;
        ERotation facing;
    } places[] = {{{0, 0, 1000}, ERotation{}}, {{300, 40, -200}, ERotation(1.0f, 0, 0)}};
    for (const auto& [at, facing] : places) {
        SCOPED_TRACE(at.x);
        Engine.SetObjectPositionAndRotation(c->hObject, &at, &facing);
        // The socket hangs on the head bone, so the bones are refreshed after the move and before
        // the goggles are placed; otherwise the goggles would be set from the old pose.
        CharacterWorld::PlaceBones(c);
        PostacMgrTestAccess::UpdateGoggles(c);
        Vec3 socket;
        ERotation socketRotation;
        ASSERT_TRUE(Engine.GetSocketPosition(c->hObject, "oczy", &socket, &socketRotation));
        // The head is 160 up and the socket 10 in front of it.
        EXPECT_NEAR(socket.y, at.y + 160, 0.01f);
        EXPECT_NEAR(Length(socketRotation.forward - facing.forward), 0.0f, 1e-4f);
        Vec3 goggles;
        Engine.GetObjectPosition(c->hGoggles, &goggles);
        EXPECT_NEAR(Length(goggles - socket), 0.0f, 0.01f);
        ERotation gogglesRotation;
        Engine.GetObjectRotation(c->hGoggles, &gogglesRotation);
        EXPECT_NEAR(Length(gogglesRotation.forward - socketRotation.forward), 0.0f, 1e-4f);
    }

    strpostac* blind = world.Make("slepy", {500, 0, 1000});
    ASSERT_NE(blind, nullptr);
    Vec3 before;
    Engine.GetObjectPosition(blind->hGoggles, &before);
    PostacMgrTestAccess::UpdateGoggles(blind);
    EXPECT_TRUE(world.ConsoleSaid("slepy nie ma socketa gogli brak"));
    Vec3 after;
    Engine.GetObjectPosition(blind->hGoggles, &after);
    // Compared exactly: without a socket the goggles must not be moved at all.
    EXPECT_EQ(Length(after - before), 0.0f);
}

}  // namespace

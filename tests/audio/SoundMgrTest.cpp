// The sound manager on a loopback output: the volume curve and clamps, the
// sound gate, the echo variant, one-shot lifetimes, handles checked against
// the live list, lost buffers, effects and the failure messages.
#include "base/TextUtils.h"
#include "tests/audio/AudioTestSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <functional>

namespace {

using namespace audiotest;

// Drives the program's shared SoundMgr with wave files written into a test tree, then reads the
// outcome back from the sound buffers, the manager's counts and the console. A test creates sounds
// by name, acts on them through the returned handles, and calls Render where playback has to move
// on before a check. Tests of messages print a marker line first; the console is then read in
// index order and the list restarts at the marker, so text printed earlier cannot satisfy a check.
// Settings, the current level and the skip flag are shared as well, so a loop that changes one has
// to set it again for each case.
std::vector<std::string> LinesSince(const std::string& marker) {
    std::vector<std::string> lines;
    for (int i = 0; i < Console::kLines; ++i) {
        std::string line = Console.GetLine(i);
        if (line == marker)
            lines.clear();
        else
            lines.push_back(line);
    }
    return lines;
}

// Reads the attenuation in hundredths of a decibel, where 0 is full volume and -10000 is silence.
// The start value 1 lies outside that range, so a call that reported Ok without writing a result
// would still fail the comparison.
int32_t Volume(strSound* s) {
    int32_t v = 1;
    EXPECT_EQ(s->buffer->GetVolume(&v), plat::SoundResult::Ok);
    return v;
}

// The scale runs from -10000 (left) to 10000 (right). The start value 1 matches no expected pan,
// so a result left unwritten shows up.
int32_t Pan(strSound* s) {
    int32_t v = 1;
    EXPECT_EQ(s->buffer->GetPan(&v), plat::SoundResult::Ok);
    return v;
}

// The tree is a member, so each test starts with a new one, and SetUp adds the 4410-sample mono
// wave most tests share. Tests write their other waves themselves.
class SoundMgrTest : public testing::Test {
protected:
    void SetUp() override { WriteMonoWave(tree, "s/mono.wav", 4410); }
    // Pulls frames out of the loopback output, which is what moves playback on: a sound does not
    // reach its end in a test until enough frames are rendered. The buffer holds two floats a
    // frame, for left and right. A failed ASSERT here leaves only this helper, not the test that
    // called it.
    void Render(size_t frames) {
        std::vector<float> out(frames * 2);
        ASSERT_TRUE(tree.Device().Render(out.data(), frames));
    }
    ManagerTree tree;
};

// Each row runs one setter and compares one value read back. From 0.5 down, the checked points
// lose 2500 for each halving: 0.5 is -2000, 0.25 is -4500, 0.125 is -7000. Volume 0 gives the
// floor of -10000, and inputs outside 0 to 1 land on the nearer end.
TEST_F(SoundMgrTest, VolumeCurveAndClamps) {
    // Two sounds are needed: the range rows read buffer3D, which the 3D sound has, while the pan
    // rows run on the 2D one.
    strSound* s3 = SoundMgr.CreateSound3D("s\\mono.wav", true, false);
    strSound* s2 = SoundMgr.CreateSound2D("s\\mono.wav", false);
    ASSERT_TRUE(s3 && s2);
    ASSERT_TRUE(s3->buffer3D);
    using Act = std::function<void(strSound*)>;
    using Read = std::function<int64_t(strSound*)>;
    const Read volume = Volume, pan = Pan;
    // Distances are scaled by 1000 and rounded so that floats can be compared as integers: a
    // minimum of 0.1 reads as 100. Pending() holds the values set so far, so no commit is needed
    // before reading.
    const Read maxDistance = [](strSound* s) { return std::llround(s->buffer3D->Pending().maxDistance * 1000.0); };
    const Read minDistance = [](strSound* s) { return std::llround(s->buffer3D->Pending().minDistance * 1000.0); };
    const Read frequency = [](strSound* s) {
        uint32_t f = 0;
        EXPECT_EQ(s->buffer->GetFrequency(&f), plat::SoundResult::Ok);
        return int64_t(f);
    };
    // These helpers return the setter call with its argument bound, so the table can hold it and
    // the loop can run it later on the sound the row asks for.
    auto setVolume = [](float v) -> Act { return [v](strSound* s) { SoundMgr.SetVolume(s, v); }; };
    auto percent = [](double p) -> Act { return [p](strSound* s) { SoundMgr.SetAttenuationPercent(s, p); }; };
    auto setPan = [](float p) -> Act { return [p](strSound* s) { SoundMgr.SetPan(s, p); }; };
    auto range = [](float r) -> Act { return [r](strSound* s) { SoundMgr.SetRange(s, r); }; };
    auto hertz = [](float f) -> Act { return [f](strSound* s) { SoundMgr.SetFrequency(s, f); }; };
    struct Case {
        const char* what;
        bool twoD;
        Act act;
        Read read;
        int64_t expected;
    };
    // Range rows show the minimum distance at a tenth of the maximum, with the range itself raised
    // to at least 1: 0.5 gives 1 and 0.1, 1000 gives 1000 and 100. Frequencies are held within 100
    // to 200000 and lose their fraction, so 22050.7 becomes 22050. Percentages are held within 0
    // to 100 and count 100 units each, so 37.5 gives -3750.
    const Case cases[] = {
        {"volume 1", false, setVolume(1.0f), volume, 0},
        {"volume 0.75", false, setVolume(0.75f), volume, -1000},
        {"volume 0.5", false, setVolume(0.5f), volume, -2000},
        {"volume 0.25", false, setVolume(0.25f), volume, -4500},
        {"volume 0.125", false, setVolume(0.125f), volume, -7000},
        {"volume 0", false, setVolume(0.0f), volume, -10000},
        {"volume 1.5", false, setVolume(1.5f), volume, 0},
        {"volume -1", false, setVolume(-1.0f), volume, -10000},
        {"master 0.25 on a sound kept at 1", false,
         [](strSound* s) {
             // Volume first, master second: a master change has to reach a sound whose volume was
             // set before it. The result is that of volume 0.5, not 0.25.
             SoundMgr.SetVolume(s, 1.0f);
             SoundMgr.SetMasterVolume(0.25f);
         },
         volume, -2000},
        {"volume 0.5 under master 0.25", false,
         [](strSound* s) {
             // The opposite order. Master 0.25 acts as a factor of 0.5, so 0.5 x 0.5 = 0.25, and
             // the curve gives -4500 for that.
             SoundMgr.SetMasterVolume(0.25f);
             SoundMgr.SetVolume(s, 0.5f);
         },
         volume, -4500},
        {"attenuation 150%", false, percent(150.0), volume, -10000},
        {"attenuation -5%", false, percent(-5.0), volume, 0},
        {"attenuation 37.5%", false, percent(37.5), volume, -3750},
        {"pan 2", true, setPan(2.0f), pan, 10000},
        {"pan -0.25", true, setPan(-0.25f), pan, -2500},
        {"pan -3", true, setPan(-3.0f), pan, -10000},
        {"range 0.5: max", false, range(0.5f), maxDistance, 1000},
        {"range 0.5: min", false, range(0.5f), minDistance, 100},
        {"range 1000: max", false, range(1000.0f), maxDistance, 1000000},
        {"range 1000: min", false, range(1000.0f), minDistance, 100000},
        {"frequency -5", false, hertz(-5.0f), frequency, 100},
        {"frequency 50", false, hertz(50.0f), frequency, 100},
        {"frequency 22050.7", false, hertz(22050.7f), frequency, 22050},
        {"frequency 300000", false, hertz(300000.0f), frequency, 200000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The master volume belongs to the manager, not to a sound. Without this reset, a row that
        // lowers it to 0.25 would shift the volumes expected by the rows after it.
        SoundMgr.SetMasterVolume(1.0f);
        strSound* s = c.twoD ? s2 : s3;
        c.act(s);
        EXPECT_EQ(c.read(s), c.expected);
    }
    float master = 0.0f;
    // The getter returns the factor in use, 0.5, which is the square root of the 0.25 passed in.
    // Code that saves the master and sets it again from the getter would therefore change it.
    SoundMgr.SetMasterVolume(0.25f);
    SoundMgr.GetMasterVolume(&master);
    EXPECT_EQ(master, 0.5f);
    EXPECT_EQ(AttenuationOfVolume(0.5f), -2000);
}

// Two kept sounds tell the two halves of the rule apart: one already plays when the gate closes,
// the other is asked to start while it is closed.
TEST_F(SoundMgrTest, TheGateStopsNewSoundsButNotPlayingOnes) {
    strSound* playing = SoundMgr.CreateSound2D("s\\mono.wav", false);
    strSound* stopped = SoundMgr.CreateSound2D("s\\mono.wav", false);
    ASSERT_TRUE(playing && stopped);
    SoundMgr.PlaySound(playing, true);
    // close(true) shuts the gate and close(false) opens it again. Both gates act on state outside
    // the manager, so each is reopened before the next one is tried.
    struct Gate {
        const char* what;
        std::function<void(bool)> close;
    } gates[] = {
        {"sound 0", [](bool closed) { GameSettings.sound = !closed; }},
        {"a pending cutscene stop", [](bool closed) { EngineTestAccess::Skipping() = closed; }},
    };
    for (const Gate& g : gates) {
        SCOPED_TRACE(g.what);
        g.close(true);
        EXPECT_EQ(SoundMgr.CreateSound2D("s\\mono.wav", false), nullptr);
        EXPECT_EQ(SoundMgr.CreateSound3D("s\\mono.wav", false, false), nullptr);
        SoundMgr.PlaySound2D("s\\mono.wav", 1.0f, 0.0f);
        const Vec3 at{1.0f, 2.0f, 3.0f};
        SoundMgr.PlaySound3D("s\\mono.wav", &at, 100.0f);
        SoundMgr.PlaySound(stopped, false);
        // PlaySound2D and PlaySound3D return nothing to check, so the count shows their refusal:
        // still the two sounds made before the loop.
        EXPECT_EQ(SoundMgr.GetSoundCount(), 2);
        EXPECT_FALSE(SoundMgr.IsPlaying(stopped));
        EXPECT_TRUE(SoundMgr.IsPlaying(playing));
        g.close(false);
        // The same handle starts once the gate is open, so the refused play did no lasting harm to
        // the sound.
        SoundMgr.PlaySound(stopped, false);
        EXPECT_TRUE(SoundMgr.IsPlaying(stopped));
        // Stopped again for the next gate, which expects this sound to be silent while closed.
        SoundMgr.StopSound(stopped);
    }
}

// The byte counts tell which file was loaded, at two bytes a sample: 1000 samples give 2000 bytes,
// and the 3000 of the variant give 6000. The name is checked too, because the sound keeps the name
// of the file it was really made from.
TEST_F(SoundMgrTest, EchoVariantInALevelWithEcho) {
    WriteMonoWave(tree, "s/x.wav", 1000);
    WriteMonoWave(tree, "s/x_echo.wav", 3000);
    WriteMonoWave(tree, "s/solo.wav", 1000);
    WriteMonoWave(tree, "s/noext", 1500);
    strai level;
    // The echo flag is read through the current level, so changing it on this one object is enough
    // to switch between rows.
    GameAI.m_pCurrentLevel = &level;
    struct Case {
        bool echo;
        const char* file;
        const char* loaded;
        // In the upper-case row the extension is replaced by "_echo.wav" as a whole, while the
        // rest of the name keeps the case it was given in.
        uint32_t bytes;
    } cases[] = {
        {false, "s\\x.wav", "s\\x.wav", 2000},
        {true, "s\\x.wav", "s\\x_echo.wav", 6000},
        {true, "S\\X.WAV", "S\\X_echo.wav", 6000},
        {true, "s\\solo.wav", "s\\solo.wav", 2000},   // no variant on disk
        {true, "s\\noext", "s\\noext", 3000},         // no "." to replace
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        level.echo = c.echo;
        strSound* s = SoundMgr.CreateSound2D(c.file, false);
        ASSERT_TRUE(s);
        EXPECT_STREQ(s->name, c.loaded);
        EXPECT_EQ(s->buffer->Bytes(), c.bytes);
    }
    // The cache is searched under the variant's name: a wave cached under its
    // plain name is not used once a variant exists.
    level.echo = true;
    ASSERT_TRUE(SoundMgr.PreloadSound("s\\x.wav"));
    // With the plain file emptied, its 2000 bytes remain in the cache alone. Getting 6000 bytes
    // below proves that the variant was looked for first.
    tree.Write("s/x.wav", "");
    strSound* s = SoundMgr.CreateSound2D("s\\x.wav", false);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->buffer->Bytes(), 6000u);
}

// Names are lengthened with "./" steps, which add two characters each and still lead to the same
// file. That way one pair of waves serves several lengths around the limit.
TEST_F(SoundMgrTest, LongNames) {
    // A name whose echo variant would not fit in 255 characters loads as it is.
    const std::string folder = "s/" + std::string(120, 'a') + "/";
    const std::string leaf = std::string(120, 'b');
    WriteMonoWave(tree, folder + leaf + ".wav", 1000);
    WriteMonoWave(tree, folder + leaf + "_echo.wav", 3000);
    strai level;
    level.echo = true;
    GameAI.m_pCurrentLevel = &level;
    const std::string name = folder + leaf + ".wav";
    // The lengths noted below are built on this one: 2 + 120 + 1 + 120 + 4 = 247.
    ASSERT_EQ(name.size(), 247u);
    const std::string longer = "s/" + std::string(120, 'a') + "/./" + leaf + ".wav";   // 249: base + "_echo.wav" = 254
    strSound* fits = SoundMgr.CreateSound2D(longer.c_str(), false);
    ASSERT_TRUE(fits);
    EXPECT_EQ(fits->buffer->Bytes(), 6000u);
    // Here the part before the extension has 251 characters, and with the 9 of "_echo.wav" the
    // variant would need 260. The plain name still fits at exactly 255, so the plain wave is
    // loaded even though a variant exists.
    const std::string tooLong = "s/" + std::string(120, 'a') + "/././././" + leaf + ".wav";   // 255
    strSound* plain = SoundMgr.CreateSound2D(tooLong.c_str(), false);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->buffer->Bytes(), 2000u);
    EXPECT_STREQ(plain->name, tooLong.c_str());

    // Over 255 characters: refused with a message.
    const std::string overlong = "s/" + std::string(120, 'a') + "/" + std::string(140, '.') + "/x.wav";
    Console.Print("--- mark");
    EXPECT_EQ(SoundMgr.CreateSound2D(overlong.c_str(), false), nullptr);
    std::vector<std::string> lines = LinesSince("--- mark");
    // Guards the index below. Only the first line is compared, so further lines after the message
    // are allowed.
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(lines[0], "ERROR: SoundMgr.cpp  *** Sound file name longer than 255 characters!");
}

// One-shots are swept when a sound is created, not when they end, so the total count and the
// playing count differ in between.
TEST_F(SoundMgrTest, AFinishedOneShotStaysCountedUntilTheNextCreate) {
    WriteMonoWave(tree, "s/short.wav", 441);
    SoundMgr.PlaySound2D("s\\short.wav", 1.0f, 0.0f);
    EXPECT_EQ(SoundMgr.GetSoundCount(), 1);
    EXPECT_EQ(SoundMgr.GetPlayingSoundCount(), 1);
    // The wave has 441 samples, so 4410 frames carry playback well past its end.
    Render(4410);
    EXPECT_EQ(SoundMgr.GetPlayingSoundCount(), 0);
    EXPECT_EQ(SoundMgr.GetSoundCount(), 1) << "finished, but kept until the next creation";
    const strSound* finished = SoundMgr.FirstSound();
    EXPECT_TRUE(SoundMgr.IsLive(finished));

    strSound* kept = SoundMgr.CreateSound2D("s\\mono.wav", false);
    ASSERT_TRUE(kept);
    // The count is 1 both before and after because the sweep removes the finished one-shot and the
    // new sound takes its place.
    EXPECT_EQ(SoundMgr.GetSoundCount(), 1);
    EXPECT_EQ(SoundMgr.FirstSound(), kept);
    // The released one-shot's handle is no longer taken (unless the new sound
    // happens to have been made at the same address).
    if (finished != kept) EXPECT_FALSE(SoundMgr.IsLive(finished));

    // A one-shot still playing survives a creation; a kept sound survives its end.
    const Vec3 at{0.0f, 0.0f, 10.0f};
    SoundMgr.PlaySound3D("s\\short.wav", &at, 1000.0f);
    SoundMgr.PlaySound(kept, false);
    ASSERT_TRUE(SoundMgr.CreateSound2D("s\\mono.wav", false));
    // The kept sound, the one-shot still playing and the sound just created. The last one has
    // never been played, yet it is not a one-shot and stays.
    EXPECT_EQ(SoundMgr.GetSoundCount(), 3);
    Render(8820);
    ASSERT_TRUE(SoundMgr.CreateSound2D("s\\mono.wav", false));
    // By now both the one-shot and the kept sound have run out. The sweep takes the one-shot and
    // the creation adds one, so the total stays at 3; without the sweep it would be 4.
    EXPECT_EQ(SoundMgr.GetSoundCount(), 3);
    EXPECT_TRUE(SoundMgr.IsLive(kept));
}

// A handle is a plain pointer that may outlive its sound, so the manager has to look it up in the
// live list before touching what it points to. A method that takes a handle and skips the lookup
// would fail here.
TEST_F(SoundMgrTest, HandlesActOnlyWhileInTheLiveList) {
    strSound* a = SoundMgr.CreateSound3D("s\\mono.wav", false, true);
    strSound* b = SoundMgr.CreateSound2D("s\\mono.wav", true);
    ASSERT_TRUE(a && b);
    SoundMgr.ReleaseAllSounds();
    EXPECT_EQ(SoundMgr.GetSoundCount(), 0);
    // Engine objects and characters still hold a and b and use them on their
    // way out: each call is a no-op (under AddressSanitizer any touch would show).
    const Vec3 at{1.0f, 1.0f, 1.0f};
    const DSFXEcho echo;
    for (strSound* stale : {a, b}) {
        SoundMgr.PlaySound(stale, true);
        SoundMgr.SetVolume(stale, 0.5f);
        SoundMgr.SetAttenuationPercent(stale, 10.0);
        SoundMgr.SetPan(stale, 0.5f);
        SoundMgr.SetFrequency(stale, 22050.0f);
        SoundMgr.SetRange(stale, 100.0f);
        SoundMgr.SetSoundPosition(stale, &at);
        SoundMgr.SetEchoFX(stale, &echo);
        SoundMgr.SetEchoParameters(stale, &echo);
        SoundMgr.StopSound(stale);
        EXPECT_FALSE(SoundMgr.IsPlaying(stale));
        SoundMgr.ReleaseSound(stale);
    }
    strSound* c = SoundMgr.CreateSound2D("s\\mono.wav", false);
    ASSERT_TRUE(c);
    SoundMgr.ReleaseSound(c);
    SoundMgr.ReleaseSound(c);   // a second release is harmless too
    EXPECT_EQ(SoundMgr.GetSoundCount(), 0);
    SoundMgr.ReleaseSound(nullptr);
    EXPECT_FALSE(SoundMgr.IsPlaying(nullptr));
}

// A lost buffer comes back without its samples, so a play has to restore it and fill it again.
// Comparing the bytes tells a real refill from a buffer that was merely restored.
TEST_F(SoundMgrTest, ALostBufferIsRestoredAndRefilledOrGivenUp) {
    const std::vector<uint8_t> file = WaveImage(1, kRate, 16, Sine(4410, 0.25f));
    tree.WriteBytes("s/lost.wav", file);
    // The samples start after the 44-byte header of the image.
    const std::vector<uint8_t> wave(file.begin() + 44, file.end());
    strSound* s = SoundMgr.CreateSound2D("s\\lost.wav", false);
    ASSERT_TRUE(s);
    const uint32_t size = s->buffer->Bytes();

    s->buffer->SimulateLoss(3);   // back on the fourth try
    SoundMgr.PlaySound(s, false);
    EXPECT_TRUE(SoundMgr.IsPlaying(s));
    EXPECT_EQ(BufferBytes(*s->buffer, 0, size), wave);

    // Lost for good (the sound focus is elsewhere): the tries are bounded and
    // the play is skipped rather than the main thread held.
    s->buffer->SimulateLoss(1000);
    SoundMgr.PlaySound(s, false);
    EXPECT_FALSE(SoundMgr.IsPlaying(s));
    uint32_t status = 0;
    ASSERT_EQ(s->buffer->GetStatus(&status), plat::SoundResult::Ok);
    // The buffer is still marked lost, so a later play can try again, as the next step does.
    EXPECT_TRUE(status & plat::kStatusBufferLost);

    // Refilled from the cache when the file is gone; played unfilled when
    // neither has it.
    ASSERT_TRUE(SoundMgr.PreloadSound("s\\lost.wav"));
    tree.Write("s/lost.wav", "");
    // Zero failed tries: the buffer returns at the first attempt but has lost its contents, so the
    // play below must refill it.
    s->buffer->SimulateLoss(0);
    SoundMgr.PlaySound(s, false);
    EXPECT_TRUE(SoundMgr.IsPlaying(s));
    EXPECT_EQ(BufferBytes(*s->buffer, 0, size), wave);
    ASSERT_TRUE(SoundMgr.UnloadSound("s\\lost.wav"));
    s->buffer->SimulateLoss(0);
    SoundMgr.PlaySound(s, false);
    EXPECT_TRUE(SoundMgr.IsPlaying(s));
    // With no source left, the restored buffer stays at zeros, which is silence for 16-bit
    // samples. The sound still counts as playing, and the console reports the loading problem.
    EXPECT_EQ(BufferBytes(*s->buffer, 0, size), std::vector<uint8_t>(size, 0));
    EXPECT_TRUE(ConsoleHas("ERROR in CSoundMgr::PlaySound(): Sound loading problem!"));
}

// The whole output after the marker is compared, spacer lines of one blank included, so an added,
// missing or reordered line fails.
TEST_F(SoundMgrTest, FailureMessages) {
    tree.WriteBytes("s/stereo.wav", WaveImage(2, kRate, 16, Sine(2000, 0.2f)));
    struct Case {
        const char* what;
        // Stored as a function so that the creation runs after the marker is printed, not while
        // the table is being built.
        std::function<strSound*()> create;
        std::vector<std::string> lines;
    } cases[] = {
        {"a stereo wave as a 3D sound", [] { return SoundMgr.CreateSound3D("s\\stereo.wav", false, false); },
         {" ", "ERROR in SoundMgr.cpp:", "WaveFileName: s\\stereo.wav", "CreateSoundBuffer() failed...",
          "DSERR_INVALIDPARAM", "---> 3D Sound have to be mono!", " "}},
        {"a missing wave", [] { return SoundMgr.CreateSound2D("s\\none.wav", false); },
         {"ERR #1: There's no disk file!", "ERROR: SoundMgr.cpp  *** Sound loading problem!",
          "WaveFileName: s\\none.wav", " "}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Console.Print("--- mark");
        EXPECT_EQ(c.create(), nullptr);
        EXPECT_EQ(LinesSince("--- mark"), c.lines);
    }
    // A failed creation must leave no half-made sound in the live list.
    EXPECT_EQ(SoundMgr.GetSoundCount(), 0);
    EXPECT_TRUE(SoundMgr.CreateSound2D("s\\stereo.wav", false)) << "a stereo wave is a fine 2D sound";
}

// The effect list in the sound's record and the effects on its buffer are checked side by side,
// since the two can differ.
TEST_F(SoundMgrTest, EffectsAreAddedOncePerKind) {
    strSound* s = SoundMgr.CreateSound2D("s\\mono.wav", true);
    ASSERT_TRUE(s);
    const DSFXEcho first{30.0f, 40.0f, 200.0f, 300.0f, 1};
    const DSFXEcho second{60.0f, 10.0f, 420.0f, 420.0f, 0};
    SoundMgr.SetEchoFX(s, &first);
    SoundMgr.SetEchoFX(s, &second);   // already there: nothing
    EXPECT_EQ(s->effectCount, 1u);
    plat::EchoParams got;
    ASSERT_EQ(s->buffer->FindEffect(plat::SoundEffectKind::Echo)->GetEchoParameters(&got), plat::SoundResult::Ok);
    // Still the delay of the first call: SetEchoFX does not update an echo that is already there.
    // Changing it takes SetEchoParameters, as the next step shows.
    EXPECT_EQ(got.leftDelay, 200.0f);
    SoundMgr.SetEchoParameters(s, &second);
    ASSERT_EQ(s->buffer->FindEffect(plat::SoundEffectKind::Echo)->GetEchoParameters(&got), plat::SoundResult::Ok);
    EXPECT_EQ(got.leftDelay, 420.0f);
    // Null parameters are accepted: the reverb is added all the same.
    SoundMgr.SetReverbFX(s, nullptr);
    EXPECT_EQ(s->effectCount, 2u);
    EXPECT_TRUE(s->buffer->FindEffect(plat::SoundEffectKind::Reverb));

    // A full record takes no eleventh effect.
    strSound* full = SoundMgr.CreateSound2D("s\\mono.wav", true);
    ASSERT_TRUE(full);
    full->effectCount = strSound::kMaxEffects;
    // Filling the record with another kind matters: if an echo were listed, the call would stop
    // because it is already there, and the full record would not be tested.
    for (auto& kind : full->effects) kind = plat::SoundEffectKind::Reverb;
    SoundMgr.SetEchoFX(full, &first);
    EXPECT_EQ(full->effectCount, strSound::kMaxEffects);
    EXPECT_FALSE(full->buffer->FindEffect(plat::SoundEffectKind::Echo));

    // A sound made without effects refuses them; the effect stays counted.
    strSound* plain = SoundMgr.CreateSound2D("s\\mono.wav", false);
    ASSERT_TRUE(plain);
    Console.Print("--- mark");
    SoundMgr.SetEchoFX(plain, &first);
    EXPECT_EQ(LinesSince("--- mark"), std::vector<std::string>{"ERROR: SetFX() Echo failed..."});
    EXPECT_EQ(plain->effectCount, 1u);
}

TEST_F(SoundMgrTest, TraceLinesGoToTheTechsLog) {
    GameSettings.raporttechs = true;
    SoundMgr.PlaySound2D("s\\mono.wav", 1.0f, 0.0f);
    // The nesting of the lines shows the path: PlaySound2D starts its sound through the handle
    // version of PlaySound, which returns first.
    EXPECT_EQ(tree.Read("!techs.txt"), "PlaySound 2D\nPlaySound hSnd\nexiting PlaySound hSnd\nexiting PlaySound 2D\n");
}

// Uses the plain AudioTree instead of the fixture, because the test has to run Init itself with an
// output that fails.
TEST(SoundMgrWithoutDevice, FailedInitLeavesEverySoundSilent) {
    AudioTree tree;
    // Both files exist, so the null sound and the missing music player below come from the missing
    // device, not from a failed load.
    WriteMonoWave(tree, "s/mono.wav", 441);
    tree.WriteBytes("m/song.ogg", OggImage(4410, 2, kRate));
    plat::SoundDevice::UseLoopbackAsDefault(kRate, 3);   // an output that cannot open
    SoundMgr.Init();
    // Changed again as soon as Init has used it, so that the output that cannot open is not left
    // behind for later tests.
    plat::SoundDevice::UseLoopbackAsDefault(0);
    EXPECT_TRUE(ConsoleHas("Sound Initialize Failed... (DirectSoundCreate8)"));
    EXPECT_EQ(SoundMgr.GetDevice(), nullptr);
    EXPECT_EQ(SoundMgr.CreateSound2D("s\\mono.wav", false), nullptr);
    SoundMgr.PlaySound2D("s\\mono.wav", 1.0f, 0.0f);
    const Vec3 at{};
    SoundMgr.SetListenerPosition(&at);
    SoundMgr.CommitDeferredSettings();
    SoundMgr.Music_Play("m\\song.ogg", true);
    EXPECT_EQ(SoundMgr.GetMusicPlayer(), nullptr);
    EXPECT_EQ(SoundMgr.GetSoundCount(), 0);
    // Destroy has to cope with a manager whose Init failed.
    SoundMgr.Destroy();
}

} // namespace

// An object's looping sound (started within twice its range while its script
// variable is set, stopped beyond or when the variable goes, carried along when
// the object moves) and the voice lines of actions with their subtitles.
#include "audio/SoundMgr.h"
#include "base/TextKeys.h"
#include "level/GameAI.h"
#include "platform/sound/SampleMedia.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundDevice.h"
#include "tests/objects/EngineObjectTestSupport.h"
#include "tests/ui/PanelTestAccess.h"
#include "ui/Panel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using objtest::EnabledAction;
using objtest::ObjectTree;


// The object tree with a sound device playing into memory and short silent waves.
class SoundTree : public ObjectTree {
public:
    // The loopback device must be made the default before SoundMgr.Init, so that the manager
    // starts on it and the tests need no sound hardware.
    SoundTree() {
        plat::SoundDevice::UseLoopbackAsDefault(44100, 2);
        SoundMgr.Init();
        GameSettings.Debug = 1;
    }
    void WriteWave(const std::string& name) const {
        // 441 samples at 44100 Hz make 10 ms of mono silence.
        const std::vector<int16_t> silence(441, 0);
        const std::vector<uint8_t> wave =
            plat::MakeWaveFile(plat::PcmFormat(1, 44100, 16), silence.data(), silence.size() * sizeof(int16_t));
        Write(name, std::string(wave.begin(), wave.end()));
    }
};

// Walks one object through starts and stops in order, each step building on the state the last one
// left. With a range of 500 the limit is 1000 and inclusive: 1000 plays, 1001 stops.
TEST(ObjectSound, PlaysWithinTwiceItsRangeWhileItsVariableIsSet) {
    SoundTree tree;
    tree.WriteWave("sounds/hum.wav");
    HOBJECT h = ObjectTree::AddAt(OT_MESH, {});
    Engine.SetObjectName(h, "generator");
    Engine.SetObjectSound(h, "sounds\\hum.wav", 500, "prad");
    // The record stays the same through all steps; only its handle is filled when the sound starts
    // and emptied when it stops.
    ObjectSound* sound = h->pObjectSound;

    struct Step {
        const char* what;
        float cameraDistance;
        bool variable;
        bool playing;
        const char* line;   // the newest console line after the step, when it says something
    } steps[] = {
        {"far, variable unset", 1200, false, false, nullptr},
        {"near, variable unset", 999, false, false, "generator ma miec dzwiek, ale zmienna nie ustawiona: prad"},
        {"near, variable set", 999, true, true, "generator wlacza dzwiek sounds\\hum.wav"},
        {"variable unset again", 999, false, false, "generator wylacza dzwiek sounds\\hum.wav"},
        {"set again", 800, true, true, "generator wlacza dzwiek sounds\\hum.wav"},
        {"beyond twice the range", 1001, true, false, "generator jestem poza zasiegiem - wylaczam dzwiek"},
        {"back within", 1000, true, true, "generator wlacza dzwiek sounds\\hum.wav"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.variable)
            GameAI.SetVariable("prad");
        else
            GameAI.UnsetVariable("prad");
        // The distance is written straight into the object, so no camera has to be placed.
        h->m_fCameraDistance = s.cameraDistance;
        EngineObject.UpdateObjectSound(h);
        EXPECT_EQ(sound->handle != nullptr, s.playing);
        if (s.playing) {
            EXPECT_TRUE(SoundMgr.IsPlaying(sound->handle));
            EXPECT_TRUE(sound->handle->looping);
            // The buffer gets the same doubled range, 2 * 500, as its maximum distance.
            EXPECT_FLOAT_EQ(sound->handle->buffer3D->Pending().maxDistance, 1000.0f);
        }
        if (s.line) EXPECT_EQ(ObjectTree::Line(0), s.line);
    }
    // The steps start the sound three times and stop it twice, so exactly one is left. A stop that
    // only dropped the handle would leave more.
    EXPECT_EQ(SoundMgr.GetSoundCount(), 1);   // each stop released its sound
}

// With an empty variable name nothing gates the sound but the world frame: at 199 it stays silent,
// at 200 it starts.
TEST(ObjectSound, WithoutAVariableItPlaysFromFrame200AndFollowsTheObject) {
    SoundTree tree;
    tree.WriteWave("sounds/hum.wav");
    HOBJECT h = ObjectTree::AddAt(OT_MESH, {10, 0, 0});
    Engine.SetObjectSound(h, "sounds\\hum.wav", 300, "");
    h->m_fCameraDistance = 100;
    MainGame.SetWorldFrame(199);
    EngineObject.UpdateObjectSound(h);
    EXPECT_EQ(h->pObjectSound->handle, nullptr);
    MainGame.SetWorldFrame(200);
    EngineObject.UpdateObjectSound(h);
    strSound* playing = h->pObjectSound->handle;
    ASSERT_NE(playing, nullptr);
    const plat::SoundVector at = playing->buffer3D->Pending().position;
    EXPECT_EQ(at.x, 10.0f);

    const Vec3 moved{400, 50, -20};
    // Moving the object carries the playing sound along by itself; the position is read before
    // UpdateObjectSound runs again.
    Engine.SetObjectPosition(h, &moved);
    const plat::SoundVector now = playing->buffer3D->Pending().position;
    EXPECT_EQ((Vec3{now.x, now.y, now.z}), moved);
    EngineObject.UpdateObjectSound(h);
    // A further update within range keeps the sound that is playing and does not start it afresh.
    EXPECT_EQ(h->pObjectSound->handle, playing);   // still the same sound
}

// --- voices ------------------------------------------------------------------

struct VoiceCase {
    const char* what;
    const char* rusko;
    const char* dallan;
    const char* other;
    const char* enemy;
    // Counts only when the enemy field is the one chosen: true looks in EnemyVN, false in EnemyV.
    bool voicesSetting;
    const char* path;   // the file looked for
};

// The fields are tried in the order rusko, dallan, other, enemy, and the first that is not empty
// wins. No wave is written, so each case ends in the missing-file message, whose path reveals the
// folder chosen.
TEST(Voice, TheFirstVoiceFieldPicksItsFolderAndAMissingFileClearsTheSubtitles) {
    const VoiceCase cases[] = {
        {"rusko first", "r1", "d1", "o1", "e1", true, "voices\\Rusko\\r1.wav"},
        {"dallan", "", "d1", "o1", "e1", true, "voices\\Dallan\\d1.wav"},
        {"other", "", "", "o1", "e1", true, "voices\\Other\\o1.wav"},
        {"enemy with the voices setting", "", "", "", "e1", true, "voices\\EnemyVN\\e1.wav"},
        {"enemy without it", "", "", "", "e1", false, "voices\\EnemyV\\e1.wav"},
    };
    for (const VoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        SoundTree tree;
        GameSettings.m_bVoices = c.voicesSetting;
        ActionParams a = EnabledAction();
        SET(a.voiceRusko, c.rusko);
        SET(a.voiceDallan, c.dallan);
        SET(a.voiceOther, c.other);
        SET(a.voiceEnemy, c.enemy);
        HOBJECT h = ObjectTree::AddAt(OT_MESH, {});
        Engine.SetActionParams(h, &a);
        // Old lines are put up first, so that empty ones afterwards show they were cleared and not
        // just never set.
        Panel.SetSubtitleLines("stara", "linia", "trzecia");
        EngineObject.PlayVoice(h);
        EXPECT_EQ(ObjectTree::Line(0), std::string(c.path) + " nie istnieje!");
        for (const char* line : PanelTestAccess::SubtitleStrings()) EXPECT_STREQ(line, "");
        EXPECT_EQ(SoundMgr.GetSoundCount(), 0);
    }
}

// The voice name serves twice, as the wave's file name and as the key of its subtitle in the text
// file.
TEST(Voice, APresentLineShowsItsSubtitleAndPlays) {
    SoundTree tree;
    tree.WriteWave("voices/Rusko/plyta01.wav");
    // The star divides the text into subtitle lines: two here, with the third left empty. The file
    // must be written before TextKeys.Init, which loads it.
    tree.Write("scripts/text_keys.txt", ">plyta01 Drzwi sie otworzyly*Szybko!\n");
    TextKeys.Init();
    ActionParams a = EnabledAction();
    SET(a.voiceRusko, "plyta01");
    HOBJECT h = ObjectTree::AddAt(OT_MESH, {});
    Engine.SetActionParams(h, &a);
    EngineObject.PlayVoice(h);
    EXPECT_STREQ(PanelTestAccess::SubtitleStrings()[0], "Drzwi sie otworzyly");
    EXPECT_STREQ(PanelTestAccess::SubtitleStrings()[1], "Szybko!");
    EXPECT_STREQ(PanelTestAccess::SubtitleStrings()[2], "");
    // Ends the test when nothing plays, since the sound taken next is dereferenced.
    ASSERT_EQ(SoundMgr.GetSoundCount(), 1);
    const strSound* voice = SoundMgr.FirstSound();
    EXPECT_EQ(voice->buffer3D, nullptr);   // a 2D sound
    EXPECT_FLOAT_EQ(voice->volume, 1.0f);
}

}  // namespace

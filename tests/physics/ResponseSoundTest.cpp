// Impact sounds of a body's contacts: how fast and how far away an impact is
// audible, how loud it is, and which of the body's two collision sounds
// plays it. Real sounds on the sound manager's loopback output, which keeps a
// started sound playing until it is rendered.
#include "tests/physics/ResponseTestSupport.h"

#include "audio/SoundMgr.h"
#include "engine/Camera.h"
#include "platform/sound/SoundBuffer.h"
#include "platform/sound/SoundDevice.h"
#include "tests/audio/AudioTestSupport.h"

#include <cmath>

namespace {

using resptest::ResponseScene;

// Checks PlayImpactSounds by writing contacts into the simulation by hand and reading back what
// the call leaves in the body: which of its two sounds plays, at what volume, and the attenuation
// remembered for each. ImpactScene brings up the sound manager and lends one body two sounds;
// Impact replaces the contact list with a single contact and makes the call. Which sound is chosen
// depends on what is still playing and on the remembered attenuations, so a table case gets a
// fresh scene.
constexpr double kRange = 1000.0;

class ImpactScene : public ResponseScene {
public:
    ImpactScene() {
        // Set before Init, so that the manager comes up on the loopback output.
        plat::SoundDevice::UseLoopbackAsDefault(audiotest::kRate, 2);
        SoundMgr.Init();
        const std::vector<uint8_t> wave =
            audiotest::WaveImage(1, audiotest::kRate, 16, audiotest::Sine(audiotest::kRate, 0.25f));
        Write("sounds/knock.wav", std::string_view(reinterpret_cast<const char*>(wave.data()), wave.size()));
        body = Place(0);
        body->m_Params.collisionSoundValue = float(kRange);
        // Two separate sounds of the same file, since one has to be able to start while the other
        // is busy.
        for (strSound*& s : body->m_pCollisionSound) {
            s = SoundMgr.CreateSound2D("sounds\\knock.wav", false);
            EXPECT_NE(s, nullptr);
        }
        const Vec3 listener{0, 0, 0};
        Camera.SetPosition(&listener);
    }
    ~ImpactScene() {
        // This destructor runs before the base one, which deletes the body. The body therefore
        // outlives the sounds, and clearing its pointers first keeps them from dangling.
        for (strSound*& s : body->m_pCollisionSound) s = nullptr;
        SoundMgr.Destroy();
        plat::SoundDevice::UseLoopbackAsDefault(0);
    }

    // One impact at this closing speed, this far from the listener.
    void Impact(double speed, double distance) {
        ERigidBodyContact c = Contact(body, {distance, 0, 0}, {0, 1, 0});
        // A closing contact has a negative dVrel: speed 10.5 is written as -10.5, and a negative
        // speed makes the contact separate.
        c.dVrel = -speed;
        SetContacts({c});
        RigidBodySimulation.PlayImpactSounds(0);
    }
    bool Playing(int i) const { return SoundMgr.IsPlaying(body->m_pCollisionSound[i]); }
    int32_t Volume(int i) const {
        // The expected volumes lie between -10000 and 0, so a 1 left standing by a failed
        // GetVolume matches none of them.
        int32_t v = 1;
        body->m_pCollisionSound[i]->buffer->GetVolume(&v);
        return v;
    }

    ERigidBodyPhysics* body = nullptr;
};

TEST(ResponseImpactSound, LoudnessFollowsSpeedAndDistance) {
    struct Case {
        const char* what;
        double speed, distance;
        bool plays;
        double attenuation;   // percent, before the manager clamps it
    };
    // The speed part falls linearly from 20 at speed 10 to 0 at 410, so 10.5 gives 399.5 * 20 /
    // 400 = 19.975.
    const double speedPart = (400 - 0.5) * 20 / 400;   // at 10.5
    // The distance part grows from 0 at a quarter of the range to 30 at 0.95 of it: at 500 it is
    // 250 * 30 / 700 = 10.71, which makes 30.69 in all. At the range itself 18 + 100 = 118 is
    // remembered unclamped.
    const Case cases[] = {
        {"speed 10 is silent", 10.0, 0, false, 0},
        {"10.5 near the listener: the speed part only", 10.5, 0.2 * kRange, true, speedPart},
        {"10.5 in the middle band", 10.5, 0.5 * kRange, true, speedPart + 0.25 * kRange * 30 / (0.7 * kRange)},
        {"at 0.95 of the range the distance part is 30", 10.5, 0.95 * kRange, true, speedPart + 30},
        {"at exactly the range the distance part is 100", 50, kRange, true, (400 - 40) * 20.0 / 400 + 100},
        {"beyond the range nothing plays", 300, 1.01 * kRange, false, 0},
        {"at 410 the speed part is gone: full volume", 410, 0, true, 0},
        {"separating contacts make no sound", -20, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImpactScene scene;
        scene.Impact(c.speed, c.distance);
        EXPECT_EQ(scene.Playing(1), c.plays);
        EXPECT_FALSE(scene.Playing(0));
        if (!c.plays) {
            EXPECT_EQ(scene.body->m_dLastAttenuation[1], 0.0);
            continue;
        }
        EXPECT_NEAR(scene.body->m_dLastAttenuation[1], c.attenuation, 1e-9);
        const double clamped = std::clamp(c.attenuation, 0.0, 100.0);
        // Percent times 100, cut toward zero: 19.975 becomes -1997, and 118 is clamped to -10000.
        EXPECT_EQ(scene.Volume(1), int32_t(-100.0 * clamped));
    }
}

// An idle sound wins even where a busy one would give way: with the second busy at 50 and the
// impact at 19.975, the first is used. With both busy, the impact needs an attenuation no greater
// than the remembered one, and the second is preferred if both qualify.
TEST(ResponseImpactSound, AnIdleSoundIsTakenFirstThenTheOneTheImpactOutdoes) {
    struct Case {
        const char* what;
        bool playing0, playing1;
        double last0, last1;
        int chosen;   // -1: none
    };
    // The impact's attenuation: speed 10.5 next to the listener.
    const double g = (400 - 0.5) * 20 / 400;
    const Case cases[] = {
        {"both idle: the second", false, false, 50, 50, 1},
        {"the second busy: the first", false, true, 50, 50, 0},
        {"the first busy: the second", true, false, 50, 50, 1},
        {"both busy, only the first as loud or quieter", true, true, g, g - 1, 0},
        {"both busy, both quieter: the second", true, true, g + 1, g, 1},
        {"both busy and louder: none", true, true, g - 1, g - 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ImpactScene scene;
        const bool playing[2] = {c.playing0, c.playing1};
        const double last[2] = {c.last0, c.last1};
        for (int i = 0; i < 2; ++i) {
            if (playing[i]) SoundMgr.PlaySound(scene.body->m_pCollisionSound[i], false);
            scene.body->m_dLastAttenuation[i] = last[i];
        }
        scene.Impact(10.5, 0);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(scene.body->m_dLastAttenuation[i], i == c.chosen ? g : last[i]) << i;
            EXPECT_EQ(scene.Playing(i), playing[i] || i == c.chosen) << i;
        }
        if (c.chosen >= 0) EXPECT_FALSE(scene.body->m_pCollisionSound[c.chosen]->looping);
    }
}

// The near contact comes first and takes the idle second sound; the far one finds that busy and
// takes the first. Their attenuations are 19 and 19 + 10.71 = 29.71.
TEST(ResponseImpactSound, TwoImpactsOfOneResponseUseBothSounds) {
    ImpactScene scene;
    ERigidBodyContact near = scene.Contact(scene.body, {0, 0, 0}, {0, 1, 0});
    near.dVrel = -30;
    ERigidBodyContact far = scene.Contact(scene.body, {0.5 * kRange, 0, 0}, {0, 1, 0});
    far.dVrel = -30;
    scene.SetContacts({near, far});
    RigidBodySimulation.PlayImpactSounds(0);
    EXPECT_TRUE(scene.Playing(0));
    EXPECT_TRUE(scene.Playing(1));
    EXPECT_LT(scene.body->m_dLastAttenuation[1], scene.body->m_dLastAttenuation[0]);
    // A slot beyond the used ones hears nothing.
    RigidBodySimulation.PlayImpactSounds(3);
}

}  // namespace

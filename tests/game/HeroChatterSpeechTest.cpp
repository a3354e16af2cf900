// The heroes' comments through their frame step and into the sound manager:
// when nothing is said at all, snapshots of the character table, the lines
// heard from the kill to the end of the line, repeats and dropped lines, and
// how each hero's voice is played.
#include "tests/game/HeroChatterTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "tests/support/PlayerTestAccess.h"

#include "ui/Panel.h"

#include <algorithm>

namespace {

using chattertest::ChatterScene;
using chattertest::KindOfFile;
using chattertest::Speaker;

class ChatterSpeech : public ChatterScene {};

// Three enemies killed one a second: the own hero (the second hero, whose
// lines are never dropped) says one enemies-down line, flat; the silent
// partner says nothing, then or later, and nothing more is said while the
// line plays.
TEST_F(ChatterSpeech, ThreeKillsWithinFourSecondsGiveOneLine) {
    GameSettings.m_bFirstHero = false;
    AddPartner(true);
    std::vector<strpostac*> enemies = AddEnemies(5);
    Frames(250);   // 25 s of a quiet fight: the own hero's 20 s gap passes
    ASSERT_TRUE(Lines(Speaker::Own).empty());
    for (int i = 0; i < 3; ++i) {
        enemies[i]->bDead = true;
        Frames(10);
    }
    Frames(60);
    const std::vector<std::string> own = Lines(Speaker::Own);
    ASSERT_EQ(own.size(), 1u);
    EXPECT_TRUE(own[0].starts_with("voices\\Dallan\\Dl01t")) << own[0];
    EXPECT_EQ(HeroChatter.m_iLastOwnKind, 0);
    EXPECT_TRUE(Lines(Speaker::Partner).empty());
    EXPECT_EQ(HeroChatter.m_iLastPartnerKind, HeroChatter::kNoKind);
}

// Before world-entry frame 200, in the letterbox and under a forced camera
// nothing is looked at or said; the timers still run.
TEST_F(ChatterSpeech, NothingBeforeFrame200OrInLetterboxOrForcedCamera) {
    struct Case {
        const char* name;
        uint32_t frame;
        bool letterbox, forced;
        bool speaks;
    };
    const Case cases[] = {
        {"frame 199", 199, false, false, false},
        {"frame 200", 200, false, false, true},
        {"letterbox", 300, true, false, false},
        {"forced camera", 300, false, true, false},
    };
    GameSettings.m_bFirstHero = false;
    AddPartner(true);
    AddEnemies(2);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MainGame.SetWorldFrame(k.frame);
        Panel.SetLetterbox(k.letterbox);
        EngineTestAccess::CameraForced() = k.forced;
        // Four seconds ago five enemies stood; two do now.
        Quiet(100, 100);
        QuietHistory(5);
        Frames(5);
        EXPECT_NEAR(HeroChatter.m_fOwnTimer, 100.5f, 1e-3f);
        EXPECT_EQ(HeroChatter.m_History[0].enemiesAlive, k.speaks ? 2 : 5);
        EXPECT_EQ(Lines(Speaker::Own).size(), k.speaks ? 1u : 0u);
        HeroChatter.OnExitWorld();
    }
}

// A snapshot reads the character table: the last living partner is the
// partner, every other living character an enemy; the dead and the removed
// do not count. Without a partner its fields keep their last values.
TEST_F(ChatterSpeech, SnapshotReadsTheCharacterTable) {
    PlayerTestAccess::Position() = {0, 0, 0};
    PlayerStatus.m_fHealth = 64;
    strpostac* first = AddPartner(false, {100, 0, 0});
    strpostac* last = AddPartner(false, {0, 0, 400});
    last->fHealth = 700;
    std::vector<strpostac*> enemies = AddEnemies(5);
    enemies[3]->bDead = true;
    enemies[4]->bGhost = true;
    HeroChatter.CountKill(true);
    HeroChatter.CountKill(false);
    HeroChatter.CountKill(false);
    HeroChatter.TakeSnapshot();

    const PlayerSnapshot& now = HeroChatter.m_History[0];
    EXPECT_EQ(HeroChatter.m_pPartner, last);
    EXPECT_EQ(now.enemiesAlive, 3);   // the first partner is neither partner nor enemy
    EXPECT_TRUE(now.partnerPresent);
    EXPECT_FLOAT_EQ(now.partnerHealth, 700);
    EXPECT_FLOAT_EQ(now.partnerDistance, 400);
    EXPECT_FLOAT_EQ(HeroChatter.m_fPartnerDistance, 400);
    EXPECT_FLOAT_EQ(now.playerHealth, 64);
    EXPECT_EQ(now.playerKills, 1);
    EXPECT_EQ(now.otherKills, 2);

    first->bDead = true;
    last->bDead = true;
    PlayerStatus.m_fHealth = 50;
    HeroChatter.TakeSnapshot();
    EXPECT_EQ(HeroChatter.m_pPartner, nullptr);
    EXPECT_FLOAT_EQ(HeroChatter.m_History[1].playerHealth, 64);   // the older one moved back
    EXPECT_FLOAT_EQ(now.playerHealth, 50);
    EXPECT_TRUE(now.partnerPresent);
    EXPECT_FLOAT_EQ(now.partnerHealth, 700);
    EXPECT_FLOAT_EQ(now.partnerDistance, 400);
}

// The partner's line is placed at the partner with the echo whose delay
// grows with the partner's distance from the camera; heard up to 4648.
TEST_F(ChatterSpeech, PartnerLineIsPlacedWithItsEcho) {
    struct Case {
        float cameraDistance;   // -1: the line comes without a partner record
        float delay;
    };
    const Case cases[] = {{1000, 120}, {3000, 180}, {5500, 330}, {9000, 360}, {-1, 120}};
    GameSettings.m_bFirstHero = true;   // the partner is the second hero: nothing dropped
    const Vec3 at{250, 10, -40};
    strpostac* partner = AddPartner(false, at);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.cameraDistance);
        Quiet(100, 100);
        test::CallLog calls;
        if (k.cameraDistance >= 0) {
            partner->fCameraDist = k.cameraDistance;
            HeroChatter.m_pPartner = partner;
            HeroChatter.PartnerComment(6);
        } else {
            HeroChatter.PlayComment(false, 6, &at);
        }
        strSound* line = HeroChatter.m_pPartnerSound;
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(calls.Count("CSoundMgr::CreateSound3D"), 1);
        EXPECT_EQ(KindOfFile(line->name), 6);
        EXPECT_TRUE(std::string_view(line->name).starts_with("voices\\Dallan\\")) << line->name;
        EXPECT_TRUE(line->buffer->Flags() & plat::kBufferCtrlFx);
        EXPECT_FALSE(line->frequencyControl);
        EXPECT_TRUE(SoundMgr.IsPlaying(line));

        plat::SoundEffectSlot* echo = line->buffer->FindEffect(plat::SoundEffectKind::Echo);
        ASSERT_NE(echo, nullptr);
        plat::EchoParams p;
        ASSERT_EQ(echo->GetEchoParameters(&p), plat::SoundResult::Ok);
        EXPECT_FLOAT_EQ(p.wetDryMix, 23);
        EXPECT_FLOAT_EQ(p.feedback, 55);
        EXPECT_FLOAT_EQ(p.leftDelay, k.delay);
        EXPECT_FLOAT_EQ(p.rightDelay, k.delay);
        EXPECT_EQ(p.panDelay, 0);

        ASSERT_NE(line->buffer3D, nullptr);
        const plat::Sound3DBuffer::State placed = line->buffer3D->Pending();
        EXPECT_FLOAT_EQ(placed.maxDistance, 4648);
        EXPECT_FLOAT_EQ(placed.minDistance, 464.8f);   // a tenth of the range; the inner distance is not used
        EXPECT_FLOAT_EQ(placed.position.x, at.x);
        EXPECT_FLOAT_EQ(placed.position.y, at.y);
        EXPECT_FLOAT_EQ(placed.position.z, at.z);
        HeroChatter.OnExitWorld();
    }
}

// The own hero's line is flat, made with effects control, and played once.
TEST_F(ChatterSpeech, OwnLineIsFlatWithEffectsControl) {
    GameSettings.m_bFirstHero = false;
    test::CallLog calls;
    HeroChatter.OwnComment(10);
    strSound* line = HeroChatter.m_pOwnSound;
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(calls.Count("CSoundMgr::CreateSound2D"), 1);
    EXPECT_EQ(line->buffer3D, nullptr);
    EXPECT_TRUE(line->buffer->Flags() & plat::kBufferCtrlFx);
    EXPECT_TRUE(std::string_view(line->name).starts_with("voices\\Dallan\\")) << line->name;
    EXPECT_EQ(KindOfFile(line->name), 10);
    EXPECT_TRUE(SoundMgr.IsPlaying(line));
    EXPECT_FALSE(line->looping);
}

// The partner never says the same kind twice in a row; the own hero may
// praise a kill again, but says nothing else twice in a row.
TEST_F(ChatterSpeech, NoRepeatedKindButTheOwnHeroMayPraiseAgain) {
    struct Case {
        Speaker speaker;
        int32_t first, second;
        int lines;
    };
    const Case cases[] = {
        {Speaker::Partner, 6, 6, 1}, {Speaker::Partner, 5, 5, 1}, {Speaker::Partner, 6, 8, 2},
        {Speaker::Own, 5, 5, 2},     {Speaker::Own, 7, 7, 1},     {Speaker::Own, 10, 10, 1},
        {Speaker::Own, 7, 10, 2},
    };
    strpostac* partner = AddPartner(false);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << (k.speaker == Speaker::Own ? "own " : "partner ") << k.first << ", "
                                        << k.second);
        // The speaker is always the second hero, whose lines are never dropped.
        GameSettings.m_bFirstHero = k.speaker == Speaker::Partner;
        Quiet(100, 100);
        HeroChatter.m_pPartner = partner;
        test::CallLog calls;
        const char* create = k.speaker == Speaker::Own ? "CSoundMgr::CreateSound2D" : "CSoundMgr::CreateSound3D";
        for (int32_t kind : {k.first, k.second}) {
            if (k.speaker == Speaker::Own)
                HeroChatter.OwnComment(kind);
            else
                HeroChatter.PartnerComment(kind);
        }
        EXPECT_EQ(calls.Count(create), k.lines);
        EXPECT_EQ(k.speaker == Speaker::Own ? HeroChatter.m_iLastOwnKind : HeroChatter.m_iLastPartnerKind, k.second);
        // A line cut short by the next call is released, never left behind.
        EXPECT_EQ(SoundMgr.GetSoundCount(), k.lines == 2 ? 1 : 0);
        HeroChatter.OnExitWorld();
        EXPECT_EQ(SoundMgr.GetSoundCount(), 0);
    }
}

// The main hero's lines go unsaid half of the time, whoever speaks them; the
// kind is remembered all the same. The second hero's are always said.
TEST_F(ChatterSpeech, MainHeroLinesAreDroppedHalfOfTheTime) {
    struct Case {
        bool firstHero;
        Speaker speaker;
        int atLeast, atMost;   // of 400 lines
    };
    const Case cases[] = {
        {true, Speaker::Own, 160, 240},
        {false, Speaker::Partner, 160, 240},
        {false, Speaker::Own, 400, 400},
        {true, Speaker::Partner, 400, 400},
    };
    strpostac* partner = AddPartner(false);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << (k.firstHero ? "main hero, " : "second hero, ")
                                        << (k.speaker == Speaker::Own ? "own" : "partner"));
        GameSettings.m_bFirstHero = k.firstHero;
        int heard = 0;
        for (uint32_t seed = 1; seed <= 400; ++seed) {
            Quiet(100, 100);
            HeroChatter.m_pPartner = partner;
            plat::SeedRandom(seed);
            if (k.speaker == Speaker::Own)
                HeroChatter.OwnComment(4);
            else
                HeroChatter.PartnerComment(4);
            ASSERT_EQ(k.speaker == Speaker::Own ? HeroChatter.m_iLastOwnKind : HeroChatter.m_iLastPartnerKind, 4);
            const strSound* line = k.speaker == Speaker::Own ? HeroChatter.m_pOwnSound : HeroChatter.m_pPartnerSound;
            if (line) {
                ++heard;
                EXPECT_TRUE(std::string_view(line->name).starts_with(k.firstHero == (k.speaker == Speaker::Own)
                                                                         ? "voices\\Rusko\\Rk05t"
                                                                         : "voices\\Dallan\\Dl05t"))
                    << line->name;
            }
            HeroChatter.OnExitWorld();
        }
        EXPECT_GE(heard, k.atLeast);
        EXPECT_LE(heard, k.atMost);
    }
}

// A line that has ended is released at the next frame and its speaker's quiet
// starts from there; one still playing is kept.
TEST_F(ChatterSpeech, FinishedLineIsReleasedAndItsQuietRestarts) {
    for (Speaker speaker : {Speaker::Own, Speaker::Partner}) {
        SCOPED_TRACE(speaker == Speaker::Own ? "own" : "partner");
        GameSettings.m_bFirstHero = speaker == Speaker::Partner;   // the second hero speaks
        PostacMgr.DeleteAllCharacters();
        HeroChatter.OnEnterWorld();
        strpostac* partner = AddPartner(false);
        HeroChatter.m_pPartner = partner;
        if (speaker == Speaker::Own)
            HeroChatter.OwnComment(3);
        else
            HeroChatter.PartnerComment(3);
        strSound* const* line = speaker == Speaker::Own ? &HeroChatter.m_pOwnSound : &HeroChatter.m_pPartnerSound;
        float* quiet = speaker == Speaker::Own ? &HeroChatter.m_fOwnTimer : &HeroChatter.m_fPartnerTimer;
        ASSERT_NE(*line, nullptr);

        *quiet = 7;
        Frames(1);
        EXPECT_NE(*line, nullptr);
        EXPECT_FLOAT_EQ(*quiet, 7.1f);

        Mix(0.2f);   // past the line's tenth of a second
        test::CallLog calls;
        Frames(1);
        EXPECT_EQ(*line, nullptr);
        EXPECT_EQ(*quiet, 0.0f);
        EXPECT_EQ(calls.Count("CSoundMgr::ReleaseSound"), 1);
        EXPECT_EQ(SoundMgr.GetSoundCount(), 0);
    }
}

// World exit stops and releases both lines; world entry forgets the kinds,
// the kills, the partner and the snapshots.
TEST_F(ChatterSpeech, WorldExitReleasesTheLinesAndEntryStartsAfresh) {
    GameSettings.m_bFirstHero = false;
    strpostac* partner = AddPartner(false);
    HeroChatter.m_pPartner = partner;
    // Both speaking at once: the rules never do it, the calls may.
    HeroChatter.OwnComment(7);
    GameSettings.m_bFirstHero = true;
    HeroChatter.PartnerComment(8);
    ASSERT_NE(HeroChatter.m_pOwnSound, nullptr);
    ASSERT_NE(HeroChatter.m_pPartnerSound, nullptr);
    ASSERT_EQ(SoundMgr.GetSoundCount(), 2);
    {
        test::CallLog calls;
        HeroChatter.OnExitWorld();
        EXPECT_EQ(calls.Count("CSoundMgr::StopSound"), 2);
        EXPECT_EQ(calls.Count("CSoundMgr::ReleaseSound"), 2);
    }
    EXPECT_EQ(SoundMgr.GetSoundCount(), 0);
    EXPECT_EQ(HeroChatter.m_pOwnSound, nullptr);
    EXPECT_EQ(HeroChatter.m_pPartnerSound, nullptr);

    HeroChatter.CountKill(true);
    HeroChatter.m_History[99].enemiesAlive = 4;
    HeroChatter.m_History[100].enemiesAlive = 4;
    HeroChatter.m_fOwnTimer = HeroChatter.m_fPartnerTimer = HeroChatter.m_fSnapshotTimer = 3;
    HeroChatter.OnEnterWorld();
    EXPECT_EQ(HeroChatter.m_iLastOwnKind, HeroChatter::kNoKind);
    EXPECT_EQ(HeroChatter.m_iLastPartnerKind, HeroChatter::kNoKind);
    EXPECT_EQ(HeroChatter.m_iPlayerKills, 0);
    EXPECT_EQ(HeroChatter.m_pPartner, nullptr);
    EXPECT_EQ(HeroChatter.m_fOwnTimer + HeroChatter.m_fPartnerTimer + HeroChatter.m_fSnapshotTimer, 0.0f);
    EXPECT_EQ(HeroChatter.m_History[99].enemiesAlive, 0);
    EXPECT_EQ(HeroChatter.m_History[100].enemiesAlive, 4);   // the oldest is never read
}

}  // namespace

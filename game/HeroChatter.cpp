// The heroes' voice comments: snapshots of the fight, the rules that pick a
// comment, and the two heroes' lines played flat or placed with an echo.
#include "game/HeroChatter.h"

#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "characters/CPostacMgr.h"
#include "engine/EEngine.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "game/PlayerStatus.h"
#include "ui/Panel.h"

#include <algorithm>
#include <cstdio>

// Turns the state of the fight into an occasional spoken line. Each Update advances the timers,
// frees lines that have ended and, at every snapshot interval, records the fight and runs the
// rules on that history. ChooseComment hands a comment kind to PartnerComment or OwnComment, which
// refuse most repeats and leave PlayComment to draw a voice file and start it. The two sound
// pointers are the shared state: a non-null one means that hero is still speaking, and the rules
// wait. Kill totals come in separately through CountKill and are copied into the next snapshot.
class HeroChatter HeroChatter;

// Some lines are listed twice in a kind, so that they come up more often.
const char* const HeroChatter::kMainHeroVoices[kSlots] = {
    "Rk01t01", "Rk01t02", "Rk01t03", "Rk01t04", "Rk01t05", "Rk01t06", "Rk01t07", "Rk01t08", "Rk01t09", "Rk01t10",  // 0
    "Rk02t01", "Rk02t02", "Rk02t03", "Rk02t04", "Rk02t05", "Rk02t06", "Rk02t07", "Rk02t08", "Rk02t09", "Rk02t10",  // 1
    "Rk03t01", "Rk03t02", "Rk03t03", "Rk03t04", "Rk03t05", "Rk03t06", "Rk03t07", "Rk03t08", "Rk03t09", "Rk03t10",  // 2
    "Rk04t01", "Rk04t02", "Rk04t03", "Rk04t04", "Rk04t05", "Rk04t06", "Rk04t07", "Rk04t08", "Rk04t09", "Rk04t10",  // 3
    "Rk05t01", "Rk05t02", "Rk05t03", "Rk05t04", "Rk05t05", "Rk05t06", "Rk05t07", "Rk05t08", "Rk05t09", "Rk05t10",  // 4
    "Rk06t01", "Rk06t02", "Rk06t03", "Rk06t04", "Rk06t05", "Rk06t06", "Rk06t01", "Rk06t02", "Rk06t03", "Rk06t04",  // 5
    "Rk07t01", "Rk07t02", "Rk07t03", "Rk07t04", "Rk07t05", "Rk07t01", "Rk07t02", "Rk07t03", "Rk07t04", "Rk07t05",  // 6
    "Rk08t01", "Rk08t02", "Rk08t03", "Rk08t04", "Rk08t05", "Rk08t06", "Rk08t07", "Rk08t01", "Rk08t02", "Rk08t03",  // 7
    "Rk09t01", "Rk09t02", "Rk09t03", "Rk09t04", "Rk09t05", "Rk09t06", "Rk09t01", "Rk09t02", "Rk09t03", "Rk09t04",  // 8
    "Rk10t01", "Rk10t02", "Rk10t03", "Rk10t04", "Rk10t05", "Rk10t06", "Rk10t07", "Rk10t08", "Rk10t01", "Rk10t02",  // 9
    "Rk11t01", "Rk11t02", "Rk11t03", "Rk12t01", "Rk12t01", "Rk12t03", "Rk11t01", "Rk11t02", "Rk11t03", "Rk12t01",  // 10
    "Rk13t01", "Rk13t02", "Rk13t03", "Rk13t04", "Rk13t05", "Rk13t06", "Rk13t07", "Rk13t08", "Rk13t01", "Rk13t02",  // 11
};

// Laid out like the main hero's table, because one slot number indexes both. Slot 57 is row 5,
// entry 7, "Dl06t02". The number in a name is not always the row plus one: row 10 mixes two series
// and row 11 uses Dl13.
const char* const HeroChatter::kSecondHeroVoices[kSlots] = {
    "Dl01t01", "Dl01t02", "Dl01t03", "Dl01t04", "Dl01t05", "Dl01t06", "Dl01t07", "Dl01t08", "Dl01t09", "Dl01t10",  // 0
    "Dl02t01", "Dl02t02", "Dl02t03", "Dl02t04", "Dl02t05", "Dl02t06", "Dl02t07", "Dl02t08", "Dl02t09", "Dl02t10",  // 1
    "Dl03t01", "Dl03t02", "Dl03t03", "Dl03t04", "Dl03t05", "Dl03t06", "Dl03t07", "Dl03t08", "Dl03t09", "Dl03t10",  // 2
    "Dl04t01", "Dl04t02", "Dl04t03", "Dl04t04", "Dl04t05", "Dl04t06", "Dl04t07", "Dl04t08", "Dl04t09", "Dl04t10",  // 3
    "Dl05t01", "Dl05t02", "Dl05t03", "Dl05t04", "Dl05t05", "Dl05t06", "Dl05t07", "Dl05t08", "Dl05t09", "Dl05t10",  // 4
    "Dl06t01", "Dl06t02", "Dl06t03", "Dl06t04", "Dl06t05", "Dl06t06", "Dl06t01", "Dl06t02", "Dl06t03", "Dl06t04",  // 5
    "Dl07t01", "Dl07t02", "Dl07t03", "Dl07t04", "Dl07t05", "Dl07t01", "Dl07t02", "Dl07t03", "Dl07t04", "Dl07t05",  // 6
    "Dl08t01", "Dl08t02", "Dl08t03", "Dl08t04", "Dl08t05", "Dl08t06", "Dl08t07", "Dl08t01", "Dl08t02", "Dl08t03",  // 7
    "Dl09t01", "Dl09t02", "Dl09t03", "Dl09t04", "Dl09t05", "Dl09t06", "Dl09t01", "Dl09t02", "Dl09t03", "Dl09t04",  // 8
    "Dl10t01", "Dl10t02", "Dl10t03", "Dl10t04", "Dl10t05", "Dl10t06", "Dl10t07", "Dl10t08", "Dl10t01", "Dl10t02",  // 9
    "Dl11t01", "Dl11t02", "Dl11t03", "Dl12t01", "Dl12t01", "Dl12t03", "Dl11t01", "Dl11t02", "Dl11t03", "Dl12t01",  // 10
    "Dl13t01", "Dl13t02", "Dl13t03", "Dl13t04", "Dl13t05", "Dl13t06", "Dl13t07", "Dl13t08", "Dl13t01", "Dl13t02",  // 11
};

namespace {

// Nothing is chosen while both heroes' last lines ended less than this ago.
constexpr float kMinQuiet = 2.0f;
// A hero must have been quiet this long to be asked at all.
constexpr float kMayTalk = 1.0f;
// The partner's remarks on the player's fight need it near enough to see it.
constexpr float kPartnerSeesKill = 480.0f;
constexpr float kPartnerSeesWound = 640.0f;
// The echo of the partner's voice, its delay growing with the partner's distance.
constexpr float kEchoWetDry = 23.0f;
constexpr float kEchoFeedback = 55.0f;
// Milliseconds of delay per unit of distance. The limits below are met at 2000 units (120) and
// 6000 units (360); 3000 units give 180.
constexpr float kEchoDelayPerUnit = 0.06f;
constexpr float kEchoMinDelay = 120.0f;
constexpr float kEchoMaxDelay = 360.0f;

// Comment kinds the rules choose.
enum Kind : int32_t {
    // The values are row numbers in both voice tables, so renumbering a kind changes which lines
    // are spoken.
    kEnemiesDown = 0,
    kPartnerWounded = 3,
    kPartnerHelps = 4,
    kGoodKill = 5,
    kPlayerKill = 6,
    kHurt = 7,
    kPlayerWounded = 8,
    kPartnerBadlyWounded = 9,
    kEnemiesThinning = 10,
};

// Takes the pointer by reference so that the caller's member becomes null, which is what marks the
// speaker as free again.
void ReleaseComment(strSound*& sound) {
    SoundMgr.StopSound(sound);
    SoundMgr.ReleaseSound(sound);
    sound = nullptr;
}

} // namespace

// snprintf returns the length the whole text needs, so a result of `capacity` or more means it was
// cut. "voices\Dallan\Dl06t01.wav" has 25 characters and needs 26 bytes with its terminator.
bool HeroChatter::VoiceFile(bool mainHero, int slot, char* out, size_t capacity) {
    if (slot < 0 || slot >= kSlots || !out || capacity == 0) return false;
    const char* entry = mainHero ? kMainHeroVoices[slot] : kSecondHeroVoices[slot];
    const int n = std::snprintf(out, capacity, "voices\\%s\\%s.wav", mainHero ? "Rusko" : "Dallan", entry);
    return n > 0 && size_t(n) < capacity;
}

// Drops the sound pointers without stopping or releasing anything, so a line still held must go
// through OnExitWorld first.
void HeroChatter::Reset() {
    m_pPartner = nullptr;
    m_fFrameTime = 0;
    for (PlayerSnapshot& s : m_History) s = PlayerSnapshot{};
    m_fSnapshotTimer = m_fPartnerTimer = m_fOwnTimer = 0;
    m_fPartnerDistance = 0;
    m_pOwnSound = m_pPartnerSound = nullptr;
    m_iLastPartnerKind = m_iLastOwnKind = kNoKind;
    m_iPlayerKills = m_iOtherKills = 0;
}

// m_fPartnerDistance keeps its old value here. The rules read it only together with a present
// partner, and TakeSnapshot sets the two together.
void HeroChatter::OnEnterWorld() {
    NoteCall("HeroChatter::OnEnterWorld");
    m_iPlayerKills = m_iOtherKills = 0;
    m_fSnapshotTimer = m_fPartnerTimer = m_fOwnTimer = 0;
    m_pPartner = nullptr;
    // Cleared entries hold no health and no enemies, so for a health of zero or more, comparing
    // with them shows no fall. The rules wake up as real snapshots replace them.
    for (int i = 0; i < kClearedHistory; ++i) m_History[i] = PlayerSnapshot{};
    // The sounds of the last world went with it.
    m_pOwnSound = m_pPartnerSound = nullptr;
    m_iLastPartnerKind = m_iLastOwnKind = kNoKind;
}

// Must run before the next OnEnterWorld, which nulls both pointers without releasing them.
void HeroChatter::OnExitWorld() {
    NoteCall("HeroChatter::OnExitWorld");
    if (m_pOwnSound) ReleaseComment(m_pOwnSound);
    if (m_pPartnerSound) ReleaseComment(m_pPartnerSound);
}

void HeroChatter::Render() { NoteCall("HeroChatter::Render"); }

// The conditional yields the counter itself, not a copy, so the increment reaches the member.
void HeroChatter::CountKill(bool byPlayer) { ++(byPlayer ? m_iPlayerKills : m_iOtherKills); }

void HeroChatter::Update() {
    NoteCall("HeroChatter::Update");
    m_fFrameTime = Engine.GetFrameTime();
    m_fSnapshotTimer += m_fFrameTime;
    m_fPartnerTimer += m_fFrameTime;
    m_fOwnTimer += m_fFrameTime;
    // The timers above have already advanced, so time spent in a scene counts as quiet. No
    // snapshot is taken meanwhile, so two neighbouring entries can lie further apart than the
    // interval.
    if (Engine.CameraForced() || Panel.IsLetterbox() || MainGame.WorldFrame() < kFirstFrame) return;

    // A line that has ended frees its speaker, and the quiet counts from its end.
    if (m_pOwnSound && !SoundMgr.IsPlaying(m_pOwnSound)) {
        SoundMgr.ReleaseSound(m_pOwnSound);
        m_pOwnSound = nullptr;
        m_fOwnTimer = 0;
    }
    if (m_pPartnerSound && !SoundMgr.IsPlaying(m_pPartnerSound)) {
        SoundMgr.ReleaseSound(m_pPartnerSound);
        m_pPartnerSound = nullptr;
        m_fPartnerTimer = 0;
    }

    if (m_fSnapshotTimer >= kSnapshotInterval) {
        // Set to zero rather than reduced by the interval, so a long frame gives one snapshot and
        // no backlog. With frames of 0.3 s, a snapshot comes every 0.6 s.
        m_fSnapshotTimer = 0;
        TakeSnapshot();
        ChooseComment();
    }
}

void HeroChatter::TakeSnapshot() {
    // Runs from the oldest entry down, so each is copied before it is overwritten. Entry 0 still
    // holds the previous look afterwards, which is how the partner's fields carry over.
    for (int i = kHistory - 1; i > 0; --i) m_History[i] = m_History[i - 1];
    m_pPartner = nullptr;
    int32_t enemiesAlive = 0;
    for (strpostac& c : PostacMgr.Characters()) {
        if (!c.IsLiving()) continue;
        if (c.bPartner)
            m_pPartner = &c;
        else
            ++enemiesAlive;
    }
    PlayerSnapshot& now = m_History[0];
    // Without a partner its fields stay as the last look saw them.
    if (m_pPartner) {
        now.partnerPresent = true;
        now.partnerHealth = m_pPartner->fHealth;
        now.partnerDistance = Length(Player.Position() - m_pPartner->vPos);
        m_fPartnerDistance = now.partnerDistance;
    }
    now.playerKills = m_iPlayerKills;
    now.otherKills = m_iOtherKills;
    now.enemiesAlive = enemiesAlive;
    now.playerHealth = PlayerStatus.m_fHealth;
}

// The rules are tried in order. A random draw is part of most conditions, so a failed draw usually
// lets the later rules have their turn. "May" means over a second of quiet; "ready" means the
// longer gap has passed, and so implies that second too.
void HeroChatter::ChooseComment() {
    if (m_pOwnSound || m_pPartnerSound) return;
    if (m_fPartnerTimer < kMinQuiet && m_fOwnTimer < kMinQuiet) return;
    const bool ownMay = m_fOwnTimer > kMayTalk;
    const bool partnerMay = m_fPartnerTimer > kMayTalk && m_pPartner && !(m_pPartner->pDsc && m_pPartner->pDsc->silent);
    if (!ownMay && !partnerMay) return;

    // The main hero's partner talks more often than the second hero's; the
    // second hero talks more often than the main hero.
    const bool mainHero = GameSettings.m_bFirstHero;
    const float partnerGap = mainHero ? 15.0f : 30.0f;
    const float ownGap = mainHero ? 30.0f : 20.0f;
    const bool partnerReady = m_fPartnerTimer > partnerGap;
    const bool ownReady = m_fOwnTimer > ownGap;
    const PlayerSnapshot* h = m_History;

    // Several enemies fell within the last four seconds.
    if (h[10].enemiesAlive > h[0].enemiesAlive + 2) {
        // The partner's permission needs no test here: with the own hero barred, the check above
        // has already required it.
        if (partnerReady && !ownMay) {
            PartnerComment(kEnemiesDown);
        } else if (ownReady && !partnerMay) {
            OwnComment(kEnemiesDown);
        } else if (RandomInt() % 4 == 0) {
            if (ownReady) OwnComment(kEnemiesDown);
        } else if (partnerReady && partnerMay) {   // a silent partner stays silent
            PartnerComment(kEnemiesDown);
        }
        // Leaves even if nobody spoke, so this rule holds back all the others while the fall is in
        // its window.
        return;
    }

    // A kill stays visible for three snapshots, so its draw can come up three times. One chance in
    // three then makes about 70 percent (19 in 27), if the partner stays ready.
    const bool otherKilled = h[0].otherKills > h[3].otherKills;
    const bool playerKilled = h[0].playerKills > h[3].playerKills;
    if (partnerReady && otherKilled && partnerMay && RandomInt() % 3 == 0) {
        PartnerComment(kGoodKill);
        return;
    }
    if (ownReady && playerKilled && ownMay && RandomInt() % 6 == 0) {
        OwnComment(kGoodKill);
        return;
    }
    // Does not wait for the partner's long gap; the refusal of a repeated kind in PartnerComment
    // still applies.
    if (playerKilled && partnerMay && RandomInt() % 6 == 0 && m_fPartnerDistance < kPartnerSeesKill) {
        PartnerComment(kPlayerKill);
        return;
    }
    // Looks back five snapshots, two seconds apart when uninterrupted. The loss must exceed 10:
    // from 80 to 69 counts, to 70 does not.
    if ((mainHero || partnerReady) && h[0].partnerHealth + 10.0f < h[5].partnerHealth && partnerMay &&
        RandomInt() % 8 == 0) {
        PartnerComment((RandomInt() & 1) ? kPartnerWounded : kHurt);
        return;
    }
    if (h[0].playerHealth + 10.0f < h[5].playerHealth && ownMay && RandomInt() % 5 == 0) {
        // A near partner takes the remark on half the draws. If he is then not ready, the own hero
        // does not step in.
        if (partnerMay && m_fPartnerDistance < kPartnerSeesKill && RandomInt() % 2 != 0) {
            if (partnerReady) PartnerComment(kPartnerHelps);
        } else if (ownReady) {
            OwnComment(kHurt);
        }
        return;
    }
    if (h[0].partnerHealth + 40.0f < h[5].partnerHealth && partnerMay && RandomInt() % 2 == 0) {
        PartnerComment(kPartnerBadlyWounded);
        return;
    }
    // There is no draw, so this is tried at each snapshot while the loss lasts; the repeat check
    // in PartnerComment keeps it from being said over and over. Entry 15 is the oldest one
    // compared.
    if (h[0].playerHealth + 30.0f < h[15].playerHealth && partnerMay && m_fPartnerDistance < kPartnerSeesWound) {
        PartnerComment(kPlayerWounded);
        return;
    }
    // Fewer enemies than over a second and a half ago.
    if (h[0].enemiesAlive < h[4].enemiesAlive - 2) {
        if (!ownMay) {
            if (partnerReady) PartnerComment(kEnemiesThinning);
        } else if (!partnerMay) {
            if (ownReady) OwnComment(kEnemiesThinning);
        } else if (RandomInt() % 4 == 0) {
            if (ownReady) OwnComment(kEnemiesThinning);
        } else if (partnerReady) {
            PartnerComment(kEnemiesThinning);
        }
    }
}

// A line in progress is cut before the kind is checked, so a direct call can silence the partner
// and start nothing.
void HeroChatter::PartnerComment(int32_t kind) {
    if (m_pPartnerSound) {
        ReleaseComment(m_pPartnerSound);
        m_fPartnerTimer = 0;
    }
    if (!m_pPartner || kind == m_iLastPartnerKind) return;
    // Remembered even when the line is then dropped, so it is not tried again at once.
    m_iLastPartnerKind = kind;
    // The partner is whichever hero the player is not, hence the negated flag.
    PlayComment(!GameSettings.m_bFirstHero, kind, &m_pPartner->vPos);
}

void HeroChatter::OwnComment(int32_t kind) {
    if (m_pOwnSound) {
        ReleaseComment(m_pOwnSound);
        m_fOwnTimer = 0;
    }
    // A good kill may be praised again; anything else is said once in a row.
    if (kind == m_iLastOwnKind && kind != kGoodKill) return;
    m_iLastOwnKind = kind;
    PlayComment(GameSettings.m_bFirstHero, kind, nullptr);
}

void HeroChatter::PlayComment(bool mainHero, int32_t kind, const Vec3* position) {
    // Kind 4 with a draw of 7 gives slot 47, "Rk05t08" for the main hero.
    const int slot = kind * kSlotsPerKind + RandomInt() % kSlotsPerKind;
    // The main hero is the quieter of the two: half of his lines go unsaid.
    if (mainHero && (RandomInt() & 1)) return;
    char file[64];
    if (!VoiceFile(mainHero, slot, file, sizeof file)) return;

    if (position) {
        strSound* sound = SoundMgr.CreateSound3D(file, false, true);
        DSFXEcho echo;
        echo.wetDryMix = kEchoWetDry;
        echo.feedback = kEchoFeedback;
        echo.panDelay = 0;
        const float delay =
            m_pPartner ? std::clamp(m_pPartner->fCameraDist * kEchoDelayPerUnit, kEchoMinDelay, kEchoMaxDelay)
                   : kEchoMinDelay;
        echo.leftDelay = delay;
        echo.rightDelay = delay;
        // Echo, ranges and position are all set before the sound starts, so the line is in place
        // from its first moment.
        SoundMgr.SetEchoFX(sound, &echo);
        SoundMgr.SetRange(sound, kPartnerRange);
        SoundMgr.SetMinRange(sound, kPartnerInnerRange);
        SoundMgr.SetSoundPosition(sound, position);
        m_pPartnerSound = sound;
        SoundMgr.PlaySound(sound, false);
    } else {
        strSound* sound = SoundMgr.CreateSound2D(file, true);
        // Holding the pointer keeps both heroes from starting another line until Update finds this
        // one ended.
        m_pOwnSound = sound;
        SoundMgr.PlaySound(sound, false);
    }
}

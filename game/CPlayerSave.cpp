// The player's block of a saved game: 890 bytes, 30 bools, 27 floats, the
// ladder phase and ground kind, 4 orientations, 15 vectors and the status record.
#include "game/CPlayer.h"

#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/SavedBlock.h"
#include "collision/EMovePlayerSlide.h"
#include "engine/EEngine.h"

#include <cmath>

// One list of the block's fields in stored order, walked by the writer and
// the reader alike, so the two cannot drift apart.
template <class Player, class Visitor>
void CPlayer::VisitBlock(Player& p, Visitor& v) {
    // Flags and latches.
    v.Bool(p.m_bUseKey);
    v.Bool(p.m_bAimKey);
    v.Bool(p.m_bRunning);
    v.Bool(p.m_bReserved[0]);
    v.Bool(p.m_bShakeSign);
    v.Bool(p.m_bReserved[1]);
    v.Bool(p.m_bFirstUpdateDone);
    v.Bool(p.m_bForceCollisionRefresh);
    v.Bool(p.m_bReserved[2]);
    v.Bool(p.m_bMedkitKey);
    v.Bool(p.m_bStrafeLeft);
    v.Bool(p.m_bMovingOnGround);
    v.Bool(p.m_bStrafeRight);
    v.Bool(p.m_bMovingBack);
    v.Bool(p.m_bCrouching);
    v.Bool(p.m_bJumping);
    v.Bool(p.m_bLightKey);
    v.Bool(p.m_bRunMode);
    v.Bool(p.m_bMovedByInput);
    v.Bool(p.m_bOnLadder);
    v.Bool(p.m_bOnGround);
    v.Bool(p.m_bStepAlternate);
    v.Bool(p.m_bWasOnGround);
    v.Bool(p.m_bQuickLoadKey);
    v.Bool(p.m_bQuickSaveKey);
    v.Bool(p.m_bResync);
    v.Bool(p.m_bSpecialActive);
    v.Bool(p.m_bSpecialKey);
    v.Bool(p.m_bRunToggleKey);
    v.Bool(p.m_bWeaponSlotKey);
    // Times and values.
    v.Time(p.m_dTotalTime);
    v.Float(p.m_fReserved[0]);
    v.Float(p.m_fBobPhase);
    v.Float(p.m_fLadderHeight);
    v.Float(p.m_fStepTimer);
    v.Float(p.m_fShakeElapsed);
    v.Float(p.m_fJumpSoundTimer);
    v.Float(p.m_fAimTime);
    v.Float(p.m_fShakeDuration);
    v.Float(p.m_fDeathTime);
    v.Float(p.m_fShakeDistance);
    v.Float(p.m_fClimbPhase);
    v.Float(p.m_fLadderTop);
    v.Float(p.m_fLadderBottom);
    v.Float(p.m_fAimDistance);
    v.Float(p.m_fReserved[1]);
    v.Float(p.m_fShakePhase);
    v.Float(p.m_fMaxSpeed);
    v.Float(p.m_fFallStartHeight);
    v.Float(p.m_fEyeOffset);
    v.Float(p.m_fLean);
    v.Float(p.m_fLadderWeaponBlend);
    v.Float(p.m_fShakeAngle);
    v.Float(p.m_fSpecialTime);
    v.Float(p.m_fSlowMotionBlend);
    v.Float(p.m_fTimeSinceExplosion);
    v.Float(p.m_fTimeSinceHit);
    // The ladder phase and the ground kind.
    v.Int(p.m_iLadderPhase);
    v.Int(p.m_iGroundKind);
    // The death camera's, the ladder's and the view's orientations.
    v.Rotation(p.m_DeathCameraRotation);
    v.Rotation(p.m_LadderViewRotation);
    v.Rotation(p.m_LadderRotation);
    v.Rotation(p.m_ViewRotation);
    // Positions and directions.
    v.Vector(p.m_vDeathCameraPosition);
    v.Vector(p.m_vBoxHalf);
    v.Vector(p.m_vLadderBase);
    v.Vector(p.m_vLadderExit);
    v.Vector(p.m_vViewForward);
    v.Vector(p.m_vAimPoint);
    v.Vector(p.m_vGroundPoint);
    v.Vector(p.m_vPrevPosition);
    v.Vector(p.m_vShakeSource);
    v.Vector(p.m_vPlatformLastPosition);
    v.Vector(p.m_vPosition);
    v.Vector(p.m_vPlatformDelta);
    v.Vector(p.m_vViewRight);
    v.Vector(p.m_vShakeAxis);
    v.Vector(p.m_vVelocity);
}

namespace {

// Writes every field; a value that is not a finite number, which the reader
// would refuse, marks the block unwritable.
struct BlockWriter {
    plat::ByteWriter& f;
    bool ok = true;
    bool finite = true;
    void Check(float x) { finite = finite && std::isfinite(x); }
    void Bool(bool b) { ok = ok && WriteBool(f, b); }
    void Time(double t) {
        Check(float(t));
        ok = ok && WriteFloat(f, float(t));
    }
    void Float(float x) {
        Check(x);
        ok = ok && WriteFloat(f, x);
    }
    void Int(int32_t i) { ok = ok && WriteInt(f, i); }
    void Rotation(const ERotation& r) {
        finite = finite && r.AllFinite();
        ok = ok && WriteRotation(f, &r);
    }
    void Vector(const Vec3& v) {
        Check(v.x);
        Check(v.y);
        Check(v.z);
        ok = ok && WriteSavedVector(f, &v);
    }
};

// What the block's numbers can mean: a position or a direction lies within
// the world's reach; a time grows over the whole play (years at most), and
// the other values (heights, distances, timers, phases, factors, the fall
// height's "no fall" of -1e8) lie within as much either way; the ladder
// phase is -1, 0 or 1.
constexpr double kLongestTime = 1.0e9;
constexpr double kReach = plat::meaning::kWorldReach;

// Reads every field, checking each as it comes; the first short read or value
// the block cannot mean is the block's fault.
struct BlockReader {
    plat::ByteReader& f;
    bool ok = true;
    plat::NumberCheck check;
    void Bool(bool& b) {
        uint8_t byte = 0;
        ok = ok && ReadBytes(f, &byte, 1);
        check.Whole(byte, 0, 1, "a flag");
        b = byte != 0;
    }
    void Time(double& t) {
        float x = 0;
        ok = ok && ReadFloat(f, &x);
        check.Real(x, 0.0, kLongestTime, "the total time");
        t = x;
    }
    void Float(float& x) {
        ok = ok && ReadFloat(f, &x);
        check.Real(x, -kLongestTime, kLongestTime, "a value of the player");
    }
    void Int(int32_t& i) {
        // The ground kind is any material code (an unknown one steps as plain ground).
        ok = ok && ReadInt(f, &i);
        if (&i == &m_pLadderPhase) check.Whole(i, -1, 1, "the ladder phase");
    }
    void Rotation(ERotation& r) {
        if (ok && !ReadRotation(f, &r)) {
            ok = false;
            check.Fail("an orientation", "is cut short or not a finite turn");
        }
    }
    void Vector(Vec3& v) {
        ok = ok && ReadSavedVector(f, &v);
        check.Position(v, "a position or direction of the player");
    }
    const int32_t& m_pLadderPhase;
};

// The status record's values beyond what PlayerStatus::FromBytes checks.
void CheckStatus(const struct PlayerStatus& s, plat::NumberCheck& check) {
    for (float value : {s.m_fHealth, s.m_fHealthCap, s.m_fMaxHealth, s.m_fSpecial})
        check.Real(value, -kReach, kReach, "a health or meter value");
    check.Count(s.m_iMedkits, 1000000, "the medkits");
    check.Count(s.m_iGrenades, 1000000, "the grenades");
    check.Position(s.m_vObjective, "the objective");
    check.Real(s.m_fPlayTime, 0.0, kLongestTime, "the play time");
    for (const int32_t* pair : {s.m_iShots, s.m_iHits, s.m_iShotKills, s.m_iKills, s.m_iHeadShots, s.m_iMeleeHits,
                                s.m_iMedkitsUsed})
        for (int i = 0; i < 2; ++i) check.Count(pair[i], 0x7FFFFFFF, "a statistic");
}

}  // namespace

bool CPlayer::SaveGame(plat::ByteWriter& stream) const {
    BlockWriter w{stream};
    VisitBlock(*this, w);
    if (!w.finite) {
        Console.Print("CPlayer::SaveGame: the player holds a value that is not a number");
        return false;
    }
    uint8_t status[PlayerStatus::kBytes];
    PlayerStatus.ToBytes(status);
    return w.ok && WriteBytes(stream, status, sizeof status);
}

bool CPlayer::LoadGame(plat::ByteReader& stream) {
    // Read into a copy: a damaged block leaves the player as it was.
    CPlayer loaded = *this;
    BlockReader r{stream, true, {}, loaded.m_iLadderPhase};
    VisitBlock(loaded, r);
    uint8_t bytes[PlayerStatus::kBytes];
    struct PlayerStatus status = PlayerStatus;
    const bool statusRead = r.ok && ReadBytes(stream, bytes, sizeof bytes);
    if (!r.ok || !statusRead) r.check.Fail("the block", "ends early");
    else if (!status.FromBytes(bytes)) r.check.Fail("the status record", "holds a value that is not a number or a negative count");
    else CheckStatus(status, r.check);
    if (!r.check.Ok()) {
        RefuseRecord("saved game", "the player's block", nullptr, r.check.Fault(), "block");
        return false;
    }
    HOBJECT before = m_hBody;
    *this = loaded;
    PlayerStatus = status;

    // The bodies follow the loaded stance. The one in use keeps the flags of
    // an active body (4, colliding), as after creation and after a crouch
    // swap: cleared, the loaded player would give no collision geometry, and
    // bodies, rag dolls and grenades would pass through until a crouch.
    if (before) {
        Engine.SetPlayerBody(before, false);
        Engine.SetObjectFlags(before, kInactiveLoadedFlags, 0xFFFFFFFFu);
        Engine.SetObjectFlags2(before, kInactiveFlags2, 0xFFFFFFFFu);
    }
    HOBJECT active = m_bCrouching ? m_hCrouchingBody : m_hStandingBody;
    HOBJECT other = m_bCrouching ? m_hStandingBody : m_hCrouchingBody;
    if (active) {
        Engine.SetPlayerBody(active, true);
        Engine.SetObjectName(active, kActiveName);
    }
    if (other) Engine.SetObjectName(other, kInactiveName);
    SetBodies(active, m_hStandingBody, m_hCrouchingBody);
    Engine.SetObjectPosition(active, &m_vPosition, false);
    Engine.SetObjectFlags(active, kActiveFlags, 0xFFFFFFFFu);
    // The slide starts afresh where the loaded body stands.
    MovePlayerSlide.ReleaseFinder(true);
    m_bForceCollisionRefresh = true;
    return true;
}

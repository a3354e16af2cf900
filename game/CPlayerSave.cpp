// The player's block of a saved game: 890 bytes, 30 bools, 27 floats, the
// ladder phase and ground kind, 4 orientations, 15 vectors and the status record.
#include "game/CPlayer.h"

#include "base/Console.h"
#include "base/SaveStream.h"
#include "collision/EMovePlayerSlide.h"
#include "engine/EEngine.h"

#include <cmath>

namespace {

// One list of the block's fields in stored order, walked by the writer and
// the reader alike, so the two cannot drift apart.
template <class Player, class Visitor>
void VisitBlock(Player& p, Visitor& v) {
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

// Writes every field; a value that is not a finite number, which the reader
// would refuse, marks the block unwritable.
struct BlockWriter {
    FILE* f;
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
        ok = ok && WriteVector(f, &v);
    }
};

// Reads every field; a short stream or a value that is not a finite number
// marks the block damaged.
struct BlockReader {
    FILE* f;
    bool ok = true;
    bool finite = true;
    void Check(float x) { finite = finite && std::isfinite(x); }
    void Bool(bool& b) { ok = ok && ReadBool(f, &b); }
    void Time(double& t) {
        float x = 0;
        ok = ok && ReadFloat(f, &x);
        Check(x);
        t = x;
    }
    void Float(float& x) {
        ok = ok && ReadFloat(f, &x);
        Check(x);
    }
    void Int(int32_t& i) { ok = ok && ReadInt(f, &i); }
    void Rotation(ERotation& r) { ok = ok && ReadRotation(f, &r); }
    void Vector(Vec3& v) {
        ok = ok && ReadVector(f, &v);
        Check(v.x);
        Check(v.y);
        Check(v.z);
    }
};

}  // namespace

bool CPlayer::SaveGame(FILE* stream) const {
    if (!stream) return false;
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

bool CPlayer::LoadGame(FILE* stream) {
    if (!stream) return false;
    // Read into a copy: a damaged block leaves the player as it was.
    CPlayer loaded = *this;
    BlockReader r{stream};
    VisitBlock(loaded, r);
    uint8_t bytes[PlayerStatus::kBytes];
    struct PlayerStatus status = PlayerStatus;
    const bool statusOk = r.ok && ReadBytes(stream, bytes, sizeof bytes) && status.FromBytes(bytes);
    if (!r.ok || !r.finite || !statusOk) {
        Console.Print("CPlayer::LoadGame: the player block of the saved game is damaged");
        return false;
    }
    HOBJECT before = m_hBody;
    *this = loaded;
    PlayerStatus = status;

    // The bodies follow the loaded stance; the one in use collides like any
    // active body (flags 4), as after creation and after a crouch swap.
    if (before) {
        before->m_bPlayerBody = 0;
        Engine.SetObjectFlags(before, kInactiveLoadedFlags, 0xFFFFFFFFu);
        Engine.SetObjectFlags2(before, kInactiveFlags2, 0xFFFFFFFFu);
    }
    HOBJECT active = m_bCrouching ? m_hCrouchingBody : m_hStandingBody;
    HOBJECT other = m_bCrouching ? m_hStandingBody : m_hCrouchingBody;
    if (active) {
        active->m_bPlayerBody = 1;
        Engine.SetObjectName(active, kActiveName);
    }
    if (other) Engine.SetObjectName(other, kInactiveName);
    m_hBody = active;
    Engine.SetObjectPosition(active, &m_vPosition, false);
    Engine.SetObjectFlags(active, kActiveFlags, 0xFFFFFFFFu);
    // The slide starts afresh where the loaded body stands; a refresh the
    // saved player still had pending comes back with the block.
    MovePlayerSlide.ReleaseFinder(true);
    return true;
}

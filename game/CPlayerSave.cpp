// The player's block of a saved game: 890 bytes, 30 bools, 27 floats, the
// ladder phase and ground kind, 4 orientations, 15 vectors and the status record.
#include "game/CPlayer.h"

#include "base/CheckedInput.h"
#include "base/Console.h"
#include "base/SavedBlock.h"
#include "collision/EMovePlayerSlide.h"
#include "engine/EEngine.h"

#include <cmath>

// What the block's numbers can mean: a position or a direction lies within
// the world's reach; a time grows over the whole play (years at most), and
// the other values (heights, distances, timers, phases, factors, the fall
// height's "no fall" of -1e8) lie within as much either way; the ladder
// phase is -1, 0 or 1; every byte of a flag is 0 or 1.
namespace {
constexpr double kLongestTime = 1.0e9;
constexpr double kReach = plat::meaning::kWorldReach;
}  // namespace

// One list of the block's fields in stored order (see base/SavedBlock.h),
// walked by the writer and the reader alike, so the two cannot drift apart.
template <class Walk, class Player>
void CPlayer::Fields(Walk& walk, Player& p) {
    const auto value = [&walk](auto& x) { walk.Float(x, -kLongestTime, kLongestTime, "a value of the player"); };
    const auto orientation = [&walk](auto& r) {
        walk.Rotation(r, "an orientation", "is cut short or not a finite turn");
    };
    const auto place = [&walk](auto& v) { walk.Vector(v, kReach, "a position or direction of the player"); };
    // Flags and latches.
    walk.Flag(p.m_bUseKey);
    walk.Flag(p.m_bAimKey);
    walk.Flag(p.m_bRunning);
    walk.Flag(p.m_bReserved[0]);
    walk.Flag(p.m_bShakeSign);
    walk.Flag(p.m_bReserved[1]);
    walk.Flag(p.m_bFirstUpdateDone);
    walk.Flag(p.m_bForceCollisionRefresh);
    walk.Flag(p.m_bReserved[2]);
    walk.Flag(p.m_bMedkitKey);
    walk.Flag(p.m_bStrafeLeft);
    walk.Flag(p.m_bMovingOnGround);
    walk.Flag(p.m_bStrafeRight);
    walk.Flag(p.m_bMovingBack);
    walk.Flag(p.m_bCrouching);
    walk.Flag(p.m_bJumping);
    walk.Flag(p.m_bLightKey);
    walk.Flag(p.m_bRunMode);
    walk.Flag(p.m_bMovedByInput);
    walk.Flag(p.m_bOnLadder);
    walk.Flag(p.m_bOnGround);
    walk.Flag(p.m_bStepAlternate);
    walk.Flag(p.m_bWasOnGround);
    walk.Flag(p.m_bQuickLoadKey);
    walk.Flag(p.m_bQuickSaveKey);
    walk.Flag(p.m_bResync);
    walk.Flag(p.m_bSpecialActive);
    walk.Flag(p.m_bSpecialKey);
    walk.Flag(p.m_bRunToggleKey);
    walk.Flag(p.m_bWeaponSlotKey);
    // Times and values.
    walk.Float(p.m_dTotalTime, 0.0, kLongestTime, "the total time");
    value(p.m_fReserved[0]);
    value(p.m_fBobPhase);
    value(p.m_fLadderHeight);
    value(p.m_fStepTimer);
    value(p.m_fShakeElapsed);
    value(p.m_fJumpSoundTimer);
    value(p.m_fAimTime);
    value(p.m_fShakeDuration);
    value(p.m_fDeathTime);
    value(p.m_fShakeDistance);
    value(p.m_fClimbPhase);
    value(p.m_fLadderTop);
    value(p.m_fLadderBottom);
    value(p.m_fAimDistance);
    value(p.m_fReserved[1]);
    value(p.m_fShakePhase);
    value(p.m_fMaxSpeed);
    value(p.m_fFallStartHeight);
    value(p.m_fEyeOffset);
    value(p.m_fLean);
    value(p.m_fLadderWeaponBlend);
    value(p.m_fShakeAngle);
    value(p.m_fSpecialTime);
    value(p.m_fSlowMotionBlend);
    value(p.m_fTimeSinceExplosion);
    value(p.m_fTimeSinceHit);
    // The ladder phase and the ground kind.
    walk.Int(p.m_iLadderPhase, -1, 1, "the ladder phase");
    walk.Int(p.m_iGroundKind);   // any material code (an unknown one steps as plain ground)
    // The death camera's, the ladder's and the view's orientations.
    orientation(p.m_DeathCameraRotation);
    orientation(p.m_LadderViewRotation);
    orientation(p.m_LadderRotation);
    orientation(p.m_ViewRotation);
    // Positions and directions.
    place(p.m_vDeathCameraPosition);
    place(p.m_vBoxHalf);
    place(p.m_vLadderBase);
    place(p.m_vLadderExit);
    place(p.m_vViewForward);
    place(p.m_vAimPoint);
    place(p.m_vGroundPoint);
    place(p.m_vPrevPosition);
    place(p.m_vShakeSource);
    place(p.m_vPlatformLastPosition);
    place(p.m_vPosition);
    place(p.m_vPlatformDelta);
    place(p.m_vViewRight);
    place(p.m_vShakeAxis);
    place(p.m_vVelocity);
}

namespace {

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
    SavedBlockWriter writer{stream};
    Fields(writer, *this);
    if (!writer.finite) {
        Console.Print("CPlayer::SaveGame: the player holds a value that is not a number");
        return false;
    }
    uint8_t status[PlayerStatus::kBytes];
    PlayerStatus.ToBytes(status);
    return WriteBytes(stream, status, sizeof status);
}

bool CPlayer::LoadGame(plat::ByteReader& stream) {
    // Every field and the status record are checked before any is stored: a
    // damaged block leaves the player as it was.
    SavedBlockReader check{stream};
    Fields(check, *this);
    uint8_t bytes[PlayerStatus::kBytes];
    struct PlayerStatus status = PlayerStatus;
    check.in.ReadBytes(bytes, sizeof bytes);
    if (check.Ok()) {
        if (!status.FromBytes(bytes))
            check.check.Fail("the status record", "holds a value that is not a number or a negative count");
        else CheckStatus(status, check.check);
    }
    if (!check.Ok()) {
        RefuseRecord("saved game", "the player's block", nullptr, check.Fault(), "block");
        return false;
    }
    HOBJECT before = m_hBody;
    SavedBlockReader store{stream, true};
    Fields(store, *this);
    stream = check.in;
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

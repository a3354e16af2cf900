// The player's life cycle: construction, world entry and exit, the bodies, the
// fixed order of the per-frame update, teleporting.
#include "game/CPlayer.h"

#include "base/CallNotes.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "engine/GameView.h"
#include "game/CMainGame.h"
#include "game/CPlayerInternal.h"
#include "input/CmdMgr.h"
#include "input/EInput.h"
#include "level/CutScene.h"
#include "multi/CMulti.h"
#include "physics/ERigidBodySimulation.h"
#include "ui/CMenu.h"
#include "ui/Panel.h"

#include <algorithm>
#include <cmath>

using namespace player_detail;

CPlayer Player;

CPlayer::CPlayer() { m_vShakeAxis = RandomAxis(); }

// --- world entry and exit ---

void CPlayer::OnEnterWorld() {
    NoteCall("CPlayer::OnEnterWorld");
    m_fReserved[0] = 0;
    m_fDeathTime = 0;
    m_vVelocity = {};
    m_fEyeOffset = 0;
    m_fJumpSoundTimer = 0;
    m_fStepTimer = 0;
    m_bRunMode = true;
    m_bJumping = false;
    m_bMovedByInput = false;
    m_bCrouching = false;
    m_fTimeSinceHit = 1.0f;
    m_fTimeSinceExplosion = 5.0f;

    HOBJECT standing = Engine.AddObjectFromFile(OT_MESH, kStandingMesh, kBodyFlags, kBodyFlags2, nullptr, nullptr);
    HOBJECT crouching = Engine.AddObjectFromFile(OT_MESH, kCrouchingMesh, kBodyFlags, kBodyFlags2, nullptr, nullptr);
    SetBodies(standing, standing, crouching);
    if (m_hStandingBody) {
        Engine.SetObjectName(m_hStandingBody, kActiveName);
        Engine.SetPlayerBody(m_hStandingBody, true);
        Engine.SetObjectSide(m_hStandingBody, true);   // on the player's side: enemies target it, the partner does not
        Engine.SetObjectFlags(m_hStandingBody, kActiveFlags, kActiveFlags);
        Engine.SetObjectKind(m_hStandingBody, kBodyKind, 0xFFFFFFFFu);
    }
    if (m_hCrouchingBody) {
        Engine.SetObjectName(m_hCrouchingBody, kInactiveName);
        Engine.SetObjectSide(m_hCrouchingBody, true);
        Engine.SetObjectKind(m_hCrouchingBody, kBodyKind, 0xFFFFFFFFu);
    }
    PlaceAtStart();

    m_bOnLadder = false;
    m_bFirstUpdateDone = false;
    m_fClimbPhase = 0;
    PlayerStatus.ClearWorldStatistics();
}

// A world without a start point leaves the position and the view as they were;
// the first physics step then moves the bodies there.
void CPlayer::PlaceAtStart() {
    HOBJECT start = Engine.FindObject("game_start_point");
    if (!start) return;
    m_fTimeSinceSpawn = 0;
    Engine.GetObjectPosition(start, &m_vPosition);
    Engine.SetObjectPosition(m_hBody, &m_vPosition, false);
    Engine.SetPlayerBody(m_hBody, true);
    m_hPlatform = nullptr;
    m_vVelocity = {};
    m_fFallStartHeight = kNoFall;
    PhysicsUpdate();

    ERotation facing;
    Engine.GetObjectRotation(start, &facing);
    Vec3 forward = facing.forward;
    forward.y = 0;
    forward = Normalize(forward);
    float yaw = std::acos(std::clamp(forward.z, -1.0f, 1.0f));
    if (forward.x < 0) yaw = -yaw;
    Mouse.m_Current.yaw = yaw;
    Mouse.m_Saved.yaw = yaw;
    Mouse.m_Current.pitch = 0;
    m_bOnLadder = false;
    AdjustCamera();
}

void CPlayer::OnExitWorld() {
    NoteCall("CPlayer::OnExitWorld");
    TraceTechs("CPlayer::OnExitWorld");
    Engine.DeleteObject(m_hStandingBody);
    Engine.DeleteObject(m_hCrouchingBody);
    TraceTechs("1");   // the trace line after the bodies are deleted
    SetBodies(nullptr, nullptr, nullptr);
    m_hUseTarget = nullptr;
    m_hPickupTarget = nullptr;
    m_hPlatform = nullptr;
    RigidBodySimulation.Clear();
    TraceTechs("exiting CPlayer::OnExitWorld");
}

void CPlayer::FirstUpdate() {
    TraceTechs("CPlayer::FirstUpdate");
    m_bFirstUpdateDone = true;
    TraceTechs("exiting FirstUpdate");
}

// --- the frame ---

void CPlayer::Update() {
    NoteCall("CPlayer::Update");
    // The frame's time and the timers it advances.
    m_dEngineFrameTime = Engine.GetFrameTime();
    m_dTotalTime += m_dEngineFrameTime;
    m_fFrameTime = Engine.GetFrameTime();
    m_fTimeSinceExplosion += m_fFrameTime;
    m_fTimeSinceHit += m_fFrameTime;
    m_fTimeSinceSpawn += m_fFrameTime;
    // The jump sound waits for this to pass its pause; it counts every frame.
    m_fJumpSoundTimer += m_fFrameTime;

    // The special meter fills in 80 seconds from empty.
    if (PlayerStatus.m_fSpecial < 1.0f && !m_bSpecialActive) {
        if (PlayerStatus.m_fSpecial < 0) PlayerStatus.m_fSpecial = 0;
        PlayerStatus.m_fSpecial = std::fmin(1.0f, PlayerStatus.m_fSpecial + 0.0125f * m_fFrameTime);
    }

    // The menu key, a lost session and the world's first frames.
    if (!Engine.CameraForced()) {
        const bool switchPending = Engine.WorldToStart()[0] != '\0' || Engine.SwitchingWorld();
        if (!Menu.IsOn() && !switchPending && MenuKeyPressed()) {
            Menu.On();
            return;
        }
        if (!Multi.IsSinglePlayer() && Multi.IsSessionLost()) return;
        if (MainGame.WorldFrame() < kFrameInput) {
            // A quick key pressed now is refused out loud, not lost.
            if (GameSettings.m_bGameActive) RefuseQuickKeys("while the world is being set up");
            return;
        }
    }
    if (CutScene.IsPlaying() || Engine.CameraForced()) {
        HandleInput();
        return;
    }

    // The frame proper: the first one of the world is marked, and the climb
    // phase of a ladder left behind runs down.
    TraceTechs("CPlayer::Update");
    m_vPrevPosition = m_vPosition;
    if (!m_bFirstUpdateDone) FirstUpdate();
    if (!m_bOnLadder) m_fClimbPhase = std::fmax(0.0f, m_fClimbPhase - m_fFrameTime);

    // Dead, or the mission lost.
    if (PlayerStatus.m_bDead || Panel.IsMissionLost()) {
        DeadUpdate();
        return;
    }

    // A multiplayer body stuck in another is freed, then what the crosshair
    // may use or pick up is found.
    if (!Multi.IsSinglePlayer()) Multi.CheckPlayerStuck();
    TraceTechs("Przed UpdateActionDetection");
    UpdateActionDetection();
    TraceTechs("Przed UpdatePickupDetection");
    UpdatePickupDetection();

    // The body moves by its ladder, by free flight, or by the keys, the
    // speed and the slide; the camera follows.
    if (m_bOnLadder) {
        if (m_iLadderPhase == 0) {
            TraceTechs("Przed DrabinaHandleInput");
            DrabinaHandleInput();
        }
        TraceTechs("Przed DrabinaUpdate");
        DrabinaUpdate();
        TraceTechs("Przed DrabinaAdjustCamera");
        DrabinaAdjustCamera();
    } else if (GameSettings.NoClip) {
        UpdateFreeFly();
        FreeFlyPhysics();
        FreeFlyCamera();
    } else {
        m_fLadderWeaponBlend = std::fmax(0.0f, m_fLadderWeaponBlend - 4.0f * m_fFrameTime);
        TraceTechs("Przed special");
        if (GameSettings.m_bFirstHero || !Multi.IsSinglePlayer()) UpdateIconSpecial();
        else UpdateSlowMotionSpecial();
        TraceTechs("Przed HandleInput");
        HandleInput();
        TraceTechs("Przed UpdateMovement");
        UpdateMovement();
        TraceTechs("Przed PhysicsUpdate");
        PhysicsUpdate();
        TraceTechs("Przed AdjustCamera");
        AdjustCamera();
    }

    // Health regenerates, a shake runs down, and the box half matches the
    // body in use.
    TraceTechs("Przed HandleHealth");
    HandleHealth(0.0f, false);
    TraceTechs("Przed UpdateShakeScreen");
    UpdateShakeScreen();
    m_vBoxHalf = m_bCrouching ? kCrouchingHalf : kStandingHalf;
    TraceTechs("exiting CPlayer::Update()");
}

// --- bodies ---

void CPlayer::SetBodies(HOBJECT body, HOBJECT standing, HOBJECT crouching) {
    m_hBody = body;
    m_hStandingBody = standing;
    m_hCrouchingBody = crouching;
    GameView.playerBody = body;
    GameView.playerStandingBody = standing;
    GameView.playerCrouchingBody = crouching;
}

bool CPlayer::IsPlayerObject(HOBJECT h) const {
    return h && (h == m_hBody || h == m_hStandingBody || h == m_hCrouchingBody);
}

void CPlayer::SwapBodies(HOBJECT active, HOBJECT inactive, const Vec3& position, uint32_t inactiveFlags) {
    if (inactive) {
        Engine.SetPlayerBody(inactive, false);
        Engine.SetObjectFlags(inactive, inactiveFlags, 0xFFFFFFFFu);
        Engine.SetObjectFlags2(inactive, kInactiveFlags2, 0xFFFFFFFFu);
        Engine.SetObjectName(inactive, kInactiveName);
    }
    if (active) {
        Engine.SetPlayerBody(active, true);
        Engine.SetObjectFlags(active, kActiveFlags, 0xFFFFFFFFu);
        Engine.SetObjectName(active, kActiveName);
        Engine.SetObjectPosition(active, &position, false);
    }
    SetBodies(active, m_hStandingBody, m_hCrouchingBody);
    m_vPosition = position;
}

void CPlayer::TeleportTo(const Vec3& position) {
    m_vPosition = position;
    Engine.SetObjectPosition(m_hBody, &m_vPosition, false);
    m_bForceCollisionRefresh = true;
    m_fFallStartHeight = kNoFall;
}

bool CPlayer::Gated() const {
    if (!Multi.IsSinglePlayer() && !Multi.IsOwnPlayerAlive()) return false;
    if (Multi.IsClient() && Multi.GameMode() != 0 &&
        (MainGame.WorldFrame() < 300 || Multi.IsGameOver()))
        return false;
    return true;
}

bool CPlayer::Latch(int action, bool* latch) {
    const bool down = CmdMgr.IsActionDown(action, 0);
    const bool acts = down && !*latch;
    *latch = down;
    return acts;
}

void CPlayer::Reset() {
    *this = CPlayer();
    SetBodies(nullptr, nullptr, nullptr);   // GameView's copy too
}

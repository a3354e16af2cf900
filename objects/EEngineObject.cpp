// The per-object behaviour's frame: the camera-moved test, the object pass with
// its movers, HUD points, kill countdowns, camera-facing and socket-linked
// objects, each object's own step, world entry and exit, and the HUD's
// direction pointer.
#include "objects/EEngineObject.h"

#include "base/CallNotes.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "collision/ECollisionMgr.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/EProjector.h"
#include "game/CMainGame.h"
#include "game/PlayerStatus.h"
#include "multi/CMulti.h"
#include "skin/ESkinMesh.h"
#include "ui/Panel.h"
#include "world/BezierMgr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kDegrees = 0.017453292f;

// Every used slot below the sprites, in slot order.
template <class F>
void ForEachObjectSlot(F&& f) {
    for (SlotRange r : {MeshRange(), SkinRange(), LightRange()})
        for (int i = r.first; i < r.end; ++i)
            if (HOBJECT h = Engine.GetObject(i); h->m_bUsed) f(h);
}

// Every used slot of the table, in slot order.
template <class F>
void ForEachSlot(F&& f) {
    for (SlotRange r : {MeshRange(), SkinRange(), LightRange(), SpriteRange()})
        for (int i = r.first; i < r.end; ++i)
            if (HOBJECT h = Engine.GetObject(i); h->m_bUsed) f(h);
}

bool IsLightSlot(HOBJECT h) { return h->m_nType == OT_LIGHT || h->m_nType == OT_PROJECTOR; }

Vec3 PositionOf(HOBJECT h) {
    Vec3 p;
    Engine.GetObjectPosition(h, &p);
    return p;
}

// Moves a linear mover on by the frame time. A stop-at-end mover stops exactly
// at its maximum distance: its elapsed time becomes that distance over its
// speed, never the distance itself.
void StepLinearMover(HOBJECT h, float frameTime) {
    h->m_fElapsed += frameTime;
    const float speed = Length(h->m_vVelocity);
    if (std::fabs(speed * h->m_fElapsed) > h->m_fMaxDistance) {
        if (h->m_bStopAtEnd) {
            h->m_fElapsed = speed > 0 ? h->m_fMaxDistance / speed : 0.0f;
            h->m_bStopped = 1;
        } else {
            h->m_fElapsed = 0;
        }
    }
    h->m_vPosition = h->m_vBasePosition + h->m_vVelocity * h->m_fElapsed;
    static_cast<EMesh*>(h->pObject)->UpdateTransform();
}

// Turns the object about the vertical axis towards the camera.
void FaceCamera(HOBJECT h) {
    Vec3 look = Camera.m_vPosition - PositionOf(h);
    look.y = 0;
    if (LengthSq(look) <= 0) return;
    const ERotation facing(Normalize(look));
    Engine.SetObjectRotation(h, &facing);
    if (h->m_nType == OT_SKINMESH) Engine.UpdateSkinMeshMatrices(h);
}

// Keeps a socket-linked object on its parent's socket, shifted by its action's
// move offset and, with its base orientation, turned with the socket.
void FollowSocket(HOBJECT h) {
    HOBJECT parent = h->m_hSocketParent;
    if (!parent->m_bUsed || (!h->m_bVisible && !parent->m_bVisible)) return;
    Vec3 at;
    ERotation socket;
    if (!Engine.GetSocketPosition(parent, h->m_szParentSocket, &at, &socket)) return;
    at += h->m_Action.moveOffset;
    if (!h->m_bUseBaseRotation) {
        Engine.SetObjectPosition(h, &at, true);
        return;
    }
    ERotation r = h->m_BaseRotation;
    r.Multiply(socket.quaternion);
    if (h->m_Action.used) {
        const float* angles = h->m_Action.angles;
        const Vec3 forward = r.forward, right = r.right, up = r.up;
        if (angles[0] != 0) r.RotateAxisAngle(forward, angles[0] * kDegrees);
        if (angles[1] != 0) r.RotateAxisAngle(right, angles[1] * kDegrees);
        if (angles[2] != 0) r.RotateAxisAngle(up, angles[2] * kDegrees);
    }
    Engine.SetObjectPositionAndRotation(h, &at, &r, true);
}

}  // namespace

void EEngineObject::Update() {
    NoteCall("EEngineObject::Update");
    TraceTechs("EEngineObject::Update");
    m_fFrameTime = Engine.GetFrameTime();
    TestCameraMoved();
    // The numbered trace lines mark the phases of the update in "!techs.txt":
    // 1 the camera test done, 2 the respawner data, 3 the objects, 4 the
    // lights chosen and the camera placed.
    TraceTechs("1");
    if (MainGame.WorldFrame() == kRespawnerFrame) {
        if (HasRespawnerData()) {
            ReadRespawnerData();
        } else {
            BuildRespawnerData();
            WriteRespawnerData();
        }
    }
    TraceTechs("2");
    UpdateObjects();
    TraceTechs("3");
    SelectApprovedLights();
    UpdateCameraPositioning();
    TraceTechs("4");
    UpdateLights();
    TraceTechs("exiting EEngineObject::Update");
}

void EEngineObject::TestCameraMoved() {
    m_bRefresh = 0;
    const Vec3 position = Camera.m_vPosition;
    const Vec3 forward = Camera.m_vForward;
    const float farZ = Camera.m_fFarZ;
    const float fov = GameSettings.m_fCurrentFOV;
    bool moved = Length(position - m_vLastCameraPosition) > kMovedDistance ||
                 Length(forward - m_vLastCameraForward) > kMovedForward || std::fabs(farZ - m_fLastFarZ) > kMovedFarZ ||
                 std::fabs(fov - m_fLastFov) > kMovedFov;
    m_fTimeSinceRefresh += m_fFrameTime;
    if (m_fTimeSinceRefresh > kRefreshPeriod) moved = true;
    if (MainGame.WorldFrame() == kMovedFrame) moved = true;
    if (!moved) return;
    m_bRefresh = 1;
    m_fTimeSinceRefresh = 0;
    m_vLastCameraPosition = position;
    m_vLastCameraForward = forward;
    m_fLastFarZ = farZ;
    m_fLastFov = fov;
    if (m_pViewFinder)
        CollisionMgr.UpdateProjectorFinder(m_pViewFinder, &position, &Camera.m_ViewRotation, farZ, fov * kPi / 2);
}

void EEngineObject::UpdateObjects() {
    for (int i = MeshRange().first; i < MeshRange().end; ++i) {
        HOBJECT h = Engine.GetObject(i);
        if (!h->m_bUsed || !h->m_bLinearMotion || h->m_nType != OT_MESH || !h->pObject) continue;
        if (h->m_bStopAtEnd && h->m_bStopped) continue;
        StepLinearMover(h, m_fFrameTime);
    }
    if (GameSettings.UpdateBezier) BezierMgr.UpdateMovingObjects();

    Panel.ClearRadarPoints();
    const NetRole netMode = Multi.Role();
    ForEachObjectSlot([&](HOBJECT h) {
        h->m_nLightPasses = 0;
        if (h->m_bRedPoint) Panel.AddRedPoint(PositionOf(h));
        if (h->m_bGreenPoint) Panel.AddGreenPoint(PositionOf(h));
        if (h->m_nFlags & OF_FROZEN) return;
        if (GameSettings.UpdateObjects) UpdateObject(h);
        if (!h->m_bUsed) return;
        if (h->m_fKillCountdown > 0) {
            h->m_fKillCountdown -= m_fFrameTime;
            if (h->m_fKillCountdown <= 0) ExpireKillCountdown(h, netMode);
        } else if ((h->m_nFlags2 & OF2_FACE_CAMERA) && h->m_fCameraDistance < Camera.m_fFarZ) {
            FaceCamera(h);
        }
    });

    ForEachObjectSlot([](HOBJECT h) {
        if (h->m_bSocketLinked && h->m_hSocketParent) FollowSocket(h);
    });
}

// A kill countdown has run out. Without a session, or for an object the
// explosion did not mark for a remote kill, the object dies here; a server
// first tells the clients about a marked object; a client leaves a marked
// object to the server's message.
void EEngineObject::ExpireKillCountdown(HOBJECT h, NetRole netMode) {
    if (netMode != NetRole::Single && h->m_bRemoteKill) {
        if (netMode != NetRole::Server) return;
        Multi.SendObjectDeath(h);
    }
    if (!(h->m_nKind & KIND_GRENADE)) {
        HandleDeath(h, nullptr, nullptr);
        return;
    }
    Multi.SendGrenadeExplosion(h->m_bThrower, h->m_nThrowerId, kGrenadeEffect, PositionOf(h));
    // The thrower is the attacker of record while its grenade's death is handled.
    const int32_t attacker = Multi.LastAttacker();
    Multi.SetLastAttacker(h->m_nThrowerId);
    HandleDeath(h, nullptr, nullptr);
    Multi.SetLastAttacker(attacker);
}

void EEngineObject::UpdateObject(HOBJECT h) {
    if (!h || !h->m_bUsed) return;
    const uint32_t frame = MainGame.WorldFrame();
    if (h->pFXName && !h->pLiveFX && Engine.WorldReady()) {
        // The engine replaces the name it is given; hand it a copy.
        char name[ObjectSlot::kFXNameBytes];
        CopyText(name, sizeof name, h->pFXName);
        Engine.SetObjectFX(h, name);
    }
    if (h->pObjectSound) UpdateObjectSound(h);
    if (h->pLightBlinking) UpdateBlinking(h);
    if (h->m_bLaserOn) UpdateLaser(h);
    if (h->m_Action.shooterOn) UpdateShooter(h);
    if ((h->m_nFlags2 & OF2_GROUND_LIT) && Engine.WorldReady()) UpdateGroundLight(h);
    if (h->m_nType == OT_SKINMESH && h->pObject) static_cast<ESkinMesh*>(h->pObject)->Update();
    if (IsLightSlot(h)) UpdateLightObject(h);
    if (KillIfPlayerClose(h)) return;
    if (GameSettings.m_bGameActive && h->pActionParams && frame > kActionsFrame) {
        if (h->m_Action.giveActionPending || h->m_Action.running)
            UpdateActionMovement(h);
        UpdateContactTriggers(h);
        if (h->m_Action.used && h->pActionParams->respawnCharacterName[0]) UpdateRespawner(h);
    }
    if (h->m_nType == OT_PROJECTOR && h->pObject) static_cast<EProjector*>(h->pObject)->UpdateIdle();
    h->m_bVisibleLastFrame = (h->m_nFlags & OF_VISIBLE) ? 1 : 0;
    h->m_vLastPosition = h->m_vPosition;
}

// An object whose death parameters ask for it dies when a player body comes
// nearer than the given distance; true when it did.
bool EEngineObject::KillIfPlayerClose(HOBJECT h) {
    const DeathParams* death = h->pDeathParams;
    if (!death || death->killIfPlayerCloserThan <= 1) return false;
    for (SlotRange r : {MeshRange(), SkinRange()}) {
        for (int i = r.first; i < r.end; ++i) {
            HOBJECT body = Engine.GetObject(i);
            if (body == h || !body->m_bUsed || !body->m_bPlayerBody) continue;
            if (Length(PositionOf(body) - PositionOf(h)) < death->killIfPlayerCloserThan) {
                HandleDeath(h, nullptr, nullptr);
                return true;
            }
        }
    }
    return false;
}

void EEngineObject::OnEnterWorld() {
    NoteCall("EEngineObject::OnEnterWorld");
    if (m_pViewFinder) CollisionMgr.RemoveFinder(m_pViewFinder);
    const Vec3 start{1, 0, 0};
    const ERotation alongX(start);
    m_pViewFinder = CollisionMgr.AddProjectorFinder(&start, &alongX, kViewConeRange, kPi / 2);
    m_vLastCameraPosition = start;
    m_vLastCameraForward = start;
    m_fLastFarZ = kViewConeRange;
    m_fLastFov = kPi / 2;
    // The first frame of a world selects the approved lights whatever the camera
    // did in the world before.
    m_vApprovedCameraPosition = Vec3{0, -1e7f, 1e8f};
    m_vApprovedCameraForward = Vec3{};
    m_nDirectionPointer = 0;
    UpdateDirectionPointer(nullptr);
    m_fRoll = 0;
    m_bCameraPositioning = 0;
}

void EEngineObject::OnExitWorld() {
    NoteCall("EEngineObject::OnExitWorld");
    if (m_pViewFinder) CollisionMgr.RemoveFinder(m_pViewFinder);
    m_pViewFinder = nullptr;
}

void EEngineObject::InvalidateLastCameraPosition() {
    float axes[3];
    for (float& axis : axes) axis = RandomSpread(99999.0f * 64.0f);
    m_vLastCameraPosition = Vec3{axes[0], axes[1], axes[2]};
}

void EEngineObject::UpdateDirectionPointer(HOBJECT h) {
    int32_t current = m_nDirectionPointer;
    if (h && h->pActionParams) current = std::max(h->pActionParams->directionPointerNumber, m_nDirectionPointer);
    HOBJECT next = nullptr;
    int32_t nextNumber = 0;
    ForEachSlot([&](HOBJECT s) {
        const ActionParams* a = s->pActionParams;
        if (!a || !a->directionPointerOn) return;
        const int32_t n = a->directionPointerNumber;
        if (n <= current || n >= kLastDirectionPointer) return;
        if (!next || n < nextNumber) {
            next = s;
            nextNumber = n;
        }
    });
    if (!next) return;
    m_nDirectionPointer = nextNumber;
    m_vDirectionPointer = PositionOf(next);
    PlayerStatus.m_vObjective = m_vDirectionPointer;
}

void EEngineObject::Reset() { *this = EEngineObject(); }

// What an object does after its action ran: it slides and turns between its
// rest and destination states, a door swings with its knob, an action is
// passed on after its delay, and a scripted camera position runs its course.
#include "objects/EEngineObject.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "game/CPlayer.h"
#include "level/CutScene.h"
#include "render/EPostProcess.h"
#include "ui/Panel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float kDegrees = 0.017453292f;
// While the object moves nearer than this, the player's collision data follows it.
constexpr float kPlayerRefreshRange = 512.0f;
// A move direction at most this long does not move the object.
constexpr float kNoDirection = 0.001f;
// What a scripted camera position leaves behind when it ends.
constexpr float kNormalTimeScale = 1.0f;
constexpr float kNormalCoCSize = 6.0f;
// The largest game time scale the console allows.
constexpr float kMaxTimeScale = 100.0f;
// Beyond this field-of-view factor the projection's horizontal angle reaches
// half a turn.
constexpr float kMaxFovFactor = 3.0f;

// Moves `value` towards `goal` by `step` (not below 0), stopping there. True
// when `value` is at the goal afterwards.
bool StepTowards(float& value, float goal, float step) {
    if (std::fabs(goal - value) <= step) {
        value = goal;
        return true;
    }
    value += goal > value ? step : -step;
    return false;
}

// The same at `rate` per second, where a rate of 0 means at once.
void MoveAtRate(float& value, float goal, float rate, float frameTime) {
    if (rate <= 0) value = goal;
    else StepTowards(value, goal, rate * frameTime);
}

// A movement of the world data that can never end (no speed) is finished at
// once; the modder is told which key did it.
void ReportNoSpeed(HOBJECT h, const char* key) {
    char line[128];
    std::snprintf(line, sizeof line, "%s: %s without speed, finished at once", h->m_szName, key);
    Console.Print(line);
}

// The slide along the move direction: up to the distance from rest, back to 0
// from the destination. True while it is still on its way.
bool StepTranslation(HOBJECT h, float frameTime) {
    const ActionParams& a = *h->pActionParams;
    ActionState& s = h->m_Action;
    const Vec3 direction{a.moving[0], a.moving[1], a.moving[2]};
    if (Length(direction) <= kNoDirection) return false;
    const float speed = a.moving[3], distance = a.moving[4];
    const bool goes = s.atDestination ? s.moveProgress != 0 : s.moveProgress < distance;
    if (!goes) return false;
    const float end = s.atDestination ? 0.0f : distance;
    bool arrived = true;
    if (speed > 0) {
        arrived = StepTowards(s.moveProgress, end, speed * frameTime);
    } else {
        ReportNoSpeed(h, "action_moving");
        s.moveProgress = end;
    }
    s.moveOffset = Normalize(direction) * s.moveProgress;
    return !arrived;
}

}  // namespace

void EEngineObject::UpdateActionMovement(HOBJECT h) {
    NoteCall("EEngineObject::UpdateActionMovement");
    if (!h || !h->m_bUsed || h->m_bKilled || !h->pActionParams) return;
    const ActionParams& a = *h->pActionParams;
    ActionState& s = h->m_Action;
    const float frameTime = m_fFrameTime;

    if (s.giveActionPending) {
        s.giveActionTimer += frameTime;
        if (s.giveActionTimer >= a.giveActionDelay) {
            s.giveActionPending = 0;
            Engine.RunObjectActionByName(a.giveActionToMesh, false);
        }
    }
    // The action passed on may have been this object's own, or removed it.
    if (!h->m_bUsed || !s.running) return;
    s.timeSinceStart += frameTime;

    bool moving = StepTranslation(h, frameTime);
    // The angles are kept about the forward, right and up axes; the record
    // gives its targets about the forward, up and right axes.
    const float targets[3] = {a.rotation[0], a.rotation[2], a.rotation[1]};
    for (int axis = 0; axis < 3; ++axis)
        if (targets[axis] != 0) RotateActionAxis(h, targets[axis], s.angles[axis], moving);
    if (a.door && UpdateDoor(h)) moving = true;

    if (!moving) {
        s.running = 0;
        s.atDestination = s.atDestination ? 0 : 1;
        if (s.cameraPositioningUsed && Engine.CameraAt() == h) Engine.ForceCameraToLook(nullptr, nullptr);
    } else if (Length(h->m_vPosition - Player.Position()) < kPlayerRefreshRange) {
        Player.ForceCollisionRefresh();
    }
    const Vec3 position = h->m_vBasePosition + s.moveOffset;
    Engine.SetObjectPosition(h, &position, true);
}

void EEngineObject::RotateActionAxis(HOBJECT h, float target, float& angle, bool& moving) {
    if (!h || !h->pActionParams) return;
    const ActionParams& a = *h->pActionParams;
    const ActionState& s = h->m_Action;
    const float end = s.atDestination ? 0.0f : target;
    if (angle == end || (!s.atDestination && std::fabs(angle) >= std::fabs(target))) {
        angle = end;
        return;
    }
    const float speed = a.rotation[3] + a.rotationAcceleration * s.timeSinceStart;
    if (speed > 0) {
        if (!StepTowards(angle, end, speed * m_fFrameTime)) moving = true;
    } else if (a.rotationAcceleration > 0) {
        moving = true;   // the acceleration has yet to bring the speed above 0
    } else {
        ReportNoSpeed(h, "action_rotation");
        angle = end;
    }
}

void EEngineObject::StartDoor(HOBJECT h) {
    if (!h || !h->pActionParams) return;
    const ActionParams& a = *h->pActionParams;
    ActionState& s = h->m_Action;
    if (s.atDestination) return;
    float target = a.doorAngle;
    if (a.doorOpensAway) {
        // The door turns away from the side the player stands on.
        const Vec3 position = h->m_vPosition;
        const Vec3 ahead = position + h->m_Rotation.forward;
        if (Length(Player.Position() - ahead) > Length(Player.Position() - position)) target = -target;
    }
    s.doorTarget = target;
    if (target == 0) Console.PrintConcat2(h->m_szName, ": action_door with an opening angle of 0, the door stays shut");
    if (a.knob) s.knobMoving = 1;
    s.autoCloseTimer = 0;
    // The knob follows the door only when both its object and its socket are
    // there; the modder hears once a swing when they are not.
    if (a.knobObject[0]) {
        if (!Engine.FindObject(a.knobObject))
            Console.PrintConcat4(h->m_szName, ": no knob object ", a.knobObject, " in the world");
        else if (!Engine.GetSocketPosition(h, a.knobSocket, nullptr, nullptr))
            Console.PrintConcat4(h->m_szName, ": no socket ", a.knobSocket, " for the knob");
    }
}

bool EEngineObject::UpdateDoor(HOBJECT h) {
    if (!h || !h->pActionParams) return false;
    const ActionParams& a = *h->pActionParams;
    ActionState& s = h->m_Action;
    const bool opening = !s.atDestination;
    const float frameTime = m_fFrameTime;
    bool moving = false;

    if (s.knobMoving) {
        const float goal = opening ? a.knobAngle : 0.0f;
        if (a.knobSpeed > 0) {
            if (StepTowards(s.knobAngle, goal, a.knobSpeed * frameTime)) s.knobMoving = 0;
        } else {
            ReportNoSpeed(h, "action_knob_general");
            s.knobAngle = goal;
            s.knobMoving = 0;
        }
        moving = s.knobMoving || (opening && s.doorAngle != s.doorTarget);
    } else {
        const float goal = opening ? s.doorTarget : 0.0f;
        bool arrived = true;
        if (s.doorTarget == 0) {
            // No opening angle: the door has nowhere to go, and its speed
            // below would divide by it.
            s.doorAngle = 0;
        } else if (a.doorSpeed > 0) {
            // Slow off the frame, fast near the open end; closing the other way.
            const float share = std::clamp(s.doorAngle / s.doorTarget, 0.0f, 1.0f);
            const float speed = a.doorSpeed * (opening ? 0.5f + share : 1.5f - share);
            arrived = StepTowards(s.doorAngle, goal, speed * frameTime);
        } else {
            ReportNoSpeed(h, "action_door");
            s.doorAngle = goal;
        }
        // Shut, the door lets its knob go back.
        if (arrived && !opening && s.knobAngle != 0) s.knobMoving = 1;
        moving = !arrived || s.knobMoving;
    }

    ERotation door = h->m_BaseRotation;
    door.RotateAxisAngle(Vec3{0, -1, 0}, s.doorAngle * kDegrees);
    Engine.SetObjectRotation(h, &door);
    HOBJECT knob = Engine.FindObject(a.knobObject);
    Vec3 socket;
    if (knob && Engine.GetSocketPosition(h, a.knobSocket, &socket, nullptr)) {
        ERotation turned = door;
        turned.RotateAxisAngle(door.forward, s.knobAngle * kDegrees);
        Engine.SetObjectPositionAndRotation(knob, &socket, &turned);
    }
    return moving;
}

void EEngineObject::StartCameraPositioning(HOBJECT h) {
    if (!h || !h->pActionParams || CutScene.IsPlaying()) return;
    CameraPositioningParams record = h->pActionParams->camera;
    // Values no camera can take are refused for their defaults: a time scale
    // of 0 would stop the very movement that ends the view.
    const CameraPositioningParams defaults;
    auto refuse = [&](const char* what, float& value, float normal) {
        char line[128];
        std::snprintf(line, sizeof line, "%s: camera position %s %g refused, %g used", h->m_szName, what,
                      double(value), double(normal));
        Console.Print(line);
        value = normal;
    };
    if (!(record.timeScale > 0 && record.timeScale <= kMaxTimeScale))
        refuse("time scale", record.timeScale, defaults.timeScale);
    if (!(record.targetFov > 0 && record.targetFov < kMaxFovFactor))
        refuse("field of view", record.targetFov, defaults.targetFov);
    if (!(record.fovRate >= 0 && std::isfinite(record.fovRate))) refuse("field-of-view rate", record.fovRate, 0);
    if (!std::isfinite(record.targetRoll)) refuse("roll", record.targetRoll, defaults.targetRoll);
    if (!(record.rollRate >= 0 && std::isfinite(record.rollRate))) refuse("roll rate", record.rollRate, 0);
    if (!(record.depthOfFieldSize >= 0 && std::isfinite(record.depthOfFieldSize)))
        refuse("depth of field", record.depthOfFieldSize, defaults.depthOfFieldSize);

    m_CameraPositioning = record;
    GameSettings.GlobalTimeSpeed = record.timeScale;
    PostProcess.SetCoCSize(record.depthOfFieldSize);
    GameSettings.m_fCurrentFOV = GameSettings.FOV;
    Camera.SetupCamera();
    m_bCameraPositioning = 1;
}

void EEngineObject::UpdateCameraPositioning() {
    NoteCall("EEngineObject::UpdateCameraPositioning");
    if (CutScene.IsPlaying() || !m_bCameraPositioning) return;
    // The engine's forced view is the pair of objects it was given; its
    // drawing flag follows only when the frame is drawn, a frame late.
    if (!Engine.CameraFrom() || !Engine.CameraAt()) {
        GameSettings.m_fCurrentFOV = GameSettings.FOV;
        Camera.SetupCamera();   // the player's view is drawn unzoomed from this frame on
        GameSettings.GlobalTimeSpeed = kNormalTimeScale;
        m_fRoll = 0;
        PostProcess.SetCoCSize(kNormalCoCSize);
        Panel.SetFade(1.0f);
        m_bCameraPositioning = 0;
        m_CameraPositioning.motionBlur = 0;
        return;
    }
    const CameraPositioningParams& p = m_CameraPositioning;
    GameSettings.GlobalTimeSpeed = p.timeScale;
    PostProcess.SetCoCSize(p.depthOfFieldSize);
    MoveAtRate(m_fRoll, p.targetRoll, p.rollRate, m_fFrameTime);
    if (GameSettings.m_fCurrentFOV != p.targetFov) {
        MoveAtRate(GameSettings.m_fCurrentFOV, p.targetFov, p.fovRate, m_fFrameTime);
        Camera.SetupCamera();
    }
}

// Scripted actions: the conditions that let an object's action run, its
// triggers (the use key, contact, scripts, other actions) and its effects.
#include "objects/EEngineObject.h"

#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "characters/CPostacMgr.h"
#include "engine/Camera.h"
#include "engine/EEngine.h"
#include "engine/ELight.h"
#include "engine/EMesh.h"
#include "game/CItemMgr.h"
#include "game/CMainGame.h"
#include "game/CPlayer.h"
#include "input/EInput.h"
#include "level/GameAI.h"
#include "multi/CMulti.h"
#include "physics/ERigidBodySimulation.h"
#include "platform/Text.h"
#include "render/CFX.h"
#include "ui/Panel.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

using plat::Named;

constexpr float kBezierSpeedChange = 2.0f;   // seconds over which an action starts or stops a path
constexpr float kBezierLookAhead = 64.0f;
constexpr float kKickLift = 0.1f;            // a kick always lifts a little
constexpr float kPartnerReach = 64.0f;       // how far ahead a character touches an object
constexpr uint32_t kMatchStartFrame = 300;   // a waiting match refuses actions up to this frame


// What the conditions make of a trigger.
enum class Verdict {
    None,      // no action for this trigger: none, disabled, not for the player, or used up
    Refused,   // there is one, but it is running or a script variable says no
    Allowed,
};

// The conditions every trigger shares. The use hint asks every frame, so only
// real triggers print why a script variable refused them.
Verdict CheckConditions(HOBJECT h, bool byPlayer, bool report) {
    const ActionParams* a = h ? h->pActionParams : nullptr;
    if (!a || !a->enabled) return Verdict::None;
    if (byPlayer && !a->playerCanStart) return Verdict::None;
    if (a->singleUse && h->m_Action.used) return Verdict::None;
    if (h->m_Action.running) return Verdict::Refused;
    if (Named(a->ifSet) && !GameAI.IsVariableSet(a->ifSet)) {
        if (report && GameSettings.Debug > 0)
            Console.PrintConcat3("Jest ActionIf ", a->ifSet, " a zmienna nie ustawiona, wychodze!");
        return Verdict::Refused;
    }
    if (Named(a->actionIfNotSet) && GameAI.IsVariableSet(a->actionIfNotSet)) {
        if (report && GameSettings.Debug > 0)
            Console.PrintConcat3("Jest ActionIfNot ", a->actionIfNotSet, " a zmienna ustawiona, wychodze!");
        return Verdict::Refused;
    }
    return Verdict::Allowed;
}

// A static mesh is touched when the segment meets its box; any other object
// counts as touched once the mover is within its range.
bool SegmentTouches(HOBJECT h, const Vec3& from, const Vec3& to) {
    if (h->m_nType != OT_MESH) return true;
    const EMesh* mesh = static_cast<const EMesh*>(h->pObject);
    return mesh && mesh->SegmentTouchesBox(&from, &to);
}

// The yaw the mouse keeps for a view along `forward`: the angle from +Z of
// its ground projection, negative towards -X. Straight up or down has none.
double YawOf(const Vec3& forward) {
    const float length = std::sqrt(forward.x * forward.x + forward.z * forward.z);
    if (length <= 1e-6f) return 0.0;
    const double yaw = std::acos(std::clamp(double(forward.z / length), -1.0, 1.0));
    return forward.x < 0 ? -yaw : yaw;
}

// --- the effects, in the order an action performs them ---

// The HUD's green or red point of another object. A green point that finds no
// object is always reported; a red one only while debugging.
void SwitchHudPoint(const char* name, uint8_t ObjectSlot::*point, const char* colour, bool alwaysReport) {
    if (!Named(name)) return;
    HOBJECT other = Engine.FindObject(name);
    if (!other) {
        if (alwaysReport || GameSettings.Debug > 0)
            Console.PrintConcat4("Przelaczanie ", colour, name, " FAILED - nie ma obiektu!");
        return;
    }
    uint8_t& on = other->*point;
    if (GameSettings.Debug > 0) {
        const std::string switching = std::string("Przelaczam ") + colour;
        Console.PrintConcat4(switching.c_str(), name, " w pozycje ", on ? "OFF." : "ON.");
    }
    on = on ? 0 : 1;
}

// Damage to the player, this light and its blinking, the direction pointer,
// the voice line, the blackout and the other players brought here.
void SelfAndPlayerEffects(EEngineObject& self, HOBJECT h, const ActionParams& a) {
    // Damage per second, taken for one frame each time the action runs.
    if (a.takeHealthAway != 0) Player.HandleHealth(-(a.takeHealthAway * self.m_fFrameTime), false);
    if (a.switchLight && h->m_nType == OT_LIGHT) {
        h->m_bLightOn = h->m_bLightOn ? 0 : 1;
        if (auto* light = static_cast<ELight*>(h->pObject)) light->SwitchOn(h->m_bLightOn);
        // The light's own effect (a glow, a flame) goes dark with it.
        if (strFX* fx = Engine.LiveFX(h)) fx->packedColor = h->m_bLightOn ? 0xFFFFFFFFu : 0u;
    }
    if (a.switchBlinking && h->pLightBlinking) h->pLightBlinking->SetOn(!h->pLightBlinking->On());
    if (a.directionPointerOn) self.UpdateDirectionPointer(h);
    if (Named(a.voiceRusko) || Named(a.voiceDallan) || Named(a.voiceOther) || Named(a.voiceEnemy)) self.PlayVoice(h);
    if (a.controlBlackout) Panel.SetFadeOut(a.blackout != 0);
    if (Multi.IsServer() && a.teleportMultiPartnerHere) Multi.SendPlayerTeleport(h->m_vPosition);
}

// Another object and a character brought here, the screen shaken, joints let go.
void BringOthersHere(HOBJECT h, const ActionParams& a) {
    if (Named(a.teleportObjectHere)) {
        if (GameSettings.Debug > 0) Console.PrintConcat2("Chce teleportowac tu obiekt ", a.teleportObjectHere);
        if (HOBJECT other = Engine.FindObject(a.teleportObjectHere)) {
            if (GameSettings.Debug > 0) Console.Print("Obiekt znaleziony");
            // A path would pull it straight back.
            if (other->m_Bezier.enabled) other->m_Bezier.stateFlags[BezierMovingState::kMoving] = 0;
            if (a.teleportWithMyRotation)
                Engine.SetObjectPositionAndRotation(other, &h->m_vPosition, &h->m_Rotation);
            else
                Engine.SetObjectPosition(other, &h->m_vPosition);
            other->m_fOcclusionTimer = 0;   // tested for view again at once
        } else if (GameSettings.Debug > 0) {
            Console.Print("Nie ma obiektu do teleportacji!");
        }
    }
    if (a.shakeScreen) Player.ShakeScreen(h->m_vPosition);
    if (Named(a.removeJointsFor))
        if (HOBJECT other = Engine.FindObject(a.removeJointsFor)) RigidBodySimulation.RemoveObjectJoints(other);
    // An empty name finds no character; the characters decide that.
    PostacMgr.TeleportCharacter(a.teleportCharacterHere, &h->m_vPosition);
}

// The object starts shooting at its target: base shots and a random extra.
void StartShooter(HOBJECT h, const ActionParams& a) {
    if (!a.shoot) return;
    const ItemDescription* weapon = ItemMgr.FindDescription(a.shootWeapon);
    const HOBJECT target = Engine.FindObject(a.shootTarget);
    if (!weapon) Console.PrintConcat3(h->m_szName, " nie moze znalezc broni ", a.shootWeapon);
    if (!target) Console.PrintConcat3(h->m_szName, " nie moze znalezc targetu ", a.shootTarget);
    ActionState& s = h->m_Action;
    if (!weapon || !target) {
        s.shooterOn = 0;
        return;
    }
    s.shooterOn = 1;
    s.shotsLeft = a.shootBase + (a.shootRandom != 0 ? RandomInt() % a.shootRandom : 0);
    s.shooterTimer = 0;
    s.shooterTimer2 = 0;
}

// Bezier settings an action gives a path: laps on request, starts moving,
// passes blockers, the usual look-ahead.
void MoveOnPath(HOBJECT h, const char* path, bool loop) {
    Engine.SetBezierMoving(h, true, path, loop ? 1 : 0, 0, false, 0, true, false, true, kBezierLookAhead);
    Engine.StartBezierMoving(h);
}

// Animations, paths and the partner.
void AnimationsAndPaths(HOBJECT h, const ActionParams& a, bool fromDestination) {
    if (h->m_nType == OT_SKINMESH) {
        const char* animation = fromDestination ? a.destinationAnimation : a.defaultAnimation;
        const bool loop = (fromDestination ? a.destinationAnimationLoop : a.defaultAnimationLoop) != 0;
        if (Named(animation)) Engine.SetAnimation(h, animation, loop, 0.0f);
    }
    if (Named(a.setAnimForObject)) {
        HOBJECT other = Engine.FindObject(a.setAnimForObject);
        if (!other)
            Console.PrintConcat3("SetAnimFor ", a.setAnimForObject, " nie ma obiektu!");
        else if (other->m_nType != OT_SKINMESH)
            Console.PrintConcat3("SetAnimFor ", a.setAnimForObject, " - obiekt nie jest skinmeshem!");
        else
            Engine.SetAnimation(other, a.setAnimForAnimation, true, 0.0f);
    }
    if (Named(a.startMovingOnDifferentBezier)) MoveOnPath(h, a.startMovingOnDifferentBezier, true);
    if (Named(a.makeObjectMoveObject)) {
        if (HOBJECT other = Engine.FindObject(a.makeObjectMoveObject)) {
            MoveOnPath(other, a.makeObjectMoveBezier, !a.makeObjectMoveLoop);
        } else {
            Console.Print("Zmuszenie obiektu do ruchu na bezierze failed - nie ma obiektu!");
            Console.Print(a.makeObjectMoveObject);
        }
    }
    if (Named(a.partnerRunsTo)) PostacMgr.PartnerRunTo(a.partnerRunsTo, a.partnerUsesBezier, a.partnerPhaseOnTarget);
}

// The named object is kicked along this object's forward axis, a little upwards.
void Kick(HOBJECT h, const ActionParams& a) {
    if (!Named(a.pushObject)) return;
    HOBJECT other = Engine.FindObject(a.pushObject);
    if (!other) {
        Console.PrintConcat3(h->m_szName, " nie znalazl obiektu do kopniecia ", a.pushObject);
        return;
    }
    if (other->m_nType != OT_MESH) return;
    if (GameSettings.Debug > 0) Console.PrintConcat2("Kopie obiekt ", a.pushObject);
    Vec3 force = Normalize(h->m_Rotation.forward);
    force.y += kKickLift;
    force *= a.pushForce;
    Engine.PutForceToObject(other, &force, false);
}

void Kill(EEngineObject& self, const ActionParams& a) {
    if (!Named(a.killObject)) return;
    HOBJECT other = Engine.FindObject(a.killObject);
    if (!other) return;
    if (a.killDelay <= 0) {
        if (GameSettings.Debug > 0) Console.PrintConcat2("Zabijam obiekt ", a.killObject);
        self.HandleDeath(other, nullptr, nullptr);
    } else {
        if (GameSettings.Debug > 0) Console.PrintConcat2("Wlaczam oczekiwanie na smierc dla ", a.killObject);
        other->m_fKillCountdown = a.killDelay;
    }
}

// The effect, the sound, the music, the next world, script variables and the
// script's own action.
void WorldAndScriptEffects(HOBJECT h, const ActionParams& a, bool fromDestination) {
    const char* fx = fromDestination ? a.defaultUnsetFX : a.defaultSetFX;
    if (Named(fx)) Engine.SetObjectFX(h, fx);
    const char* sound = fromDestination ? a.soundDeactivate : a.soundActivate;
    if (Named(sound)) SoundMgr.PlaySound3D(sound, &h->m_vPosition, 2.0f * a.soundsRange);
    if (Named(a.playMusic)) MainGame.PlayMusic(a.playMusic);
    if (Named(a.startWorld)) {
        if (GameSettings.Debug > 0) Console.PrintConcat2("Dodaje Engine.m_WorldToStart ", a.startWorld);
        MainGame.LevelEnd(a.startWorld);
    }
    GameAI.SetVariable(fromDestination ? a.destSet : a.defaultSet, h);
    GameAI.UnsetVariable(fromDestination ? a.destUnset : a.defaultUnset, h);
    if (Named(a.activateAiAction)) GameAI.ActivateAction(a.activateAiAction);
}

// The named object's path lets it through blocker nodes, or stops it there.
void SetPassingBlockers(const char* name, bool pass) {
    if (!Named(name)) return;
    if (HOBJECT other = Engine.FindObject(name)) {
        const char* done = pass ? "Wlaczam PassingThroughBlockers dla " : "Wylaczam PassingThroughBlockers dla ";
        if (GameSettings.Debug > 0) Console.PrintConcat2(done, name);
        Engine.SetBezierOption3(other, pass);
    } else {
        const char* wanted =
            pass ? "Chce wlaczyc PassingThroughBlockers dla " : "Chce wylaczyc PassingThroughBlockers dla ";
        Console.PrintConcat3(wanted, name, " ale nie ma obiektu!");
    }
}

// Respawns, a character's death or phase, the object's path sped up or slowed
// down, and objects let through blockers or stopped by them.
void CharactersAndPaths(EEngineObject& self, HOBJECT h, const ActionParams& a, bool byPlayer) {
    if (Named(a.respawnCharacterName)) {
        if (GameSettings.Debug > 0) Console.PrintConcat2("Respawnuje postac ", a.respawnCharacterName);
        self.RespawnCharacter(h);
    }
    if (Named(a.killCharacter)) {
        if (GameSettings.Debug > 0) Console.PrintConcat2("Zabijam postac ", a.killCharacter);
        if (strpostac* character = PostacMgr.FindCharacterByName(a.killCharacter)) {
            if (GameSettings.Debug > 0) Console.Print("Znaleziona");
            PostacMgr.Zabij(character, &h->m_vPosition, nullptr, nullptr, nullptr, 0);
        } else if (GameSettings.Debug > 0) {
            Console.Print("NIE znaleziona");
        }
    }
    if (!byPlayer && a.switchMovingOnAction) {
        if (Engine.GetBezierMovingState(h) == 0)
            Engine.SpeedUpBezierMoving(h, kBezierSpeedChange);
        else
            Engine.SlowDownBezierMoving(h, kBezierSpeedChange);
    }
    SetPassingBlockers(a.allowPassingBlockers, true);
    SetPassingBlockers(a.forbidPassingBlockers, false);
    if (Named(a.setPhaseFor)) {
        if (GameSettings.Debug > 0)
            Console.PrintConcat4("Wymuszam postaci ", a.setPhaseFor, " faze o nazwie ", a.phaseName);
        PostacMgr.SetFazaByName(a.setPhaseFor, a.phaseName, 0);
    }
}

// The player stands here and looks the way this object looks.
void TeleportPlayerHere(HOBJECT h) {
    Player.TeleportTo(h->m_vPosition);
    const double yaw = YawOf(h->m_Rotation.forward);
    Mouse.m_Current.yaw = yaw;
    Mouse.m_Saved.yaw = yaw;
    Camera.SetOrientation(&h->m_Rotation);
}

// The action passes on to another object, now or after its delay, and the
// camera may look at this object from another one.
void PassOnAndCamera(EEngineObject& self, HOBJECT h, const ActionParams& a) {
    ActionState& s = h->m_Action;
    if (Named(a.giveActionToMesh)) {
        if (a.giveActionDelay > 0) {
            s.giveActionPending = 1;
            s.giveActionTimer = 0;
        } else {
            if (GameSettings.Debug > 0) Console.PrintConcat2("Mesh wola przekazanie akcji na ", a.giveActionToMesh);
            Engine.RunObjectActionByName(a.giveActionToMesh, false);
        }
    }
    s.cameraPositioningUsed = 0;
    if (a.cameraPositionOn && Named(a.cameraPositionMesh)) {
        if (HOBJECT from = Engine.FindObject(a.cameraPositionMesh)) {
            Engine.ForceCameraToLook(from, h);
            s.cameraPositioningUsed = 1;
            if (GameSettings.Debug > 2) Console.PrintConcat2("bUseCameraPositioning ", a.cameraPositionMesh);
        }
    }
    if (a.camera.on) self.StartCameraPositioning(h);
}

// Keeps the in-progress mark for exactly the length of one run.
class RunMark {
public:
    explicit RunMark(HOBJECT h) : m_h(h) { m_h->m_Action.runInProgress = 1; }
    ~RunMark() { m_h->m_Action.runInProgress = 0; }
    RunMark(const RunMark&) = delete;
    RunMark& operator=(const RunMark&) = delete;

private:
    HOBJECT m_h;
};

}  // namespace

void EEngineObject::TriggerAction(HOBJECT h, bool byPlayer) {
    if (!h) return;
    if (Multi.IsSinglePlayer()) {
        RunAction(h, byPlayer);
        return;
    }
    // Every peer runs the action when the message comes back, so only the
    // request leaves here, and only for an action that may run.
    if (Multi.IsMatchWaiting() && MainGame.WorldFrame() <= kMatchStartFrame) return;
    if (CheckConditions(h, byPlayer, true) != Verdict::Allowed) return;
    Multi.SendObjectAction(h, byPlayer);
}

void EEngineObject::TriggerActionByName(const char* name) { TriggerAction(Engine.FindObject(name), false); }

void EEngineObject::RunAction(HOBJECT h, bool byPlayer) {
    if (!h) return;
    NoteCall("EEngineObject::RunAction");
    if (CheckConditions(h, byPlayer, true) != Verdict::Allowed) return;
    // An action handed back to this object while its effects still run (A to
    // B to A, an object naming itself, a kill whose death runs this action)
    // would recurse without end; the running action finishes on its own.
    if (h->m_Action.runInProgress) {
        Console.PrintConcat3("RunAction: the action of ", h->m_szName, " is already running its effects, refused");
        return;
    }
    const RunMark mark(h);
    const ActionParams& a = *h->pActionParams;
    ActionState& s = h->m_Action;
    // Which way the action goes is fixed by where the object stood when it began.
    const bool fromDestination = s.atDestination != 0;

    if (GameSettings.Debug > 0) Console.PrintConcat2(h->m_szName, " w srodku, uruchamiam akcje");
    s.timeSinceStart = 0;
    SwitchHudPoint(a.switchGreenPointFor, &ObjectSlot::m_bGreenPoint, "green point dla ", true);
    SwitchHudPoint(a.switchRedPointFor, &ObjectSlot::m_bRedPoint, "red point dla ", false);
    SelfAndPlayerEffects(*this, h, a);
    BringOthersHere(h, a);
    StartShooter(h, a);
    AnimationsAndPaths(h, a, fromDestination);
    // A door starts its swing only from rest; from the destination it closes
    // by its movement alone.
    if (a.door && !fromDestination) StartDoor(h);
    if (a.ladder) Player.DrabinaStart(h);
    if (Named(a.consolePrint)) Console.Print(a.consolePrint);
    if (Named(a.runScript)) Console.Exec(a.runScript);
    Kick(h, a);
    Kill(*this, a);
    if (!fromDestination) {
        std::fill(std::begin(s.angles), std::end(s.angles), 0.0f);
        s.moveOffset = Vec3{};
        s.moveProgress = 0;
    }
    WorldAndScriptEffects(h, a, fromDestination);
    CharactersAndPaths(*this, h, a, byPlayer);
    if (a.teleportPlayerHere) TeleportPlayerHere(h);
    PassOnAndCamera(*this, h, a);
    s.running = 1;
    s.used = 1;
}

int EEngineObject::GetActionAvailability(HOBJECT h) {
    switch (CheckConditions(h, true, false)) {
    case Verdict::None: return 0;
    case Verdict::Allowed: return 1;
    case Verdict::Refused: return h->pActionParams->hideIconIfInvalid ? 0 : 2;
    }
    return 0;
}

void EEngineObject::UpdateContactTriggers(HOBJECT h) {
    NoteCall("EEngineObject::UpdateContactTriggers");
    const ActionParams* a = h ? h->pActionParams : nullptr;
    if (!a || !a->enabled) return;
    ActionState& s = h->m_Action;

    if (a->contactTrigger) {
        // The player touches the object with the way it walked in its last update.
        if (a->playerCanStart && Length(Player.Position() - h->m_vPosition) < h->m_fRange &&
            SegmentTouches(h, Player.Position(), Player.PrevPosition()))
            TriggerAction(h, true);
        // A character touches it with a short probe along its heading.
        if (a->partnerCanUse) {
            for (const strpostac& c : PostacMgr.Characters()) {
                if (!c.used || Length(c.vPos - h->m_vPosition) >= h->m_fRange) continue;
                const Vec3 heading = Normalize(c.vMoveDir);
                if (LengthSq(heading) == 0) continue;
                if (SegmentTouches(h, c.vPos, c.vPos + heading * kPartnerReach)) {
                    TriggerAction(h, false);
                    break;
                }
            }
        }
    }

    // An open door standing still closes itself after its time, whatever
    // opened it.
    if (a->door && a->doorAutoClose != 0 && s.atDestination && !s.running) {
        s.autoCloseTimer += m_fFrameTime;
        if (s.autoCloseTimer > a->doorAutoClose) RunAction(h, false);
    }
}

// The death of an engine object by its death parameters: the object stops
// being hit and heard, shows its death, hands on to other objects and the level
// script, may leave a broken replacement behind and is deleted; a chained
// death follows at once or after its pause.
#include "objects/EEngineObject.h"

#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "game/CPlayer.h"
#include "level/GameAI.h"
#include "physics/ERigidBodySimulation.h"
#include "platform/Text.h"
#include "render/CFX.h"
#include "render/ELaserMgr.h"

#include <cstring>

namespace {

using plat::Named;

constexpr float kDeathSoundRange = 2000.0f;
// The replacement mesh starts with a small push downwards so it settles on what
// lies below.
constexpr Vec3 kReplacementForce{0, -0.5f, 0};
constexpr const char* kLaserSocket = "laser";


// The length of a fixed field's text, N when it has no terminator.
template <size_t N>
size_t FieldLength(const char (&field)[N]) {
    return strnlen(field, N);
}

// A copy of a fixed field that always ends within the field.
template <size_t N>
void CopyField(char (&to)[N], const char* field, size_t fieldBytes) {
    const size_t n = strnlen(field, fieldBytes);
    const size_t kept = n < N ? n : N - 1;
    std::memcpy(to, field, kept);
    to[kept] = 0;
}

// The object's sound, its laser beam and its live effect end; it is no longer hit.
void Silence(HOBJECT h) {
    h->m_bKilled = 1;
    Engine.SetObjectSound(h, nullptr, 0, nullptr);
    Engine.SetObjectFlags(h, NOINTERSECT, NOINTERSECT);
    if (h->m_nLaserIndex < kNoLaser) {
        LaserMgr.RemoveLaser(h->m_nLaserIndex);
        h->m_nLaserIndex = kNoLaser;
    }
    // A dead tripwire neither draws a new beam nor is crossed again.
    h->m_bLaserOn = 0;
    Engine.RemoveLiveFX(h);
}

// The death effect, animation, sound, joints and screen shake.
void ShowDeath(HOBJECT h, const DeathParams& d, bool hadLaser) {
    if (Named(d.fxOnDeath)) {
        char name[sizeof d.fxOnDeath + 1];
        CopyField(name, d.fxOnDeath, sizeof d.fxOnDeath);
        Vec3 at = h->m_vPosition;
        if (hadLaser) Engine.GetSocketPosition(h, kLaserSocket, &at, nullptr);
        FX.AddFXByName(name, &at, &h->m_Rotation);
    }
    if (d.deadAnimationOn && Named(d.deadAnimName)) {
        char animation[sizeof d.deadAnimName + 1];
        CopyField(animation, d.deadAnimName, sizeof d.deadAnimName);
        Engine.SetAnimation(h, animation, false, 0.0f);
    }
    if (d.playDeathSound && Named(d.soundName)) {
        char sound[sizeof d.soundName + 1];
        CopyField(sound, d.soundName, sizeof d.soundName);
        SoundMgr.PlaySound3D(sound, &h->m_vPosition, kDeathSoundRange);
    }
    if (d.removeJointsWhenDead) RigidBodySimulation.RemoveObjectJoints(h);
    if (d.shakeScreen) Player.ShakeScreen(h->m_vPosition);
}

// A path or a straight run would carry the dead object on.
void StopMoving(HOBJECT h) {
    h->m_Bezier.enabled = 0;
    h->m_Bezier.stateFlags[BezierMovingState::kMoving] = 0;
    h->m_bLinearMotion = 0;
}

// Another object's action and the level script hear of the death.
void HandOn(const DeathParams& d) {
    if (d.passActionOn && Named(d.activateObjectName)) {
        char name[sizeof d.activateObjectName + 1];
        CopyField(name, d.activateObjectName, sizeof d.activateObjectName);
        if (GameSettings.Debug > 0) Console.PrintConcat2("Przekazuje akcje na ", name);
        Engine.RunObjectActionByName(name, false);
    }
    if (Named(d.setWhenDead)) {
        char variable[sizeof d.setWhenDead + 1];
        CopyField(variable, d.setWhenDead, sizeof d.setWhenDead);
        GameAI.SetVariable(variable, nullptr);
    }
}

// The broken mesh left in the dead object's place, with its flags, name and
// socket link, pushed, toppling and disappearing as the record says.
void LeaveReplacement(HOBJECT h, const DeathParams& d) {
    if (!Named(d.createMeshOnDeath)) return;
    ObjectDesc desc;
    // A name that does not fit would load another file: no replacement then.
    if (FieldLength(d.createMeshOnDeath) >= sizeof desc.fileName) {
        Console.Print("!!! 6");
        return;
    }
    CopyField(desc.fileName, d.createMeshOnDeath, sizeof d.createMeshOnDeath);
    if (GameSettings.Debug > 0) Console.PrintConcat2("Podmieniam na mesha ", desc.fileName);
    desc.type = OT_MESH;
    desc.flags = 0;
    desc.flags2 = 0;
    desc.position = h->m_vPosition;
    desc.rotation = h->m_Rotation;
    Engine.GetObjectScale(h, &desc.scale.x, &desc.scale.y, &desc.scale.z);
    HOBJECT mesh = Engine.AddObject(&desc);
    if (!mesh) return;

    mesh->m_bWorldObject = 1;
    Engine.SetDisappearRange(mesh, h->m_fDisappearRange);
    Engine.SetObjectFlags(mesh, h->m_nFlags & ~NOINTERSECT, 0xFFFFFFFFu);
    Engine.SetObjectFlags2(mesh, h->m_nFlags2 & ~KILL_PLAYER, 0xFFFFFFFFu);
    if (Named(d.createdMeshName)) {
        if (FieldLength(d.createdMeshName) > sizeof d.createdMeshName - 1) {
            Console.Print("!!! 6");
        } else {
            Engine.SetObjectName(mesh, d.createdMeshName);
            if (GameSettings.Debug > 0) Console.PrintConcat2("Podmieniony mesh ma name ", mesh->m_szName);
        }
    }
    mesh->m_bSocketLinked = h->m_bSocketLinked;
    mesh->m_hSocketParent = h->m_hSocketParent;
    CopyText(mesh->m_szParentObject, sizeof mesh->m_szParentObject, h->m_szParentObject);
    CopyText(mesh->m_szParentSocket, sizeof mesh->m_szParentSocket, h->m_szParentSocket);

    EMesh* payload = static_cast<EMesh*>(mesh->pObject);
    if (!payload) return;
    Engine.SetObjectFlags2(mesh, OF2_PUSHED, OF2_PUSHED);
    Engine.PutForceToObject(mesh, &kReplacementForce, false);
    if (d.createdMeshGetsValues)
        payload->StartTopple(true, d.createdMeshValues[0], d.createdMeshValues[1], d.createdMeshValues[2]);
    if (d.createdMeshDisappears) payload->SetDisappear(true, d.timeToDisappearCreatedMesh);
}

// The named object appears where the dead one stood.
void TeleportHere(HOBJECT h, const DeathParams& d) {
    if (!Named(d.teleportObjectHereOnDeath)) return;
    char name[sizeof d.teleportObjectHereOnDeath + 1];
    CopyField(name, d.teleportObjectHereOnDeath, sizeof d.teleportObjectHereOnDeath);
    HOBJECT other = Engine.FindObject(name);
    if (!other) {
        Console.PrintConcat4("TeleportObjectHereOnDeath from ", h->m_szName, " can't find ", name);
        return;
    }
    Engine.SetObjectPosition(other, &h->m_vPosition);
    other->m_bVisible = 1;
    other->m_fOcclusionTimer = 0;
}

}  // namespace

void EEngineObject::HandleDeath(HOBJECT h, const IntersectResult* hit, const IntersectResult* hit2) {
    if (!h || !h->m_bUsed || h->m_bKilled || !h->pDeathParams) return;
    NoteCall("EEngineObject::HandleDeath");
    if (GameSettings.Debug > 0) Console.PrintConcat2("EEngineObject::HandleDeath ", h->m_szName);
    // The record may be replaced by what the death runs (an action naming this
    // object); the death goes on with the values it started with.
    const DeathParams d = *h->pDeathParams;
    if (Named(d.handleDeathIf)) {
        char variable[sizeof d.handleDeathIf + 1];
        CopyField(variable, d.handleDeathIf, sizeof d.handleDeathIf);
        if (!GameAI.IsVariableSet(variable)) {
            if (GameSettings.Debug > 0) Console.PrintConcat3("Wymagana zmienna ", variable, " ale nie ustawiona!");
            return;
        }
    }
    if (Named(d.consolePrint)) {
        char line[sizeof d.consolePrint + 1];
        CopyField(line, d.consolePrint, sizeof d.consolePrint);
        Console.Print(line);
    }

    const bool hadLaser = h->m_bLaserOn != 0;
    Silence(h);
    ShowDeath(h, d, hadLaser);
    StopMoving(h);

    HOBJECT other = nullptr;
    PESEL otherPesel;
    if (d.killOtherOn && Named(d.destroyObjectName)) {
        char name[sizeof d.destroyObjectName + 1];
        CopyField(name, d.destroyObjectName, sizeof d.destroyObjectName);
        other = Engine.FindObject(name);
        if (other) otherPesel = other->m_Pesel;
    }
    HandOn(d);
    LeaveReplacement(h, d);
    TeleportHere(h, d);

    if (d.deleteAtDeath) {
        // An object whose own action is running its effects (an action that
        // kills its own object) is deleted once that run is over, at the end
        // of the engine's frame, not under the action's feet.
        if (h->m_Action.runInProgress)
            h->m_bDeleteMe = 1;
        else
            Engine.DeleteObject(h);
    }

    // What ran above may have deleted the other object already, and its slot
    // may since hold a new object (the replacement mesh itself).
    if (!other || !other->m_bUsed || other == h || !(other->m_Pesel == otherPesel)) return;
    if (d.destroyOtherPause != 0) {
        if (GameSettings.Debug > 0) Console.PrintConcat2("Wlaczam oczekiwanie na smierc dla ", other->m_szName);
        other->m_fKillCountdown = d.destroyOtherPause;
    } else {
        if (GameSettings.Debug > 0) Console.PrintConcat2("Zabijam obiekt ", other->m_szName);
        HandleDeath(other, hit, hit2);
    }
}

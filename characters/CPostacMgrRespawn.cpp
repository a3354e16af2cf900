// Respawners put characters into the world: the character is made from its
// description at the respawner, named after it, given its bodies, its start
// phase, its laser sight and, on a server, its network id.
#include "characters/CPostacMgr.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "multi/CMulti.h"
#include "objects/EEngineObject.h"
#include "render/ELaserMgr.h"
#include "skin/ESkinMesh.h"

namespace {

// The laser sight's beam: from its socket to this far above it; the laser
// manager aims it each frame afterwards.
constexpr float kLaserStub = 4.0f;
// Network ids of characters; those below are the players'.
constexpr int kFirstNetId = 16;
constexpr int kLastNetId = 255;


void UpdateSkin(HOBJECT h) {
    if (ESkinMesh* skin = SkinMeshOf(h)) skin->Update();
}

// The lowest id from 16 to 255 no character in use holds; 0 when all are
// taken (0 is a player's id, never a character's).
uint8_t FreeNetId(const CPostacMgr& mgr) {
    for (int id = kFirstNetId; id <= kLastNetId; ++id) {
        bool taken = false;
        for (const strpostac& c : mgr.Characters())
            if (c.used && c.netId == id) {
                taken = true;
                break;
            }
        if (!taken) return uint8_t(id);
    }
    return 0;
}

}  // namespace

strpostac* CPostacMgr::RespawnCharacter(const char* description, const Vec3* position, const ERotation* rotation,
                                        const char* startPhase, HOBJECT respawner) {
    NoteCall("CPostacMgr::RespawnCharacter");
    if (GameSettings.Debug) {
        Console.PrintConcat2("Respawnuje postac ", respawner ? respawner->m_szName : "");
        Console.PrintVector("Respawn pos: ", position);
    }
    // A server names each character to the clients by its id: with every id
    // held, a new one would share an id and the clients' messages would reach
    // the wrong character, so it is not made at all.
    auto noFreeId = [description] {
        Console.PrintConcat3("RespawnCharacter ", description ? description : "", " failed: no free network id");
    };
    if (Multi.IsServer() && FreeNetId(*this) == 0) {
        noFreeId();
        return nullptr;
    }
    strpostac* c = CreateCharacter(description, position, rotation);
    if (!c) {
        Console.PrintConcat3("RespawnCharacter ", description ? description : "", " failed!");
        return nullptr;
    }
    if (respawner) {
        CopyText(c->name, sizeof c->name, respawner->m_szName);
        c->pActPath = static_cast<strPath*>(respawner->pRespawnPath);
        c->pActPlace = static_cast<strPlace*>(respawner->pRespawnPlace);
    }

    // The bodies, lit and drawn from the first frame rather than when the
    // engine's next refresh comes round.
    InitCharacter(c);
    if (HOBJECT body = c->hObject) {
        EngineObject.RequestLighting(body);
        Engine.SetObjectOccluded(body, false);
        Engine.SetOcclusionTimer(body, 0);
        UpdateSkin(body);
    }

    if (rotation) {
        c->rotTarget = c->rotCurrent = *rotation;
        if (c->hObject) Engine.SetObjectRotation(c->hObject, rotation);
        c->vFaceDir = Normalize(rotation->forward);
    }
    SetFaza(c, startPhase, 0);
    // The respawner's own orientation stands in when it gave none.
    SetPosition(c, position ? position : &c->vPos, rotation ? rotation : &c->rotCurrent);
    c->fClock = 0;
    UpdateSkin(c->hObject);

    AddLaserSight(c);

    if (Multi.IsServer()) {
        // Taken only now: the start phase's actions may have respawned others.
        c->netId = FreeNetId(*this);
        if (c->netId == 0) {
            noFreeId();
            DeleteCharacter(c);
            return nullptr;
        }
        Multi.SendCharacterId(c->name, c->netId);
    }
    return c;
}

bool CPostacMgr::AddLaserSight(strpostac* c) {
    const strPostacDsc* d = c ? c->pDsc : nullptr;
    Vec3 socket{};
    if (!d || !d->laser[0] || !c->hObject || !Engine.GetSocketPosition(c->hObject, d->laser, &socket, nullptr))
        return false;
    const int slot = LaserMgr.AddLaser(socket, socket + Vec3{0, kLaserStub, 0}, d->laser_colour);
    if (slot >= ELaserMgr::kMaxLasers) return false;
    c->laserSlot = slot;
    c->bLaser = true;
    return true;
}

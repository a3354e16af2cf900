// The character table: creating, finding and deleting characters, world entry
// and exit.
#include "characters/CPostacMgr.h"

#include "audio/SoundMgr.h"
#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "game/CItemMgr.h"
#include "game/CPlayer.h"
#include "render/ELaserMgr.h"

CPostacMgr PostacMgr;

namespace {

// What a character's blow against the player takes away, before the player's
// own difficulty factors.
constexpr float kHitPlayerDamage = 40.0f;
// A partner's health whatever its description says, and a weak partner's.
constexpr float kPartnerHealth = 1000.0f;
constexpr float kWeakPartnerHealth = 5.0f;

// A free slot's state. Slots are reset by copying this one: g++ 12 stops with
// an internal error on assigning the large record's temporary (`c = strpostac{}`).
const strpostac kFreeCharacter{};

}  // namespace

CPostacMgr::CPostacMgr() = default;
CPostacMgr::~CPostacMgr() { FreeDescriptions(); }

void CPostacMgr::Reset() {
    FreeDescriptions();
    for (strpostac& c : m_Characters) c = kFreeCharacter;
    for (strAlarm& a : alarms) a = strAlarm{};
    for (strPostacDsc& d : descriptions) d = strPostacDsc{};
    for (HOBJECT& h : hazards) h = nullptr;
    for (int i = 0; i < kPrecachedModels; ++i) {
        precachedModels[i] = nullptr;
        precachedModelNames[i][0] = 0;
    }
    suspendDistance = 36000;
    suspendFrames = 3;
    fFrameTime = 0;
    m_iSetFazaDepth = 0;
    for (strSound*& s : voiceSounds) s = nullptr;
    freeVoice = 0;
}

void CPostacMgr::OnEnterWorld() {
    NoteCall("CPostacMgr::OnEnterWorld");
    TraceTechs("CPostacMgr::OnEnterWorld");
    ClearAlarms();
    // The kept models went with the old world's objects.
    for (int i = 0; i < kPrecachedModels; ++i) {
        precachedModels[i] = nullptr;
        precachedModelNames[i][0] = 0;
    }
    TraceTechs("exiting CPostacMgr::OnEnterWorld");
}

void CPostacMgr::OnExitWorld() {
    NoteCall("CPostacMgr::OnExitWorld");
    TraceTechs("CPostacMgr::OnExitWorld");
    DeleteAllCharacters();
    ReleaseVoices();
    ReleasePrecachedModels();
    TraceTechs("exiting CPostacMgr::OnExitWorld");
}

strpostac* CPostacMgr::NewCharacter(strPostacDsc* description) {
    if (!description) return nullptr;
    for (strpostac& c : m_Characters) {
        if (c.used) continue;
        c = kFreeCharacter;
        c.pDsc = description;
        c.used = true;
        if (description->partner)
            c.fHealth = description->weak ? kWeakPartnerHealth : kPartnerHealth;
        else
            c.fHealth = description->HP;
        c.fVisTimer = 0;
        c.bPartner = description->partner;
        c.bWeak = description->weak;
        c.bHideWeapon = description->hide_weapon;
        return &c;
    }
    return nullptr;
}

strpostac* CPostacMgr::NewCharacterByDescription(const char* name) {
    if (!name) return nullptr;
    return NewCharacter(FindDescription(name));
}

strpostac* CPostacMgr::CreateCharacter(const char* description, const Vec3* position, const ERotation* rotation) {
    strPostacDsc* found = description ? FindDescription(description) : nullptr;
    if (!found) {
        Console.PrintConcat2("Nie ma description ", description);
        return nullptr;
    }
    strpostac* c = NewCharacter(found);
    if (!c) return nullptr;
    if (position) c->vPos = *position;
    if (rotation) {
        c->rotCurrent = *rotation;
        c->rotTarget = *rotation;
    }
    // Normalize leaves a zero axis zero, as dividing it by 1 would.
    c->vMoveDir = Normalize(c->rotTarget.forward);
    c->vFaceDir = c->vMoveDir;
    return c;
}

void CPostacMgr::DeleteAllCharacters() {
    for (strpostac& c : m_Characters)
        if (c.used) DeleteCharacter(&c);
}

strpostac* CPostacMgr::DeleteCharacter(strpostac* character) {
    if (!character || !character->used) return character;
    strpostac& c = *character;
    if (c.pSound) {
        SoundMgr.StopSound(c.pSound);
        SoundMgr.ReleaseSound(c.pSound);
        c.pSound = nullptr;
    }
    if (c.bLaser) {
        LaserMgr.RemoveLaser(c.laserSlot);
        c.bLaser = false;
    }
    if (c.pWeapon) {
        ItemMgr.RemoveItem(c.pWeapon->index);
        c.pWeapon = nullptr;
    }
    // The attached object is a world object a phase found by name: it goes too.
    for (HOBJECT* h : {&c.hObject, &c.hAttached, &c.hGoggles}) {
        Engine.DeleteObject(*h);
        *h = nullptr;
    }
    c.used = false;
    c.bPartner = false;
    return character;
}

strpostac* CPostacMgr::FindCharacterByName(const char* name) {
    if (!name || !*name) return nullptr;
    for (strpostac& c : m_Characters)
        if (c.used && CompareNoCase(c.name, name) == 0) return &c;
    return nullptr;
}

strpostac* CPostacMgr::FindCharacterByObject(HOBJECT object) {
    if (!object) return nullptr;
    for (strpostac& c : m_Characters)
        if (c.used && c.hObject == object) return &c;
    return nullptr;
}

strpostac* CPostacMgr::FindCharacterByDescription(const char* name) {
    if (!name || !*name) return nullptr;
    for (strpostac& c : m_Characters)
        if (c.used && c.pDsc && CompareNoCase(c.pDsc->name, name) == 0) return &c;
    return nullptr;
}

void CPostacMgr::HitPlayer(strpostac* character) {
    if (!character) return;
    Player.TakeDamage(character->vPos, kHitPlayerDamage, false);
}

int CPostacMgr::CountCharacters() const {
    int n = 0;
    for (const strpostac& c : m_Characters) n += c.used ? 1 : 0;
    return n;
}

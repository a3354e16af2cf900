// A character's engine objects and its senses: target choice, line of sight,
// the timed sight test, the angle helpers, script moves and its 3D sound.
// (Stand-in bodies until this file is written.)
#include "characters/CPostacMgr.h"

#include "base/TextUtils.h"

void CPostacMgr::InitCharacter(strpostac* character) {
    NoteCall("CPostacMgr::InitCharacter");
    if (character) character->bInitialized = true;
}
void CPostacMgr::CreateObjects(strpostac*, bool) { NoteCall("CPostacMgr::CreateObjects"); }
void CPostacMgr::ChooseTarget(strpostac*) { NoteCall("CPostacMgr::ChooseTarget"); }
bool CPostacMgr::CanSee(const Vec3*, strpostac*, HOBJECT) { return false; }
bool CPostacMgr::UpdateVisibility(strpostac*) {
    NoteCall("CPostacMgr::UpdateVisibility");
    return false;
}
bool CPostacMgr::SeesTarget(strpostac*) { return false; }
float CPostacMgr::GetTargetDistance(strpostac*) { return kNoTargetDistance; }
bool CPostacMgr::IsTargetBehind(strpostac*) { return false; }
float CPostacMgr::HorizontalAngle(const Vec3&, const Vec3&) { return 0; }
float CPostacMgr::VerticalAngle(const Vec3&, const Vec3&) { return 0; }
float CPostacMgr::HeadingOfDirection(const Vec3&) { return 0; }
float CPostacMgr::GetTargetYaw(strpostac*) { return 0; }
float CPostacMgr::GetTargetPitch(strpostac*) { return 0; }
void CPostacMgr::TeleportCharacter(const char*, const Vec3*) { NoteCall("CPostacMgr::TeleportCharacter"); }
int CPostacMgr::SetFazaByName(const char* name, const char* phase, int flags) {
    NoteCall("CPostacMgr::SetFazaByName");
    strpostac* character = FindCharacterByName(name);
    if (!character || !phase) return 1;
    SetFaza(character, phase, flags);
    return 0;
}
strpostac* CPostacMgr::FindCharacterByNetId(uint8_t) { return nullptr; }
void CPostacMgr::SetFazaFromNetwork(strpostac*, int32_t, const Vec3*) {}
void CPostacMgr::PlayCharacterSound(strpostac*, const char*) { NoteCall("CPostacMgr::PlayCharacterSound"); }

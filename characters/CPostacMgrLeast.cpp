// What the rest of the game and the character update already call of the
// characters' combat and the partner's runs: each does the least until those
// are built, and notes its call.
#include "characters/CPostacMgr.h"

#include "engine/EEngine.h"

void CPostacMgr::PartnerRunTo(const char*, const char*, const char*) { NoteCall("CPostacMgr::PartnerRunTo"); }

void CPostacMgr::UpdateLaser(strpostac*) { NoteCall("CPostacMgr::UpdateLaser"); }
void CPostacMgr::UpdateStrzal(strpostac*) { NoteCall("CPostacMgr::UpdateStrzal"); }
void CPostacMgr::StrzalWlasciwy(strpostac*) { NoteCall("CPostacMgr::StrzalWlasciwy"); }
void CPostacMgr::FireRocket(strpostac*, const char*, const char*) { NoteCall("CPostacMgr::FireRocket"); }

void CPostacMgr::UpdateCanShoot(strpostac* character) {
    NoteCall("CPostacMgr::UpdateCanShoot");
    if (character) character->bCanShoot = character->pWeapon != nullptr;
}

void CPostacMgr::PartnerUpdateRunTo(strpostac*) { NoteCall("CPostacMgr::PartnerUpdateRunTo"); }
void CPostacMgr::UpdateBotMove(strpostac*) { NoteCall("CPostacMgr::UpdateBotMove"); }

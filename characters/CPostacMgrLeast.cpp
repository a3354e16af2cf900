// What the rest of the game and the character update already call of the
// characters' combat, voices and goggles, and debug drawing: each does the
// least until those are built, and notes its call.
#include "characters/CPostacMgr.h"

#include "engine/EEngine.h"

void CPostacMgr::Zabij(strpostac*, const Vec3*, void*, void*, void*, int) { NoteCall("CPostacMgr::Zabij"); }

bool CPostacMgr::BulletHit(const ItemDescription*, const IntersectResult*, HOBJECT, int) {
    NoteCall("CPostacMgr::BulletHit");
    return false;
}

bool CPostacMgr::MeleeHit(const ItemDescription*, const IntersectResult*, HOBJECT) {
    NoteCall("CPostacMgr::MeleeHit");
    return false;
}

void CPostacMgr::HandleExplosion(const Vec3*, float) { NoteCall("CPostacMgr::HandleExplosion"); }
void CPostacMgr::RenderDebug() { NoteCall("CPostacMgr::RenderDebug"); }
void CPostacMgr::UpdateCorpse(strpostac*) { NoteCall("CPostacMgr::UpdateCorpse"); }
void CPostacMgr::UpdateGoggles(strpostac*) { NoteCall("CPostacMgr::UpdateGoggles"); }
void CPostacMgr::UpdateLaser(strpostac*) { NoteCall("CPostacMgr::UpdateLaser"); }
void CPostacMgr::UpdateStrzal(strpostac*) { NoteCall("CPostacMgr::UpdateStrzal"); }
void CPostacMgr::StrzalWlasciwy(strpostac*) { NoteCall("CPostacMgr::StrzalWlasciwy"); }
void CPostacMgr::FireRocket(strpostac*, const char*, const char*) { NoteCall("CPostacMgr::FireRocket"); }

void CPostacMgr::UpdateCanShoot(strpostac* character) {
    NoteCall("CPostacMgr::UpdateCanShoot");
    if (character) character->bCanShoot = character->pWeapon != nullptr;
}

void CPostacMgr::CheckHazards(strpostac*) { NoteCall("CPostacMgr::CheckHazards"); }
void CPostacMgr::UpdateVoiceChannels() { NoteCall("CPostacMgr::UpdateVoiceChannels"); }
void CPostacMgr::UpdateVoice(strpostac*) { NoteCall("CPostacMgr::UpdateVoice"); }

// Tactical estimates: where a character goes next over the navigation graph.
#include "characters/CPostacMgr.h"

#include "characters/CPathMgr.h"

strPlace* CPostacMgr::FindPlaceFor(strpostac*) { return nullptr; }
void CPostacMgr::LaunchEstimated(strpostac*) {}
void CPostacMgr::StartPath(strpostac*) {}
bool CPostacMgr::FallbackPhase(strpostac*) { return false; }
const char* CPostacMgr::RandomOnKoniec(strpostac*) { return ""; }
const char* CPostacMgr::RandomOnKoniecWidzi(strpostac*) { return ""; }
const char* CPostacMgr::RandomOnCloser(strpostac*) { return ""; }
const char* CPostacMgr::RandomOnCloserWidzi(strpostac*) { return ""; }
bool CPostacMgr::IsLineBlocked(const Vec3*, HOBJECT) { return true; }
bool CPostacMgr::IsSideFree(strpostac*, int) { return false; }
bool CPostacMgr::IsLeftFree(strpostac*) { return false; }
bool CPostacMgr::IsRightFree(strpostac*) { return false; }
void CPostacMgr::LaunchPatrol(strpostac*) {}
void CPostacMgr::EstimatePrzod(strpostac*) {}
void CPostacMgr::EstimateDoMesha(strpostac*) {}
void CPostacMgr::EstimateDoPostaci(strpostac*) {}
void CPostacMgr::EstimateDoGracza(strpostac*) {}
void CPostacMgr::EstimateDoGraczaPos(strpostac*) {}
void CPostacMgr::EstimateKryjowka(strpostac*) {}
void CPostacMgr::EstimateBok(strpostac*, int) {}
void CPostacMgr::EstimateOdGracza(strpostac*) {}
void CPostacMgr::EstimateDoStrzalu(strpostac*) {}
void CPostacMgr::EstimateDoStrzaluSciezkami(strpostac*) {}
bool CPostacMgr::EstimateKluczy(strpostac*) { return false; }
void CPostacMgr::EstimateKroczek(strpostac*, int) {}
bool CPostacMgr::EstimateUcieczkaWBok(strpostac*, int) { return false; }

// Alarms: noises and sightings the characters notice.
#include "characters/CPostacMgr.h"

void CPostacMgr::AddAlarm(const Vec3*, float, float, float, int32_t) {}
void CPostacMgr::ClearAlarms() {}
void CPostacMgr::TnijAlarmy() {}
bool CPostacMgr::HearsAlarm(strpostac*) { return false; }

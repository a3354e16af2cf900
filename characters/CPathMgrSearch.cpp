// Searches over the navigation graph: nearest places, routes and their points.
#include "characters/CPathMgr.h"

#include "characters/CPostacMgr.h"

bool CPathMgr::FindNearestPlace(const Vec3* position, strPath** path, strPlace** place, int) {
    strPath* bestPath = nullptr;
    strPlace* bestPlace = nullptr;
    float bestDistance = kNoPlaceDistance;
    if (position) {
        for (strPath* candidate = m_pPaths; candidate; candidate = candidate->next)
            for (strPlace* p = candidate->places; p; p = p->next) {
                const float distance = Length(p->realpos - *position);
                if (distance >= bestDistance) continue;
                bestPath = candidate;
                bestPlace = p;
                bestDistance = distance;
            }
    }
    if (path) *path = bestPath;
    if (place) *place = bestPlace;
    return bestPlace != nullptr;
}

void CPathMgr::FindPathAndPlaceFor(strpostac*) {}
strPlace* CPathMgr::NearestPlaceInPath(strPlace*, const Vec3*) { return nullptr; }
void CPathMgr::FillPathTo(strPlace*, const Vec3*, strpostac*, int) {}
bool CPathMgr::FillRec(strPlace*, strPlace*, strpostac*, int, int) { return false; }
int CPathMgr::BuildPathPoints(strpostac*) { return 0; }
void CPathMgr::CopyPathPoints(strpostac*) {}

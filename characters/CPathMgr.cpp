// The navigation graph (stand-in): the searches over its small table.
#include "characters/CPathMgr.h"

#include "engine/EEngine.h"
#include "platform/Files.h"

#include <string>

CPathMgr PathMgr;

bool CPathMgr::FindNearestPlace(const Vec3* position, CPath** path, CPathPlace** place, int) {
    CPath* bestPath = nullptr;
    CPathPlace* bestPlace = nullptr;
    float bestDistance = 0;
    if (position) {
        for (int p = 0; p < m_nPaths; ++p) {
            CPath& candidate = m_Paths[p];
            for (int i = 0; i < candidate.m_nPlaces; ++i) {
                const float distance = LengthSq(candidate.m_Places[i].m_vPosition - *position);
                if (bestPlace && distance >= bestDistance) continue;
                bestPath = &candidate;
                bestPlace = &candidate.m_Places[i];
                bestDistance = distance;
            }
        }
    }
    if (path) *path = bestPath;
    if (place) *place = bestPlace;
    return bestPlace != nullptr;
}

CPath* CPathMgr::FindPathById(int32_t id0, int32_t id1, int32_t id2) {
    for (int p = 0; p < m_nPaths; ++p) {
        const int32_t* id = m_Paths[p].m_nId;
        if (id[0] == id0 && id[1] == id1 && id[2] == id2) return &m_Paths[p];
    }
    return nullptr;
}

CPathPlace* CPathMgr::FindPlaceById(CPath* path, int32_t id) {
    if (!path) return nullptr;
    for (int i = 0; i < path->m_nPlaces; ++i)
        if (path->m_Places[i].m_nId == id) return &path->m_Places[i];
    return nullptr;
}

void CPathMgr::FreePaths() {
    NoteCall("CPathMgr::FreePaths");
    m_nPaths = 0;
}

bool CPathMgr::PathFileExists() const {
    if (!Engine.m_szCurrentWorld[0]) return false;
    const std::string name = std::string(Engine.m_szCurrentWorld) + ".pth";
    return plat::FileExists(name) && !plat::IsFolder(name);
}

void CPathMgr::Reset() { *this = CPathMgr(); }

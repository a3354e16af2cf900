// The navigation graph: its lists, lookups and octants, world entry and exit.
#include "characters/CPathMgr.h"

#include "engine/EEngine.h"

CPathMgr PathMgr;

CPathMgr::CPathMgr() = default;
CPathMgr::~CPathMgr() { FreePaths(); }

void CPathMgr::Reset() {
    FreePaths();
    m_Generation = path_generation{};
    m_vBoxHalf = Vec3{24, 60, 24};
    m_hProbe = nullptr;
    m_vStart = Vec3{};
    m_bVerbose = false;
}

void CPathMgr::OnEnterWorld() { NoteCall("CPathMgr::OnEnterWorld"); }

void CPathMgr::OnExitWorld() {
    NoteCall("CPathMgr::OnExitWorld");
    FreePaths();
}

strPath* CPathMgr::NewPath() {
    strPath* path = new strPath;
    path->next = m_pPaths;
    if (m_pPaths) m_pPaths->prev = path;
    m_pPaths = path;
    return path;
}

strPlace* CPathMgr::NewPlace() {
    if (!m_pPaths) return nullptr;
    strPlace* place = new strPlace;
    place->id = m_pPaths->nextPlaceId++;
    return place;
}

void CPathMgr::FreePaths() {
    NoteCall("CPathMgr::FreePaths");
    while (strPath* path = m_pPaths) {
        m_pPaths = path->next;
        while (strPlace* place = path->places) {
            path->places = place->next;
            delete place;
        }
        delete path;
    }
}

void CPathMgr::DeletePathOf(HOBJECT) {}

strPath* CPathMgr::FindPathById(int32_t id0, int32_t id1, int32_t id2) {
    for (strPath* path = m_pPaths; path; path = path->next)
        if (path->m_pPath[0] == id0 && path->m_pPath[1] == id1 && path->m_pPath[2] == id2) return path;
    return nullptr;
}

strPlace* CPathMgr::FindPlaceById(strPath* path, int32_t id) {
    if (!path) return nullptr;
    for (strPlace* place = path->places; place; place = place->next)
        if (place->id == id) return place;
    return nullptr;
}

strPlace* CPathMgr::FindPlaceInFirstPath(int32_t id) { return FindPlaceById(m_pPaths, id); }
strPlace* CPathMgr::FindPlaceAt(strPath*, const Vec3*) { return nullptr; }
strPlace* CPathMgr::FindPlaceInBox(strPath*, const Vec3*) { return nullptr; }
strPlace* CPathMgr::FindPlaceContaining(const Vec3*) { return nullptr; }
strPlace* CPathMgr::Neighbour(strPlace* place, int octant) {
    return place && octant >= 0 && octant < kOctants ? place->neighbours[octant] : nullptr;
}
strPlace* CPathMgr::NeighbourInDirection(strPlace* place, const Vec3* direction) {
    return Neighbour(place, Octant(direction));
}
int CPathMgr::Octant(const Vec3*) { return 0; }
int CPathMgr::OctantOfAngle(float) { return 0; }
float CPathMgr::HeadingOfDirection(const Vec3*) { return 0; }
void CPathMgr::TruncatePoint(Vec3*) {}
Vec3 CPathMgr::OctantStep(int) { return Vec3{}; }

int CPathMgr::CountPlaces(const strPath* path) {
    int n = 0;
    for (const strPlace* place = path ? path->places : nullptr; place; place = place->next) ++n;
    return n;
}

int CPathMgr::CountPaths() const {
    int n = 0;
    for (const strPath* path = m_pPaths; path; path = path->next) ++n;
    return n;
}

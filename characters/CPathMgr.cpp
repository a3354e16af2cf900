// The navigation graph: its lists, lookups and octants, world entry and exit.
#include "characters/CPathMgr.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/TextUtils.h"
#include "engine/EEngine.h"

#include <cmath>
#include <cstdio>

CPathMgr PathMgr;

CPathMgr::CPathMgr() = default;
CPathMgr::~CPathMgr() { FreeGraph(); }

void CPathMgr::Reset() {
    FreePaths();
    m_Generation = path_generation{};
    m_vBoxHalf = Vec3{24, 60, 24};
    m_hProbe = nullptr;
    m_vStart = Vec3{};
    m_bVerbose = false;
}

// ---- world entry and exit ------------------------------------------------------

void CPathMgr::OnEnterWorld() {
    NoteCall("CPathMgr::OnEnterWorld");
    TraceTechs("CPathMgr::OnEnterWorld");
    if (m_hProbe) Engine.DeleteObject(m_hProbe);
    m_hProbe = nullptr;
    // A data tree without the model grows no paths; the line below says so
    // instead of the mesh loader's complaint.
    if (FileExists(kProbeModel)) {
        // Hidden and never hit by segments: only its bounding box is used.
        ObjectDesc desc;
        desc.type = OT_MESH;
        desc.flags = NOINTERSECT;
        CopyText(desc.fileName, sizeof desc.fileName, kProbeModel);
        m_hProbe = Engine.AddObject(&desc);
    }
    if (!m_hProbe) Console.PrintConcat2("No navigation probe, paths cannot grow: missing ", kProbeModel);
    TraceTechs("exiting CPathMgr::OnEnterWorld");
}

void CPathMgr::OnExitWorld() {
    NoteCall("CPathMgr::OnExitWorld");
    TraceTechs("CPathMgr::OnExitWorld");
    if (m_hProbe) Engine.DeleteObject(m_hProbe);
    m_hProbe = nullptr;
    FreePaths();
    TraceTechs("exiting CPathMgr::OnExitWorld");
}

// ---- lists ---------------------------------------------------------------------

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

namespace {

void FreePlaces(strPath* path) {
    while (strPlace* place = path->places) {
        path->places = place->next;
        delete place;
    }
}

}  // namespace

void CPathMgr::FreePaths() {
    NoteCall("CPathMgr::FreePaths");
    DropHeldPointers(nullptr);
    FreeGraph();
}

void CPathMgr::FreeGraph() {
    while (strPath* path = m_pPaths) {
        m_pPaths = path->next;
        FreePlaces(path);
        delete path;
    }
}

void CPathMgr::DeletePathOf(HOBJECT mesh) {
    if (!mesh) return;
    const PESEL& id = mesh->m_Pesel;
    strPath* path = FindPathById(int32_t(id.time), int32_t(id.random), int32_t(id.index));
    if (!path) return;
    DropHeldPointers(path);
    if (path->prev) path->prev->next = path->next;
    else m_pPaths = path->next;
    if (path->next) path->next->prev = path->prev;
    FreePlaces(path);
    delete path;
}

// ---- lookups -------------------------------------------------------------------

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

strPlace* CPathMgr::FindPlaceAt(strPath* path, const Vec3* point) {
    if (!path || !point) return nullptr;
    for (strPlace* place = path->places; place; place = place->next)
        if (place->pos == *point) return place;
    return nullptr;
}

// The box is closed below and open above on every axis, so a point on the
// border between two grid boxes belongs to exactly one of them.
strPlace* CPathMgr::FindPlaceInBox(strPath* path, const Vec3* point) {
    if (!path || !point) return nullptr;
    const Vec3& p = *point;
    const Vec3& h = m_vBoxHalf;
    for (strPlace* place = path->places; place; place = place->next) {
        const Vec3& c = place->pos;
        if (c.x - h.x <= p.x && p.x < c.x + h.x && c.y - h.y <= p.y && p.y < c.y + h.y && c.z - h.z <= p.z &&
            p.z < c.z + h.z)
            return place;
    }
    return nullptr;
}

strPlace* CPathMgr::FindPlaceContaining(const Vec3* point) {
    if (!point || !m_pPaths) return nullptr;
    // The path whose sphere is nearest; a point inside several spheres takes
    // the first of them.
    strPath* nearest = m_pPaths;
    float best = 1e11f;
    for (strPath* path = m_pPaths; path; path = path->next) {
        float d = Length(*point - path->CenterPos) - path->Radius;
        if (d < 0) d = 0;
        if (d < best) {
            best = d;
            nearest = path;
        }
    }
    return FindPlaceInBox(nearest, point);
}

strPlace* CPathMgr::Neighbour(strPlace* place, int octant) {
    return place && octant >= 0 && octant < kOctants ? place->neighbours[octant] : nullptr;
}

strPlace* CPathMgr::NeighbourInDirection(strPlace* place, const Vec3* direction) {
    return Neighbour(place, Octant(direction));
}

// ---- octants -------------------------------------------------------------------

// Octant k is the sector from k * 45 degrees clockwise of +Z up to the next
// one; a direction exactly on a border goes to the sector clockwise of it
// in the +X half and so on, as the comparisons below fall.
int CPathMgr::Octant(const Vec3* direction) {
    if (!direction) return 0;
    const Vec3 d = Normalize(*direction);
    if (d.x >= 0) {
        if (d.z >= 0) return d.z > d.x ? 0 : 1;
        return d.x > -d.z ? 2 : 3;
    }
    if (d.z < 0) return -d.z > -d.x ? 4 : 5;
    return d.z > -d.x ? 7 : 6;
}

// The sector [k * pi/4, (k + 1) * pi/4) holding the angle.
int CPathMgr::OctantOfAngle(float angle) {
    if (!std::isfinite(angle)) return 0;
    float a = std::fmod(angle, kTwoPi);
    if (a < 0) a += kTwoPi;
    for (int k = 0; k < kOctants - 1; ++k)
        if (a < float(k + 1) * (kPi / 4)) return k;
    return kOctants - 1;
}

// Clockwise from +Z seen from above, like the octants: +X is pi/2.
float CPathMgr::HeadingOfDirection(const Vec3* direction) {
    if (!direction) return 0;
    const Vec3 flat = Normalize(Vec3{direction->x, 0, direction->z});
    const float x = std::fmax(-1.0f, std::fmin(1.0f, flat.x));
    if (x >= 0) return flat.z >= 0 ? std::asin(x) : kPi - std::asin(x);
    if (flat.z < 0) return kPi + std::asin(-x);
    const float a = kTwoPi - std::asin(-x);
    return a >= kTwoPi ? 0 : a;
}

void CPathMgr::TruncatePoint(Vec3* point) {
    if (!point) return;
    point->x = std::trunc(point->x);
    point->y = std::trunc(point->y);
    point->z = std::trunc(point->z);
}

Vec3 CPathMgr::OctantStep(int octant) {
    static constexpr Vec3 kSteps[kOctants] = {{0, 0, 1},  {1, 0, 1},   {1, 0, 0},  {1, 0, -1},
                                              {0, 0, -1}, {-1, 0, -1}, {-1, 0, 0}, {-1, 0, 1}};
    return octant >= 0 && octant < kOctants ? kSteps[octant] : Vec3{};
}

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

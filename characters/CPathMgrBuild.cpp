// Growing a path from a generator mesh and thinning it out.
//
// A path grows depth first from the generator's place: each place tries its
// eight octants in order and the first new neighbour grows its own octants
// before the next octant of its parent is tried. Place ids are given in that
// order and saved games and the respawner cache refer to them, so the order
// is part of the format. The growth runs on an explicit stack instead of
// recursion: a path may be thousands of places deep.
#include "characters/CPathMgr.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "collision/EIntersectSegment.h"
#include "collision/EMovePlayerSlide.h"
#include "engine/EEngine.h"
#include "engine/ObjectFilters.h"
#include "render/CFX.h"
#include "render/ERenderer.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

constexpr float kGroundProbeUp = 64.0f;        // the generator's ground probe starts this far above it
constexpr float kGroundProbeDown = 1280.0f;    // and reaches this far below
constexpr float kOcclusionRefresh = 0.001f;    // seconds until every mesh is tested for occlusion again
constexpr float kFirstPlaceGround = 24.0f;     // the first place's ground lies at most this far below its box
constexpr uint32_t kDoorFlagsDuringBuild = NOINTERSECT;

int Opposite(int octant) { return (octant + CPathMgr::kOctants / 2) % CPathMgr::kOctants; }

void Link(strPlace* a, int octant, strPlace* b) {
    a->neighbours[octant] = b;
    b->neighbours[Opposite(octant)] = a;
}

// The segment filter of the probes: the player's bodies and ladders never
// count, and neither does the water surface already passed through.
bool ProbeFilter(HOBJECT candidate, HOBJECT passedWater) {
    return FilterExcludePlayer(candidate, nullptr) && candidate != passedWater;
}

// The build's own account of itself (the doors it opens, the places left
// after thinning) is a trace: it reaches the console for the verbose
// generator, or with the navigation's debug level.
constexpr int kGraphTraceLevel = 2;
bool BuildTraced(const CPathMgr& mgr) { return mgr.m_bVerbose || GameSettings.Debug > kGraphTraceLevel; }

bool IsWater(const SegmentHit& hit) {
    const strtexture* texture = Renderer.GetTextureByID(hit.m_iTexture);
    return texture && texture->m_iMaterial == MATERIAL_WATER;
}

// Doors (and their handles) are taken out of every probe while a path grows,
// so that a closed door does not cut the graph; their flag words come back
// afterwards. Each one taken out is named on the console while the build
// traces itself.
class DoorsOpenForBuild {
public:
    explicit DoorsOpenForBuild(bool traced) : m_bTraced(traced) {
        for (int i = kMeshSlotsFirst; i < g_nMeshSlotsEnd; ++i) {
            HOBJECT h = Engine.GetObject(i);
            if (!h->m_bUsed || h->m_nType != OT_MESH || !h->pActionParams || !h->pActionParams->door) continue;
            TakeOut(h, "Odhaczam drzwi ");
            if (!h->pActionParams->knobObject[0]) continue;
            if (HOBJECT handle = Engine.FindObject(h->pActionParams->knobObject)) TakeOut(handle, "Odhaczam klamke ");
        }
    }
    ~DoorsOpenForBuild() {
        // In reverse, so a handle named by two doors gets its own flags back.
        for (auto it = m_Saved.rbegin(); it != m_Saved.rend(); ++it) Engine.SetObjectFlags(it->first, it->second, ~0u);
    }
    DoorsOpenForBuild(const DoorsOpenForBuild&) = delete;
    DoorsOpenForBuild& operator=(const DoorsOpenForBuild&) = delete;

private:
    void TakeOut(HOBJECT h, const char* line) {
        m_Saved.emplace_back(h, h->m_nFlags);
        Engine.SetObjectFlags(h, kDoorFlagsDuringBuild, ~0u);
        if (m_bTraced) Console.PrintConcat2(line, h->m_szName);
    }
    std::vector<std::pair<HOBJECT, uint32_t>> m_Saved;
    bool m_bTraced;
};

// Meshes hidden behind a visibility blocker are skipped by segment queries:
// the build sees them all, and every mesh is tested again soon after.
void ClearMeshOcclusion() {
    for (int i = kMeshSlotsFirst; i < kSkinSlotsFirst; ++i) Engine.SetObjectOccluded(Engine.GetObject(i), false);
}

void RefreshMeshOcclusionSoon() {
    for (int i = kMeshSlotsFirst; i < kSkinSlotsFirst; ++i)
        Engine.SetOcclusionTimer(Engine.GetObject(i), kOcclusionRefresh);
}

// The height of the floor under a generator, by a segment through the static
// world; without one, a fixed depth below it.
float FloorUnder(const Vec3& start, bool verbose) {
    const SegmentHit hit =
        IntersectSegment.GroundBelow(start, kGroundProbeUp, kGroundProbeDown, {.m_pFilter = FilterStaticWorld});
    if (hit.m_bHit) {
        if (verbose) Console.PrintVector("Walnalem w podloge w ", &hit.m_vPoint);
        return hit.m_vPoint.y;
    }
    if (verbose) Console.Print("Nie ma podlogi!");
    return start.y - kGroundProbeDown;
}

}  // namespace

void CPathMgr::CreatePathFor(const Vec3* start, const path_generation* record, HOBJECT generator) {
    NoteCall("CPathMgr::CreatePathFor");
    if (!start || !record) return;
    if (!m_hProbe) {
        Console.PrintConcat2("No navigation probe, no path grows from ", generator ? generator->m_szName : "");
        return;
    }
    m_bVerbose = generator && CompareNoCase(generator->m_szName, "m0807") == 0;
    ClearMeshOcclusion();
    {
        DoorsOpenForBuild doors(BuildTraced(*this));
        m_Generation = *record;
        m_vBoxHalf = Vec3{24, 55, 24};

        // The generator stands somewhere above the floor: the first place is
        // the box resting on the floor under it.
        Vec3 s = *start;
        s.y = FloorUnder(s, m_bVerbose);
        s.y += m_vBoxHalf.y + 1;

        if (FindPlaceContaining(&s)) {
            if (m_bVerbose) Console.Print("Juz jest sciezka z meshem!");
        } else {
            TruncatePoint(&s);
            m_vStart = s;
            strPath* path = NewPath();
            strPlace* first = NewPlace();
            first->pos = s;
            path->places = first;
            path->CenterPos = s;
            path->Radius = record->radius;
            if (generator) {
                path->m_pPath[0] = int32_t(generator->m_Pesel.time);
                path->m_pPath[1] = int32_t(generator->m_Pesel.random);
                path->m_pPath[2] = int32_t(generator->m_Pesel.index);
            }
            Vec3 ground = s;
            const Vec3 below = s - Vec3{0, m_vBoxHalf.y + kFirstPlaceGround, 0};
            bool water = false, blocker = false;
            Vec3 waterPoint;
            ProbeSegment(&ground, &below, &water, &waterPoint, &blocker);
            first->realpos = ground;
            if (m_bVerbose) Console.Print("Jeden wezel dodany");
            GrowFrom(first, path);
            PostProcesPath(path);
        }
    }
    RefreshMeshOcclusionSoon();
    m_bVerbose = false;
}

// ---- growing -------------------------------------------------------------------

namespace {

// A place whose octants are being tried, and the next octant to try.
struct GrowFrame {
    strPlace* place;
    int octant;
};

void Say(const CPathMgr& mgr, const char* line) {
    if (mgr.m_bVerbose) Console.Print(line);
}

// Whether a character can step from place `p` one grid step along octant k:
// the free box there (lifted over a low obstacle or lowered onto a low step
// down) goes to *spot, the ground under it to *ground.
bool OpensToward(CPathMgr& mgr, const strPlace& p, int k, Vec3* spot, Vec3* ground) {
    const path_generation& g = mgr.m_Generation;
    const float climb = g.secondDistance;
    const float half = mgr.m_vBoxHalf.y;
    Vec3 candidate = p.pos + CPathMgr::OctantStep(k) * g.step;
    CPathMgr::TruncatePoint(&candidate);
    if (mgr.ProbeCollides(&candidate)) {
        candidate.y += climb;
        if (mgr.ProbeCollides(&candidate)) {
            Say(mgr, "Wyzej tez jest kolizja, spadam!");
            return false;
        }
    } else {
        Say(mgr, "Nie ma kolizji!");
        Vec3 lower = candidate - Vec3{0, climb, 0};
        if (!mgr.ProbeCollides(&lower)) {
            candidate = lower;
            lower.y -= climb;
            if (!mgr.ProbeCollides(&lower)) {
                Say(mgr, "Mozna jeszcze bardziej w dol, przepasc, spadam!");
                return false;
            }
        }
    }
    CPathMgr::TruncatePoint(&candidate);

    // Ground under the box, looked for a second time deeper down before the
    // octant is taken for a hole.
    bool water = false, blocker = false;
    Vec3 waterPoint;
    const Vec3 top = candidate + Vec3{0, half - 1, 0};
    *ground = top;
    const Vec3 floor = candidate - Vec3{0, climb + half, 0};
    if (!mgr.ProbeSegment(ground, &floor, &water, &waterPoint, &blocker)) {
        Say(mgr, "Mozliwa dziura");
        *ground = top;
        const Vec3 deeper = candidate - Vec3{0, 2 * climb + half, 0};
        if (!mgr.ProbeSegment(ground, &deeper, &water, &waterPoint, &blocker)) {
            Say(mgr, "Jest dziura! spadam!");
            return false;
        }
    }
    if (blocker) {
        Say(mgr, "bEnemyBlocker");
        return false;
    }

    // Nothing between the two places, either way, and room for the box
    // half-way.
    Vec3 a = candidate, b = p.pos;
    if (FX.FindSegmentHit(&a, &b, nullptr, false, nullptr, false, false)) {
        Say(mgr, "JestCosPomiedzy 0");
        return false;
    }
    a = p.pos;
    b = candidate;
    if (FX.FindSegmentHit(&a, &b, nullptr, false, nullptr, false, false)) {
        Say(mgr, "JestCosPomiedzy 1");
        return false;
    }
    Vec3 middle = (candidate + p.pos) * 0.5f + Vec3{0, 1, 0};
    if (mgr.ProbeCollides(&middle)) {
        Say(mgr, "Jest kolizja miedzy wezlami!");
        return false;
    }
    *spot = candidate;
    return true;
}

}  // namespace

void CPathMgr::GrowFrom(strPlace* first, strPath* path) {
    const path_generation& g = m_Generation;
    // A place grows only while the path is small enough and the place lies
    // within the radius of the start.
    auto grows = [&](const strPlace* place) {
        return place->id < kMaxGrowthPlaces && place->id < g.maxPlaces &&
               Length(place->pos - m_vStart) <= g.radius;
    };
    std::vector<GrowFrame> stack;
    if (grows(first)) stack.push_back({first, 0});
    while (!stack.empty()) {
        GrowFrame& frame = stack.back();
        strPlace* p = frame.place;
        strPlace* child = nullptr;
        for (; frame.octant < kOctants && !child; ++frame.octant) {
            const int k = frame.octant;
            Vec3 spot, ground;
            if (p->neighbours[k] || !OpensToward(*this, *p, k, &spot, &ground)) continue;
            if (strPlace* existing = FindPlaceInBox(path, &spot)) {
                Say(*this, "Zajete, spadam!");
                Link(p, k, existing);
                continue;
            }
            Say(*this, "dodajemy");
            strPlace* place = NewPlace();
            place->pos = spot;
            place->realpos = ground;
            place->next = path->places;
            if (path->places) path->places->prev = place;
            path->places = place;
            Link(p, k, place);
            child = place;
        }
        // `frame` may move when the stack grows: it is not used past here.
        if (!child) stack.pop_back();
        else if (grows(child)) stack.push_back({child, 0});
    }
}

// ---- probes --------------------------------------------------------------------

bool CPathMgr::ProbeCollides(const Vec3* point) {
    if (!m_hProbe || !point) return false;
    if (!MovePlayerSlide.TestBoxCollision(m_hProbe, point, point)) return false;
    if (m_bVerbose) {
        if (HOBJECT touched = MovePlayerSlide.m_hTouched) Console.PrintConcat2("Kolizja z ", touched->m_szName);
        else Console.Print("Nieznany obiekt kolizji!");
    }
    return true;
}

bool CPathMgr::ProbeSegment(Vec3* from, const Vec3* to, bool* water, Vec3* waterPoint, bool* blocker) {
    if (!from || !to) return false;
    const Vec3 start = *from, end = *to;
    SegmentHit hit = IntersectSegment.FirstHit(start, end, {.m_pFilter = ProbeFilter});
    if (hit.m_bHit && IsWater(hit)) {
        // Characters walk on the bottom, not on the surface.
        if (water) *water = true;
        if (waterPoint) *waterPoint = hit.m_vPoint;
        hit = IntersectSegment.FirstHit(start, end, {.m_pFilter = ProbeFilter, .m_hUser = hit.m_hObject});
    }
    if (!hit.m_bHit) return false;
    if (blocker && hit.m_hObject && (hit.m_hObject->m_nFlags2 & OF2_ENEMY_BLOCKER)) *blocker = true;
    *from = hit.m_vPoint;
    return true;
}

// ---- thinning ------------------------------------------------------------------

// A place linking to another that links elsewhere in the opposite octant
// (growth over stairs can overwrite a link) would be left pointing at a freed
// place by thinning: such links go.
int CPathMgr::DropOneWayLinks(strPath* path) {
    int dropped = 0;
    for (strPlace* place = path ? path->places : nullptr; place; place = place->next)
        for (int k = 0; k < kOctants; ++k) {
            const strPlace* other = place->neighbours[k];
            if (other && other->neighbours[Opposite(k)] != place) {
                place->neighbours[k] = nullptr;
                ++dropped;
            }
        }
    return dropped;
}

void CPathMgr::PostProcesPath(strPath* path) {
    if (!path) return;
    DropOneWayLinks(path);
    WytnijSrodkowe(path);
    path->nextPlaceId = CountPlaces(path);
    if (BuildTraced(*this)) Console.PrintInt("PostProcesPath: after WytnijSrodkowe: ", path->nextPlaceId);
}

namespace {

bool HasAllNeighbours(const strPlace* place) {
    for (const strPlace* n : place->neighbours)
        if (!n) return false;
    return true;
}

}  // namespace

void CPathMgr::WytnijSrodkowe(strPath* path) {
    if (!path) return;
    for (strPlace* place = path->places; place; place = place->next) place->open = true;
    // One pass in list order: a place at an edge, or next to one found
    // earlier in the pass, is kept.
    for (strPlace* place = path->places; place; place = place->next)
        for (const strPlace* n : place->neighbours)
            if (!n || !n->open) {
                place->open = false;
                break;
            }
    // The rest go, their rows of neighbours linked straight across them. After
    // a removal the walk steps back one place, so that the place before is
    // looked at again.
    strPlace* place = path->places;
    while (place) {
        if (!place->open || !HasAllNeighbours(place)) {
            place = place->next;
            continue;
        }
        for (int k = 0; k < kOctants / 2; ++k) Link(place->neighbours[k], Opposite(k), place->neighbours[Opposite(k)]);
        strPlace* resume = place->prev ? place->prev : place->next;
        if (place->prev) place->prev->next = place->next;
        else path->places = place->next;
        if (place->next) place->next->prev = place->prev;
        delete place;
        place = resume;
    }
}

// The collision manager's developer reports: finder contents at the four
// precision levels, touch-table dumps, line drawings of a projector finder and
// the profiling report with its three charts. Nothing in the game calls them.
#include "base/Console.h"
#include "base/TextUtils.h"
#include "collision/CollisionCommon.h"
#include "collision/ECollisionMgr.h"
#include "collision/EIntersectSegment.h"
#include "engine/DebugLines.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "engine/EMeshMgr.h"
#include "platform/Clock.h"

#include <string>

namespace {

const char* TrueFalse(bool b) { return b ? "TRUE" : "false"; }

void PrintRule(char c, int n) { Console.Print(std::string(size_t(n), c).c_str()); }

double LevelTime() { return double(Engine.TotalTime()); }

}  // namespace

// The title goes out before the handle is checked, so a null or stale finder still leaves a
// heading and one line saying so. A live box finder prints "false" at all four levels, because
// IsObjectInFinder answers only for spheres and projectors.
void ECollisionMgr::PrintMeshes(const char* title, CollisionFinder* finder) {
    Console.Print(" ");
    PrintRule('#', 47);
    Console.Print("PrintMeshes():");
    Console.Print(title ? title : "");
    if (!IsLiveFinder(finder)) {
        Console.Print("hFinder==NULL");
        return;
    }
    const CollisionFinder& f = *finder;
    if (f.type == FINDER_PROJECTOR) {
        CollisionPrintf("pos=(%f,%f,%f)", double(f.pos.x), double(f.pos.y), double(f.pos.z));
        CollisionPrintf("vAABBmin=(%f,%f,%f)", double(f.vAABBmin.x), double(f.vAABBmin.y), double(f.vAABBmin.z));
        CollisionPrintf("vAABBmax=(%f,%f,%f)", double(f.vAABBmax.x), double(f.vAABBmax.y), double(f.vAABBmax.z));
    }
    int subsets = 0, faces = 0;
    // The touch list holds what overlaps the finder's widened refresh box, so an object can be
    // listed here and still read "false" at every level below.
    for (CollisionTouch* t = f.pTouching; t; t = t->next) {
        const EMesh* mesh = CollisionMeshOf(t->hObject);
        // An entry without a mesh is skipped and adds nothing to either total.
        if (!mesh) continue;
        CollisionPrintf("mesh=%s", mesh->m_szName);
        // Levels run from coarse to fine: object box, subset boxes, triangle boxes, exact. Each is
        // asked separately rather than derived from the one before, which is what lets the check
        // below compare them.
        bool in[4];
        for (int level = 0; level < 4; ++level) in[level] = IsObjectInFinder(finder, t->hObject, level);
        int firstFalse = 0;
        while (firstFalse < 4 && in[firstFalse]) ++firstFalse;
        // firstFalse is the length of the opening run of true answers, so a true after it means a
        // finer test passed where a coarser one failed. With true, false, true, false it is 1, and
        // the loop starts at 2 and reports at once. With four trues it is 4 and the loop does not
        // run.
        for (int level = firstFalse + 1; level < 4; ++level)
            if (in[level]) {
                Console.Print("ERROR in ECollisionMgr::PrintMeshes(): nie ma kolizji mniej dokladnej, a jest dokladniejsza!");
                break;
            }
        CollisionPrintf("    Kolizja z objects_AABB = %s", TrueFalse(in[0]));
        CollisionPrintf("    Kolizja z subsets_AABB = %s", TrueFalse(in[1]));
        CollisionPrintf("    Kolizja z triangles_AABB = %s", TrueFalse(in[2]));
        CollisionPrintf("    Kolizja z exact = %s", TrueFalse(in[3]));
        if (mesh->m_pMesh)
            for (const plat::AttributeRange& range : mesh->m_pMesh->m_AttribTable) {
                ++subsets;
                // The totals cover whole meshes, counting their subsets and faces whether or not
                // the finder reaches them.
                faces += int(range.FaceCount);
            }
    }
    CollisionPrintf("laczna_ilosc_subsetow = %d", subsets);
    CollisionPrintf("laczna_ilosc_faceow = %d", faces);
    PrintRule('#', 47);
    Console.Print(" ");
}

// Walks the linked list of live finders, not the table, so freed slots are not counted. An object
// near two finders counts twice in the sum: lists of 3, 0 and 5 entries give 3 finders, a longest
// of 5 and a sum of 8.
void ECollisionMgr::PrintFinderStats() {
    Console.Print(" ");
    PrintRule('=', 39);
    int finders = 0, longest = 0, sum = 0;
    for (CollisionFinder* f = m_pFinders; f; f = f->next) {
        const int n = GetNumTouching(f);
        CollisionPrintf("num_touching_obj=%d", n);
        ++finders;
        sum += n;
        if (n > longest) longest = n;
    }
    CollisionPrintf("ile_finderow=%d", finders);
    CollisionPrintf("MAX_touching_objects=%d", longest);
    CollisionPrintf("SUM_touching_objects_in_all_finders=%d", sum);
    PrintRule('=', 39);
    Console.Print(" ");
}

void ECollisionMgr::PrintTouchTable(const char* title) {
    Console.Print(" ");
    Console.Print(title ? title : "");
    CollisionPrintf("m_iMaxTouch=%d", int(m_iMaxTouch));
    // m_iMaxTouch is one past the highest used entry, so free entries between used ones show up as
    // "false" lines, while the unused tail is left out.
    for (unsigned i = 0; i < m_iMaxTouch; ++i) {
        const CollisionTouch& t = m_tTouchTable[i];
        // The object of a free entry is not looked up, since FreeTouch has reset the entry.
        const EMesh* mesh = t.m_bUsed ? CollisionMeshOf(t.hObject) : nullptr;
        CollisionPrintf("m_tTouchTable[%d]=%s , %s", int(i), TrueFalse(t.m_bUsed), mesh ? mesh->m_szName : " ");
    }
    Console.Print(" ");
}

// Prints two counts and draws nothing. The first is this finder's own list, the second the used
// entries of the whole table, which the lists of all finders share.
void ECollisionMgr::RenderFinder(CollisionFinder* finder) {
    if (!IsLiveFinder(finder)) return;
    int filled = 0;
    for (const CollisionTouch& t : m_tTouchTable) filled += t.m_bUsed ? 1 : 0;
    CollisionPrintf("%f, RenderFinder, num_touching=%d", LevelTime(), GetNumTouching(finder));
    CollisionPrintf("%f, total touch table filled=%d", LevelTime(), filled);
}

// Only PlaceProjector fills the world frustum, so other finder types are turned away.
void ECollisionMgr::DrawFinderEdges(CollisionFinder* finder) {
    if (!IsLiveFinder(finder) || finder->type != FINDER_PROJECTOR) return;
    constexpr uint32_t kColour = 0xFF00EAFE;
    // Eight triangles of three edges with two ends each make 48 vertices, hence 24 lines. A change
    // in the number of frustum triangles must change both figures.
    DebugLineVertex v[48];
    int n = 0;
    for (const auto& t : finder->vWorldFrustum)
        for (int e = 0; e < 3; ++e) {
            v[n++] = {t[e], kColour};
            // The remainder closes the triangle: for e = 2 the line runs from corner 2 back to
            // corner 0.
            v[n++] = {t[(e + 1) % 3], kColour};
        }
    DrawDebugLines(v, 24);
}

void ECollisionMgr::DrawFinderNormals(CollisionFinder* finder) {
    if (!IsLiveFinder(finder) || finder->type != FINDER_PROJECTOR) return;
    constexpr uint32_t kColour = 0xFFFEEA00;
    static const Vec3 kHead[6] = {{-5, -5, -5}, {5, 5, -5}, {5, -5, 5}, {-5, 5, 5}, {5, -5, -5}, {5, 5, 5}};
    // Each of the eight faces takes one shaft and six head lines, 7 lines or 14 vertices, so 112
    // vertices and 56 lines in all.
    DebugLineVertex v[112];
    int n = 0;
    for (int i = 0; i < 8; ++i) {
        const Vec3* t = finder->vWorldFrustum[i];
        // The arrow starts at the triangle's centroid and runs along the normal, 50 units for a
        // normal of unit length.
        const Vec3 g = (t[0] + t[1] + t[2]) / 3.0f;
        const Vec3 e = g + finder->vFrustumNormals[i] * 50.0f;
        v[n++] = {g, kColour};
        v[n++] = {e, kColour};
        // The head lines meet at nine tenths of the shaft, 45 units out, and spread back to points
        // offset by kHead around 33.5 units.
        const Vec3 tip = g + (e - g) * 0.9f;
        for (const Vec3& o : kHead) {
            v[n++] = {tip, kColour};
            v[n++] = {g + (e - g) * 0.67f + o, kColour};
        }
    }
    DrawDebugLines(v, 56);
}

void ECollisionMgr::PrintProfile() {
    const double now = plat::PerfSeconds();
    // A clock that has gone backwards counts as no time passed, so nothing is printed.
    double passed = now - m_dLastProfile;
    if (passed < 0) passed = 0;
    if (passed <= 7.0) return;
    // The stamp moves only when a report is really printed, so frequent calls still give one
    // report for each span of more than seven seconds.
    m_dLastProfile = now;
    const double total = IntersectSegment.m_dTimeTotal;
    const double skin = IntersectSegment.m_dTimeSkinMeshes;
    Console.Print(" ");
    PrintRule('+', 47);
    CollisionPrintf("skin mesh Update (total): %lf", m_dTimeSkinUpdate);
    CollisionPrintf("skin mesh Render (total): %lf", m_dTimeSkinRender);
    CollisionPrintf("intersect segment (total): %lf", total);
    // Nothing measured yet reads as 0 percent rather than a division by zero.
    CollisionPrintf("   intersect (with_skin_meshes): %lf (%lf percents of total)", skin,
                    total > 0 ? 100.0 * skin / total : 0.0);
    CollisionPrintf("collision mgr Update (total): %lf", m_dTimeUpdate);
    CollisionPrintf("collision mgr Catch (total): %lf", m_dTimeCatch);
    PrintCharts();
}

void ECollisionMgr::PrintCharts() {
    static const char* const kTitles[3] = {"Skin Mesh Update Charts:", "Skin Mesh Render Charts:",
                                           "Collision Mgr Update Charts:"};
    for (int c = 0; c < 3; ++c) {
        PrintRule('#', 50);
        Console.Print(" ");
        Console.Print(kTitles[c]);
        for (int i = 0; i < COLLISION_CHART_ENTRIES; ++i) {
            const CollisionChartEntry& e = m_Charts[c][i];
            // Unused rows are skipped without renumbering, so the printed number is the row's
            // place in the chart.
            if (!e.used) continue;
            Console.Print(" ");
            CollisionPrintf("%d , object: %s", i + 1, e.szName);
            CollisionPrintf("     prefab: %s", e.szPrefab);
            CollisionPrintf(c == 0 ? "     average update time=%lf" : "     average render time=%lf", e.values[0]);
            // Only chart 2 is given real counters by UpdateCharts; the other two charts receive
            // zeros.
            if (c == 2)
                CollisionPrintf("     num_transform_updates=%ld , num_updates=%ld , m_faces=%d", long(e.counters[0]),
                                long(e.counters[1]), e.counters[2]);
        }
        PrintRule('#', 50);
        Console.Print(" ");
    }
}

// Files one object into the charts for its kind: a skinned mesh into charts 0 and 1, an object
// with a collision record into chart 2. The lambda does the filing for all three.
void ECollisionMgr::UpdateCharts(HOBJECT h) {
    if (!h || !h->m_bUsed) return;
    auto enter = [&](int c, const double values[3], const int32_t counters[3], double key) {
        CollisionChartEntry* chart = m_Charts[c];
        // Chart 2 ranks by its second counter, the number of updates, and the others by their
        // first value. The key passed to enter must be that same quantity, or the comparison with
        // the last row means nothing.
        auto keyOf = [c](const CollisionChartEntry& e) { return c == 2 ? double(e.counters[1]) : e.values[0]; };
        CollisionChartEntry fresh;
        fresh.used = true;
        CopyText(fresh.szName, sizeof fresh.szName, h->m_szName);
        CopyText(fresh.szPrefab, sizeof fresh.szPrefab, h->m_szFileName);
        for (int i = 0; i < 3; ++i) fresh.values[i] = values[i], fresh.counters[i] = counters[i];
        // One name and prefab pair keeps one row, compared without regard to case. The names are
        // compared as copied into the row, so both sides have been through the same CopyText.
        for (int i = 0; i < COLLISION_CHART_ENTRIES; ++i)
            if (chart[i].used && CompareNoCase(chart[i].szName, fresh.szName) == 0 &&
                CompareNoCase(chart[i].szPrefab, fresh.szPrefab) == 0) {
                chart[i] = fresh;
                return;
            }
        CollisionChartEntry& last = chart[COLLISION_CHART_ENTRIES - 1];
        // A new row must beat the last one strictly, so a tie leaves the chart alone. Written as a
        // negated greater-than, the test also refuses a NaN key.
        if (!(key > keyOf(last))) return;
        last = fresh;
        // One pass from the bottom lifts the new row past smaller keys. In a three-row chart of 9,
        // 7, 4 a key of 8 replaces the 4, then swaps with the 7 to give 9, 8, 7.
        for (int i = COLLISION_CHART_ENTRIES - 1; i >= 1; --i)
            if (keyOf(chart[i]) > keyOf(chart[i - 1])) std::swap(chart[i], chart[i - 1]);
    };
    if (h->m_nType == OT_SKINMESH && h->pObject) {
        // The skinned meshes keep no timings yet: their entries read 0.
        const double values[3] = {};
        const int32_t counters[3] = {};
        enter(0, values, counters, values[0]);
        enter(1, values, counters, values[0]);
    } else if (const MeshCollisionRecord* r = CollisionMeshOf(h) ? RecordOf(h) : nullptr) {
        const double values[3] = {r->m_dUpdateTimeAverage, r->m_dUpdateTime, r->m_dUpdateTimeTotal};
        // The order matters: keyOf ranks chart 2 by counters[1], and PrintCharts prints the three
        // by position.
        const int32_t counters[3] = {int32_t(r->num_transform_updates), int32_t(r->num_updates), int32_t(r->m_faces)};
        enter(2, values, counters, double(r->num_updates));
    }
}

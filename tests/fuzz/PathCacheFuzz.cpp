// A world's navigation cache ("<world>.pth") read as the game reads it on the
// sixtieth frame of a world: checked line by line (a damaged one is removed
// and nothing is read), else read into the graph. The reader is also run on
// the bytes whatever their first line says, so the lines behind a damaged
// first line are reached too. Whatever the file said, every
// link of the graph joins two places of one path, both ways, and every number
// the graph took means something: centres and places within the world's reach,
// radii 0 or more, place ids 0 or more.
#include "base/TextUtils.h"
#include "characters/CPathMgr.h"
#include "engine/EEngine.h"
#include "platform/CheckedNumbers.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

namespace {

constexpr double kReach = plat::meaning::kWorldReach;

void Real(const char* what, double value, double lo, double hi) {
    if (!fuzz::Within(value, lo, hi)) fuzz::Implausible(std::string("navigation cache: ") + what + " = " + std::to_string(value));
}

void PlausibleVector(const char* what, const Vec3& v) {
    Real(what, v.x, -kReach, kReach);
    Real(what, v.y, -kReach, kReach);
    Real(what, v.z, -kReach, kReach);
}

void Plausible(const strPath& path) {
    PlausibleVector("path CenterPos", path.CenterPos);
    Real("path Radius", path.Radius, 0, kReach);
    for (const strPlace* p = path.places; p; p = p->next) {
        PlausibleVector("place pos", p->pos);
        PlausibleVector("place realpos", p->realpos);
        Real("place id", p->id, 0, 2147483647.0);
    }
}

void CheckGraph() {
    for (const strPath* path = PathMgr.m_pPaths; path; path = path->next) {
        Plausible(*path);
        std::set<const strPlace*> own;
        for (const strPlace* p = path->places; p; p = p->next) own.insert(p);
        for (const strPlace* p : own)
            for (int k = 0; k < CPathMgr::kOctants; ++k) {
                const strPlace* n = p->neighbours[k];
                if (!n) continue;
                if (!own.count(n) || n == p || n->neighbours[(k + 4) % CPathMgr::kOctants] != p)
                    fuzz::Implausible("navigation cache: a link that does not join two places of its path both ways");
            }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("worlds/fuzz.w", "abc");   // byte sum 294, the seeds' first line
    input.Write("worlds/fuzz.w.pth", data, size);
    CopyText(EngineTestAccess::CurrentWorld(), sizeof EngineTestAccess::CurrentWorld(), "worlds\\fuzz.w");

    if (PathMgr.PathFileExists()) {
        PathMgr.LoadPaths();
    } else {
        input.Write("worlds/fuzz.w.pth", data, size);
        PathMgr.LoadPaths();
    }
    CheckGraph();

    Engine.Reset();
    PathMgr.Reset();
    return 0;
}

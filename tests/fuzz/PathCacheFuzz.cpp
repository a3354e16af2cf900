// A world's navigation cache ("<world>.pth") read as the game reads it on the
// sixtieth frame of a world: checked against the world file's byte sum (a
// stale one is removed and nothing is read), else read into the graph. The
// reader is also run on the bytes whatever their first line says, so the
// lines behind a damaged sum are reached too. Whatever the file said, every
// link of the graph joins two places of one path, both ways.
#include "base/TextUtils.h"
#include "characters/CPathMgr.h"
#include "engine/EEngine.h"
#include "tests/fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

namespace {

void CheckGraph() {
    for (const strPath* path = PathMgr.m_pPaths; path; path = path->next) {
        std::set<const strPlace*> own;
        for (const strPlace* p = path->places; p; p = p->next) own.insert(p);
        for (const strPlace* p : own)
            for (int k = 0; k < CPathMgr::kOctants; ++k) {
                const strPlace* n = p->neighbours[k];
                if (!n) continue;
                if (!own.count(n) || n == p || n->neighbours[(k + 4) % CPathMgr::kOctants] != p) std::abort();
            }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("worlds/fuzz.w", "abc");   // byte sum 294, the seeds' first line
    input.Write("worlds/fuzz.w.pth", data, size);
    CopyText(Engine.m_szCurrentWorld, sizeof Engine.m_szCurrentWorld, "worlds\\fuzz.w");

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

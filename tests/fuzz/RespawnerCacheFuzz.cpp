// A world's respawner cache ("<world>.gen") read as the game reads it on the
// hundredth frame of a world: three respawners stand in the world, the
// navigation graph has two paths, and the file gives each respawner it names
// its path and place, or is refused whole and built again from the graph.
// Whatever the file said, a respawner keeps nothing or a path of the graph
// with one of that path's own places.
#include "base/TextUtils.h"
#include "characters/CPathMgr.h"
#include "characters/CPostacMgr.h"
#include "engine/EEngine.h"
#include "objects/EEngineObject.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A light carrying an action that names a character: it needs no file.
HOBJECT PlaceRespawner(const char* name, const Vec3& at) {
    ObjectDesc desc;
    desc.type = OT_LIGHT;
    desc.position = at;
    HOBJECT h = Engine.AddObject(&desc);
    if (!h) return nullptr;
    Engine.SetObjectName(h, name);
    ActionParams action;
    action.enabled = 1;
    CopyText(action.respawnCharacterName, sizeof action.respawnCharacterName, "guard");
    Engine.SetActionParams(h, &action);
    return h;
}

void AddPath(int32_t id0, int32_t id1, int32_t id2, int32_t firstPlace, int32_t places) {
    strPath* path = PathMgr.NewPath();
    path->m_pPath[0] = id0;
    path->m_pPath[1] = id1;
    path->m_pPath[2] = id2;
    for (int32_t i = 0; i < places; ++i) {
        strPlace* place = PathMgr.NewPlace();
        place->id = firstPlace + i;
        place->pos = place->realpos = Vec3{float(i) * 100, 0, 0};
        place->next = path->places;
        path->places = place;
    }
}

// Whatever the file said, a respawner keeps either nothing or a path with one
// of that path's own places.
bool PlaceIsOnItsPath(HOBJECT h) {
    if (!h || !h->pRespawnPath) return true;
    const strPath* path = static_cast<const strPath*>(h->pRespawnPath);
    for (const strPlace* place = path->places; place; place = place->next)
        if (place == h->pRespawnPlace) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Input input;
    input.Write("worlds/fuzz.w", "");
    input.Write("worlds/fuzz.w.gen", data, size);
    CopyText(EngineTestAccess::CurrentWorld(), sizeof EngineTestAccess::CurrentWorld(), "worlds\\fuzz.w");
    AddPath(1, 2, 3, 7, 2);
    AddPath(4, 5, 6, 9, 3);
    HOBJECT respawners[] = {PlaceRespawner("spawner_a", {0, 0, 0}), PlaceRespawner("spawner_b", {100, 0, 0}),
                            PlaceRespawner("Spawner_C", {200, 0, 0})};

    if (EngineObject.HasRespawnerData()) EngineObject.ReadRespawnerData();
    for (HOBJECT h : respawners)
        if (!PlaceIsOnItsPath(h)) fuzz::Implausible(std::string("respawner cache: ") + h->m_szName + " keeps a place off its path");

    Engine.Reset();
    EngineObject.Reset();
    PathMgr.Reset();
    PostacMgr.Reset();
    return 0;
}

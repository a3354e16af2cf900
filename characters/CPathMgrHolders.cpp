// Pointers into the navigation graph held outside it. Characters stand on a
// place of a path and walk a route of places toward a goal place; respawners
// keep the path and place they bring their characters in at. Those pointers
// live as long as their holders, the graph only until it is freed or read
// again, so the graph's owner walks every holder whenever graph memory goes.
#include "characters/CPathMgr.h"

#include "characters/CPostacMgr.h"
#include "engine/EEngine.h"

#include <array>
#include <map>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

namespace {

// Every held pointer, always in the same order: the characters' (in use or
// not: a freed slot is made afresh before it is used again, but nothing is
// left dangling even there), then the object slots' respawn path and place.
// `visit` takes a strPath*& or a strPlace*& and may rewrite it.
template <class Visit>
void ForEachHeldPointer(Visit visit) {
    for (strpostac& c : PostacMgr.Characters()) {
        visit(c.pActPath);
        visit(c.pActPlace);
        for (strPlace*& place : c.places) visit(place);
        visit(c.pGoalPlace);
    }
    for (int i = 0; i < kMaxObjects; ++i) {
        ObjectSlot& slot = *Engine.GetObject(i);
        auto* path = static_cast<strPath*>(slot.pRespawnPath);
        auto* place = static_cast<strPlace*>(slot.pRespawnPlace);
        visit(path);
        visit(place);
        Engine.SetRespawnPath(&slot, path, place);
    }
}

using PathIds = std::array<int32_t, 3>;
using PlaceIds = std::array<int32_t, 4>;

PathIds IdsOf(const strPath* path) { return {path->m_pPath[0], path->m_pPath[1], path->m_pPath[2]}; }

}  // namespace

std::vector<strGraphRef> CPathMgr::KeepHeldPointers() const {
    // Every path and place of the graph by address; a held pointer found
    // nowhere here points into nothing the graph has.
    std::unordered_map<const void*, strGraphRef> known;
    for (const strPath* path = m_pPaths; path; path = path->next) {
        strGraphRef ref;
        for (int i = 0; i < 3; ++i) ref.path[i] = path->m_pPath[i];
        known.emplace(path, ref);
        for (const strPlace* place = path->places; place; place = place->next) {
            ref.place = place->id;
            known.emplace(place, ref);
        }
    }
    std::vector<strGraphRef> refs;
    uint32_t at = 0;
    ForEachHeldPointer([&](auto*& pointer) {
        const auto found = pointer ? known.find(pointer) : known.end();
        if (found != known.end()) {
            refs.push_back(found->second);
            refs.back().at = at;
        }
        ++at;
    });
    return refs;
}

void CPathMgr::FindHeldPointers(const std::vector<strGraphRef>& refs) {
    // The first path and place of given ids in list order, as FindPathById
    // and FindPlaceById find them.
    std::map<PathIds, strPath*> paths;
    std::map<PlaceIds, strPlace*> places;
    for (strPath* path = m_pPaths; path; path = path->next) {
        const PathIds ids = IdsOf(path);
        paths.emplace(ids, path);
        for (strPlace* place = path->places; place; place = place->next)
            places.emplace(PlaceIds{ids[0], ids[1], ids[2], place->id}, place);
    }
    size_t next = 0;
    uint32_t at = 0;
    ForEachHeldPointer([&](auto*& pointer) {
        using Target = std::remove_reference_t<decltype(*pointer)>;
        const strGraphRef* ref = next < refs.size() && refs[next].at == at ? &refs[next++] : nullptr;
        ++at;
        if (!ref) return;
        pointer = nullptr;
        if constexpr (std::is_same_v<Target, strPath>) {
            const auto found = paths.find(PathIds{ref->path[0], ref->path[1], ref->path[2]});
            if (found != paths.end()) pointer = found->second;
        } else {
            const auto found = places.find(PlaceIds{ref->path[0], ref->path[1], ref->path[2], ref->place});
            if (found != places.end()) pointer = found->second;
        }
    });
}

void CPathMgr::DropHeldPointers(const strPath* path) {
    if (!path) {
        ForEachHeldPointer([](auto*& pointer) { pointer = nullptr; });
        return;
    }
    std::unordered_set<const void*> going{path};
    for (const strPlace* place = path->places; place; place = place->next) going.insert(place);
    ForEachHeldPointer([&going](auto*& pointer) {
        if (pointer && going.count(pointer)) pointer = nullptr;
    });
}

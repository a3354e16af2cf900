// The readers and writers of the object parameter blocks: each gets the
// object's record from the engine (or a record of defaults), changes the fields
// its key names and hands the whole record back.
#include "app/TextUtils.h"
#include "engine/EEngine.h"
#include "world/EWorldMgr.h"
#include "world/WorldInternal.h"
#include "world/WorldParams.h"

#include <cstring>

using namespace worldparams;
using worldload::Keyword;

namespace {

BezierSettings GetBezier(HOBJECT h) {
    BezierSettings s;
    bool enabled = false, timed = false, starts = true, stored = false, passes = true;
    char node[sizeof s.startNode] = "";
    Engine.GetBezierMoving(h, &enabled, node, int(sizeof node), &s.laps, &s.storedValue, &timed, &s.lapPeriod, &starts,
                           &stored, &passes, &s.lookAhead);
    s.enabled = enabled;
    s.timedLaps = timed;
    s.startsMoving = starts;
    s.storedSwitch = stored;
    s.passesBlockers = passes;
    std::memcpy(s.startNode, node, sizeof node);
    return s;
}

void SetBezier(HOBJECT h, const BezierSettings& s) {
    Engine.SetBezierMoving(h, s.enabled, s.startNode, s.laps, s.storedValue, s.timedLaps, s.lapPeriod, s.startsMoving,
                           s.storedSwitch, s.passesBlockers, s.lookAhead);
}

}  // namespace

void EWorldMgr::ReadActionParams(const char* line, HOBJECT h) {
    if (!line || !h) return;
    const Key* row = FindKey(ActionKeys(), Keyword(line).text);
    if (!row) return;
    ActionParams p = Engine.GetActionParams(h);
    ApplyLine(*row, line, &p);
    Engine.SetActionParams(h, &p);
}

void EWorldMgr::ReadDeathParams(const char* line, HOBJECT h) {
    if (!line || !h) return;
    const Key* row = FindKey(DeathKeys(), Keyword(line).text);
    if (!row) return;
    DeathParams p = Engine.GetDeathParams(h);
    ApplyLine(*row, line, &p);
    Engine.SetDeathParams(h, &p);
}

void EWorldMgr::ReadLightControlParams(const char* line, HOBJECT h) {
    if (!line || !h) return;
    const Key* row = FindKey(LightControlKeys(), Keyword(line).text);
    if (!row) return;
    LightControlParams p = Engine.GetLightControlParams(h);
    ApplyLine(*row, line, &p);
    Engine.SetLightControlParams(h, &p);
}

void EWorldMgr::ReadBezierMoving(const char* line, HOBJECT h) {
    if (!line || !h) return;
    const Key* row = FindKey(BezierKeys(), Keyword(line).text);
    if (!row) return;
    BezierSettings s = GetBezier(h);
    if (row != &BezierKeys()[0]) {
        // The start node comes back through the bounded copy: a name the engine
        // could hold but a world file could not is dropped, not cut.
        char node[sizeof s.startNode];
        std::memcpy(node, s.startNode, sizeof node);
        safe_string_copy("get_bezier_node_name", 130, s.startNode, node);
    }
    ApplyLine(*row, line, &s);
    SetBezier(h, s);
}

void EWorldMgr::ReadObjectFX(const char* line, HOBJECT h) {
    if (!line || !h || !IsFirstWord(line, "set_fx")) return;
    // The engine holds 63 characters of an effect name: a longer one is refused
    // (and so removes the effect, like an empty name) instead of being cut into
    // the name of another effect.
    char name[ObjectSlot::kFXNameBytes];
    safe_string_copy("set_fx", sizeof name, name, RestAfterFirstWord(line));
    Engine.SetObjectFX(h, name);
}

// --- writers ---

void EWorldMgr::WriteActionParams(FILE* file, HOBJECT h) {
    if (!file || !h) return;
    const ActionParams p = Engine.GetActionParams(h);
    for (const Key& row : ActionKeys()) WriteLine(file, row, &p);
}

void EWorldMgr::WriteDeathParams(FILE* file, HOBJECT h) {
    if (!file || !h) return;
    const DeathParams p = Engine.GetDeathParams(h);
    for (const Key& row : DeathKeys()) WriteLine(file, row, &p);
}

void EWorldMgr::WriteLightControlParams(FILE* file, HOBJECT h) {
    if (!file || !h) return;
    const LightControlParams p = Engine.GetLightControlParams(h);
    for (const Key& row : LightControlKeys()) WriteLine(file, row, &p);
}

void EWorldMgr::WriteBezierMoving(FILE* file, HOBJECT h) {
    if (!file || !h) return;
    const BezierSettings s = GetBezier(h);
    for (const Key& row : BezierKeys()) WriteLine(file, row, &s);
}

void EWorldMgr::WriteObjectFX(FILE* file, HOBJECT h) {
    if (!file || !h) return;
    const char* name = Engine.GetObjectFX(h);
    std::fprintf(file, "set_fx %s\n", name ? name : "");
}

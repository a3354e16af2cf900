// The readers and writers of the object parameter blocks: each gets the
// object's record from the engine (or a record of defaults), changes the fields
// its key names and hands the whole record back.
#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "world/EWorldMgr.h"
#include "world/WorldInternal.h"
#include "world/WorldParams.h"

#include <cstring>
#include <string>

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

// The line's key in the family, if any, changes the object's record.
template <class Record>
void ReadRecordLine(std::span<const Key> family, const char* line, HOBJECT h, Record (EEngine::*get)(HOBJECT),
                    void (EEngine::*set)(HOBJECT, const Record*)) {
    if (!line || !h) return;
    if (const Key* row = FindKey(family, Keyword(line).text)) worldload::ChangeRecord(h, *row, line, get, set);
}

template <class Record>
void WriteRecord(std::span<const Key> family, std::string& text, HOBJECT h, Record (EEngine::*get)(HOBJECT)) {
    if (!h) return;
    const Record r = (Engine.*get)(h);
    for (const Key& row : family) WriteLine(text, row, &r);
}

}  // namespace

void EWorldMgr::ReadActionParams(const char* line, HOBJECT h) {
    ReadRecordLine(ActionKeys(), line, h, &EEngine::GetActionParams, &EEngine::SetActionParams);
}

void EWorldMgr::ReadDeathParams(const char* line, HOBJECT h) {
    ReadRecordLine(DeathKeys(), line, h, &EEngine::GetDeathParams, &EEngine::SetDeathParams);
}

void EWorldMgr::ReadLightControlParams(const char* line, HOBJECT h) {
    ReadRecordLine(LightControlKeys(), line, h, &EEngine::GetLightControlParams, &EEngine::SetLightControlParams);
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
    if (ApplyLine(*row, line, &s)) SetBezier(h, s);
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

void EWorldMgr::WriteActionParams(std::string& text, HOBJECT h) {
    WriteRecord(ActionKeys(), text, h, &EEngine::GetActionParams);
}

void EWorldMgr::WriteDeathParams(std::string& text, HOBJECT h) {
    WriteRecord(DeathKeys(), text, h, &EEngine::GetDeathParams);
}

void EWorldMgr::WriteLightControlParams(std::string& text, HOBJECT h) {
    WriteRecord(LightControlKeys(), text, h, &EEngine::GetLightControlParams);
}

void EWorldMgr::WriteBezierMoving(std::string& text, HOBJECT h) {
    if (!h) return;
    const BezierSettings s = GetBezier(h);
    for (const Key& row : BezierKeys()) WriteLine(text, row, &s);
}

void EWorldMgr::WriteObjectFX(std::string& text, HOBJECT h) {
    if (!h) return;
    const char* name = Engine.GetObjectFX(h);
    AppendFormat(text, "set_fx %s\n", name ? name : "");
}

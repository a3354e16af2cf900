// The level scripts' records and their variables: making and freeing records,
// looking variables up, setting and unsetting them, clearing them for a new game.
#include "level/GameAI.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/GameSettings.h"
#include "base/TextUtils.h"
#include "engine/Debug.h"
#include "render/ERenderer.h"

#include <cstdio>
#include <cstring>

class GameAI GameAI;

namespace {

constexpr const char* kVariableLog = "!variables.txt";

const char* ObjectName(HOBJECT h) { return h ? h->m_szName : ""; }

// The console line (with Debug) and the log line (with RaportVariables) of a
// change of a variable; verb is "set" or "unset".
void ReportChange(const char* name, const char* verb, HOBJECT by) {
    if (GameSettings.Debug != 0) {
        char tail[16];
        std::snprintf(tail, sizeof tail, by ? " %s by " : " %s!", verb);
        if (by)
            Console.PrintConcat4("zmienna ", name, tail, ObjectName(by));
        else
            Console.PrintConcat3("zmienna ", name, tail);
    }
    if (GameSettings.RaportVariables) {
        char line[256];
        if (by)
            std::snprintf(line, sizeof line, "zmienna %s %s by %s", name, verb, ObjectName(by));
        else
            std::snprintf(line, sizeof line, "zmienna %s %s", name, verb);
        WriteLog(line, kVariableLog);
    }
}

template <class Record>
void FreeList(Record*& head, const char* tag, bool tellTracker) {
    while (head) {
        Record* next = head->next;
        if (tellTracker) Debug.TrackRelease(tag);
        delete head;
        head = next;
    }
}

}  // namespace

GameAI::~GameAI() {
    // The program's globals go down in no set order: the allocation tracker
    // may be gone already, so it is not told.
    FreeRecords(false);
}

void GameAI::FreeRecords(bool tellTracker) {
    FreeList(m_pZmienne, "strzmienne", tellTracker);
    for (strai* level = m_pLevels; level; level = level->next) FreeList(level->actions, "strakcje", tellTracker);
    FreeList(m_pLevels, "strai", tellTracker);
    m_pCurrentLevel = nullptr;
    m_pParseLevel = nullptr;
    m_pBuildingStep = nullptr;
    m_bFirstStepFree = false;
}

void GameAI::Release() {
    FreeRecords(true);
    // No level is current: the renderer forgets its switch too.
    Renderer.SetNoWaterSpecular(false);
}

void GameAI::Reset() {
    Release();
    m_bEnabled = false;
    m_fFrameTime = 0.0f;
}

// --- variables ---

strzmienne* GameAI::NewVariable(const char* name) {
    strzmienne* v = new strzmienne{};
    Debug.TrackAllocation("strzmienne");
    CopyText(v->name, sizeof v->name, name);
    v->next = m_pZmienne;
    if (m_pZmienne) m_pZmienne->previous = v;
    m_pZmienne = v;
    return v;
}

strzmienne* GameAI::FindVariable(const char* name) const {
    if (!name || !*name) return nullptr;
    // The first letter counts exactly: "Door" finds "DOOR" but not "door".
    for (strzmienne* v = m_pZmienne; v; v = v->next)
        if (v->name[0] == name[0] && CompareNoCase(v->name, name) == 0) return v;
    return nullptr;
}

bool GameAI::IsVariableSet(const char* name, HOBJECT* setter) const {
    const strzmienne* v = FindVariable(name);
    if (!v || !v->set) return false;
    if (setter) *setter = v->setter;
    return true;
}

uint8_t GameAI::GetVariableFlag(const char* name) const {
    const strzmienne* v = FindVariable(name);
    return v && v->set ? 1 : 0;
}

void GameAI::SetVariable(const char* name, HOBJECT by) {
    NoteCall("GameAI::SetVariable");
    if (!name || !*name || IsBlank(name[0])) return;
    strzmienne* v = FindVariable(name);
    if (!v) {
        // A name that does not fit would be another variable once cut.
        if (std::strlen(name) >= size_t(strzmienne::kNameBytes)) {
            Console.PrintConcat2("GameAI: variable name too long, not set: ", name);
            return;
        }
        v = NewVariable(name);
        v->isBool = true;
    }
    if (v->isBool)
        v->set = true;
    else
        v->value = 0.0f;   // setting a counter starts it again
    v->setter = by;
    ReportChange(name, "set", by);
}

void GameAI::UnsetVariable(const char* name, HOBJECT by) {
    NoteCall("GameAI::UnsetVariable");
    strzmienne* v = FindVariable(name);
    if (!v) return;
    if (v->isBool)
        v->set = false;
    else
        v->value = 0.0f;
    v->unsetter = by;
    ReportChange(name, "unset", by);
}

void GameAI::ResetVariables() {
    for (strzmienne* v = m_pZmienne; v; v = v->next) {
        v->value = 0.0f;
        v->set = false;
        v->setter = v->unsetter = nullptr;
    }
}

void GameAI::DeleteVariables() { FreeList(m_pZmienne, "strzmienne", true); }

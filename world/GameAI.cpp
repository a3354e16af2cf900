// The level scripts (stand-in: no level record is current) and their variables.
#include "world/GameAI.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "base/TextUtils.h"

#include <cstring>

// Script variables live in a table filled from the front: setting an unknown name takes the next
// slot, while unsetting only clears the flag, so the slot stays taken until DeleteVariables or
// Reset.
class GameAI GameAI;

// Other variables keep their state into the next world.
void GameAI::OnExitWorld() {
    NoteCall("GameAI::OnExitWorld");
    UnsetVariable("failed");
    UnsetVariable("C_rozjechany");
}

const GameAI::Variable* GameAI::Find(const char* name) const {
    if (!name || !*name) return nullptr;
    for (int i = 0; i < m_nVariables; ++i)
        if (CompareNoCase(m_Variables[i].name, name) == 0) return &m_Variables[i];
    return nullptr;
}

GameAI::Variable* GameAI::Find(const char* name) {
    return const_cast<Variable*>(static_cast<const GameAI*>(this)->Find(name));
}

bool GameAI::IsVariableSet(const char* name, void** setter) const {
    // Cleared before the lookup, so the caller gets null even for an unknown name.
    if (setter) *setter = nullptr;
    const Variable* v = Find(name);
    return v && v->set;
}

void GameAI::SetVariable(const char* name, void* /*setter*/) {
    if (!name || !*name) return;
    Variable* v = Find(name);
    if (!v) {
        // A name that does not fit would be a different variable once cut.
        if (m_nVariables >= kMaxVariables || std::strlen(name) >= size_t(kVariableNameBytes)) {
            Console.PrintConcat2("GameAI: too many script variables or too long a name: ", name);
            return;
        }
        // With 3 variables the new one takes index 3 and the count becomes 4.
        v = &m_Variables[m_nVariables++];
        CopyText(v->name, sizeof v->name, name);
    }
    v->set = true;
}

void GameAI::UnsetVariable(const char* name, void* /*unsetter*/) {
    if (Variable* v = Find(name)) v->set = false;
}

// Inside the class, GameAI names the type, not the global object.
void GameAI::Reset() { *this = GameAI(); }

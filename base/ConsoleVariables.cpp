// The console variables' store: a list of named values, newest first, looked up
// without regard to case and by the first 127 characters of the name.
#include "base/Console.h"

#include "base/TextUtils.h"

namespace {

// Names are kept cut to 127 characters, so they are looked up cut as well (a
// longer name would otherwise never be found and add a node on every set).
bool SameName(const char* stored, const char* name) {
    char cut[ConsoleVariable::kMaxName + 1];
    CopyText(cut, sizeof cut, name);
    return CompareNoCase(stored, cut) == 0;
}

} // namespace

ConsoleVariable* Console::FindVariable(const char* name) {
    if (!name) return nullptr;
    for (ConsoleVariable* v = m_pZmienne; v; v = v->next)
        if (SameName(v->name, name)) return v;
    return nullptr;
}

void Console::SetVariable(const char* name, float value, bool fromConfigFile) {
    if (!name) return;
    if (ConsoleVariable* v = FindVariable(name)) {
        v->value = value;
        return;
    }
    auto* v = new ConsoleVariable;
    CopyText(v->name, sizeof v->name, name);
    v->value = value;
    v->fromConfigFile = fromConfigFile;
    v->next = m_pZmienne;
    if (m_pZmienne) m_pZmienne->prev = v;
    m_pZmienne = v;
}

bool Console::GetVariable(const char* name, float* value) {
    ConsoleVariable* v = FindVariable(name);
    if (value) *value = v ? v->value : 0.0f;
    return v != nullptr;
}

void Console::FreeVariables() {
    while (m_pZmienne) {
        ConsoleVariable* next = m_pZmienne->next;
        delete m_pZmienne;
        m_pZmienne = next;
    }
}

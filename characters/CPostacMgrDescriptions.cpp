// The character description scripts: descriptions and their phases.
#include "characters/CPostacMgr.h"

#include "base/TextUtils.h"

void FazaList::Append(const char* name) {
    if (count >= kMax) return;
    CopyText(entries[count], sizeof entries[count], name);
    ++count;
}

void CPostacMgr::ReadDescriptions() { NoteCall("CPostacMgr::ReadDescriptions"); }
void CPostacMgr::ReadDescriptionFile(const char*) {}
void CPostacMgr::ReadDescriptionsFrom(FILE*) {}
strPostacDsc* CPostacMgr::NewDescription() { return nullptr; }
strPostacDsc* CPostacMgr::FindDescription(const char*) { return nullptr; }
strFaza* CPostacMgr::NewPhase(strPostacDsc*) { return nullptr; }
strFaza* CPostacMgr::FindPhase(strPostacDsc*, const char*) { return nullptr; }

void CPostacMgr::FreeDescriptions() {
    NoteCall("CPostacMgr::FreeDescriptions");
    for (strPostacDsc& d : descriptions) {
        while (strFaza* phase = d.phases) {
            d.phases = phase->next;
            delete phase;
        }
        d.used = false;
    }
}

int CPostacMgr::CountDescriptions() const {
    int n = 0;
    for (const strPostacDsc& d : descriptions) n += d.used ? 1 : 0;
    return n;
}

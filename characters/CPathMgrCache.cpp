// The graph's cache beside the world: "<world>.pth".
#include "characters/CPathMgr.h"

#include "engine/EEngine.h"
#include "platform/Files.h"

std::string CPathMgr::PathFileName() const { return std::string(Engine.m_szCurrentWorld) + ".pth"; }

bool CPathMgr::PathFileExists() {
    if (!Engine.m_szCurrentWorld[0]) return false;
    const std::string name = PathFileName();
    return plat::FileExists(name) && !plat::IsFolder(name);
}

bool CPathMgr::FileByteSum(const std::string&, uint32_t*) { return false; }
void CPathMgr::LoadPaths() { NoteCall("CPathMgr::LoadPaths"); }
void CPathMgr::SavePaths() { NoteCall("CPathMgr::SavePaths"); }

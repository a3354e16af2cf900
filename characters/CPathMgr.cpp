// The navigation graph (stand-in).
#include "characters/CPathMgr.h"

#include "engine/EEngine.h"
#include "platform/Files.h"

#include <string>

CPathMgr PathMgr;

bool CPathMgr::PathFileExists() const {
    if (!Engine.m_szCurrentWorld[0]) return false;
    const std::string name = std::string(Engine.m_szCurrentWorld) + ".pth";
    return plat::FileExists(name) && !plat::IsFolder(name);
}

void CPathMgr::Reset() { *this = CPathMgr(); }

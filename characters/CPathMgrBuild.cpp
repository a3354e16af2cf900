// Growing a path from a generator mesh and thinning it to its edges.
#include "characters/CPathMgr.h"

void CPathMgr::CreatePathFor(const Vec3*, const path_generation*, HOBJECT) { NoteCall("CPathMgr::CreatePathFor"); }
void CPathMgr::PostProcesPath(strPath*) {}
void CPathMgr::WytnijSrodkowe(strPath*) {}
bool CPathMgr::ProbeCollides(const Vec3*) { return false; }
bool CPathMgr::ProbeSegment(Vec3*, const Vec3*, bool*, Vec3*, bool*) { return false; }
void CPathMgr::GrowFrom(strPlace*, strPath*) {}

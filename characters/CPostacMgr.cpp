// The character manager (stand-in).
#include "characters/CPostacMgr.h"

CPostacMgr PostacMgr;

void CPostacMgr::Reset() { *this = CPostacMgr(); }

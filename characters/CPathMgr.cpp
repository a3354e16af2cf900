// The navigation graph (stand-in).
#include "characters/CPathMgr.h"

CPathMgr PathMgr;

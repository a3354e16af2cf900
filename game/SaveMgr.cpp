// Saved games (stand-in).
#include "game/SaveMgr.h"

class SaveMgr SaveMgr;

// The level scripts (stand-in: no level record is current).
#include "world/GameAI.h"

class GameAI GameAI;

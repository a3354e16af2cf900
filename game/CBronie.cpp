// The weapons object (stand-in).
#include "game/CBronie.h"

CBronie Bronie;

// The weapons object (stand-in).
#include "game/CBronie.h"

CBronie Bronie;

void CBronie::Reset() { *this = CBronie(); }

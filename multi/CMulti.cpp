// The one multiplayer manager. Its session lives in CMultiSession.cpp and
// CMultiSend.cpp, its settings and profile in CMultiSettings.cpp, the wire
// messages in CMultiMessages*.cpp.
#include "multi/CMulti.h"

CMulti Multi;

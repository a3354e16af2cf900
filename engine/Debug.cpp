// The diagnostics object.
#include "engine/Debug.h"

class Debug Debug;

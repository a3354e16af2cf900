// The diagnostics object.
#include "engine/Debug.h"

#include "platform/VideoMemory.h"

class Debug Debug;

uint64_t Debug::GetTotalVideoMemory() { return plat::TotalVideoMemory(); }

uint64_t Debug::GetFreeVideoMemory() { return plat::FreeVideoMemory(); }

// The world reader stand-in.
#include "world/EWorldMgr.h"

#include "app/TextUtils.h"

bool EWorldMgr::LoadWorld(const char* fileName) { return fileName && *fileName && FileExists(fileName); }

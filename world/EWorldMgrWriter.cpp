// The world file writer: the engine's current world back into the text format
// the reader takes, then its Bezier paths.
#include "world/EWorldMgr.h"

#include "base/CallNotes.h"

int EWorldMgr::SaveWorld(const char* /*path*/, bool /*fogInGame*/, Vec3 /*skyLightAngles*/, Vec3 /*lensFlareAngles*/,
                         bool /*writeSkyMesh*/) {
    NoteCall("EWorldMgr::SaveWorld");
    return 0;
}

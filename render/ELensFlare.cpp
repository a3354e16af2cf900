// The lens flare (stand-in: nothing to show).
#include "render/ELensFlare.h"

#include "app/StandInCalls.h"

ELensFlare LensFlare;

void ELensFlare::Update() { NoteStandInCall("ELensFlare::Update"); }

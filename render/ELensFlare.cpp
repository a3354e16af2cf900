// The lens flare (stand-in: nothing to show).
#include "render/ELensFlare.h"

#include "base/CallNotes.h"

ELensFlare LensFlare;

void ELensFlare::Update() { NoteCall("ELensFlare::Update"); }

// The lens flare: its script, its eleven sprites, and following the sun.
#include "render/ELensFlare.h"

#include "base/CallNotes.h"

ELensFlare LensFlare;

void ELensFlare::LoadScript() { NoteCall("ELensFlare::LoadScript");}
void ELensFlare::Release() { NoteCall("ELensFlare::Release");}
void ELensFlare::Update() { NoteCall("ELensFlare::Update");}
void ELensFlare::Show() {}
void ELensFlare::Hide() {}

// The laser sight and the flashlight some weapons carry at their light socket.
#include "game/CBronie.h"

#include "base/CallNotes.h"

void CBronie::ToggleLight() { NoteCall("CBronie::ToggleLight"); }
void CBronie::UpdateLight() {}
void CBronie::CreateFlashlight() {}
void CBronie::RemoveFlashlight() {}
void CBronie::CreateLaser() {}
void CBronie::RemoveLaser() {}
void CBronie::UpdateLaser(const Vec3&, const Vec3&) {}
void CBronie::RenderLaser() {}

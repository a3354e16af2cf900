// The rain: its elements, their ground, the drop and sheet geometry, drawing.
#include "render/Opady.h"

#include "base/CallNotes.h"

class Opady Opady;

void Opady::Init() { NoteCall("Opady::Init");}
void Opady::Release() { NoteCall("Opady::Release");}
void Opady::Update() { NoteCall("Opady::Update");}
void Opady::Render() { NoteCall("Opady::Render");}

// The per-frame update of the live effects.
#include "render/CFX.h"

#include "base/CallNotes.h"

void CFX::Update() { NoteCall("CFX::Update");}

// The effects manager (stand-in: no effects yet).
#include "render/CFX.h"

#include "app/StandInCalls.h"

CFX FX;

void CFX::UpdateSprites() { NoteStandInCall("CFX::UpdateSprites"); }

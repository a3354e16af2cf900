// Drawing the live effects: sprites batched per texture in three blend passes,
// sparks and tracers as streaks.
#include "render/CFX.h"

#include "base/CallNotes.h"

void CFX::UpdateSprites() { NoteCall("CFX::UpdateSprites");}
void CFX::Render() { NoteCall("CFX::Render");}
void CFX::BuildStreaks() {}
void CFX::CreateStreakBuffer() {}
void CFX::ReleaseStreakBuffer() { m_pStreakVB.Reset(); }

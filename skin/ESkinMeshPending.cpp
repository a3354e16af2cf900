// The instance's operations that are not written yet, each doing the least:
// creation takes the model and lets go of it again, nothing animates, nothing
// is drawn. Each group moves to its own file as it is written.
#include "skin/ESkinMesh.h"

#include "base/CallNotes.h"
#include "base/Console.h"
#include "render/ERenderer.h"

#include <cstdio>

// ---------------------------------------------------------------------------

// ---------------------------------------------------------------------------

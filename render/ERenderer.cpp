// The world renderer (stand-in: nothing to prepare yet).
#include "render/ERenderer.h"

#include "app/StandInCalls.h"

ERenderer Renderer;

void ERenderer::PreRenderScene() { NoteStandInCall("ERenderer::PreRenderScene"); }

// The renderer's one object (stand-in until the renderer and texture registry).
#include "render/ERenderer.h"

ERenderer Renderer;

// The published device pointer.
#include "engine/D3DMain.h"

plat::gfx::Device* g_pD3DInterface = nullptr;

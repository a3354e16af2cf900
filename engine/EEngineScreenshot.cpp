// The screenshot key's picture: the back buffer as it stands, written as a
// bitmap under the first free "zq_screenNNNN.bmp" of the data tree (the last
// one again when all are taken).
#include "engine/EEngine.h"

#include "base/TextUtils.h"
#include "engine/DeviceGlobals.h"

#include <cstdio>

namespace {

constexpr int kScreenshotNames = 1000;   // zq_screen0000.bmp to zq_screen0999.bmp

// The first name that does not exist yet; when all 1000 exist the last one,
// zq_screen0999.bmp, is used again.
void ScreenshotName(char (&name)[32]) {
    for (int n = 0; n < kScreenshotNames; ++n) {
        std::snprintf(name, sizeof name, "zq_screen%04d.bmp", n);
        if (!FileExists(name)) return;
    }
}

}  // namespace

void EEngine::SaveScreenshot() {
    ++m_nScreenshots;
    if (!g_pD3DInterface) return;
    char name[32];
    ScreenshotName(name);
    if (!g_pMainRenderTarget) return;
    plat::gfx::Ref<plat::gfx::Surface> backBuffer;
    if (!plat::gfx::Succeeded(g_pD3DInterface->GetBackBuffer(0, backBuffer))) return;
    plat::gfx::SaveSurfaceToBmp(*g_pD3DInterface, backBuffer.Get(), name);
}

// The screenshot key's picture: the back buffer as it stands, written as a
// bitmap under the first free "zq_screenNNNN.bmp" of the data tree.
#include "engine/EEngine.h"

#include "base/Console.h"
#include "base/TextUtils.h"
#include "engine/D3DMain.h"

#include <cstdio>

namespace {

constexpr int kScreenshotNames = 1000;   // zq_screen0000.bmp to zq_screen0999.bmp

// False when every name is taken: a user's old picture is never written over.
bool FreeScreenshotName(char (&name)[32]) {
    for (int n = 0; n < kScreenshotNames; ++n) {
        std::snprintf(name, sizeof name, "zq_screen%04d.bmp", n);
        if (!FileExists(name)) return true;
    }
    return false;
}

}  // namespace

void EEngine::SaveScreenshot() {
    ++m_nScreenshots;
    if (!g_pD3DInterface) return;
    char name[32];
    if (!FreeScreenshotName(name)) {
        Console.Print("Screenshot refused: zq_screen0000.bmp to zq_screen0999.bmp all exist");
        return;
    }
    if (!g_pMainRenderTarget) return;
    plat::gfx::Ref<plat::gfx::Surface> backBuffer;
    if (!plat::gfx::Succeeded(g_pD3DInterface->GetBackBuffer(0, backBuffer))) return;
    plat::gfx::SaveSurfaceToBmp(*g_pD3DInterface, backBuffer.Get(), name);
}

// Off-screen pictures: loading, saving as a bitmap, and the copy to the back buffer.
#include "render/ESurface.h"

#include "base/Console.h"
#include "base/TextUtils.h"
#include "engine/DeviceGlobals.h"
#include "platform/Paths.h"
#include "platform/gfx/Device.h"

#include <algorithm>

using namespace plat::gfx;

namespace {
constexpr uint32_t kOpaqueBlack = 0xFF000000u;
}

void ESurface::Release() { m_pSurface.Reset(); }

int ESurface::Load(const char* file, int width, int height) {
    // Picture names come from level records: plain names inside the data tree.
    if (!file || !NameOK(file) || !plat::IsSafeDataName(file)) {
        WriteLog(file ? file : "(null)");
        return -1;
    }
    Device* d = g_pD3DInterface;
    if (!d || width <= 0 || height <= 0) return -1;
    Ref<Surface> backBuffer;
    if (!Succeeded(d->GetBackBuffer(0, backBuffer)) || !backBuffer) return -1;
    const Format format = backBuffer->GetDesc().format;
    backBuffer.Reset();
    Release();
    if (!Succeeded(d->CreateOffscreenPlainSurface(uint32_t(width), uint32_t(height), format, Pool::SystemMem,
                                                  m_pSurface)) ||
        !m_pSurface)
        return -1;
    if (!Succeeded(LoadSurfaceFromFile(m_pSurface.Get(), file, kOpaqueBlack, &m_Info))) {
        Release();
        return -1;
    }
    m_SrcRect = Rect{0, 0, width, height};
    return 0;
}

bool ESurface::Save(const char* file) {
    if (!m_pSurface) return false;
    Device* d = g_pD3DInterface;
    bool ok = d && file && SaveSurfaceToBmp(*d, m_pSurface.Get(), file);
    Console.Print(ok ? "Save OK" : "Save failed");
    return ok;
}

void ESurface::DrawAt(int x, int y) {
    m_DestPoint = Point{x, y};
    Draw(nullptr);
}

void ESurface::Draw(Surface* surface) {
    Surface* source = surface ? surface : m_pSurface.Get();
    Device* d = g_pD3DInterface;
    if (!source || !d) return;
    Ref<Surface> backBuffer;
    if (!Succeeded(d->GetBackBuffer(0, backBuffer)) || !backBuffer) return;
    // A rectangle that does not fit the source or the back buffer at the
    // destination is refused by the copy: nothing is drawn.
    d->UpdateSurface(source, &m_SrcRect, backBuffer.Get(), &m_DestPoint);
}

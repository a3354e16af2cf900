// Shared set-up of the graphics device tests: an OpenGL device on a small
// window (offscreen llvmpipe in CI), helpers to fill buffers and read pixels.
#pragma once
#include "platform/Window.h"
#include "platform/gfx/Device.h"
#include "tests/support/RequireGl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace gfxtest {

using namespace plat::gfx;

struct ColourVertex {   // position and diffuse colour: FVF 0x42
    float x, y, z;
    uint32_t colour;
};
struct TexturedVertex {   // FVF 0x142
    float x, y, z;
    uint32_t colour;
    float u, v;
};
struct ScreenVertex {   // FVF 0x144: pre-transformed
    float x, y, z, rhw;
    uint32_t colour;
    float u, v;
};
struct ScreenColourVertex {   // FVF 0x44
    float x, y, z, rhw;
    uint32_t colour;
};

template <class V>
Ref<VertexBuffer> MakeBuffer(Device& d, const std::vector<V>& vertices, uint32_t fvf) {
    Ref<VertexBuffer> vb;
    uint32_t bytes = uint32_t(vertices.size() * sizeof(V));
    EXPECT_EQ(d.CreateVertexBuffer(bytes, kUsageWriteOnly, fvf, Pool::Managed, vb), Result::Ok);
    void* p = nullptr;
    EXPECT_EQ(vb->Lock(0, 0, &p, 0), Result::Ok);
    std::memcpy(p, vertices.data(), bytes);
    EXPECT_EQ(vb->Unlock(), Result::Ok);
    return vb;
}

template <class V>
void DrawList(Device& d, const std::vector<V>& vertices, uint32_t fvf,
              PrimitiveType type = PrimitiveType::TriangleList) {
    Ref<VertexBuffer> vb = MakeBuffer(d, vertices, fvf);
    d.SetFVF(fvf);
    d.SetStreamSource(0, vb.Get(), 0, sizeof(V));
    uint32_t prims = type == PrimitiveType::TriangleList ? uint32_t(vertices.size() / 3)
                     : type == PrimitiveType::TriangleStrip ? uint32_t(vertices.size() - 2)
                                                            : uint32_t(vertices.size() / 2);
    EXPECT_EQ(d.DrawPrimitive(type, 0, prims), Result::Ok);
    d.SetStreamSource(0, nullptr, 0, 0);
}

// A full-target rectangle in pixels, two clockwise triangles.
inline std::vector<ScreenColourVertex> ScreenRect(float x1, float y1, float x2, float y2, uint32_t colour,
                                                 float z = 0.0f) {
    return {{x1, y1, z, 1, colour}, {x2, y1, z, 1, colour}, {x1, y2, z, 1, colour},
            {x2, y1, z, 1, colour}, {x2, y2, z, 1, colour}, {x1, y2, z, 1, colour}};
}

// An OpenGL device on a shown window of the given size.
class GlDevice {
public:
    GlDevice(uint32_t width = 64, uint32_t height = 64, Format depth = Format::D24S8) {
        if (!plat::InitVideo()) return;
        plat::WindowDesc wd;
        wd.title = "gfx test";
        wd.width = int(width);
        wd.height = int(height);
        window = plat::CreateAppWindow(wd);
        graphics = Graphics::CreateOpenGL();
        if (!window || !graphics) return;
        params.backBufferWidth = width;
        params.backBufferHeight = height;
        params.backBufferFormat = Format::X8R8G8B8;
        params.windowed = true;
        params.autoDepthStencilFormat = depth;
        graphics->CreateDevice(window, VertexProcessing::Hardware, params, device);
        if (device) {
            // Fixed-function draws with the engine's usual switches.
            device->SetRenderState(RenderState::Lighting, 0);
        }
    }
    ~GlDevice() {
        device.reset();
        graphics.reset();
        plat::DestroyAppWindow(window);
    }
    std::vector<uint32_t> Read(Surface* s = nullptr) {
        Ref<Surface> bb;
        if (!s) {
            device->GetBackBuffer(0, bb);
            s = bb.Get();
        }
        std::vector<uint32_t> px;
        EXPECT_EQ(device->ReadSurface(s, px), Result::Ok);
        return px;
    }
    uint32_t At(const std::vector<uint32_t>& px, uint32_t x, uint32_t y) const { return px[size_t(y) * Width() + x]; }
    uint32_t Width() const { return params.backBufferWidth; }

    plat::WindowHandle window = nullptr;
    std::unique_ptr<Graphics> graphics;
    std::unique_ptr<Device> device;
    PresentParams params;
};

// Opaque colours compared with a little slack for filtering and 8-bit rounding.
inline bool Near(uint32_t a, uint32_t b, int slack = 3) {
    for (int shift = 0; shift < 32; shift += 8) {
        int ca = int((a >> shift) & 255), cb = int((b >> shift) & 255);
        if (ca - cb > slack || cb - ca > slack) return false;
    }
    return true;
}

} // namespace gfxtest

// What the targets whose readers hand their results to the graphics device
// share (pictures, texture scripts, fonts, effects): the device, on the
// recording back end with no GL so that an input costs the reading and not the
// drawing, and a small picture for the files a reader needs besides its input.
#pragma once
#include "engine/DeviceGlobals.h"
#include "platform/gfx/Device.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace fuzz {

// A 2 x 2 opaque Targa picture, row 0 at the top.
inline constexpr uint8_t kSmallTga[] = {0,  0,  2,  0,   0,  0,  0,  0,   0,  0,  0,  0,   2,   0,   2,   0,  32, 8 | 0x20,
                                        10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255};

// A 640 x 480 recording device, made at the first call and published as the
// game's device (g_pD3DInterface) at every call, since the first input resets
// every global. It keeps no record of the calls: that would grow with every
// input, and each growth makes libFuzzer search the heap for a leak.
inline plat::gfx::Device& GameDevice() {
    using namespace plat::gfx;
    struct Made {
        std::unique_ptr<Graphics> graphics;
        std::unique_ptr<Device> device;
        Made() {
            graphics = Graphics::CreateRecording(nullptr);
            PresentParams params;
            params.backBufferWidth = 640;
            params.backBufferHeight = 480;
            params.backBufferFormat = Format::X8R8G8B8;
            params.autoDepthStencilFormat = Format::D24S8;
            params.windowed = true;
            if (graphics) graphics->CreateDevice(nullptr, VertexProcessing::Hardware, params, device);
            if (!device) {
                std::fprintf(stderr, "fuzz: the recording graphics device cannot be made\n");
                std::abort();
            }
            device->SetRecording(false);
        }
    };
    static Made made;
    g_pD3DInterface = made.device.get();
    return *made.device;
}

} // namespace fuzz

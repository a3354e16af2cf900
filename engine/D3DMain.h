// D3DMain: the graphics device and the frame driver. For now only the device
// pointer it publishes exists, doing the least: whoever makes a device (the
// program, a test) stores it here; the drawing components read it.
#pragma once

namespace plat::gfx {
class Device;
}

// The device; null until one is made and after it is gone.
extern plat::gfx::Device* g_pD3DInterface;

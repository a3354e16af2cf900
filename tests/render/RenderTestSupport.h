// Shared set-up of the renderer tests: a temp data tree with the foundation
// singletons up, a recording graphics device published as the game's device,
// and small picture files.
#pragma once
#include "engine/DeviceGlobals.h"
#include "platform/Files.h"
#include "platform/gfx/Device.h"
#include "render/EFont.h"
#include "render/ERenderer.h"
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace rendertest {

using namespace plat::gfx;

// A recording device that is g_pD3DInterface while it lives.
class RecordingDevice {
public:
    explicit RecordingDevice(uint32_t width = 640, uint32_t height = 480, Format backBuffer = Format::X8R8G8B8) {
        graphics = Graphics::CreateRecording(nullptr);
        PresentParams params;
        params.backBufferWidth = width;
        params.backBufferHeight = height;
        params.backBufferFormat = backBuffer;
        params.autoDepthStencilFormat = Format::D24S8;
        params.windowed = true;
        graphics->CreateDevice(nullptr, VertexProcessing::Hardware, params, device);
        g_pD3DInterface = device.get();
    }
    ~RecordingDevice() {
        g_pD3DInterface = nullptr;
        device.reset();
    }
    Device& operator*() const { return *device; }
    Device* operator->() const { return device.get(); }

    std::unique_ptr<Graphics> graphics;
    std::unique_ptr<Device> device;
};

// An uncompressed 32-bit Targa picture of one colour (top-left origin).
inline std::string TgaFile(int width, int height, uint32_t argb) {
    std::string b = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    for (int v : {width & 255, width >> 8, height & 255, height >> 8, 32, 8 | 0x20}) b.push_back(char(v));
    for (int i = 0; i < width * height; ++i)
        for (int shift : {0, 8, 16, 24}) b.push_back(char((argb >> shift) & 255));
    return b;
}

// A temp data tree for one test; the renderer's textures, descriptions and
// fonts are dropped again at its end.
class RenderTree : public test::AppTree {
public:
    void WriteTga(std::string_view path, int width = 4, int height = 4, uint32_t argb = 0xFFFFFFFF) const {
        Write(path, TgaFile(width, height, argb));
    }
    // The fonts the build makes into the source tree's data/, copied in.
    void CopySampleFonts() const {
        for (const char* name : {"system", "hand", "neat"}) {
            for (const char* suffix : {".tga", ".txt", "_s.txt"}) {
                std::string file = std::string("misc/fonts/") + name + suffix;
                Write(file, "");
                ASSERT_TRUE(plat::CopyFile(std::string(ZORV_SOURCE_DATA_DIR) + "/" + file, file)) << file;
            }
        }
    }
    // Lines of a log file in the tree (empty when it does not exist).
    std::vector<std::string> LogLines(std::string_view name) const {
        std::vector<std::string> lines;
        if (!Exists(name)) return lines;
        std::string text = Read(name), line;
        for (char c : text) {
            if (c == '\n') lines.push_back(std::move(line)), line.clear();
            else line += c;
        }
        return lines;
    }
};

// True when a console line holds the text.
inline bool ConsoleHas(std::string_view text) {
    for (int i = 0; i < Console.kLines; ++i)
        if (Console.GetLine(i).find(text) != std::string::npos) return true;
    return false;
}

} // namespace rendertest

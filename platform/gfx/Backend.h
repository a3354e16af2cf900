// Inside the graphics device: what a back end does for the device's front end.
// The front end keeps every state, checks every call and runs the loss state
// machine; a back end only makes, fills, draws and copies.
#pragma once
#include "platform/gfx/Device.h"

#include <set>
#include <string>
#include <vector>

namespace plat::gfx {

class Backend {
public:
    virtual ~Backend() = default;
    virtual BackendKind Kind() const = 0;

    // Makes the back buffer storage (and the auto depth buffer) for the params.
    virtual Result Configure(const PresentParams& params) = 0;
    virtual bool WindowUsable() = 0;
    virtual DeviceCaps Caps() const = 0;

    virtual Result CreateTexture(BaseTexture& texture) = 0;
    // Copies a level (whole, from the texture's level copy) to the GPU.
    virtual void UploadLevel(BaseTexture& texture, uint32_t face, uint32_t level, const Rect& dirty) = 0;
    // Storage for a depth-stencil surface or the back buffer.
    virtual Result CreateSurface(Surface& surface) = 0;
    virtual Result CreateBuffer(Buffer& buffer) = 0;
    virtual void UploadBuffer(Buffer& buffer, uint32_t offset, uint32_t size) = 0;
    virtual Result CreateProgram(Program& program, std::string_view vs, std::string_view fs, std::string& log) = 0;

    virtual void Clear(const Device::State& state, uint32_t flags, uint32_t color, float z, uint32_t stencil) = 0;
    struct DrawCall {
        PrimitiveType type;
        bool indexed;
        uint32_t start;        // first vertex, or first index
        uint32_t count;        // vertices or indices
        int32_t baseVertex;
    };
    virtual void Draw(const Device::State& state, const DrawCall& call) = 0;
    virtual Result StretchRect(Surface& src, const Rect& srcRect, Surface& dst, const Rect& dstRect,
                               bool linear) = 0;
    virtual Result UpdateSurface(Surface& src, const Rect& srcRect, Surface& dst, const Point& at) = 0;
    virtual Result ReadSurface(Surface& surface, std::vector<uint32_t>& argb) = 0;
    virtual Result Present(Surface& backBuffer, const GammaRamp& ramp) = 0;
    // Keeps a copy of what each Present shows in the window (top row first).
    virtual void CapturePresented(bool on, std::vector<uint32_t>* into) = 0;

    virtual void SetUniformFloats(Program& program, const UniformInfo& u, const float* v, uint32_t count) = 0;
    virtual void SetUniformInts(Program& program, const UniformInfo& u, const int32_t* v, uint32_t count) = 0;
    virtual void SetUniformBlock(Program& program, int block, const void* data, uint32_t bytes) = 0;

    // The start of a named pass of the frame (Device::MarkPass); only the
    // frame capture minds it.
    virtual void MarkPass(std::string_view pass, std::string_view part) {
        (void)pass;
        (void)part;
    }
};

struct Graphics::Probe {
    std::set<Format> backBuffers, depthStencils;
    uint32_t maxSamples = 0;
    std::string driver, description;
    DisplayMode mode;
};
// Asks the GL driver on a hidden window; false (with a log line) when no
// usable context can be made.
bool ProbeGl(Graphics::Probe& out);

std::unique_ptr<Backend> MakeRecordingBackend(RecordingScript& script);
// Null when the context cannot be made on the window (a log line says why).
std::unique_ptr<Backend> MakeGlBackend(WindowHandle window);

// Where Present puts a picture in a window of another size: as large as fits,
// its aspect kept, in the middle (x, y from the window's top left). A window
// of the picture's own shape is filled whole.
struct PictureRect {
    int x = 0, y = 0, width = 0, height = 0;
};
PictureRect FitIntoWindow(uint32_t pictureWidth, uint32_t pictureHeight, int windowWidth, int windowHeight);

// Pixel conversion between a format's memory layout and A8R8G8B8.
uint32_t PixelToArgb(Format format, const uint8_t* p);
void ArgbToPixel(Format format, uint32_t argb, uint8_t* p);

// The uniforms and blocks a GLSL source declares (for the recording back end,
// which compiles nothing).
void ScanGlslUniforms(std::string_view source, std::vector<UniformInfo>& uniforms, std::vector<std::string>& blocks);

} // namespace plat::gfx

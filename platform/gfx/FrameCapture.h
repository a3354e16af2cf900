// A frame as the device's back end received it, kept so that it can be drawn
// again straight through the back end, without the engine, pass by pass: the
// benchmarks time each pass of a real frame that way.
//
//   CapturingBackend& capture = CapturingBackend::InstallOn(device);
//   FrameCapture frame;
//   capture.Start(frame);  ...the engine draws one frame...  capture.Stop();
//   for (size_t p = 0; p < frame.Passes().size(); ++p) {
//       capture.Replay(frame, p);
//       capture.WaitForDrawing();   // the pass is drawn: time it here
//   }
//
// Each draw and clear keeps a copy of the device's states, so a pass replays
// alone as long as the passes before it have been replayed (their targets,
// depth and stencil are what it draws on). Buffer and texture uploads keep the
// bytes they uploaded, uniforms their values. The calls before the first mark
// make a pass of their own, "start".
#pragma once
#include "platform/gfx/Backend.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat::gfx {

class FrameCapture {
public:
    struct Pass {
        std::string name;    // the mark and its part: "ambient", "light lamp_3", "light 2" (the 2nd unnamed one)
        std::string mark;    // the mark alone: "light"
        size_t first = 0;    // its calls: [first, end)
        size_t end = 0;
        size_t draws = 0;    // of which draws
    };
    FrameCapture();
    ~FrameCapture();
    FrameCapture(const FrameCapture&) = delete;
    FrameCapture& operator=(const FrameCapture&) = delete;

    const std::vector<Pass>& Passes() const { return m_passes; }
    size_t CallCount() const;
    // Lets go of every call and the resources they hold (before a device reset).
    void Clear();

    struct Kept;   // one kept call (FrameCapture.cpp)

private:
    friend class CapturingBackend;
    void Add(Kept&& call);
    void BeginPass(std::string_view mark, std::string_view part);

    std::vector<Kept> m_calls;
    std::vector<Pass> m_passes;
};

// A back end in front of another (Device::WrapBackend) that hands every call on
// and, while a capture runs, keeps a copy of each call that draws, clears,
// copies, uploads or sets a uniform.
class CapturingBackend final : public Backend {
public:
    explicit CapturingBackend(std::unique_ptr<Backend> inner);
    // Puts one in front of the device's back end (once: a device that has one
    // gets it back); the device owns it.
    static CapturingBackend& InstallOn(Device& device);

    // Keeps the calls from now on in `into` (emptied first), until Stop.
    void Start(FrameCapture& into);
    void Stop();
    bool Capturing() const { return m_into != nullptr; }

    // Sends the calls of one pass of a frame captured on this device to the
    // inner back end again, in their order. Not while capturing.
    void Replay(const FrameCapture& frame, size_t pass);
    // Returns once the rasteriser has drawn everything sent so far.
    void WaitForDrawing();

    Backend& Inner() { return *m_inner; }

    BackendKind Kind() const override { return m_inner->Kind(); }
    Result Configure(const PresentParams& params) override { return m_inner->Configure(params); }
    bool WindowUsable() override { return m_inner->WindowUsable(); }
    DeviceCaps Caps() const override { return m_inner->Caps(); }
    Result CreateTexture(BaseTexture& texture) override { return m_inner->CreateTexture(texture); }
    void UploadLevel(BaseTexture& texture, uint32_t face, uint32_t level, const Rect& dirty) override;
    Result CreateSurface(Surface& surface) override { return m_inner->CreateSurface(surface); }
    Result CreateBuffer(Buffer& buffer) override { return m_inner->CreateBuffer(buffer); }
    void UploadBuffer(Buffer& buffer, uint32_t offset, uint32_t size) override;
    Result CreateProgram(Program& program, std::string_view vs, std::string_view fs, std::string& log) override {
        return m_inner->CreateProgram(program, vs, fs, log);
    }
    void Clear(const Device::State& state, uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    void Draw(const Device::State& state, const DrawCall& call) override;
    Result StretchRect(Surface& src, const Rect& srcRect, Surface& dst, const Rect& dstRect, bool linear) override;
    Result UpdateSurface(Surface& src, const Rect& srcRect, Surface& dst, const Point& at) override;
    Result ReadSurface(Surface& surface, std::vector<uint32_t>& argb) override {
        return m_inner->ReadSurface(surface, argb);
    }
    Result Present(Surface& backBuffer, const GammaRamp& ramp) override;
    void CapturePresented(bool on, std::vector<uint32_t>* into) override { m_inner->CapturePresented(on, into); }
    void SetUniformFloats(Program& program, const UniformInfo& u, const float* v, uint32_t count) override;
    void SetUniformInts(Program& program, const UniformInfo& u, const int32_t* v, uint32_t count) override;
    void SetUniformBlock(Program& program, int block, const void* data, uint32_t bytes) override;
    void MarkPass(std::string_view pass, std::string_view part) override;

private:
    std::unique_ptr<Backend> m_inner;
    FrameCapture* m_into = nullptr;
};

} // namespace plat::gfx

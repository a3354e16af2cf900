// The call record and the scripted answers of the recording back end. Tests of
// pass order, render states and draw counts read the record; tests of device
// creation, loss and reset write the script.
#pragma once
#include "platform/gfx/GfxTypes.h"

#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace plat::gfx {

enum class CallKind : uint8_t {
    RenderState, TextureStageState, SamplerState, Texture, Transform, Fvf, VertexDeclaration, StreamSource,
    Indices, Program, Uniform, RenderTarget, DepthStencil, Viewport, Clear, BeginScene, EndScene, Present,
    Draw, DrawIndexed, StretchRect, UpdateSurface, Reset, GammaRamp, Scissor,
};

struct Call {
    CallKind kind;
    std::string text;   // e.g. "RenderState ZENABLE 1", "DrawPrimitive TRIANGLELIST 0 2"
};

class CallLog {
public:
    void Add(CallKind kind, std::string text) { m_calls.push_back({kind, std::move(text)}); }
    void Clear() { m_calls.clear(); }
    const std::vector<Call>& All() const { return m_calls; }
    size_t Count(CallKind kind) const;
    // The texts of the calls of the given kinds (all kinds when empty), in order.
    std::vector<std::string> Texts(std::initializer_list<CallKind> kinds = {}) const;

private:
    std::vector<Call> m_calls;
};

// What the recording system answers. Everything is accepted unless listed.
struct RecordingScript {
    bool systemMissing = false;                 // creating the system fails
    std::set<Format> refusedBackBuffers;        // CreateDevice refuses these
    std::set<Format> refusedDepthStencils;      // CheckDepthStencil and CreateDevice refuse these
    std::set<Format> refusedRenderTargets;      // render-target textures of these formats run out of video memory
    bool refuseHardwareVertexProcessing = false;
    bool multiSample4 = true;
    std::deque<Result> createResults;           // answers of the next CreateDevice calls, before the formats
    std::deque<Result> resetResults;            // answers of the next successful-looking resets
    std::deque<Result> cooperativeLevels;       // answers of the next TestCooperativeLevel calls
    std::deque<Result> renderTargetQueries;     // answers of the next GetRenderTarget calls (Ok: as usual)
    bool windowUsable = true;                   // false: the window is hidden or minimised
    uint32_t pixelShaderVersion = 0x300;
    uint32_t stencilCaps = 0x1FF;
    uint32_t displayWidth = 1024, displayHeight = 768;
    std::string driver = "recording", description = "Recording graphics device";
};

} // namespace plat::gfx

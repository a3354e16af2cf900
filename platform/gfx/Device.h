// The graphics device the game draws through, shaped after the Direct3D 9
// device it was written for: creation with format answers, render states,
// streams, fixed-function drawing, render targets, device loss and reset.
// Two back ends: OpenGL 3.3 core, and a recording one without any GL that keeps
// every state change and draw in order (for tests), with scripted answers.
//
// Conventions every caller can rely on, whatever the back end:
// - pictures have row 0 at the top (textures, render targets, read-backs);
// - depth runs 0..1, front faces are clockwise on screen, CullMode CCW culls
//   counter-clockwise faces;
// - matrices are row-major with v' = v * M;
// - pre-transformed vertices have pixel centres on integer coordinates.
#pragma once
#include "platform/Window.h"
#include "platform/gfx/GfxTypes.h"
#include "platform/gfx/Recording.h"
#include "platform/gfx/Resources.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace plat::gfx {

enum class BackendKind : uint8_t { OpenGL, Recording };
enum class VertexProcessing : uint8_t { Hardware, Software };

struct PresentParams {
    uint32_t backBufferWidth = 0;
    uint32_t backBufferHeight = 0;
    Format backBufferFormat = Format::X8R8G8B8;
    uint32_t backBufferCount = 1;
    uint32_t multiSamples = 0;        // 0 or 1: none
    uint32_t multiSampleQuality = 0;
    bool windowed = false;            // ZORV_WINDOWED=1 keeps a window whatever this says
    bool enableAutoDepthStencil = true;
    Format autoDepthStencilFormat = Format::D16;
    bool presentImmediately = true;   // no wait for the vertical retrace
};

struct DisplayMode {
    uint32_t width = 0, height = 0, refreshRate = 0;
    Format format = Format::X8R8G8B8;
};

struct AdapterIdentifier {
    std::string driver;
    std::string description;
};

constexpr uint32_t kStencilCapsTwoSided = 0x100;

struct DeviceCaps {
    uint32_t pixelShaderVersion = 0;    // (major << 8) | minor
    uint32_t vertexShaderVersion = 0;
    uint32_t stencilCaps = 0;           // 0: no stencil at all
    uint32_t maxTextureWidth = 0, maxTextureHeight = 0;
    uint32_t maxAnisotropy = 1;
};
inline uint32_t ShaderVersion(uint32_t major, uint32_t minor) { return (major << 8) | minor; }

class Backend;
class Graphics;

class Device {
public:
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    BackendKind Kind() const;

    // ---- Loss and reset -------------------------------------------------
    // Ok while usable; DeviceLost while the window is hidden or minimised (or a
    // test forces the loss); DeviceNotReset once it could be reset again.
    Result TestCooperativeLevel();
    // Brings a device back (or changes its mode). Every default-pool resource
    // must have been released first, as must every reference to the back
    // buffer; otherwise the reset fails with InvalidCall. All states go back
    // to their defaults.
    Result Reset(const PresentParams& params);
    // Forces the loss on or off (tests, and the loss paths on a desktop).
    void ForceLoss(bool lost);
    const PresentParams& GetPresentParams() const { return m_params; }
    DeviceCaps GetDeviceCaps() const;

    // ---- Resources ------------------------------------------------------
    // levels 0 makes the whole chain.
    Result CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                         Pool pool, Ref<Texture>& out);
    Result CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool,
                             Ref<CubeTexture>& out);
    Result CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool, Ref<VertexBuffer>& out);
    Result CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool, Ref<IndexBuffer>& out);
    Result CreateVertexDeclaration(const VertexElement* elements, uint32_t count, Ref<VertexDeclaration>& out);
    Result CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, uint32_t multiSamples,
                                     Ref<Surface>& out);
    Result CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                       Ref<Surface>& out);
    // Compiles and links GLSL (version 330 core is put in front). On failure
    // `log` gets the compiler's text.
    Result CreateProgram(std::string_view vertexSource, std::string_view fragmentSource, Ref<Program>& out,
                         std::string* log = nullptr);

    // ---- Targets --------------------------------------------------------
    Result GetBackBuffer(uint32_t index, Ref<Surface>& out);
    Result GetRenderTarget(uint32_t index, Ref<Surface>& out);
    // Only target 0 exists. Setting it resets the viewport to the whole surface.
    Result SetRenderTarget(uint32_t index, Surface* surface);
    Result GetDepthStencilSurface(Ref<Surface>& out);
    Result SetDepthStencilSurface(Surface* surface);
    Result SetViewport(const Viewport& viewport);
    Result GetViewport(Viewport& out) const;
    // The rectangle draws and clears keep inside while the render state
    // ScissorTestEnable is on, in pixels of the render target (left and top
    // inside, right and bottom outside). Setting the render target resets it
    // to the whole surface. An empty one lets nothing through; an inverted one
    // (or one left of or above the target) is refused.
    Result SetScissorRect(const Rect& rect);
    Result GetScissorRect(Rect& out) const;

    // ---- Frame ----------------------------------------------------------
    // Clears the viewport of the current targets.
    Result Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil);
    Result BeginScene();
    Result EndScene();
    // Shows the back buffer in the window (flipped to the window's origin,
    // through the gamma ramp). DeviceLost while the device is lost.
    Result Present();

    // ---- States ---------------------------------------------------------
    Result SetRenderState(RenderState state, uint32_t value);
    Result GetRenderState(RenderState state, uint32_t* value) const;
    uint32_t GetRenderState(RenderState state) const;
    Result SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value);
    Result GetTextureStageState(uint32_t stage, TextureStageState state, uint32_t* value) const;
    Result SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value);
    Result GetSamplerState(uint32_t sampler, SamplerState state, uint32_t* value) const;
    Result SetTexture(uint32_t stage, BaseTexture* texture);
    BaseTexture* GetTexture(uint32_t stage) const;
    Result SetTransform(TransformState which, const Matrix4& m);
    Result GetTransform(TransformState which, Matrix4& out) const;

    // ---- Vertex input and drawing ----------------------------------------
    // An FVF replaces the vertex declaration and the other way round.
    Result SetFVF(uint32_t fvf);
    uint32_t GetFVF() const { return m_fvf; }
    Result SetVertexDeclaration(VertexDeclaration* decl);
    VertexDeclaration* GetVertexDeclaration() const { return m_fvf ? nullptr : m_state.decl.Get(); }
    Result SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride);
    Result SetIndices(IndexBuffer* indices);
    Result DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primCount);
    Result DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex, uint32_t numVertices,
                                uint32_t startIndex, uint32_t primCount);

    // ---- Shader programs (the effect runtime's door) -------------------------
    // null draws with the fixed-function emulation ("no vertex shader").
    Result SetProgram(Program* program);
    Program* GetProgram() const { return m_state.program.Get(); }
    // Sets `count` elements of a uniform of the current program: floats for
    // float, vector and matrix uniforms (matrices row-major, 16 floats each),
    // integers for int, bool and sampler uniforms (a sampler gets its stage).
    Result SetUniformFloats(int location, const float* values, uint32_t count);
    Result SetUniformInts(int location, const int32_t* values, uint32_t count);
    // Fills a uniform block of the current program (std140 layout).
    Result SetUniformBlock(int block, const void* data, uint32_t bytes);

    // ---- Copies and pictures ---------------------------------------------
    // Copies between render targets (texture levels with the render-target
    // usage, the back buffer), scaling with a point or linear filter.
    Result StretchRect(Surface* source, const Rect* sourceRect, Surface* dest, const Rect* destRect,
                       uint32_t filter);
    // Copies a system-memory picture onto a default-pool surface, unscaled.
    Result UpdateSurface(Surface* source, const Rect* sourceRect, Surface* dest, const Point* destPoint);
    // Reads a surface as A8R8G8B8 pixels, top row first (width * height values).
    Result ReadSurface(Surface* surface, std::vector<uint32_t>& argb);

    // Keeps what each Present shows in the window, top row first (tests and
    // diagnostics; nothing on the recording back end). null stops it.
    void CapturePresented(std::vector<uint32_t>* into);

    void SetGammaRamp(const GammaRamp& ramp);
    const GammaRamp& GetGammaRamp() const { return m_gamma; }

    // ---- Pass marks -------------------------------------------------------
    // Says that the calls from here on belong to the named pass of the frame
    // ("ambient", "light" with the light's name as `part`, "hud"...), for the
    // frame capture that draws a frame again pass by pass to time each pass.
    // Nothing is drawn and nothing goes into the call record.
    void MarkPass(std::string_view pass, std::string_view part = {});

    // ---- The call record -------------------------------------------------
    // The recording back end keeps every call; OpenGL does when asked to.
    CallLog& Calls() { return m_calls; }
    void SetRecording(bool on) { m_recording = on; }
    bool IsRecording() const { return m_recording; }
    // The script the recording back end answers from (null on OpenGL).
    RecordingScript* Script() const { return m_script.get(); }

    // ---- For the back ends -------------------------------------------------
    struct Stream {
        Ref<VertexBuffer> buffer;
        uint32_t offset = 0, stride = 0;
    };
    static constexpr uint32_t kMaxStreams = 4;
    struct State {
        std::array<uint32_t, kRenderStateSlots> rs{};
        std::array<std::array<uint32_t, kTextureStageStateSlots>, kMaxTextureStages> tss{};
        std::array<std::array<uint32_t, kSamplerStateSlots>, kMaxSamplers> ss{};
        std::array<Ref<BaseTexture>, kMaxSamplers> textures;
        Matrix4 world, view, projection;
        Viewport viewport;
        Rect scissor;   // used while ScissorTestEnable is on
        Ref<Surface> renderTarget, depthStencil;
        Ref<VertexDeclaration> decl;   // the FVF's own declaration when an FVF is set
        std::array<Stream, kMaxStreams> streams;
        Ref<IndexBuffer> indices;
        Ref<Program> program;
    };
    const State& CurrentState() const { return m_state; }
    void Unregister(Resource* r);
    Backend& GetBackend() { return *m_backend; }
    // Puts a back end in front of the device's own: `wrap` is given the back
    // end the device used so far and returns the one it uses from now on,
    // which hands every call on to it (the frame capture). The resources keep
    // what the inner back end made for them.
    void WrapBackend(const std::function<std::unique_ptr<Backend>(std::unique_ptr<Backend>)>& wrap);

private:
    friend class Graphics;
    Device(std::unique_ptr<Backend> backend, std::shared_ptr<RecordingScript> script);

    void Register(Resource* r);
    void SetDefaultStates();
    void DropBindings();
    void UpdateLossState();
    bool Drawable() const;   // not lost and has a target
    void Record(CallKind kind, std::string text);
    Ref<VertexDeclaration> DeclarationForFvf(uint32_t fvf);
    Result MakeBackBuffer();
    template <class T>
    Result Finish(T* resource, Ref<T>& out);

    std::unique_ptr<Backend> m_backend;
    std::shared_ptr<RecordingScript> m_script;
    PresentParams m_params;
    State m_state;
    uint32_t m_fvf = 0;
    Ref<Surface> m_backBuffer, m_autoDepth;
    std::unordered_set<Resource*> m_resources;
    std::vector<std::pair<uint32_t, Ref<VertexDeclaration>>> m_fvfDecls;
    uint32_t m_nextId = 1;
    bool m_inScene = false;
    bool m_forcedLoss = false;
    enum class Coop : uint8_t { Ok, Lost, NotReset } m_coop = Coop::Ok;
    GammaRamp m_gamma;
    CallLog m_calls;
    bool m_recording = false;
};

// The graphics system of adapter 0: what the display offers, which formats
// the device can take, and the device itself.
class Graphics {
public:
    // The OpenGL system needs SDL video; null when it cannot start (a log line
    // says why).
    static std::unique_ptr<Graphics> CreateOpenGL();
    // A recording system answering from the script; null when the script says
    // the system is missing.
    static std::unique_ptr<Graphics> CreateRecording(std::shared_ptr<RecordingScript> script);
    ~Graphics();

    BackendKind Kind() const { return m_kind; }
    Result GetAdapterDisplayMode(DisplayMode& out) const;
    AdapterIdentifier GetAdapterIdentifier() const;
    bool CheckMultiSample(Format backBufferFormat, bool windowed, uint32_t samples) const;
    // May a depth-stencil surface of this format go with back buffers of the
    // adapter format? Formats without a GL counterpart (D15S1, D24X4S4) never do.
    bool CheckDepthStencil(Format adapterFormat, Format depthStencilFormat) const;
    bool CheckBackBufferFormat(Format format) const;

    // Creates the device on the window (resized to the back buffer). Fails
    // with NotAvailable for a back-buffer or depth format the system lacks.
    Result CreateDevice(WindowHandle window, VertexProcessing vp, const PresentParams& params,
                        std::unique_ptr<Device>& out);
    RecordingScript* Script() const { return m_script.get(); }

    struct Probe;   // what the GL driver answered once

private:
    Graphics() = default;
    BackendKind m_kind = BackendKind::OpenGL;
    std::shared_ptr<RecordingScript> m_script;
    std::unique_ptr<Probe> m_probe;
};

// Writes a surface as a 24-bit Windows bitmap through the path resolver and the
// atomic file writer, so a reader never finds half a picture.
bool SaveSurfaceToBmp(Device& device, Surface* surface, std::string_view fileName);

} // namespace plat::gfx

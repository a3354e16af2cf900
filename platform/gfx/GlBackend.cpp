// The OpenGL 3.3 core back end (its format tables are in GlFormats.cpp, its
// shaders in GlShaders.cpp). Everything is drawn into framebuffer objects
// whose row 0 is the picture's top row (glClipControl with the upper-left
// origin and depth 0..1); Present flips the back buffer into the window.
#include "platform/Log.h"
#include "platform/PinLibraries.h"
#include "platform/Window.h"
#include "platform/gfx/Backend.h"
#include "platform/gfx/DrawingDiscard.h"
#include "platform/gfx/GlInternal.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

namespace plat::gfx {
using namespace gl;
namespace {

// Carries out the device's calls in OpenGL. The factory makes a context on the window and
// initialises the back end; each draw then turns the complete device state it is given into GL
// state, in a fixed order: targets, viewport, raster state, textures, vertex input, program.
// Caches of the bound textures, attached targets, sampler settings and current program skip
// repeated GL calls, so code that changes those bindings directly must restore or invalidate them.
// Native objects hang on the device's resources and make the back end forget its cached names when
// textures or surfaces die.
SDL_Window* Sdl(WindowHandle w) { return reinterpret_cast<SDL_Window*>(w); }

// The texture unit uploads and copies bind on, past the sixteen samplers.
constexpr uint32_t kScratchUnit = kMaxSamplers;

// Looks at the first character alone, so "1" and "10" both ask for a window, while "0", "true", an
// empty value and an unset variable do not.
bool EnvWindowed() {
    const char* v = std::getenv("ZORV_WINDOWED");
    return v && v[0] == '1';
}

// ---- Native objects -------------------------------------------------------------------

} // namespace
// Declared outside the unnamed namespace so that it names the same class as the definition further
// down. The native objects need it for their owner pointer before the class is complete, which is
// also why they go through the free function Forget.
class GlBackend;
namespace {
// A deleted texture name may come back for the next texture: the back end
// forgets what it had bound and attached.
void Forget(GlBackend* owner);

// The owner is a plain pointer that the destructor follows, so a texture object has to be
// destroyed while its back end still exists.
struct GlTexture final : NativeObject {
    GlBackend* owner = nullptr;
    GLuint name = 0;
    GLenum target = GL_TEXTURE_2D;
    GlFormat fmt;
    ~GlTexture() override {
        // Must come before the delete: forgetting also makes the back end's context current, and
        // GL names mean something only in their own context. Without an owner nothing is forgotten
        // and no context is switched.
        Forget(owner);
        glDeleteTextures(1, &name);
    }
};

// The back buffer and depth buffers: a texture, or multisampled renderbuffers.
struct GlSurface final : NativeObject {
    GlBackend* owner = nullptr;
    // CreateSurface fills one of the two and the other stays 0. GL ignores a 0 in its delete
    // calls, so the destructor can delete both without asking which it was.
    GLuint texture = 0, renderbuffer = 0;
    GlFormat fmt;
    ~GlSurface() override {
        Forget(owner);
        glDeleteTextures(1, &texture);
        glDeleteRenderbuffers(1, &renderbuffer);
    }
};

// Buffers need no owner to notify: ApplyVertexInput binds them afresh for each draw, so no cached
// buffer name can go stale.
struct GlBuffer final : NativeObject {
    GLuint name = 0;
    ~GlBuffer() override { glDeleteBuffers(1, &name); }
};

struct GlProgram final : NativeObject {
    GLuint name = 0;
    // Locations of gfx_PixelOffset and gfx_AlphaTest, found by name in CreateProgram. A value of
    // -1 means the linked program does not use that uniform, and it is then not set.
    int pixelOffset = -1, alphaTest = -1;
    // The same program without the alpha test, for draws with the test off:
    // a fragment shader that may discard makes the rasteriser test depth and
    // stencil after shading instead of before, so every pixel a later test
    // rejects is shaded all the same. Linked on the first such draw (from the
    // sources kept here), with the uniforms set so far copied over; every
    // uniform set after goes to both.
    std::string vertexSource, fragmentSource;
    GLuint untested = 0;
    // Set before the link is attempted, so a copy that fails to link is not tried again at each
    // draw. The program then keeps drawing with its tested version.
    bool untestedTried = false;
    int untestedPixelOffset = -1;
    std::unordered_map<GLint, GLint> untestedLocations;   // the program's uniform location -> the copy's
    ~GlProgram() override {
        glDeleteProgram(name);
        glDeleteProgram(untested);
    }
};

// Asks SDL for 3.3 core contexts.
bool RequestCoreContextAttributes() {
    // SDL reads these attributes when a context is created, so both the probe and the factory call
    // this before SDL_GL_CreateContext.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    // Only context attributes: the window's pixel format was chosen when the
    // window was made, and a context must match it.
    return true;
}

// Direct3D 9 puts pixel centres on integer coordinates, GL half a pixel
// further on: geometry moves by just under half a pixel (in clip units), so
// that an edge lying on a centre falls the way Direct3D's top-left rule has it.
void PixelOffset(const Viewport& v, float& x, float& y) {
    // In pixels the shift is 63/128, about 0.492, just short of the 0.5 between the two
    // conventions. A left edge at 10 moves to 10.492 and still covers the centre at 10.5; a right
    // edge at 20 moves to 20.492 and leaves out the centre at 20.5.
    constexpr float kShift = 63.0f / 128.0f;
    // Clip space is 2 units across the viewport, hence the factor 2: at a width of 640 the shift
    // is 0.984375 / 640, about 0.00154. Clip y points up while rows count down, hence the minus
    // sign below.
    x = 2.0f * kShift / float(v.width);
    y = -2.0f * kShift / float(v.height);
}

// Only a wish: the back end compares it with its own m_discarding each time it makes its context
// current and switches GL there.
bool g_drawingDiscarded = false;

} // namespace

// Returns the largest rectangle of the picture's shape that fits the window, centred. The side
// that fills the window keeps its full length and the other is computed from the ratio.
PictureRect FitIntoWindow(uint32_t pictureWidth, uint32_t pictureHeight, int windowWidth, int windowHeight) {
    PictureRect r{0, 0, windowWidth, windowHeight};
    // A picture or window without area has no ratio to keep; returning the whole window here also
    // keeps the divisions below away from zero.
    if (pictureWidth == 0 || pictureHeight == 0 || windowWidth <= 0 || windowHeight <= 0) return r;
    // Cross products in 64 bits: which side of the window the picture fills.
    const int64_t wide = int64_t(windowWidth) * int64_t(pictureHeight);
    const int64_t tall = int64_t(windowHeight) * int64_t(pictureWidth);
    // Compares window width / height with picture width / height without dividing. For 640 x 480
    // in 1920 x 1080, wide is 921600 and tall 691200, so the bars go left and right: width (691200
    // + 240) / 480 = 1440 and x = 240.
    if (wide > tall) {
        r.width = int((tall + int64_t(pictureHeight) / 2) / int64_t(pictureHeight));
        r.x = (windowWidth - r.width) / 2;
    } else if (tall > wide) {
        // Half the divisor is added to round to the nearest pixel. For 640 x 480 in 1280 x 1024,
        // height is (614400 + 320) / 640 = 960 and y is 32.
        r.height = int((wide + int64_t(pictureWidth) / 2) / int64_t(pictureWidth));
        r.y = (windowHeight - r.height) / 2;
    }
    return r;
}

namespace {

// Both queries ask about the current context, so one has to be current before this is called.
bool HasClipControl() { return epoxy_gl_version() >= 45 || epoxy_has_gl_extension("GL_ARB_clip_control"); }

} // namespace

// Makes no GL call, so it needs no context; the change reaches GL with the back end's next call
// that goes through Current().
void SetDrawingDiscarded(bool on) { g_drawingDiscarded = on; }

// ---- Probe ----------------------------------------------------------------------------

bool ProbeGl(Graphics::Probe& out) {
    // The driver is examined in a hidden window with a context of its own, which are both gone
    // again at the end. A false result means either no window, no context or no clip control; in
    // the last case the findings are still filled in.
    RequestCoreContextAttributes();
    SDL_Window* w = SDL_CreateWindow("probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!w) {
        LogLine(std::string("No window for OpenGL: ") + SDL_GetError());
        return false;
    }
    // SDL makes a new context current as it creates it, so the one in use before is remembered
    // here and put back at the end.
    SDL_GLContext previous = SDL_GL_GetCurrentContext();
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    if (!ctx) {
        LogLine(std::string("No OpenGL 3.3 core context: ") + SDL_GetError());
        SDL_DestroyWindow(w);
        return false;
    }
    PinLoadedLibraries();
    bool ok = HasClipControl();
    if (!ok) LogLine("The OpenGL driver lacks glClipControl (GL 4.5 or GL_ARB_clip_control)");
    out.driver = std::string("OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION));
    out.description = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    GLint samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    out.maxSamples = uint32_t(std::max(samples, 0));

    GLuint fbo = 0, colour = 0;
    // Formats are tested by trying them: a 16 x 16 renderbuffer of each is attached and the format
    // is listed when the driver calls the framebuffer complete.
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    for (Format f : {Format::X8R8G8B8, Format::A8R8G8B8, Format::R5G6B5, Format::X1R5G5B5, Format::A1R5G5B5}) {
        GlFormat g;
        GlFormatOf(f, g);
        GLuint rb = 0;
        glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        glRenderbufferStorage(GL_RENDERBUFFER, g.internal, 16, 16);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) out.backBuffers.insert(f);
        // Detached before it is deleted, so the next format is judged with nothing left over from
        // this one.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers(1, &rb);
    }
    // The depth formats are tried next to a plain RGBA8 colour buffer, since what matters is
    // whether the pair can be drawn into together.
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 16, 16);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    for (Format f : {Format::D16, Format::D15S1, Format::D24X8, Format::D24S8, Format::D24X4S4, Format::D32}) {
        GLenum internal = GlDepthFormat(f);
        if (!internal) continue;
        // A format with stencil has to be attached as depth and stencil at once, in the same way
        // AttachDepth does it for real surfaces; otherwise the probe would test a different setup.
        GLenum attach = StencilBits(f) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        GLuint rb = 0;
        glGenRenderbuffers(1, &rb);
        glBindRenderbuffer(GL_RENDERBUFFER, rb);
        glRenderbufferStorage(GL_RENDERBUFFER, internal, 16, 16);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attach, GL_RENDERBUFFER, rb);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) out.depthStencils.insert(f);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attach, GL_RENDERBUFFER, 0);
        glDeleteRenderbuffers(1, &rb);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &colour);
    glDeleteFramebuffers(1, &fbo);
    // Formats the driver turned down may have left errors queued; they are emptied here so that no
    // later check takes them for its own.
    while (glGetError() != GL_NO_ERROR) {}

    SDL_DisplayMode mode;
    // The desktop mode is reported when SDL knows one with a real size, with a refresh rate of 0
    // when it gives none. Otherwise 1024 x 768 at 60 stands in.
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0)
        out.mode = DisplayMode{uint32_t(mode.w), uint32_t(mode.h), uint32_t(std::max(mode.refresh_rate, 0)),
                               Format::X8R8G8B8};
    else
        out.mode = DisplayMode{1024, 768, 60, Format::X8R8G8B8};

    SDL_GL_DeleteContext(ctx);
    SDL_DestroyWindow(w);
    if (previous) SDL_GL_MakeCurrent(previousWindow, previous);
    return ok;
}

// ---- The back end ----------------------------------------------------------------------

class GlBackend final : public Backend {
public:
    // Takes over the context, which the destructor deletes, but not the window, which is used and
    // left standing.
    GlBackend(SDL_Window* window, SDL_GLContext ctx) : m_window(window), m_ctx(ctx) {}
    ~GlBackend() override;
    bool Init();

    BackendKind Kind() const override { return BackendKind::OpenGL; }
    Result Configure(const PresentParams& params) override;
    bool WindowUsable() override {
        // A hidden or minimised window counts as unusable; one that is merely covered by another
        // does not.
        Uint32 f = SDL_GetWindowFlags(m_window);
        return !(f & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
    }
    DeviceCaps Caps() const override { return m_caps; }
    Result CreateTexture(BaseTexture& texture) override;
    void UploadLevel(BaseTexture& texture, uint32_t face, uint32_t level, const Rect& dirty) override;
    Result CreateSurface(Surface& surface) override;
    Result CreateBuffer(Buffer& buffer) override;
    void UploadBuffer(Buffer& buffer, uint32_t offset, uint32_t size) override;
    Result CreateProgram(Program& program, std::string_view vs, std::string_view fs, std::string& log) override;
    void Clear(const Device::State& state, uint32_t flags, uint32_t color, float z, uint32_t stencil) override;
    void Draw(const Device::State& state, const DrawCall& call) override;
    Result StretchRect(Surface& src, const Rect& srcRect, Surface& dst, const Rect& dstRect, bool linear) override;
    Result UpdateSurface(Surface& src, const Rect& srcRect, Surface& dst, const Point& at) override;
    Result ReadSurface(Surface& surface, std::vector<uint32_t>& argb) override;
    Result Present(Surface& backBuffer, const GammaRamp& ramp) override;
    // The vector is not copied but filled by each later Present, so it must stay alive until
    // capturing is turned off.
    void CapturePresented(bool on, std::vector<uint32_t>* into) override { m_capture = on ? into : nullptr; }
    void SetUniformFloats(Program& program, const UniformInfo& u, const float* v, uint32_t count) override;
    void SetUniformInts(Program& program, const UniformInfo& u, const int32_t* v, uint32_t count) override;
    void SetUniformBlock(Program& program, int block, const void* data, uint32_t bytes) override;

    void ForgetBindings() {
        // Called through Forget while a texture or surface is being destroyed. The context is made
        // current first because the caller deletes its GL names straight afterwards.
        Current();
        // 0xFFFFFFFF stands for a name no texture is expected to have, so the next ApplyTextures
        // finds a difference on each unit and binds again. Zero would not do, since it is the
        // valid state of an empty unit.
        for (Binding& b : m_bound) b = Binding{0xFFFFFFFFu, GL_TEXTURE_2D};
        m_attachedColour = m_attachedDepth = nullptr;
        m_attachedColourNative = m_attachedDepthNative = nullptr;
    }

private:
    void Current() {
        // Methods that touch GL start with this, as another context, the probe's for example, may
        // have been made current in between. The comparison spares the switch in the usual case.
        if (SDL_GL_GetCurrentContext() != m_ctx) SDL_GL_MakeCurrent(m_window, m_ctx);
        // A test run may let the last frames through to save one of them.
        if (m_discarding != g_drawingDiscarded) {
            m_discarding = g_drawingDiscarded;
            if (m_discarding) glEnable(GL_RASTERIZER_DISCARD);
            else glDisable(GL_RASTERIZER_DISCARD);
        }
    }
    // Attaches a colour surface to the framebuffer bound at `target`.
    bool AttachColour(GLenum target, Surface* s);
    void AttachDepth(GLenum target, Surface* s);
    bool BindTargets(const Device::State& state);
    void ApplyViewport(const Device::State& state);
    void ApplyRasterState(const Device::State& state);
    void ApplyTextures(const Device::State& state);
    void ApplySampler(uint32_t unit, const std::array<uint32_t, kSamplerStateSlots>& ss);
    bool ApplyVertexInput(const Device::State& state, const DrawCall& call);
    // False when the draw's fixed-function program does not build.
    bool ApplyFixedFunction(const Device::State& state);
    void ApplyConventionUniforms(const Device::State& state, GlProgram& p, bool untested);
    // The program's copy without the alpha test (made on first use); 0 when it cannot be made.
    GLuint Untested(Program& program, GlProgram& n);
    // Remembers the program in use to skip repeated glUseProgram calls. Code that calls
    // glUseProgram itself must put the previous program back, as Untested does, or the next draw
    // may run with the wrong one.
    void UseProgram(GLuint p) {
        if (m_usedProgram != p) glUseProgram(p);
        m_usedProgram = p;
    }
    // Resolves a multisampled surface into a plain texture; returns the texture
    // (the surface's own when it has one).
    GLuint Resolved(Surface& s);
    // Both 0 and 1 samples mean a plain surface, matching the tests in CreateSurface that choose
    // between texture and renderbuffer.
    bool MultiSampled(const Surface& s) const { return s.GetDesc().multiSamples > 1; }

    SDL_Window* m_window;
    SDL_GLContext m_ctx;
    DeviceCaps m_caps;
    bool m_anisotropy = false;
    // Draws and clears go through m_drawFbo, m_readFbo holds the source of a copy or read, and
    // m_blitFbo its destination. Keeping them apart lets copies change attachments without
    // touching those of the draws.
    GLuint m_vao = 0, m_drawFbo = 0, m_readFbo = 0, m_blitFbo = 0;
    bool m_discarding = false;   // GL_RASTERIZER_DISCARD is on
    GLuint m_presentProgram = 0, m_rampTexture = 0, m_white = 0, m_resolveTex = 0;
    uint32_t m_resolveW = 0, m_resolveH = 0;
    GLuint m_samplers[kMaxSamplers] = {};
    // The state set last written to each GL sampler object, compared as a whole by ApplySampler.
    std::array<std::array<uint32_t, kSamplerStateSlots>, kMaxSamplers> m_samplerApplied{};
    GLuint m_usedProgram = 0;
    GLuint m_ubo[4] = {};
    // The bytes each uniform buffer holds: it only grows, so a block filled in
    // part keeps the size of the largest block it ever held.
    GLsizeiptr m_uboBytes[4] = {};
    struct Binding {
        GLuint name = 0;
        GLenum target = GL_TEXTURE_2D;
    };
    // What each sampler unit is known to have bound. The scratch unit is not tracked, which is why
    // uploads may bind there freely.
    Binding m_bound[kMaxSamplers];
    Surface* m_attachedColour = nullptr;
    Surface* m_attachedDepth = nullptr;
    // The native objects are remembered beside the surfaces because a surface can get a new native
    // object while its address stays the same; comparing the surface alone would leave the old GL
    // name attached.
    const NativeObject* m_attachedColourNative = nullptr;
    const NativeObject* m_attachedDepthNative = nullptr;
    bool m_targetsComplete = false;
    PresentParams m_params;
    bool m_fullscreen = false;
    // True while the window's own gamma ramp holds something other than identity that was set from
    // here, so that it can be put back later.
    bool m_sdlGamma = false;
    GammaRamp m_rampUploaded;
    bool m_rampValid = false;
    bool m_loggedIncomplete = false;
    std::vector<uint32_t>* m_capture = nullptr;
    // The fixed-function programs made so far, one per key (FixedFunctionKey::Packed).
    struct FfProgram {
        GLuint name = 0;
        GLint wvp = -1, wv = -1, viewport = -1, pixelOffset = -1, fogRange = -1, fogColor = -1, alphaRef = -1;
    };
    // Pointers to the entries are handed out by FixedFunctionProgram; unordered_map keeps its
    // elements in place when it grows, so they stay valid as programs are added.
    std::unordered_map<uint32_t, FfProgram> m_ffPrograms;
    // The program of a key, made on its first draw; null when it does not build.
    const FfProgram* FixedFunctionProgram(const FixedFunctionKey& key);
};

GlBackend::~GlBackend() {
    // The names below belong to this context and the deletes act on whichever is current, so it is
    // made current first.
    Current();
    glDeleteVertexArrays(1, &m_vao);
    glDeleteFramebuffers(1, &m_drawFbo);
    glDeleteFramebuffers(1, &m_readFbo);
    glDeleteFramebuffers(1, &m_blitFbo);
    for (const auto& [key, program] : m_ffPrograms) glDeleteProgram(program.name);
    glDeleteProgram(m_presentProgram);
    glDeleteTextures(1, &m_rampTexture);
    glDeleteTextures(1, &m_white);
    glDeleteTextures(1, &m_resolveTex);
    glDeleteSamplers(GLsizei(kMaxSamplers), m_samplers);
    glDeleteBuffers(4, m_ubo);
    // The gamma ramp belongs to the display and would outlast the back end, so identity is
    // restored if another one was set.
    if (m_sdlGamma) {
        GammaRamp id = IdentityGammaRamp();
        SDL_SetWindowGammaRamp(m_window, id.red, id.green, id.blue);
    }
    SDL_GL_MakeCurrent(m_window, nullptr);
    SDL_GL_DeleteContext(m_ctx);
}

bool GlBackend::Init() {
    Current();
    if (!HasClipControl()) {
        LogLine("The OpenGL driver lacks glClipControl (GL 4.5 or GL_ARB_clip_control)");
        return false;
    }
    // Lets Direct3D's conventions pass unchanged: y counts from the top row and clip depth runs
    // from 0 to 1. The viewport, scissor and copy code relies on it by handing its rectangles over
    // without flipping them.
    glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
    m_discarding = g_drawingDiscarded;
    if (m_discarding) glEnable(GL_RASTERIZER_DISCARD);
    // Direct3D takes a flat-shaded primitive's colour from its first vertex.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    // Direct3D's front faces are clockwise on screen; with the upper-left
    // origin GL sees the screen the same way round.
    glFrontFace(GL_CW);
    glGenVertexArrays(1, &m_vao);
    // A core context draws only with a vertex array object bound. One is enough here, because
    // ApplyVertexInput sets up the attributes anew for each draw.
    glBindVertexArray(m_vao);
    glGenFramebuffers(1, &m_drawFbo);
    glGenFramebuffers(1, &m_readFbo);
    glGenFramebuffers(1, &m_blitFbo);
    glGenSamplers(GLsizei(kMaxSamplers), m_samplers);
    glGenBuffers(4, m_ubo);
    for (GLsizeiptr& bytes : m_uboBytes) bytes = 0;
    // Anisotropic filtering became core in GL 4.6; before that either extension provides it.
    // Without it the sampler parameter must not be set, so ApplySampler tests this flag.
    m_anisotropy = epoxy_gl_version() >= 46 || epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic") ||
                   epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic");

    // The shaders of the fixed-function pipeline build: the commonest program,
    // a texture times the vertex colour, is made now, the others at their first draw.
    const uint32_t modulate[3] = {4, 2, 0};
    // The stage reads as kTopModulate of kTaTexture and kTaDiffuse, for colour and alpha alike,
    // and the 8 is kCmpAlways, no alpha test. Building it here also makes broken shaders fail at
    // start-up instead of at the first draw.
    if (!FixedFunctionProgram(FixedFunctionKey(false, false, false, false, true, modulate, modulate, 8)))
        return false;
    std::string log;
    m_presentProgram = LinkProgram(kPresentVertex, kPresentFragment, log);
    if (!m_presentProgram) {
        LogLine("The present shaders do not build: " + log);
        return false;
    }
    // Sampler uniforms are set in the current program, so it has to be in use first. Units 0 and 1
    // are where Present binds the picture and the ramp.
    UseProgram(m_presentProgram);
    glUniform1i(glGetUniformLocation(m_presentProgram, "u_picture"), 0);
    glUniform1i(glGetUniformLocation(m_presentProgram, "u_ramp"), 1);

    // One white texel that ApplyTextures binds to unit 0 when no texture is set: a shader that
    // multiplies by it keeps its other colour unchanged.
    glGenTextures(1, &m_white);
    glBindTexture(GL_TEXTURE_2D, m_white);
    const uint32_t white = 0xFFFFFFFFu;
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_BGRA, GL_UNSIGNED_BYTE, &white);
    glGenTextures(1, &m_rampTexture);
    glBindTexture(GL_TEXTURE_2D, m_rampTexture);
    // Storage for 256 entries of 16 bits a channel, without contents yet; Present fills it when a
    // ramp is first needed. Nearest filtering keeps neighbouring entries from mixing.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB16, 256, 1, 0, GL_RGB, GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glBindTexture(GL_TEXTURE_2D, 0);

    GLint maxTex = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTex);
    m_caps.pixelShaderVersion = ShaderVersion(3, 0);
    m_caps.vertexShaderVersion = ShaderVersion(3, 0);
    m_caps.stencilCaps = 0x1FF;   // every operation, two-sided included
    m_caps.maxTextureWidth = m_caps.maxTextureHeight = uint32_t(std::max(maxTex, 0));
    if (m_anisotropy) {
        GLfloat a = 1;
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY, &a);
        m_caps.maxAnisotropy = uint32_t(std::max(1.0f, a));
    }
    // No real state set has these values in all its slots, so the first ApplySampler of each unit
    // writes its sampler in full.
    for (auto& s : m_samplerApplied) s.fill(0xFFFFFFFFu);
    // The sampler objects stay bound to their units from here on and only their parameters change.
    // Present takes the first two off for its own pass and puts them back.
    for (uint32_t unit = 0; unit < kMaxSamplers; ++unit) glBindSampler(unit, m_samplers[unit]);
    // Leaves the scratch unit active, a rule the other methods keep: texture creation and uploads
    // bind on the active unit without choosing one, and would otherwise upset what m_bound
    // records.
    glActiveTexture(GL_TEXTURE0 + kScratchUnit);
    return true;
}

Result GlBackend::Configure(const PresentParams& params) {
    Current();
    m_params = params;
    // Full screen needs three things at once: the caller asks for it, the environment does not
    // force a window, and there is a display.
    m_fullscreen = !params.windowed && !EnvWindowed() && HasDisplay();
    SetAppWindowSize(reinterpret_cast<WindowHandle>(m_window), int(params.backBufferWidth),
                     int(params.backBufferHeight), m_fullscreen);
    SDL_GL_SetSwapInterval(params.presentImmediately ? 0 : 1);
    // Drops the remembered attachments, so the next BindTargets attaches and checks its targets
    // again whatever the device creates after this.
    m_attachedColour = m_attachedDepth = nullptr;
    m_attachedColourNative = m_attachedDepthNative = nullptr;
    return Result::Ok;
}

Result GlBackend::CreateTexture(BaseTexture& t) {
    Current();
    auto n = std::make_unique<GlTexture>();
    n->owner = this;
    // Returns before any GL name exists; the object is then destroyed with name 0, which GL
    // ignores.
    if (!GlFormatOf(t.GetFormat(), n->fmt)) return Result::InvalidCall;
    n->target = t.IsCube() ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    glGenTextures(1, &n->name);
    glBindTexture(n->target, n->name);
    // The level data is tightly packed. GL's default alignment of 4 would expect padding after
    // rows such as 3 pixels of 2 bytes, and would read the rows that follow shifted.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    // Clears errors left by earlier calls, so that the check at the end speaks of this texture
    // alone.
    while (glGetError() != GL_NO_ERROR) {}
    for (uint32_t face = 0; face < t.Faces(); ++face) {
        GLenum target = t.IsCube() ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : GL_TEXTURE_2D;
        for (uint32_t level = 0; level < t.GetLevelCount(); ++level) {
            const std::vector<uint8_t>& data = t.LevelData(face, level);
            GLsizei w = GLsizei(t.LevelWidth(level)), h = GLsizei(t.LevelHeight(level));
            if (IsCompressedFormat(t.GetFormat())) {
                glCompressedTexImage2D(target, GLint(level), n->fmt.internal, w, h, 0, GLsizei(data.size()),
                                       data.data());
            } else {
                // A level without data gets storage with undefined contents, as a texture that is
                // going to be rendered into needs no more.
                glTexImage2D(target, GLint(level), GLint(n->fmt.internal), w, h, 0, n->fmt.format, n->fmt.type,
                             data.empty() ? nullptr : data.data());
            }
        }
    }
    glTexParameteri(n->target, GL_TEXTURE_BASE_LEVEL, 0);
    // GL treats a texture as incomplete when levels up to the maximum are missing, so the range is
    // limited to the levels that exist: with 3 levels the last one is 2.
    glTexParameteri(n->target, GL_TEXTURE_MAX_LEVEL, GLint(t.GetLevelCount() - 1));
    glTexParameteriv(n->target, GL_TEXTURE_SWIZZLE_RGBA, n->fmt.swizzle);
    glBindTexture(n->target, 0);
    GLenum err = glGetError();
    if (err != GL_NO_ERROR) {
        // The object is handed over even after an error, so the GL name has an owner that deletes
        // it.
        t.native = std::move(n);
        return err == GL_OUT_OF_MEMORY ? Result::OutOfVideoMemory : Result::InvalidCall;
    }
    t.native = std::move(n);
    return Result::Ok;
}

void GlBackend::UploadLevel(BaseTexture& t, uint32_t face, uint32_t level, const Rect& r) {
    auto* n = static_cast<GlTexture*>(t.native.get());
    // A texture without a native object has nothing to update on the GL side, so the call does
    // nothing.
    if (!n) return;
    Current();
    const std::vector<uint8_t>& data = t.LevelData(face, level);
    GLenum target = t.IsCube() ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face) : GL_TEXTURE_2D;
    glBindTexture(n->target, n->name);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Compressed levels are sent whole and the dirty rectangle is not used: an arbitrary rectangle
    // need not lie on the 4x4 block grid that partial updates require.
    if (IsCompressedFormat(t.GetFormat())) {
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
        glCompressedTexSubImage2D(target, GLint(level), 0, 0, GLsizei(t.LevelWidth(level)),
                                  GLsizei(t.LevelHeight(level)), n->fmt.internal, GLsizei(data.size()), data.data());
    } else {
        // The pointer passed is the start of the whole level, so GL has to be told where the
        // rectangle lies. For left 16 and top 8 in a level 256 wide it skips 8 rows of 256 pixels
        // and then 16 pixels.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(t.LevelWidth(level)));
        glPixelStorei(GL_UNPACK_SKIP_ROWS, r.top);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, r.left);
        glTexSubImage2D(target, GLint(level), r.left, r.top, r.right - r.left, r.bottom - r.top, n->fmt.format,
                        n->fmt.type, data.data());
        // Unpack settings are context state, so they go back to 0; the next upload of tightly
        // packed data would otherwise start in the wrong place.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
        glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    }
    glBindTexture(n->target, 0);
}

Result GlBackend::CreateSurface(Surface& s) {
    Current();
    const SurfaceDesc& d = s.GetDesc();
    auto n = std::make_unique<GlSurface>();
    n->owner = this;
    while (glGetError() != GL_NO_ERROR) {}
    // Depth buffers are attached but never sampled by this back end, so a renderbuffer does with
    // one sample and with several.
    if (s.GetRole() == Surface::Role::DepthStencil) {
        GLenum internal = GlDepthFormat(d.format);
        if (!internal) return Result::NotAvailable;
        glGenRenderbuffers(1, &n->renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, n->renderbuffer);
        if (d.multiSamples > 1)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(d.multiSamples), internal, GLsizei(d.width),
                                             GLsizei(d.height));
        else
            glRenderbufferStorage(GL_RENDERBUFFER, internal, GLsizei(d.width), GLsizei(d.height));
    } else {
        if (!GlFormatOf(d.format, n->fmt)) return Result::NotAvailable;
        // With one sample the colour surface is a texture, which can be read by the present pass
        // and take uploads. With several it is a renderbuffer that has to go through Resolved
        // before it can be sampled or scaled.
        if (d.multiSamples > 1) {
            glGenRenderbuffers(1, &n->renderbuffer);
            glBindRenderbuffer(GL_RENDERBUFFER, n->renderbuffer);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, GLsizei(d.multiSamples), n->fmt.internal,
                                             GLsizei(d.width), GLsizei(d.height));
        } else {
            glGenTextures(1, &n->texture);
            glBindTexture(GL_TEXTURE_2D, n->texture);
            glTexImage2D(GL_TEXTURE_2D, 0, GLint(n->fmt.internal), GLsizei(d.width), GLsizei(d.height), 0,
                         n->fmt.format, n->fmt.type, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, n->fmt.swizzle);
            glBindTexture(GL_TEXTURE_2D, 0);
        }
    }
    GLenum err = glGetError();
    // As with textures, the object is stored before the error is judged, so its GL names are owned
    // in either case.
    s.native = std::move(n);
    if (err == GL_OUT_OF_MEMORY) return Result::OutOfVideoMemory;
    return err == GL_NO_ERROR ? Result::Ok : Result::InvalidCall;
}

Result GlBackend::CreateBuffer(Buffer& b) {
    Current();
    auto n = std::make_unique<GlBuffer>();
    glGenBuffers(1, &n->name);
    // The array target serves for index buffers as well, since GL buffers are not tied to one
    // target. Binding to the element target would change the vertex array object instead.
    glBindBuffer(GL_ARRAY_BUFFER, n->name);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.Size()), b.Bytes().data(),
                 (b.Usage() & kUsageDynamic) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    b.native = std::move(n);
    return glGetError() == GL_OUT_OF_MEMORY ? Result::OutOfVideoMemory : Result::Ok;
}

void GlBackend::UploadBuffer(Buffer& b, uint32_t offset, uint32_t size) {
    auto* n = static_cast<GlBuffer*>(b.native.get());
    if (!n) return;
    Current();
    glBindBuffer(GL_ARRAY_BUFFER, n->name);
    // The offset applies to both sides, the GL buffer and the system copy, which have the same
    // layout. Offset plus size must stay within the buffer.
    glBufferSubData(GL_ARRAY_BUFFER, GLintptr(offset), GLsizeiptr(size), b.Bytes().data() + offset);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

Result GlBackend::CreateProgram(Program& program, std::string_view vs, std::string_view fs, std::string& log) {
    Current();
    GLuint p = LinkProgram(vs, fs, log);
    if (!p) return Result::Fail;
    auto n = std::make_unique<GlProgram>();
    n->name = p;
    GLint count = 0;
    glGetProgramiv(p, GL_ACTIVE_UNIFORMS, &count);
    for (GLint i = 0; i < count; ++i) {
        char name[256];
        GLsizei len = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(p, GLuint(i), sizeof name, &len, &size, &type, name);
        std::string nm(name, size_t(len));
        GLint loc = glGetUniformLocation(p, nm.c_str());
        if (loc < 0) continue;   // members of uniform blocks
        // GL reports an array by its first element: "bones[0]" is stored as "bones" with its
        // length in arraySize, so that callers can look it up by its plain name.
        if (nm.size() > 3 && nm.compare(nm.size() - 3, 3, "[0]") == 0) nm.resize(nm.size() - 3);
        UniformInfo u;
        u.name = nm;
        u.location = loc;
        u.type = UniformTypeOf(type);
        u.arraySize = uint32_t(std::max(size, 1));
        if (nm == "gfx_PixelOffset") n->pixelOffset = loc;
        if (nm == "gfx_AlphaTest") n->alphaTest = loc;
        program.m_uniforms.push_back(u);
    }
    // The sources are kept only for programs that use the alpha test uniform, as Untested is
    // called for no others.
    if (n->alphaTest >= 0) {
        n->vertexSource = vs;
        n->fragmentSource = fs;
    }
    GLint blocks = 0;
    glGetProgramiv(p, GL_ACTIVE_UNIFORM_BLOCKS, &blocks);
    // Limited to four because m_ubo holds four buffers. Block i is tied to binding point i, and
    // SetUniformBlock binds its buffer at that same number.
    for (GLint i = 0; i < blocks && i < 4; ++i) {
        char name[256];
        GLsizei len = 0;
        glGetActiveUniformBlockName(p, GLuint(i), sizeof name, &len, name);
        program.m_blocks.emplace_back(name, size_t(len));
        glUniformBlockBinding(p, GLuint(i), GLuint(i));
    }
    program.native = std::move(n);
    return Result::Ok;
}

// ---- Targets ----------------------------------------------------------------------------

bool GlBackend::AttachColour(GLenum target, Surface* s) {
    // Without a surface the colour attachment is removed and the result is false, which the copy
    // methods turn into InvalidCall.
    if (!s) {
        glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        return false;
    }
    if (s->GetRole() == Surface::Role::TextureLevel) {
        // A surface that is a level of a texture has no storage of its own: the container's GL
        // texture is attached at that face and level.
        BaseTexture* t = s->Container();
        auto* n = t ? static_cast<GlTexture*>(t->native.get()) : nullptr;
        if (!n) return false;
        GLenum tt = t->IsCube() ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + s->Face()) : GL_TEXTURE_2D;
        glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
        glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, tt, n->name, GLint(s->Level()));
        return true;
    }
    auto* n = static_cast<GlSurface*>(s->native.get());
    if (!n) return false;
    if (n->renderbuffer) {
        glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
        glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, n->renderbuffer);
    } else {
        glFramebufferRenderbuffer(target, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
        glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, n->texture, 0);
    }
    return true;
}

void GlBackend::AttachDepth(GLenum target, Surface* s) {
    // Clears depth and stencil together first. Going from a format with stencil to one without
    // would otherwise leave the old stencil buffer attached.
    glFramebufferRenderbuffer(target, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    if (!s) return;
    auto* n = static_cast<GlSurface*>(s->native.get());
    if (!n) return;
    GLenum attach = StencilBits(s->GetDesc().format) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
    glFramebufferRenderbuffer(target, attach, GL_RENDERBUFFER, n->renderbuffer);
}

bool GlBackend::BindTargets(const Device::State& st) {
    glBindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
    Surface* colour = st.renderTarget.Get();
    Surface* depth = st.depthStencil.Get();
    // A depth buffer must match the target's sampling; one that does not is
    // left out rather than making the whole framebuffer unusable.
    if (depth && colour && depth->GetDesc().multiSamples != colour->GetDesc().multiSamples) depth = nullptr;
    // For a texture level the object to compare is the container's, since that is what gets
    // attached; other surfaces carry their own.
    const NativeObject* cn = colour ? (colour->GetRole() == Surface::Role::TextureLevel && colour->Container()
                                           ? colour->Container()->native.get()
                                           : colour->native.get())
                                    : nullptr;
    const NativeObject* dn = depth ? depth->native.get() : nullptr;
    // Attaching and checking completeness can be slow in drivers, so they happen only when a
    // surface or its native object has changed. Otherwise the earlier verdict is returned again.
    if (colour != m_attachedColour || cn != m_attachedColourNative || depth != m_attachedDepth ||
        dn != m_attachedDepthNative) {
        AttachColour(GL_FRAMEBUFFER, colour);
        AttachDepth(GL_FRAMEBUFFER, depth);
        m_attachedColour = colour;
        m_attachedDepth = depth;
        m_attachedColourNative = cn;
        m_attachedDepthNative = dn;
        m_targetsComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // Logged once for the life of the back end, since the same pair of targets may come back
        // with each draw.
        if (!m_targetsComplete && !m_loggedIncomplete) {
            LogLine("The render target and depth buffer cannot be drawn into together");
            m_loggedIncomplete = true;
        }
    }
    return m_targetsComplete;
}

void GlBackend::ApplyViewport(const Device::State& st) {
    const Viewport& v = st.viewport;
    // Row 0 of every target is the top: the viewport's y counts from there.
    glViewport(GLint(v.x), GLint(v.y), GLsizei(v.width), GLsizei(v.height));
    glDepthRange(v.minZ, v.maxZ);
    // Like the viewport, the scissor's y counts from row 0, the top.
    if (st.rs[uint32_t(RenderState::ScissorTestEnable)]) {
        const Rect& r = st.scissor;
        glEnable(GL_SCISSOR_TEST);
        // GL wants a width and height where the device's rectangle has right and bottom edges:
        // left 100 and right 300 become x 100 and width 200.
        glScissor(GLint(r.left), GLint(r.top), GLsizei(r.right - r.left), GLsizei(r.bottom - r.top));
    } else {
        glDisable(GL_SCISSOR_TEST);
    }
}

void GlBackend::Clear(const Device::State& st, uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    Current();
    if (!BindTargets(st)) return;
    // A clear fills the viewport, within the scissor rectangle while that is on.
    const Viewport& v = st.viewport;
    // Worked out in 64 bits, because the sum of two unsigned 32-bit values could wrap and the
    // scissor's signed edges have to be compared with them.
    int64_t left = v.x, top = v.y, right = int64_t(v.x) + v.width, bottom = int64_t(v.y) + v.height;
    if (st.rs[uint32_t(RenderState::ScissorTestEnable)]) {
        const Rect& r = st.scissor;
        left = std::max<int64_t>(left, r.left);
        top = std::max<int64_t>(top, r.top);
        right = std::min<int64_t>(right, r.right);
        bottom = std::min<int64_t>(bottom, r.bottom);
        // With no area in common there is nothing to clear, and a negative width would be an error
        // for glScissor.
        if (right <= left || bottom <= top) return;
    }
    // glClear ignores the viewport but respects the scissor, so the scissor is used to confine it.
    // With a viewport from 0 to 640 and a scissor from 100 to 800, the columns 100 to 639 are
    // cleared.
    glEnable(GL_SCISSOR_TEST);
    glScissor(GLint(left), GLint(top), GLsizei(right - left), GLsizei(bottom - top));
    GLbitfield mask = 0;
    if (flags & kClearTarget) {
        // glClear obeys the write masks left by the last draw, so each buffer to be cleared has
        // its mask opened first. The next draw sets the masks it needs again.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // The colour is packed as ARGB: 0xFF804020 gives red 128/255, green 64/255, blue 32/255
        // and alpha 1.
        glClearColor(float((color >> 16) & 255) / 255.0f, float((color >> 8) & 255) / 255.0f,
                     float(color & 255) / 255.0f, float(color >> 24) / 255.0f);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & kClearZBuffer) {
        glDepthMask(GL_TRUE);
        glClearDepth(z);
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & kClearStencil) {
        glStencilMask(0xFF);
        glClearStencil(GLint(stencil & 0xFF));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    glClear(mask);
    // Turned off again because it held the clear's rectangle; ApplyViewport decides anew for each
    // draw whether it is on.
    glDisable(GL_SCISSOR_TEST);
}

// ---- Drawing ----------------------------------------------------------------------------

void GlBackend::ApplyRasterState(const Device::State& st) {
    auto rs = [&](RenderState s) { return st.rs[uint32_t(s)]; };
    // Takes the depth buffer that BindTargets really attached, not the one in the state, since a
    // mismatched one is left out there. This therefore has to run after BindTargets.
    Surface* depth = m_attachedDepth;
    bool hasDepth = depth != nullptr;
    bool hasStencil = hasDepth && StencilBits(depth->GetDesc().format) != 0;

    if (rs(RenderState::ZEnable) && hasDepth) {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GlCompare(rs(RenderState::ZFunc)));
        glDepthMask(rs(RenderState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    } else {
        // GL also stops writing depth while the test is off, so the depth mask can stay as it was.
        glDisable(GL_DEPTH_TEST);
    }

    // Init made clockwise faces GL's front faces, so culling clockwise drops GL_FRONT and culling
    // counter-clockwise drops GL_BACK. Other values draw both sides.
    switch (rs(RenderState::CullMode)) {
    case kCullCW: glEnable(GL_CULL_FACE); glCullFace(GL_FRONT); break;
    case kCullCCW: glEnable(GL_CULL_FACE); glCullFace(GL_BACK); break;
    default: glDisable(GL_CULL_FACE); break;
    }
    uint32_t fill = rs(RenderState::FillMode);
    glPolygonMode(GL_FRONT_AND_BACK, fill == kFillPoint ? GL_POINT : fill == kFillWireframe ? GL_LINE : GL_FILL);

    if (rs(RenderState::AlphaBlendEnable)) {
        glEnable(GL_BLEND);
        glBlendFunc(GlBlend(rs(RenderState::SrcBlend)), GlBlend(rs(RenderState::DestBlend)));
        glBlendEquation(GlBlendOp(rs(RenderState::BlendOp)));
    } else {
        glDisable(GL_BLEND);
    }
    uint32_t cw = rs(RenderState::ColorWriteEnable);
    glColorMask(cw & kColorWriteRed ? GL_TRUE : GL_FALSE, cw & kColorWriteGreen ? GL_TRUE : GL_FALSE,
                cw & kColorWriteBlue ? GL_TRUE : GL_FALSE, cw & kColorWriteAlpha ? GL_TRUE : GL_FALSE);

    // Needs stencil bits in the attached buffer as well as the state. Reference and read mask are
    // shared by both sides; only the comparison and the operations can differ between them.
    if (rs(RenderState::StencilEnable) && hasStencil) {
        glEnable(GL_STENCIL_TEST);
        GLint ref = GLint(rs(RenderState::StencilRef) & 0xFF);
        GLuint mask = rs(RenderState::StencilMask);
        bool twoSided = rs(RenderState::TwoSidedStencilMode) != 0;
        glStencilFuncSeparate(GL_FRONT, GlCompare(rs(RenderState::StencilFunc)), ref, mask);
        glStencilOpSeparate(GL_FRONT, GlStencilOp(rs(RenderState::StencilFail)),
                            GlStencilOp(rs(RenderState::StencilZFail)), GlStencilOp(rs(RenderState::StencilPass)));
        if (twoSided) {
            // Counter-clockwise faces (GL's back faces here) take the CCW set.
            glStencilFuncSeparate(GL_BACK, GlCompare(rs(RenderState::CcwStencilFunc)), ref, mask);
            glStencilOpSeparate(GL_BACK, GlStencilOp(rs(RenderState::CcwStencilFail)),
                                GlStencilOp(rs(RenderState::CcwStencilZFail)),
                                GlStencilOp(rs(RenderState::CcwStencilPass)));
        } else {
            // With two-sided mode off, the back faces get the same settings as the front. GL keeps
            // the sides apart, so values from an earlier two-sided draw would otherwise remain.
            glStencilFuncSeparate(GL_BACK, GlCompare(rs(RenderState::StencilFunc)), ref, mask);
            glStencilOpSeparate(GL_BACK, GlStencilOp(rs(RenderState::StencilFail)),
                                GlStencilOp(rs(RenderState::StencilZFail)), GlStencilOp(rs(RenderState::StencilPass)));
        }
        glStencilMask(rs(RenderState::StencilWriteMask));
    } else {
        glDisable(GL_STENCIL_TEST);
    }

    // Both values travel as float bits in the integer state, so they are converted back before
    // being compared with zero.
    float bias = BitsFloat(rs(RenderState::DepthBias));
    float slope = BitsFloat(rs(RenderState::SlopeScaleDepthBias));
    if ((bias != 0.0f || slope != 0.0f) && hasDepth) {
        // Direct3D's bias is in depth units; GL's in steps of the depth buffer.
        float steps = std::ldexp(1.0f, int(std::min(DepthBits(depth->GetDesc().format), 24u)));
        glEnable(GL_POLYGON_OFFSET_FILL);
        glEnable(GL_POLYGON_OFFSET_LINE);
        glEnable(GL_POLYGON_OFFSET_POINT);
        // The slope factor passes unchanged; the constant is scaled by 2 to the depth bits. A bias
        // of 0.001 on D16 gives 0.001 * 65536, about 65.5 steps. D32 is held to 24 bits, so it
        // uses 16777216.
        glPolygonOffset(slope, bias * steps);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_POLYGON_OFFSET_LINE);
        glDisable(GL_POLYGON_OFFSET_POINT);
    }
    if (rs(RenderState::MultisampleAntialias)) glEnable(GL_MULTISAMPLE);
    else glDisable(GL_MULTISAMPLE);
}

void GlBackend::ApplySampler(uint32_t unit, const std::array<uint32_t, kSamplerStateSlots>& ss) {
    // Sampler states change rarely between draws, so an unchanged set costs one comparison and no
    // GL call.
    if (ss == m_samplerApplied[unit]) return;
    m_samplerApplied[unit] = ss;
    GLuint s = m_samplers[unit];
    uint32_t mag = ss[uint32_t(SamplerState::MagFilter)], min = ss[uint32_t(SamplerState::MinFilter)],
             mip = ss[uint32_t(SamplerState::MipFilter)];
    bool minLinear = min == kTexfLinear || min == kTexfAnisotropic;
    // GL packs the filters within and between levels into one value: linear minification with
    // point mipmaps becomes GL_LINEAR_MIPMAP_NEAREST. With no mipmap filter only the base level is
    // read. Anisotropic counts as linear here and gets its degree further down.
    GLenum minFilter = mip == kTexfNone    ? (minLinear ? GL_LINEAR : GL_NEAREST)
                       : mip == kTexfPoint ? (minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST)
                                           : (minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR);
    glSamplerParameteri(s, GL_TEXTURE_MIN_FILTER, GLint(minFilter));
    glSamplerParameteri(s, GL_TEXTURE_MAG_FILTER,
                        mag == kTexfLinear || mag == kTexfAnisotropic ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(s, GL_TEXTURE_WRAP_S, GLint(GlAddress(ss[uint32_t(SamplerState::AddressU)])));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_T, GLint(GlAddress(ss[uint32_t(SamplerState::AddressV)])));
    glSamplerParameteri(s, GL_TEXTURE_WRAP_R, GLint(GlAddress(ss[uint32_t(SamplerState::AddressW)])));
    glSamplerParameterf(s, GL_TEXTURE_LOD_BIAS, BitsFloat(ss[uint32_t(SamplerState::MipMapLodBias)]));
    if (m_anisotropy) {
        bool aniso = min == kTexfAnisotropic || mag == kTexfAnisotropic;
        // Kept between 1 and the driver's limit: asking for 16 where the limit is 8 gives 8, and 0
        // becomes 1. Without an anisotropic filter the degree goes back to 1, as the sampler
        // object may still hold a higher one.
        float a = aniso ? float(std::clamp(ss[uint32_t(SamplerState::MaxAnisotropy)], 1u, m_caps.maxAnisotropy)) : 1.0f;
        glSamplerParameterf(s, GL_TEXTURE_MAX_ANISOTROPY, a);
    }
}

void GlBackend::ApplyTextures(const Device::State& st) {
    for (uint32_t unit = 0; unit < kMaxSamplers; ++unit) {
        BaseTexture* t = st.textures[unit].Get();
        // A texture that has no native object is treated like an empty unit.
        auto* n = t ? static_cast<GlTexture*>(t->native.get()) : nullptr;
        // Unit 0 shows white when empty, as a missing texture reads in the fixed stage.
        Binding want = n ? Binding{n->name, n->target} : Binding{unit == 0 ? m_white : 0u, GL_TEXTURE_2D};
        if (want.name != m_bound[unit].name || want.target != m_bound[unit].target) {
            glActiveTexture(GL_TEXTURE0 + unit);
            // A unit has separate binding points for 2D and cube textures. When the kind changes
            // the old one is emptied, so the former texture does not stay bound beside the new
            // one.
            if (m_bound[unit].target != want.target) glBindTexture(m_bound[unit].target, 0);
            glBindTexture(want.target, want.name);
            m_bound[unit] = want;
        }
        // Applied even when the texture stays the same, since sampler states can change on their
        // own.
        ApplySampler(unit, st.ss[unit]);
    }
    // Uploads bind on a unit of their own, so they never disturb these.
    glActiveTexture(GL_TEXTURE0 + kScratchUnit);
}

bool GlBackend::ApplyVertexInput(const Device::State& st, const DrawCall& call) {
    bool used[kAttributeSlots] = {};
    for (const VertexElement& e : st.decl->Elements()) {
        // An element without a shader slot, or one whose stream has no buffer, makes the result
        // false and Draw then drops the call.
        int loc = AttributeLocation(e.usage, e.usageIndex);
        const Device::Stream& s = st.streams[e.stream];
        auto* n = s.buffer ? static_cast<GlBuffer*>(s.buffer->native.get()) : nullptr;
        if (loc < 0 || !n) return false;
        used[loc] = true;
        glBindBuffer(GL_ARRAY_BUFFER, n->name);
        // With a buffer bound GL takes the pointer as a byte offset: the stream's start plus the
        // element's place in the vertex, so 64 + 12 gives 76.
        const void* offset = reinterpret_cast<const void*>(uintptr_t(s.offset) + e.offset);
        GLsizei stride = GLsizei(s.stride);
        switch (e.type) {
        case DeclType::Float1:
        case DeclType::Float2:
        case DeclType::Float3:
        case DeclType::Float4:
            // The codes Float1 to Float4 run from 0 to 3, so the code plus one is the number of
            // components.
            glVertexAttribPointer(GLuint(loc), GLint(e.type) + 1, GL_FLOAT, GL_FALSE, stride, offset);
            break;
        // A packed ARGB colour lies in memory as blue, green, red, alpha on a little-endian
        // machine. GL_BGRA puts the channels in order, and normalising maps 0..255 to 0..1.
        case DeclType::Color: glVertexAttribPointer(GLuint(loc), GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, offset); break;
        case DeclType::UByte4: glVertexAttribPointer(GLuint(loc), 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, offset); break;
        case DeclType::UByte4N: glVertexAttribPointer(GLuint(loc), 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, offset); break;
        case DeclType::Short2: glVertexAttribPointer(GLuint(loc), 2, GL_SHORT, GL_FALSE, stride, offset); break;
        case DeclType::Short4: glVertexAttribPointer(GLuint(loc), 4, GL_SHORT, GL_FALSE, stride, offset); break;
        case DeclType::Unused: break;
        }
        glEnableVertexAttribArray(GLuint(loc));
    }
    // The vertex array object keeps its arrays from draw to draw, so slots this layout does not
    // use are switched off; they could otherwise read from a buffer of an earlier draw.
    for (int loc = 0; loc < kAttributeSlots; ++loc) {
        if (used[loc]) continue;
        glDisableVertexAttribArray(GLuint(loc));
        // What a missing element reads: white colours, zero elsewhere.
        if (loc == 6 || loc == 7) glVertexAttrib4f(GLuint(loc), 1, 1, 1, 1);
        else glVertexAttrib4f(GLuint(loc), 0, 0, 0, 1);
    }
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    if (call.indexed) {
        auto* n = st.indices ? static_cast<GlBuffer*>(st.indices->native.get()) : nullptr;
        if (!n) return false;
        // Unlike the array binding, the element binding is part of the vertex array object and has
        // to stay in place for the draw call.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, n->name);
    }
    return true;
}

// Returns the copy on later calls, or 0 after a failed attempt, and Draw then falls back to the
// tested program. SetUniformFloats and SetUniformInts keep the copy up to date once it exists.
GLuint GlBackend::Untested(Program& program, GlProgram& n) {
    if (n.untestedTried) return n.untested;
    n.untestedTried = true;
    std::string log;
    const GLuint p = LinkProgram(n.vertexSource, "#define GFX_NO_ALPHA_TEST 1\n" + n.fragmentSource, log);
    // The one attempt is over, whatever came of it, so the sources are no longer needed.
    n.vertexSource.clear();
    n.fragmentSource.clear();
    if (!p) return 0;
    // Each uniform block at the binding the program's block of that name has.
    for (size_t i = 0; i < program.m_blocks.size() && i < 4; ++i) {
        // Looked up by name because the copy may number its blocks differently, or lack one that
        // only the alpha test used.
        const GLuint block = glGetUniformBlockIndex(p, program.m_blocks[i].c_str());
        if (block != GL_INVALID_INDEX) glUniformBlockBinding(p, block, GLuint(i));
    }
    // The values the program holds go over element by element.
    GLint previous = 0;
    // glUniform calls act on the program in use, so the copy is put in use for a while and the
    // previous program restored at the end. That keeps m_usedProgram true although UseProgram is
    // bypassed.
    glGetIntegerv(GL_CURRENT_PROGRAM, &previous);
    glUseProgram(p);
    for (const UniformInfo& u : program.m_uniforms) {
        const GLint base = glGetUniformLocation(p, u.name.c_str());
        if (base < 0) continue;   // not used without the test (gfx_AlphaTest itself)
        // The two programs may place the same uniform at different locations, so the pair is
        // recorded for later updates.
        n.untestedLocations[u.location] = base;
        // glGetUniform reads one array element at a time, so each is addressed by its own name,
        // such as "bones[2]". Elements missing from either program are passed over.
        for (uint32_t k = 0; k < u.arraySize; ++k) {
            const std::string element = u.arraySize > 1 ? u.name + "[" + std::to_string(k) + "]" : u.name;
            const GLint from = glGetUniformLocation(n.name, element.c_str());
            const GLint to = glGetUniformLocation(p, element.c_str());
            if (from < 0 || to < 0) continue;
            float f[16];
            GLint iv[4];
            switch (u.type) {
            case UniformType::Float: glGetUniformfv(n.name, from, f); glUniform1fv(to, 1, f); break;
            case UniformType::Vec2: glGetUniformfv(n.name, from, f); glUniform2fv(to, 1, f); break;
            case UniformType::Vec3: glGetUniformfv(n.name, from, f); glUniform3fv(to, 1, f); break;
            case UniformType::Vec4: glGetUniformfv(n.name, from, f); glUniform4fv(to, 1, f); break;
            // Copied without transposing, because GL returns the matrix in the column order it
            // stores. The rows were already turned when SetUniformFloats set it.
            case UniformType::Mat4: glGetUniformfv(n.name, from, f); glUniformMatrix4fv(to, 1, GL_FALSE, f); break;
            case UniformType::Int:
            case UniformType::Bool:
            case UniformType::Sampler2D:
            case UniformType::SamplerCube: glGetUniformiv(n.name, from, iv); glUniform1iv(to, 1, iv); break;
            default: break;
            }
        }
    }
    // The copy's location of the pixel offset can differ from the program's, so
    // ApplyConventionUniforms keeps the two apart.
    n.untestedPixelOffset = glGetUniformLocation(p, "gfx_PixelOffset");
    glUseProgram(GLuint(previous));
    n.untested = p;
    return p;
}

void GlBackend::ApplyConventionUniforms(const Device::State& st, GlProgram& p, bool untested) {
    // The values go to the program in use, so Draw has to select the matching one, tested or not,
    // before calling this.
    const int pixelOffset = untested ? p.untestedPixelOffset : p.pixelOffset;
    if (pixelOffset >= 0) {
        float ox, oy;
        PixelOffset(st.viewport, ox, oy);
        glUniform2f(pixelOffset, ox, oy);
    }
    if (!untested && p.alphaTest >= 0) {
        // A test that is off is sent as the comparison "always", so the shader needs no separate
        // switch. The reference uses the low 8 bits: 128 is sent as 128/255, about 0.502.
        bool on = st.rs[uint32_t(RenderState::AlphaTestEnable)] != 0;
        glUniform2f(p.alphaTest, float(on ? st.rs[uint32_t(RenderState::AlphaFunc)] : kCmpAlways),
                    float(st.rs[uint32_t(RenderState::AlphaRef)] & 0xFF) / 255.0f);
    }
}

const GlBackend::FfProgram* GlBackend::FixedFunctionProgram(const FixedFunctionKey& key) {
    const auto found = m_ffPrograms.find(key.Packed());
    // An entry with name 0 records an earlier failure and gives null without another attempt.
    if (found != m_ffPrograms.end()) return found->second.name ? &found->second : nullptr;
    std::string log;
    // The entry is created before linking, so that a failure leaves its mark under the key too.
    FfProgram& f = m_ffPrograms[key.Packed()];
    f.name = LinkFixedFunction(key, log);
    if (!f.name) {
        // Said once: the key stays, without a program, and its draws are dropped.
        LogLine("The fixed-function shaders do not build: " + log);
        return nullptr;
    }
    const GLuint p = f.name;
    f.wvp = glGetUniformLocation(p, "u_wvp");
    f.wv = glGetUniformLocation(p, "u_wv");
    f.viewport = glGetUniformLocation(p, "u_viewport");
    f.pixelOffset = glGetUniformLocation(p, "u_pixelOffset");
    f.fogRange = glGetUniformLocation(p, "u_fogRange");
    f.fogColor = glGetUniformLocation(p, "u_fogColor");
    f.alphaRef = glGetUniformLocation(p, "u_alphaRef");
    // The texture unit is set once, since u_tex0 reads from unit 0 in all draws, and the program
    // has to be in use for it.
    UseProgram(p);
    glUniform1i(glGetUniformLocation(p, "u_tex0"), 0);
    return &f;
}

bool GlBackend::ApplyFixedFunction(const Device::State& st) {
    auto rs = [&](RenderState s) { return st.rs[uint32_t(s)]; };
    // A layout with PositionT brings vertices already in screen space, so the shader is built for
    // that case and gets the viewport to convert from.
    const bool pretransformed = st.decl->Find(DeclUsage::PositionT, 0) != nullptr;
    // Fog takes part when the switch is on and either the vertex or the table mode is linear.
    // Exponential modes draw without fog.
    const bool fog = rs(RenderState::FogEnable) &&
                     (rs(RenderState::FogVertexMode) == kFogLinear || rs(RenderState::FogTableMode) == kFogLinear);
    BaseTexture* t0 = st.textures[0].Get();
    const auto& s0 = st.tss[0];
    const uint32_t colorStage[3] = {s0[uint32_t(TextureStageState::ColorOp)], s0[uint32_t(TextureStageState::ColorArg1)],
                                    s0[uint32_t(TextureStageState::ColorArg2)]};
    const uint32_t alphaStage[3] = {s0[uint32_t(TextureStageState::AlphaOp)], s0[uint32_t(TextureStageState::AlphaArg1)],
                                    s0[uint32_t(TextureStageState::AlphaArg2)]};
    // With the test off the function is put as "always" whatever the state holds, so draws that
    // differ only in an unused function share one program.
    const uint32_t alphaFunc = rs(RenderState::AlphaTestEnable) ? rs(RenderState::AlphaFunc) : kCmpAlways;
    // The key covers the choices compiled into the shader, while matrices, fog values and the
    // alpha reference are uniforms set below. Stage 0 counts as textured only for a 2D texture
    // that has a native object.
    const FixedFunctionKey key(rs(RenderState::ShadeMode) == kShadeFlat, pretransformed, rs(RenderState::Lighting) != 0,
                               fog, t0 && !t0->IsCube() && t0->native, colorStage, alphaStage, alphaFunc);
    const FfProgram* f = FixedFunctionProgram(key);
    if (!f) return false;
    UseProgram(f->name);
    // Row vectors are multiplied from the left, so the order reads world, view, projection. The
    // matrices lie in memory row by row and GL expects columns, hence the GL_TRUE in the uploads.
    Matrix4 wv = Multiply(st.world, st.view);
    Matrix4 wvp = Multiply(wv, st.projection);
    glUniformMatrix4fv(f->wvp, 1, GL_TRUE, &wvp.m[0][0]);
    glUniformMatrix4fv(f->wv, 1, GL_TRUE, &wv.m[0][0]);
    const Viewport& v = st.viewport;
    glUniform4f(f->viewport, float(v.x), float(v.y), float(v.width), float(v.height));
    float ox, oy;
    PixelOffset(v, ox, oy);
    glUniform2f(f->pixelOffset, ox, oy);
    // Start and end are stored as float bits in the integer states, while the fog colour is a
    // packed integer.
    glUniform2f(f->fogRange, BitsFloat(rs(RenderState::FogStart)), BitsFloat(rs(RenderState::FogEnd)));
    uint32_t fc = rs(RenderState::FogColor);
    glUniform3f(f->fogColor, float((fc >> 16) & 255) / 255.0f, float((fc >> 8) & 255) / 255.0f,
                float(fc & 255) / 255.0f);
    glUniform1f(f->alphaRef, float(rs(RenderState::AlphaRef) & 0xFF) / 255.0f);
    return true;
}

void GlBackend::Draw(const Device::State& st, const DrawCall& call) {
    Current();
    // Without a vertex declaration or a complete framebuffer the draw is dropped before more state
    // is touched. BindTargets also has to come first because the raster state depends on the depth
    // buffer it attached.
    if (!st.decl || !BindTargets(st)) return;
    ApplyViewport(st);
    ApplyRasterState(st);
    ApplyTextures(st);
    if (!ApplyVertexInput(st, call)) return;
    if (Program* p = st.program.Get()) {
        auto* n = static_cast<GlProgram*>(p->native.get());
        if (!n) return;
        // A test whose function is "always" rejects nothing, so it counts as off and the copy
        // without discard can be used.
        const bool testing = st.rs[uint32_t(RenderState::AlphaTestEnable)] != 0 &&
                             st.rs[uint32_t(RenderState::AlphaFunc)] != kCmpAlways;
        // Gives 0 when the test is on, when the program has no alpha test uniform, or when the
        // copy could not be linked; the program itself is used in those cases.
        const GLuint untested = !testing && n->alphaTest >= 0 ? Untested(*p, *n) : 0;
        UseProgram(untested ? untested : n->name);
        ApplyConventionUniforms(st, *n, untested != 0);
    } else if (!ApplyFixedFunction(st)) {
        return;
    }
    GLenum mode = GlPrimitive(call.type);
    if (call.indexed) {
        GLenum type = st.indices->IndexSize() == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
        // GL wants the start as a byte offset into the index buffer: index 100 with 2-byte indices
        // begins at byte 200. The base vertex is added to each index as it is read.
        const void* offset = reinterpret_cast<const void*>(uintptr_t(call.start) * st.indices->IndexSize());
        glDrawElementsBaseVertex(mode, GLsizei(call.count), type, offset, call.baseVertex);
    } else {
        glDrawArrays(mode, GLint(call.start), GLsizei(call.count));
    }
}

// ---- Copies -----------------------------------------------------------------------------

GLuint GlBackend::Resolved(Surface& s) {
    if (s.GetRole() == Surface::Role::TextureLevel) return 0;
    auto* n = static_cast<GlSurface*>(s.native.get());
    if (!n) return 0;
    // A surface with one sample already is a texture, so it is returned without a copy.
    if (n->texture) return n->texture;
    const SurfaceDesc& d = s.GetDesc();
    // One texture serves all resolves and is remade only when the size changes, so the name
    // returned holds the picture only until the next resolve.
    if (!m_resolveTex || m_resolveW != d.width || m_resolveH != d.height) {
        if (!m_resolveTex) glGenTextures(1, &m_resolveTex);
        glBindTexture(GL_TEXTURE_2D, m_resolveTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(d.width), GLsizei(d.height), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        m_resolveW = d.width;
        m_resolveH = d.height;
    }
    // Leaves m_readFbo and m_blitFbo bound and attached to its own source and result, so the
    // callers bind and attach again afterwards.
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    AttachColour(GL_READ_FRAMEBUFFER, &s);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_blitFbo);
    glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_resolveTex, 0);
    // Blitting from several samples to one averages them. Source and destination rectangles have
    // to match for this, so scaling is left to a second step.
    glBlitFramebuffer(0, 0, GLint(d.width), GLint(d.height), 0, 0, GLint(d.width), GLint(d.height),
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return m_resolveTex;
}

Result GlBackend::StretchRect(Surface& src, const Rect& s, Surface& dst, const Rect& d, bool linear) {
    Current();
    m_attachedColour = nullptr;   // the draw framebuffer is rebound below
    // A blit into a framebuffer is cut by the scissor test, and the last draw may have left that
    // on.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    bool scaled = (s.right - s.left) != (d.right - d.left) || (s.bottom - s.top) != (d.bottom - d.top);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    // GL neither scales while it resolves nor copies freely between multisampled surfaces, so in
    // these cases the source goes through a plain texture first. A copy of equal size into a plain
    // target resolves directly in the blit.
    if (MultiSampled(src) && (scaled || MultiSampled(dst))) {
        GLuint tex = Resolved(src);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    } else if (!AttachColour(GL_READ_FRAMEBUFFER, &src)) {
        return Result::InvalidCall;
    }
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_blitFbo);
    if (!AttachColour(GL_DRAW_FRAMEBUFFER, &dst)) return Result::InvalidCall;
    // Both pictures keep row 0 at the top, so the rectangles copy as given.
    glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom, GL_COLOR_BUFFER_BIT,
                      linear && scaled ? GL_LINEAR : GL_NEAREST);
    // Puts the draw framebuffer back for both reading and drawing, as the copy left two others
    // bound.
    glBindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
    return Result::Ok;
}

Result GlBackend::UpdateSurface(Surface& src, const Rect& r, Surface& dst, const Point& at) {
    Current();
    GlFormat f;
    // The source's pixels are read from system memory, so it is the source format that describes
    // the data; GL converts to whatever the destination stores.
    if (!GlFormatOf(src.GetDesc().format, f)) return Result::InvalidCall;
    GLuint tex = 0;
    GLenum target = GL_TEXTURE_2D;
    GLint level = 0;
    if (dst.GetRole() == Surface::Role::TextureLevel) {
        BaseTexture* t = dst.Container();
        auto* n = t ? static_cast<GlTexture*>(t->native.get()) : nullptr;
        if (!n) return Result::InvalidCall;
        tex = n->name;
        target = t->IsCube() ? GLenum(GL_TEXTURE_CUBE_MAP_POSITIVE_X + dst.Face()) : GL_TEXTURE_2D;
        level = GLint(dst.Level());
        // Binding uses the texture's own target, the whole cube map for a cube, while the upload
        // below names the single face.
        glBindTexture(n->target, tex);
    } else {
        auto* n = static_cast<GlSurface*>(dst.native.get());
        if (!n || !n->texture) return Result::InvalidCall;   // multisampled back buffers take no uploads
        tex = n->texture;
        glBindTexture(GL_TEXTURE_2D, tex);
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The row length is that of the whole source, so a smaller rectangle steps correctly from row
    // to row; the skips move its start to the corner.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, GLint(src.GetDesc().width));
    glPixelStorei(GL_UNPACK_SKIP_ROWS, r.top);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, r.left);
    glTexSubImage2D(target, level, at.x, at.y, r.right - r.left, r.bottom - r.top, f.format, f.type,
                    src.Pixels().data());
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glBindTexture(target == GL_TEXTURE_2D ? GL_TEXTURE_2D : GL_TEXTURE_CUBE_MAP, 0);
    return Result::Ok;
}

Result GlBackend::ReadSurface(Surface& s, std::vector<uint32_t>& argb) {
    Current();
    const SurfaceDesc& d = s.GetDesc();
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
    if (MultiSampled(s)) {
        // Samples cannot be read back directly, so the resolved texture is attached and read in
        // place of the surface.
        GLuint tex = Resolved(s);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
        glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    } else if (!AttachColour(GL_READ_FRAMEBUFFER, &s)) {
        return Result::InvalidCall;
    }
    argb.assign(size_t(d.width) * d.height, 0);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // BGRA bytes read as 32-bit words on a little-endian machine give 0xAARRGGBB, as the name of
    // the parameter says. Rows arrive top first because targets are drawn that way.
    glReadPixels(0, 0, GLsizei(d.width), GLsizei(d.height), GL_BGRA, GL_UNSIGNED_BYTE, argb.data());
    glBindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
    // Formats without alpha read as opaque.
    if (d.format == Format::X8R8G8B8 || d.format == Format::R5G6B5 || d.format == Format::X1R5G5B5)
        for (uint32_t& p : argb) p |= 0xFF000000u;
    // Float targets read the way they are sampled: the channels they lack as 1.
    if (d.format == Format::R32F)
        for (uint32_t& p : argb) p |= 0xFF00FFFFu;
    // Red lies in bits 16 to 23 and green in bits 8 to 15, so the mask fills alpha and blue and
    // leaves the two stored channels alone.
    if (d.format == Format::G16R16F)
        for (uint32_t& p : argb) p |= 0xFF0000FFu;
    return Result::Ok;
}

Result GlBackend::Present(Surface& backBuffer, const GammaRamp& ramp) {
    Current();
    int ww = 0, wh = 0;
    SDL_GL_GetDrawableSize(m_window, &ww, &wh);
    // A window without area has nothing to show, and that is reported as success, not as a
    // failure.
    if (ww <= 0 || wh <= 0) return Result::Ok;
    const SurfaceDesc& d = backBuffer.GetDesc();
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    const GammaRamp identity = IdentityGammaRamp();
    bool needRamp = std::memcmp(&ramp, &identity, sizeof ramp) != 0;
    // The display's own ramp where full screen allows it; our pass otherwise.
    if (m_fullscreen && (needRamp || m_sdlGamma)) {
        bool applied = SDL_SetWindowGammaRamp(m_window, ramp.red, ramp.green, ramp.blue) == 0;
        m_sdlGamma = applied && needRamp;
        if (applied) needRamp = false;
    }
    // The picture keeps its aspect in a window of another shape (full screen
    // on a wide display): it is fitted in the middle, the bars left black.
    const PictureRect fit = FitIntoWindow(d.width, d.height, ww, wh);
    // True only when each picture pixel lands on one window pixel, which allows nearest filtering
    // and a direct resolve.
    bool sameSize = fit.width == ww && fit.height == wh && uint32_t(ww) == d.width && uint32_t(wh) == d.height;
    // The bars are painted by clearing the whole window buffer, since the picture covers the rest.
    // Without it they would show old contents.
    if (fit.width != ww || fit.height != wh) {
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The window's row 0 is its bottom: the rectangle's top in its rows.
    const GLint fitTop = wh - fit.y;
    // For a picture at y 32 and 960 high in a window of 1024 rows, the top is at 992 and the
    // bottom at 32, counted from the window's lowest row.
    const GLint fitBottom = wh - fit.y - fit.height;
    if (!needRamp) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
        // A multisampled source cannot be scaled or flipped to a different size in one blit, so it
        // is resolved first.
        if (MultiSampled(backBuffer) && !sameSize) {
            GLuint tex = Resolved(backBuffer);
            glBindFramebuffer(GL_READ_FRAMEBUFFER, m_readFbo);
            glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
            glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
        } else if (!AttachColour(GL_READ_FRAMEBUFFER, &backBuffer)) {
            return Result::InvalidCall;
        }
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // The window's row 0 is its bottom: the picture goes in upside down.
        glBlitFramebuffer(0, 0, GLint(d.width), GLint(d.height), fit.x, fitTop, fit.x + fit.width, fitBottom,
                          GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    } else {
        // The ramp texture is filled again only when the values differ from those last uploaded;
        // the flag covers the time before the first upload.
        if (!m_rampValid || std::memcmp(&ramp, &m_rampUploaded, sizeof ramp) != 0) {
            // The texture wants the three channels of an entry side by side, while the ramp keeps
            // each channel in an array of its own.
            uint16_t rgb[256 * 3];
            for (int i = 0; i < 256; ++i) {
                rgb[i * 3] = ramp.red[i];
                rgb[i * 3 + 1] = ramp.green[i];
                rgb[i * 3 + 2] = ramp.blue[i];
            }
            glBindTexture(GL_TEXTURE_2D, m_rampTexture);
            // The entries are 16 bits wide, so the alignment is 2; a row is 256 * 6 = 1536 bytes
            // without padding.
            glPixelStorei(GL_UNPACK_ALIGNMENT, 2);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
            glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 256, 1, GL_RGB, GL_UNSIGNED_SHORT, rgb);
            m_rampUploaded = ramp;
            m_rampValid = true;
        }
        GLuint picture = Resolved(backBuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(fit.x, fitBottom, fit.width, fit.height);
        glDepthRange(0.0, 1.0);
        // State left by the last draw would act on this pass as well, so tests, blending and
        // culling are turned off. The next draw sets its own state again.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_POLYGON_OFFSET_FILL);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        UseProgram(m_presentProgram);
        for (GLuint unit : {0u, 1u}) {
            glActiveTexture(GL_TEXTURE0 + unit);
            // The sampler objects override a texture's own parameters and hold the last draw's
            // settings. Without them the nearest filter set on the ramp in Init takes effect.
            glBindSampler(unit, 0);
            glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
            glBindTexture(GL_TEXTURE_2D, unit == 0 ? picture : m_rampTexture);
        }
        glDrawArrays(GL_TRIANGLES, 0, 3);
        for (GLuint unit : {0u, 1u}) {
            glBindSampler(unit, m_samplers[unit]);
            // The cache records what this pass left bound, so the next ApplyTextures sees the
            // difference and binds the draw's textures again.
            m_bound[unit] = Binding{unit == 0 ? picture : m_rampTexture, GL_TEXTURE_2D};
        }
        glActiveTexture(GL_TEXTURE0 + kScratchUnit);
    }
    if (m_capture) {
        // The window's rows run bottom-up: read them into top-first order.
        m_capture->assign(size_t(ww) * size_t(wh), 0);
        // Read before the swap, because the contents of the back buffer are undefined after it.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        for (int y = 0; y < wh; ++y)
            glReadPixels(0, wh - 1 - y, ww, 1, GL_BGRA, GL_UNSIGNED_BYTE, m_capture->data() + size_t(y) * size_t(ww));
    }
    SDL_GL_SwapWindow(m_window);
    // The other methods expect the draw framebuffer to be bound between calls, and this method has
    // bound the window instead.
    glBindFramebuffer(GL_FRAMEBUFFER, m_drawFbo);
    m_attachedColour = nullptr;   // rebind the targets at the next draw
    m_attachedColourNative = nullptr;
    return Result::Ok;
}

// ---- Uniforms ---------------------------------------------------------------------------

void GlBackend::SetUniformFloats(Program& program, const UniformInfo& u, const float* v, uint32_t count) {
    auto* n = static_cast<GlProgram*>(program.native.get());
    if (!n) return;
    Current();
    const GLsizei c = GLsizei(count);
    auto set = [&](GLint location) {
        switch (u.type) {
        case UniformType::Float: glUniform1fv(location, c, v); break;
        case UniformType::Vec2: glUniform2fv(location, c, v); break;
        case UniformType::Vec3: glUniform3fv(location, c, v); break;
        case UniformType::Vec4: glUniform4fv(location, c, v); break;
        // Callers give matrices row by row, so GL is asked to transpose them, as in the
        // fixed-function path.
        case UniformType::Mat4: glUniformMatrix4fv(location, c, GL_TRUE, v); break;
        default: break;
        }
    };
    UseProgram(n->name);
    set(u.location);
    // Once the copy without the alpha test exists it gets each value too, so that draws can change
    // between the two programs and see the same uniforms.
    if (n->untested) {
        auto at = n->untestedLocations.find(u.location);
        // Uniforms the copy does not use, the alpha test's own for one, have no entry and are set
        // in the program alone.
        if (at != n->untestedLocations.end()) {
            UseProgram(n->untested);
            set(at->second);
        }
    }
}

void GlBackend::SetUniformInts(Program& program, const UniformInfo& u, const int32_t* v, uint32_t count) {
    auto* n = static_cast<GlProgram*>(program.native.get());
    if (!n) return;
    Current();
    UseProgram(n->name);
    // Integers are sent as an array of single values, which also suits booleans and the texture
    // units of samplers.
    glUniform1iv(u.location, GLsizei(count), v);
    if (n->untested) {
        auto at = n->untestedLocations.find(u.location);
        if (at != n->untestedLocations.end()) {
            UseProgram(n->untested);
            glUniform1iv(at->second, GLsizei(count), v);
        }
    }
}

void GlBackend::SetUniformBlock(Program& program, int block, const void* data, uint32_t bytes) {
    // Blocks past the four buffers are ignored, in line with the limit in CreateProgram.
    if (!program.native || block < 0 || block >= 4) return;
    Current();
    glBindBuffer(GL_UNIFORM_BUFFER, m_ubo[block]);
    // After a block of 256 bytes, one of 64 overwrites the first 64 and the buffer keeps its size.
    // Shrinking it could leave it smaller than the block a shader declares, which GL does not
    // allow for a draw.
    if (GLsizeiptr(bytes) > m_uboBytes[block]) {
        glBufferData(GL_UNIFORM_BUFFER, GLsizeiptr(bytes), data, GL_DYNAMIC_DRAW);
        m_uboBytes[block] = GLsizeiptr(bytes);
    } else {
        glBufferSubData(GL_UNIFORM_BUFFER, 0, GLsizeiptr(bytes), data);
    }
    // The buffer belongs to the block number, not to the program, so filling block 0 for one
    // program replaces what another reads at the same binding point.
    glBindBufferBase(GL_UNIFORM_BUFFER, GLuint(block), m_ubo[block]);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

namespace {
// Defined down here because it needs the complete class, while the native objects call it from
// further up.
void Forget(GlBackend* owner) {
    if (owner) owner->ForgetBindings();
}
} // namespace

std::unique_ptr<Backend> MakeGlBackend(WindowHandle window) {
    if (!window) return nullptr;
    RequestCoreContextAttributes();
    SDL_GLContext ctx = SDL_GL_CreateContext(Sdl(window));
    if (!ctx) {
        LogLine(std::string("No OpenGL 3.3 core context on the window: ") + SDL_GetError());
        return nullptr;
    }
    PinLoadedLibraries();
    auto backend = std::make_unique<GlBackend>(Sdl(window), ctx);
    // When Init fails, the unique_ptr destroys the back end, and its destructor deletes the
    // context, so nothing is left on the window.
    if (!backend->Init()) return nullptr;
    return backend;
}

} // namespace plat::gfx

// The device's front end: states, checks, the call record and the loss
// state machine, the same for both back ends.
#include "platform/gfx/Device.h"

#include "platform/Log.h"
#include "platform/gfx/Backend.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace plat::gfx {
namespace {

// Validates each device call, keeps the current pipeline state in m_state, and hands drawing,
// copying and storage to the back end. A setter checks its arguments, records a line of text when
// the back end is the recording one, then stores the value; drawing calls pass the whole state on.
// Resources are numbered and entered in m_resources as they are created, so a reset can find what
// is still held and the destructor can detach survivors. Loss is tracked in m_coop: after a loss,
// drawing is skipped until Reset succeeds. Graphics checks the requested mode, then builds a
// device in a fixed order: configure, back buffer, default states.
std::string Fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
// Text is cut at 255 characters plus the terminator, because vsnprintf never writes past the
// buffer. That bounds every line built here, including those holding a uniform's name.
std::string Fmt(const char* f, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, f);
    std::vsnprintf(buf, sizeof buf, f, ap);
    va_end(ap);
    return buf;
}

const char* PrimitiveName(PrimitiveType t) {
    switch (t) {
    case PrimitiveType::PointList: return "POINTLIST";
    case PrimitiveType::LineList: return "LINELIST";
    case PrimitiveType::LineStrip: return "LINESTRIP";
    case PrimitiveType::TriangleList: return "TRIANGLELIST";
    case PrimitiveType::TriangleStrip: return "TRIANGLESTRIP";
    case PrimitiveType::TriangleFan: return "TRIANGLEFAN";
    }
    // Reached only by a value outside the enumeration. The draw calls test ValidPrimitive first,
    // so their records do not show it.
    return "?";
}

// Works on the raw number because a caller can cast any integer to the enumeration. Values 1 to 6
// pass; 0 and 7 are refused before a vertex count is worked out from them.
bool ValidPrimitive(PrimitiveType t) { return uint32_t(t) >= 1 && uint32_t(t) <= 6; }

// Builds the surface names used in the call record. The back buffer carries no number, so its name
// stays the same although MakeBackBuffer gives it a new id on each reset. A texture level reads as
// id, face and level, for example texture#7.0.2 for face 0, level 2.
std::string SurfaceName(const Surface* s) {
    if (!s) return "null";
    switch (s->GetRole()) {
    case Surface::Role::BackBuffer: return "backbuffer";
    case Surface::Role::DepthStencil: return Fmt("depth#%u", s->Id());
    case Surface::Role::Offscreen: return Fmt("surface#%u", s->Id());
    case Surface::Role::TextureLevel: return Fmt("texture#%u.%u.%u", s->Id(), s->Face(), s->Level());
    }
    return "?";
}

// The back buffer always qualifies, and a texture level does only if it was created with the
// render target usage. Offscreen and depth surfaces are refused, so SetRenderTarget and both ends
// of StretchRect can rely on a colour surface that can be drawn to.
bool UsableColourTarget(const Surface* s) {
    if (!s) return false;
    if (s->GetRole() == Surface::Role::BackBuffer) return true;
    return s->GetRole() == Surface::Role::TextureLevel && (s->GetDesc().usage & kUsageRenderTarget);
}

// An explicit list, so a format added to the enumeration is refused by CreateTexture and
// CreateCubeTexture until it is named here. Depth formats fall to the default and are refused as
// textures.
bool SupportedTextureFormat(Format f) {
    switch (f) {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
    case Format::R5G6B5:
    case Format::X1R5G5B5:
    case Format::A1R5G5B5:
    case Format::R32F:
    case Format::G16R16F:
    case Format::DXT1:
    case Format::DXT3:
    case Format::DXT5: return true;
    default: return false;
    }
}

// One limit for texture edges, depth and offscreen surfaces and back buffers. GetDeviceCaps
// reports no more than this, so a change here moves both the checks and what callers are told.
constexpr uint32_t kMaxTextureSize = 8192;

} // namespace

// ---- Construction -----------------------------------------------------------------

Device::Device(std::unique_ptr<Backend> backend, std::shared_ptr<RecordingScript> script)
    : m_backend(std::move(backend)), m_script(std::move(script)), m_gamma(IdentityGammaRamp()) {
    // Decided once, from the back end the device starts with. WrapBackend does not look again, so
    // a wrapper leaves recording as it was.
    m_recording = m_backend->Kind() == BackendKind::Recording;
}

Device::~Device() {
    // The device's own references go first, so that what remains in m_resources afterwards is held
    // by somebody else.
    DropBindings();
    m_backBuffer.Reset();
    m_autoDepth.Reset();
    m_fvfDecls.clear();
    // Whatever callers still hold outlives the device: it lets go of its GPU
    // storage now and of the device pointer, so a late Release is harmless.
    for (Resource* r : m_resources) {
        // GPU storage is released while m_backend still exists, since members are destroyed only
        // after this body ends.
        r->native.reset();
        r->m_device = nullptr;
        if (r->Kind() == ResourceKind::Texture || r->Kind() == ResourceKind::CubeTexture) {
            auto* t = static_cast<BaseTexture*>(r);
            // The surfaces of a texture's levels keep a device pointer of their own, so it has to
            // be cleared separately from the texture's. Entries may be null and are skipped.
            for (Surface* s : t->m_surfaces)
                if (s) s->m_device = nullptr;
        }
    }
    m_resources.clear();
}

BackendKind Device::Kind() const { return m_backend->Kind(); }

// The set holds plain pointers and adds no reference. It exists so that Reset and the destructor
// can walk the live resources, and an entry must therefore leave through Unregister before its
// object is freed.
void Device::Register(Resource* r) { m_resources.insert(r); }

void Device::Unregister(Resource* r) {
    m_resources.erase(r);
    r->native.reset();
}

template <class T>
Result Device::Finish(T* resource, Ref<T>& out) {
    // Gives the resource its number, enters it in the set and moves the first reference into out.
    // The counter only rises, so a number in the call record is not handed out again by this
    // device when a resource dies. It cannot report failure, which lets creators that need no back
    // end storage return its result directly.
    resource->m_id = m_nextId++;
    Register(resource);
    out = Ref<T>::Adopt(resource);
    return Result::Ok;
}

void Device::Record(CallKind kind, std::string text) {
    if (m_recording) m_calls.Add(kind, std::move(text));
}

// Writes the defaults straight into m_state, so none of them appear in the call record. It also
// binds the back buffer and automatic depth surface, so it must run after MakeBackBuffer and after
// m_params is set. Textures, streams, indices, program and declaration are untouched here; Reset
// clears those with DropBindings beforehand.
void Device::SetDefaultStates() {
    auto& rs = m_state.rs;
    // Every state starts at zero and the lines below name those that need a particular value. A
    // state not listed, such as alpha blending, is therefore off or zero.
    rs.fill(0);
    auto set = [&](RenderState s, uint32_t v) { rs[uint32_t(s)] = v; };
    set(RenderState::ZEnable, m_params.enableAutoDepthStencil ? 1 : 0);
    set(RenderState::FillMode, kFillSolid);
    set(RenderState::ShadeMode, kShadeGouraud);
    set(RenderState::ZWriteEnable, 1);
    set(RenderState::SrcBlend, kBlendOne);
    set(RenderState::DestBlend, kBlendZero);
    set(RenderState::CullMode, kCullCCW);
    set(RenderState::ZFunc, kCmpLessEqual);
    set(RenderState::AlphaFunc, kCmpAlways);
    set(RenderState::FogEnd, FloatBits(1.0f));
    set(RenderState::StencilFail, kStencilKeep);
    set(RenderState::StencilZFail, kStencilKeep);
    set(RenderState::StencilPass, kStencilKeep);
    set(RenderState::StencilFunc, kCmpAlways);
    set(RenderState::StencilMask, 0xFFFFFFFFu);
    set(RenderState::StencilWriteMask, 0xFFFFFFFFu);
    set(RenderState::Clipping, 1);
    set(RenderState::Lighting, 1);
    set(RenderState::ColorVertex, 1);
    set(RenderState::MultisampleAntialias, 1);
    set(RenderState::ColorWriteEnable, 0xF);
    set(RenderState::BlendOp, kBlendOpAdd);
    set(RenderState::CcwStencilFail, kStencilKeep);
    set(RenderState::CcwStencilZFail, kStencilKeep);
    set(RenderState::CcwStencilPass, kStencilKeep);
    set(RenderState::CcwStencilFunc, kCmpAlways);

    // Only stage 0 is active: its colour is the texture multiplied by the current colour and its
    // alpha is the texture's alone. The other stages are disabled, and each stage starts with the
    // texture coordinate set of its own number, so stage 3 reads set 3.
    for (uint32_t st = 0; st < kMaxTextureStages; ++st) {
        auto& t = m_state.tss[st];
        t.fill(0);
        t[uint32_t(TextureStageState::ColorOp)] = st == 0 ? kTopModulate : kTopDisable;
        t[uint32_t(TextureStageState::ColorArg1)] = kTaTexture;
        t[uint32_t(TextureStageState::ColorArg2)] = kTaCurrent;
        t[uint32_t(TextureStageState::AlphaOp)] = st == 0 ? kTopSelectArg1 : kTopDisable;
        t[uint32_t(TextureStageState::AlphaArg1)] = kTaTexture;
        t[uint32_t(TextureStageState::AlphaArg2)] = kTaCurrent;
        t[uint32_t(TextureStageState::TexCoordIndex)] = st;
    }
    for (auto& s : m_state.ss) {
        s.fill(0);
        s[uint32_t(SamplerState::AddressU)] = kAddressWrap;
        s[uint32_t(SamplerState::AddressV)] = kAddressWrap;
        s[uint32_t(SamplerState::AddressW)] = kAddressWrap;
        s[uint32_t(SamplerState::MagFilter)] = kTexfPoint;
        s[uint32_t(SamplerState::MinFilter)] = kTexfPoint;
        s[uint32_t(SamplerState::MipFilter)] = kTexfNone;
        s[uint32_t(SamplerState::MaxAnisotropy)] = 1;
    }
    m_state.world = m_state.view = m_state.projection = Matrix4{};
    m_state.renderTarget = m_backBuffer;
    m_state.depthStencil = m_autoDepth;
    // Viewport and scissor both cover the whole back buffer, matching the target bound just above.
    m_state.viewport = Viewport{0, 0, m_params.backBufferWidth, m_params.backBufferHeight, 0.0f, 1.0f};
    m_state.scissor = Rect{0, 0, int32_t(m_params.backBufferWidth), int32_t(m_params.backBufferHeight)};
    m_fvf = 0;
}

// Releases the references the device holds through its current state. Reset depends on this before
// it counts held resources; otherwise a default-pool texture left bound would count against the
// caller. The declarations cached for FVF codes stay in m_fvfDecls.
void Device::DropBindings() {
    for (auto& t : m_state.textures) t.Reset();
    for (auto& s : m_state.streams) s = Stream{};
    m_state.indices.Reset();
    m_state.program.Reset();
    m_state.decl.Reset();
    m_state.renderTarget.Reset();
    m_state.depthStencil.Reset();
    m_fvf = 0;
}

// Builds the surfaces from m_params, which must already hold the wanted mode. Each member is
// filled before the back end makes its storage, so after a failure the members are not fit for
// use: CreateDevice throws the device away and Reset goes back to the old mode.
Result Device::MakeBackBuffer() {
    m_backBuffer.Reset();
    m_autoDepth.Reset();
    SurfaceDesc bd;
    bd.format = m_params.backBufferFormat;
    bd.usage = kUsageRenderTarget;
    bd.pool = Pool::Default;
    // One sample means no multisampling, so 0 and 1 are both stored as 0, while 4 stays 4.
    // CreateDepthStencilSurface uses the same rule, which lets the counts of two surfaces be
    // compared directly.
    bd.multiSamples = m_params.multiSamples > 1 ? m_params.multiSamples : 0;
    bd.width = m_params.backBufferWidth;
    bd.height = m_params.backBufferHeight;
    auto* bb = new Surface(this, Surface::Role::BackBuffer, bd);
    Finish(bb, m_backBuffer);
    if (Result r = m_backend->CreateSurface(*bb); !Succeeded(r)) return r;
    if (m_params.enableAutoDepthStencil) {
        // The depth surface starts as a copy of the back buffer's description so that size and
        // sample count match; only format and usage differ.
        SurfaceDesc dd = bd;
        dd.format = m_params.autoDepthStencilFormat;
        dd.usage = kUsageDepthStencil;
        auto* ds = new Surface(this, Surface::Role::DepthStencil, dd);
        Finish(ds, m_autoDepth);
        if (Result r = m_backend->CreateSurface(*ds); !Succeeded(r)) return r;
    }
    return Result::Ok;
}

DeviceCaps Device::GetDeviceCaps() const {
    // The device refuses textures above its own limit whatever the driver
    // could take, so it never offers more than it will make.
    DeviceCaps caps = m_backend->Caps();
    // A driver that takes 16384 is reported as 8192, while one that takes 4096 is still reported
    // as 4096.
    caps.maxTextureWidth = std::min(caps.maxTextureWidth, kMaxTextureSize);
    caps.maxTextureHeight = std::min(caps.maxTextureHeight, kMaxTextureSize);
    return caps;
}

// ---- Loss and reset ---------------------------------------------------------------

void Device::UpdateLossState() {
    // Two causes are merged here: the window being unusable and a loss forced by ForceLoss. Both
    // must be gone before the device moves on. From Lost it goes to NotReset and not straight back
    // to Ok; only a successful Reset does that.
    bool usable = m_backend->WindowUsable() && !m_forcedLoss;
    if (m_coop == Coop::Ok && !usable) {
        m_coop = Coop::Lost;
        // A loss ends any open scene, so the caller's next BeginScene is accepted, while an
        // EndScene still to come returns InvalidCall.
        m_inScene = false;
        LogLine("Graphics device lost");
    } else if (m_coop == Coop::Lost && usable) {
        m_coop = Coop::NotReset;
    }
}

Result Device::TestCooperativeLevel() {
    // A scripted answer is handed out once and leaves m_coop alone, so drawing and Present still
    // follow the real state. When the queue is empty the real state answers again.
    if (m_script && !m_script->cooperativeLevels.empty()) {
        Result r = m_script->cooperativeLevels.front();
        m_script->cooperativeLevels.pop_front();
        return r;
    }
    UpdateLossState();
    switch (m_coop) {
    case Coop::Ok: return Result::Ok;
    case Coop::Lost: return Result::DeviceLost;
    case Coop::NotReset: return Result::DeviceNotReset;
    }
    return Result::Ok;
}

// The state is updated at once, so ForceLoss(true) stops drawing from the next call.
// ForceLoss(false) with a usable window leads to NotReset, and the caller must still call Reset.
void Device::ForceLoss(bool lost) {
    m_forcedLoss = lost;
    UpdateLossState();
}

// Drops all bindings, refuses if the caller still holds default-pool resources, then rebuilds the
// back buffer in the new mode. Whatever the outcome, once past the loss check the states are back
// at their defaults, so callers must set every state and binding again even after a failure.
Result Device::Reset(const PresentParams& params) {
    UpdateLossState();
    // Returns before anything is released or recorded, so a reset tried while the window is
    // unusable leaves the bindings as they are.
    if (m_coop == Coop::Lost) return Result::DeviceLost;
    // Recorded before the outcome is known, so refused resets show up in the call record as well.
    Record(CallKind::Reset, Fmt("Reset %ux%u %s %s", params.backBufferWidth, params.backBufferHeight,
                                FormatName(params.backBufferFormat),
                                params.enableAutoDepthStencil ? FormatName(params.autoDepthStencilFormat) : "none"));
    DropBindings();
    m_inScene = false;

    // What the caller still holds in the default pool would not survive.
    size_t held = 0;
    // The back buffer and automatic depth surface are skipped because the device itself owns them.
    // They are judged by reference count below: the bindings are gone, so m_backBuffer holds the
    // only reference unless a caller has one. A surface kept from GetBackBuffer makes the count 2
    // and the reset is refused.
    for (Resource* r : m_resources) {
        if (r == m_backBuffer.Get() || r == m_autoDepth.Get()) continue;
        if (r->GetPool() == Pool::Default) ++held;
    }
    if (m_backBuffer && m_backBuffer->RefCount() > 1) ++held;
    if (m_autoDepth && m_autoDepth->RefCount() > 1) ++held;
    Result result = Result::Ok;
    // Held resources are tested first, so a scripted result stays in its queue when the reset is
    // refused for this reason. A scripted result in turn replaces the size check for that call.
    if (held) {
        LogLine(Fmt("Graphics device reset refused: %zu default-pool resources are still held", held));
        result = Result::InvalidCall;
    } else if (m_script && !m_script->resetResults.empty()) {
        result = m_script->resetResults.front();
        m_script->resetResults.pop_front();
    } else if (params.backBufferWidth == 0 || params.backBufferHeight == 0 ||
               params.backBufferWidth > kMaxTextureSize || params.backBufferHeight > kMaxTextureSize) {
        result = Result::InvalidCall;
    }
    if (Succeeded(result)) {
        PresentParams old = m_params;
        m_params = params;
        // The old surfaces are let go before the back end is configured for the new mode, and
        // MakeBackBuffer then works from the new m_params.
        m_backBuffer.Reset();
        m_autoDepth.Reset();
        result = m_backend->Configure(params);
        if (Succeeded(result)) result = MakeBackBuffer();
        if (!Succeeded(result)) {
            // Back to the old mode, so the device still has a back buffer.
            m_params = old;
            // The outcome of going back is not put into result, so the caller still gets the
            // failure of the mode it asked for.
            if (Succeeded(m_backend->Configure(old))) MakeBackBuffer();
        }
    }
    // Needed after a failure too: DropBindings has emptied the targets, and this binds the
    // surviving or rebuilt back buffer again.
    SetDefaultStates();
    // A refused reset leaves the device in NotReset even if it was Ok before the call. For
    // example, a caller that resets with one render target still alive gets InvalidCall, and
    // nothing is drawn until it releases the target and resets again.
    m_coop = Succeeded(result) ? Coop::Ok : Coop::NotReset;
    return result;
}

// ---- Resources --------------------------------------------------------------------

Result Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, Format format,
                             Pool pool, Ref<Texture>& out) {
    // The caller's old reference goes first, so out is null on every failure below. The new
    // texture stays in a local reference until the back end accepts it; on failure that reference
    // releases it on return.
    out.Reset();
    if (!width || !height || width > kMaxTextureSize || height > kMaxTextureSize) return Result::InvalidCall;
    if (!SupportedTextureFormat(format)) return Result::InvalidCall;
    // Render targets must be in the default pool, which is the pool Reset insists callers empty,
    // and block-compressed formats cannot be drawn to.
    if ((usage & kUsageRenderTarget) && (pool != Pool::Default || IsCompressedFormat(format)))
        return Result::InvalidCall;
    // Counts the levels of a full chain down to 1x1, using the longer side. For 256x64 the shifts
    // give 128, 64 and so on to 1 at a shift of 8, so full ends at 9.
    uint32_t full = 1;
    while ((std::max(width, height) >> full) > 0) ++full;
    // Zero asks for the full chain, and a larger request is cut to it rather than refused: 20
    // levels for a 256x64 texture become 9.
    if (levels == 0 || levels > full) levels = full;
    if (usage & kUsageRenderTarget) levels = 1;   // targets are drawn at one level
    auto* t = new Texture(this, ResourceKind::Texture, pool, width, height, levels, usage, format);
    Ref<Texture> ref;
    Finish(t, ref);
    if (Result r = m_backend->CreateTexture(*t); !Succeeded(r)) return r;
    out = ref;
    return Result::Ok;
}

Result Device::CreateCubeTexture(uint32_t edge, uint32_t levels, uint32_t usage, Format format, Pool pool,
                                 Ref<CubeTexture>& out) {
    // Follows the same steps as CreateTexture with one edge for both sides. An edge of 128 gives a
    // full chain of 8 levels.
    out.Reset();
    if (!edge || edge > kMaxTextureSize || !SupportedTextureFormat(format)) return Result::InvalidCall;
    if ((usage & kUsageRenderTarget) && pool != Pool::Default) return Result::InvalidCall;
    uint32_t full = 1;
    while ((edge >> full) > 0) ++full;
    if (levels == 0 || levels > full) levels = full;
    auto* t = new CubeTexture(this, ResourceKind::CubeTexture, pool, edge, edge, levels, usage, format);
    Ref<CubeTexture> ref;
    Finish(t, ref);
    if (Result r = m_backend->CreateTexture(*t); !Succeeded(r)) return r;
    out = ref;
    return Result::Ok;
}

Result Device::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, Pool pool,
                                  Ref<VertexBuffer>& out) {
    out.Reset();
    // The limit of 1 GiB also keeps lengths well inside 32 bits. Usage and FVF are stored without
    // a check here.
    if (length == 0 || length > (1u << 30)) return Result::InvalidCall;
    auto* b = new VertexBuffer(this, pool, length, usage, fvf);
    Ref<VertexBuffer> ref;
    Finish(b, ref);
    if (Result r = m_backend->CreateBuffer(*b); !Succeeded(r)) return r;
    out = ref;
    return Result::Ok;
}

Result Device::CreateIndexBuffer(uint32_t length, uint32_t usage, Format format, Pool pool,
                                 Ref<IndexBuffer>& out) {
    out.Reset();
    if (length == 0 || length > (1u << 30)) return Result::InvalidCall;
    // Only the two index widths are accepted, because DrawIndexedPrimitive divides the buffer size
    // by the index size to find how many indices there are.
    if (format != Format::Index16 && format != Format::Index32) return Result::InvalidCall;
    auto* b = new IndexBuffer(this, pool, length, usage, format);
    Ref<IndexBuffer> ref;
    Finish(b, ref);
    if (Result r = m_backend->CreateBuffer(*b); !Succeeded(r)) return r;
    out = ref;
    return Result::Ok;
}

Result Device::CreateVertexDeclaration(const VertexElement* elements, uint32_t count,
                                       Ref<VertexDeclaration>& out) {
    out.Reset();
    if (!elements || count == 0) return Result::InvalidCall;
    std::vector<VertexElement> list(elements, elements + count);
    // Checking each element once here means later code can use its stream number as an index into
    // m_state.streams without another test. A type with no size or a usage with no attribute
    // location is refused as a whole list, before any object is made.
    for (const VertexElement& e : list) {
        if (e.stream >= kMaxStreams || DeclTypeSize(e.type) == 0) return Result::InvalidCall;
        if (AttributeLocation(e.usage, e.usageIndex) < 0) return Result::InvalidCall;
    }
    return Finish(new VertexDeclaration(this, std::move(list)), out);
}

Result Device::CreateDepthStencilSurface(uint32_t width, uint32_t height, Format format, uint32_t multiSamples,
                                         Ref<Surface>& out) {
    out.Reset();
    // Unlike a texture, this must have a depth format; the pool is always the default one, so the
    // surface has to be released before Reset.
    if (!width || !height || width > kMaxTextureSize || height > kMaxTextureSize || !IsDepthFormat(format))
        return Result::InvalidCall;
    SurfaceDesc d;
    d.format = format;
    d.usage = kUsageDepthStencil;
    d.pool = Pool::Default;
    d.multiSamples = multiSamples > 1 ? multiSamples : 0;
    d.width = width;
    d.height = height;
    auto* s = new Surface(this, Surface::Role::DepthStencil, d);
    Ref<Surface> ref;
    Finish(s, ref);
    if (Result r = m_backend->CreateSurface(*s); !Succeeded(r)) return r;
    out = ref;
    return Result::Ok;
}

Result Device::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, Format format, Pool pool,
                                           Ref<Surface>& out) {
    out.Reset();
    if (!width || !height || width > kMaxTextureSize || height > kMaxTextureSize) return Result::InvalidCall;
    // Limited to system memory and to formats with a whole number of bytes per pixel, which
    // excludes compressed ones. No back end storage is made: ReadSurface takes the pixels straight
    // from the object and UpdateSurface uses it as the source.
    if (pool != Pool::SystemMem || BytesPerPixel(format) == 0 || IsDepthFormat(format)) return Result::InvalidCall;
    SurfaceDesc d;
    d.format = format;
    d.pool = pool;
    d.width = width;
    d.height = height;
    return Finish(new Surface(this, Surface::Role::Offscreen, d), out);
}

Result Device::CreateProgram(std::string_view vs, std::string_view fs, Ref<Program>& out, std::string* log) {
    out.Reset();
    auto* p = new Program(this);
    Ref<Program> ref;
    Finish(p, ref);
    std::string text;
    Result r = m_backend->CreateProgram(*p, vs, fs, text);
    // The log is copied out before the result is tested, so the caller gets the compiler's text
    // for a failed program too.
    if (log) *log = text;
    if (!Succeeded(r)) return r;
    out = ref;
    return Result::Ok;
}

// ---- Targets ----------------------------------------------------------------------

Result Device::GetBackBuffer(uint32_t index, Ref<Surface>& out) {
    // The caller receives a counted reference. It must be released before Reset, which refuses
    // while it is held.
    out = index == 0 ? m_backBuffer : nullptr;
    return out ? Result::Ok : Result::InvalidCall;
}

Result Device::GetRenderTarget(uint32_t index, Ref<Surface>& out) {
    // A scripted failure is returned in place of the real answer. A scripted success only uses up
    // its entry, and the current target is then looked up as usual.
    if (m_script && !m_script->renderTargetQueries.empty()) {
        const Result r = m_script->renderTargetQueries.front();
        m_script->renderTargetQueries.pop_front();
        if (!Succeeded(r)) {
            out = nullptr;
            return r;
        }
    }
    out = index == 0 ? m_state.renderTarget : nullptr;
    return out ? Result::Ok : Result::NotAvailable;
}

Result Device::SetRenderTarget(uint32_t index, Surface* surface) {
    // Null is refused, unlike in SetDepthStencilSurface, because a colour target always has to be
    // bound for drawing.
    if (index != 0 || !UsableColourTarget(surface) || surface->GetDevice() != this) return Result::InvalidCall;
    Record(CallKind::RenderTarget, "SetRenderTarget 0 " + SurfaceName(surface));
    m_state.renderTarget = Ref<Surface>::Share(surface);
    const SurfaceDesc& d = surface->GetDesc();
    // Changing the target resets viewport and scissor to its full size, since the old rectangles
    // may not fit. A caller that wants a smaller area must set it after this call. The depth
    // surface stays as it was.
    m_state.viewport = Viewport{0, 0, d.width, d.height, 0.0f, 1.0f};
    m_state.scissor = Rect{0, 0, int32_t(d.width), int32_t(d.height)};
    return Result::Ok;
}

Result Device::GetDepthStencilSurface(Ref<Surface>& out) {
    out = m_state.depthStencil;
    return out ? Result::Ok : Result::NotAvailable;
}

Result Device::SetDepthStencilSurface(Surface* surface) {
    // Null is allowed and unbinds depth. After that, Clear refuses the depth and stencil flags.
    if (surface && (surface->GetRole() != Surface::Role::DepthStencil || surface->GetDevice() != this))
        return Result::InvalidCall;
    Record(CallKind::DepthStencil, "SetDepthStencilSurface " + SurfaceName(surface));
    m_state.depthStencil = Ref<Surface>::Share(surface);
    return Result::Ok;
}

Result Device::SetViewport(const Viewport& vp) {
    const Surface* rt = m_state.renderTarget.Get();
    if (!rt) return Result::InvalidCall;
    const SurfaceDesc& d = rt->GetDesc();
    // The sums are made in 64 bits so they cannot wrap: x = 4294967295 with width 2 would become 1
    // in 32 bits and seem to fit. The depth test is written as the negation of a valid range so
    // that a NaN, which fails every comparison, is refused too.
    if (vp.width == 0 || vp.height == 0 || uint64_t(vp.x) + vp.width > d.width ||
        uint64_t(vp.y) + vp.height > d.height || !(vp.minZ >= 0.0f && vp.maxZ <= 1.0f && vp.minZ <= vp.maxZ))
        return Result::InvalidCall;
    Record(CallKind::Viewport, Fmt("SetViewport %u %u %u %u", vp.x, vp.y, vp.width, vp.height));
    m_state.viewport = vp;
    return Result::Ok;
}

Result Device::GetViewport(Viewport& out) const {
    out = m_state.viewport;
    return Result::Ok;
}

Result Device::SetScissorRect(const Rect& r) {
    // An empty rectangle is allowed, and the right and bottom edges are not compared with the
    // target's size. Negative or reversed edges are refused.
    if (r.left < 0 || r.top < 0 || r.right < r.left || r.bottom < r.top) return Result::InvalidCall;
    Record(CallKind::Scissor, Fmt("SetScissorRect %d %d %d %d", r.left, r.top, r.right, r.bottom));
    m_state.scissor = r;
    return Result::Ok;
}

Result Device::GetScissorRect(Rect& out) const {
    out = m_state.scissor;
    return Result::Ok;
}

// ---- Frame ------------------------------------------------------------------------

bool Device::Drawable() const { return m_coop == Coop::Ok && m_state.renderTarget; }

Result Device::Clear(uint32_t flags, uint32_t color, float z, uint32_t stencil) {
    // At least one flag is needed, and a bit outside the three known ones refuses the call.
    if (!flags || (flags & ~(kClearTarget | kClearZBuffer | kClearStencil))) return Result::InvalidCall;
    const Surface* ds = m_state.depthStencil.Get();
    if ((flags & kClearZBuffer) && !ds) return Result::InvalidCall;
    // Stencil can be cleared only if the bound depth format has stencil bits, so a depth-only
    // surface is refused here even though it passes the depth test above.
    if ((flags & kClearStencil) && (!ds || StencilBits(ds->GetDesc().format) == 0)) return Result::InvalidCall;
    Record(CallKind::Clear, Fmt("Clear %u %08X %g %u", flags, color, double(z), stencil));
    // While the device is lost the call is still checked and recorded, and returns Ok without
    // touching the back end, so a frame in progress can run to its end. Present is where the
    // caller learns of the loss. The record keeps z as given; the back end gets it limited to
    // 0..1.
    if (Drawable()) m_backend->Clear(m_state, flags, color, std::clamp(z, 0.0f, 1.0f), stencil);
    return Result::Ok;
}

Result Device::BeginScene() {
    // Scenes do not nest: a second BeginScene without an EndScene is refused. The flag is also
    // cleared by a loss and by Reset.
    if (m_inScene) return Result::InvalidCall;
    Record(CallKind::BeginScene, "BeginScene");
    m_inScene = true;
    return Result::Ok;
}

Result Device::EndScene() {
    if (!m_inScene) return Result::InvalidCall;
    Record(CallKind::EndScene, "EndScene");
    m_inScene = false;
    return Result::Ok;
}

Result Device::Present() {
    // The loss state is brought up to date once a frame here. NotReset is reported as DeviceLost
    // too; TestCooperativeLevel is what tells the two apart.
    UpdateLossState();
    if (m_coop != Coop::Ok) return Result::DeviceLost;
    Record(CallKind::Present, "Present");
    if (!m_backBuffer) return Result::InvalidCall;
    // The gamma ramp is handed over with each frame, so a ramp set by SetGammaRamp takes effect at
    // the next Present.
    return m_backend->Present(*m_backBuffer, m_gamma);
}

// ---- States -----------------------------------------------------------------------

Result Device::SetRenderState(RenderState state, uint32_t value) {
    // The name lookup doubles as the validity check: an unknown state has no name and is refused
    // before its number is used as an array index. The stage and sampler setters do the same.
    const char* name = RenderStateName(state);
    if (!name) return Result::InvalidCall;
    Record(CallKind::RenderState, Fmt("RenderState %s %u", name, value));
    m_state.rs[uint32_t(state)] = value;
    return Result::Ok;
}

Result Device::GetRenderState(RenderState state, uint32_t* value) const {
    if (!value || !IsKnownRenderState(state)) return Result::InvalidCall;
    *value = m_state.rs[uint32_t(state)];
    return Result::Ok;
}

// Returns 0 for an unknown state, which looks the same as a known state set to 0. The overload
// with a pointer reports the difference.
uint32_t Device::GetRenderState(RenderState state) const {
    return IsKnownRenderState(state) ? m_state.rs[uint32_t(state)] : 0;
}

Result Device::SetTextureStageState(uint32_t stage, TextureStageState state, uint32_t value) {
    const char* name = TextureStageStateName(state);
    if (stage >= kMaxTextureStages || !name) return Result::InvalidCall;
    Record(CallKind::TextureStageState, Fmt("TextureStageState %u %s %u", stage, name, value));
    m_state.tss[stage][uint32_t(state)] = value;
    return Result::Ok;
}

Result Device::GetTextureStageState(uint32_t stage, TextureStageState state, uint32_t* value) const {
    if (!value || stage >= kMaxTextureStages || !TextureStageStateName(state)) return Result::InvalidCall;
    *value = m_state.tss[stage][uint32_t(state)];
    return Result::Ok;
}

Result Device::SetSamplerState(uint32_t sampler, SamplerState state, uint32_t value) {
    const char* name = SamplerStateName(state);
    if (sampler >= kMaxSamplers || !name) return Result::InvalidCall;
    Record(CallKind::SamplerState, Fmt("SamplerState %u %s %u", sampler, name, value));
    m_state.ss[sampler][uint32_t(state)] = value;
    return Result::Ok;
}

Result Device::GetSamplerState(uint32_t sampler, SamplerState state, uint32_t* value) const {
    if (!value || sampler >= kMaxSamplers || !SamplerStateName(state)) return Result::InvalidCall;
    *value = m_state.ss[sampler][uint32_t(state)];
    return Result::Ok;
}

Result Device::SetTexture(uint32_t stage, BaseTexture* texture) {
    // Texture slots are counted by samplers, not by texture stages, so the limit differs from the
    // one in SetTextureStageState. A texture made by another device is refused, and null clears
    // the slot.
    if (stage >= kMaxSamplers || (texture && texture->GetDevice() != this)) return Result::InvalidCall;
    Record(CallKind::Texture, texture ? Fmt("SetTexture %u texture#%u", stage, texture->Id())
                                      : Fmt("SetTexture %u null", stage));
    m_state.textures[stage] = Ref<BaseTexture>::Share(texture);
    return Result::Ok;
}

// The pointer is lent without adding a reference; it stays good only while the texture is bound
// here or held elsewhere.
BaseTexture* Device::GetTexture(uint32_t stage) const {
    return stage < kMaxSamplers ? m_state.textures[stage].Get() : nullptr;
}

Result Device::SetTransform(TransformState which, const Matrix4& m) {
    // Picks the destination first, so an unknown transform leaves null and is refused before
    // anything is recorded.
    Matrix4* dst = which == TransformState::World        ? &m_state.world
                   : which == TransformState::View       ? &m_state.view
                   : which == TransformState::Projection ? &m_state.projection
                                                         : nullptr;
    if (!dst) return Result::InvalidCall;
    Record(CallKind::Transform, Fmt("SetTransform %s", which == TransformState::World  ? "WORLD"
                                                       : which == TransformState::View ? "VIEW"
                                                                                       : "PROJECTION"));
    *dst = m;
    return Result::Ok;
}

Result Device::GetTransform(TransformState which, Matrix4& out) const {
    switch (which) {
    case TransformState::World: out = m_state.world; return Result::Ok;
    case TransformState::View: out = m_state.view; return Result::Ok;
    case TransformState::Projection: out = m_state.projection; return Result::Ok;
    }
    return Result::InvalidCall;
}

// ---- Vertex input and drawing -------------------------------------------------------

Ref<VertexDeclaration> Device::DeclarationForFvf(uint32_t fvf) {
    for (auto& [code, decl] : m_fvfDecls)
        if (code == fvf) return decl;
    std::vector<VertexElement> e;
    // Fields are packed in the fixed order position, normal, diffuse, texture coordinates, and the
    // caller's vertices must match. With all four and a plain position the offsets are 0, 12, 24
    // and 28, for a vertex of 36 bytes. A pre-transformed position takes 16 bytes instead of 12.
    uint16_t offset = 0;
    if (fvf & kFvfXyzRhw) {
        e.push_back({0, offset, DeclType::Float4, DeclUsage::PositionT, 0});
        offset += 16;
    } else if (fvf & kFvfXyz) {
        e.push_back({0, offset, DeclType::Float3, DeclUsage::Position, 0});
        offset += 12;
    }
    if (fvf & kFvfNormal) {
        e.push_back({0, offset, DeclType::Float3, DeclUsage::Normal, 0});
        offset += 12;
    }
    if (fvf & kFvfDiffuse) {
        e.push_back({0, offset, DeclType::Color, DeclUsage::Color, 0});
        offset += 4;
    }
    // The last possible field, so the offset need not move on. Another field added after it would
    // have to add 8 first.
    if (fvf & kFvfTex1) e.push_back({0, offset, DeclType::Float2, DeclUsage::TexCoord, 0});
    auto* d = new VertexDeclaration(this, std::move(e));
    Ref<VertexDeclaration> ref;
    Finish(d, ref);
    m_fvfDecls.emplace_back(fvf, ref);
    return ref;
}

Result Device::SetFVF(uint32_t fvf) {
    constexpr uint32_t known = kFvfXyz | kFvfXyzRhw | kFvfNormal | kFvfDiffuse | kFvfTex1;
    // The two position kinds exclude each other. This check lets DeclarationForFvf choose between
    // them with a plain else.
    if ((fvf & ~known) || ((fvf & kFvfXyz) && (fvf & kFvfXyzRhw))) return Result::InvalidCall;
    Record(CallKind::Fvf, Fmt("SetFVF 0x%X", fvf));
    m_fvf = fvf;
    // FVF 0 leaves the declaration alone: the game sets FVF 0 before it sets one.
    if (fvf) m_state.decl = DeclarationForFvf(fvf);
    return Result::Ok;
}

Result Device::SetVertexDeclaration(VertexDeclaration* decl) {
    if (decl && decl->GetDevice() != this) return Result::InvalidCall;
    Record(CallKind::VertexDeclaration,
           decl ? Fmt("SetVertexDeclaration decl#%u", decl->Id()) : std::string("SetVertexDeclaration null"));
    m_state.decl = Ref<VertexDeclaration>::Share(decl);
    // An explicit declaration replaces the FVF, so the remembered code is cleared to keep the two
    // from disagreeing.
    m_fvf = 0;
    return Result::Ok;
}

Result Device::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) {
    if (stream >= kMaxStreams || (buffer && buffer->GetDevice() != this)) return Result::InvalidCall;
    Record(CallKind::StreamSource, buffer ? Fmt("SetStreamSource %u vb#%u %u %u", stream, buffer->Id(), offset, stride)
                                          : Fmt("SetStreamSource %u null", stream));
    // Offset and stride are stored as given. Whether they fit the buffer depends on the
    // declaration and the vertex range, so StreamsCover checks that at each draw.
    m_state.streams[stream] = Stream{Ref<VertexBuffer>::Share(buffer), offset, stride};
    return Result::Ok;
}

Result Device::SetIndices(IndexBuffer* indices) {
    if (indices && indices->GetDevice() != this) return Result::InvalidCall;
    Record(CallKind::Indices, indices ? Fmt("SetIndices ib#%u", indices->Id()) : std::string("SetIndices null"));
    m_state.indices = Ref<IndexBuffer>::Share(indices);
    return Result::Ok;
}

namespace {
// Every stream the declaration reads must hold vertex `last`.
bool StreamsCover(const Device::State& st, uint64_t last) {
    if (!st.decl) return false;
    // Streams the declaration does not read are not looked at, so a stale or empty one does no
    // harm.
    for (const VertexElement& e : st.decl->Elements()) {
        const Device::Stream& s = st.streams[e.stream];
        if (!s.buffer || s.stride == 0) return false;
        // End of this element in the last vertex, worked out in 64 bits so it cannot wrap. With
        // offset 0, stride 36 and last vertex 3, a Float2 at offset 28 ends at 108 + 28 + 8 = 144,
        // so a buffer of 144 bytes just holds four vertices and one of 143 is refused.
        uint64_t end = uint64_t(s.offset) + last * s.stride + e.offset + DeclTypeSize(e.type);
        if (end > s.buffer->Size()) return false;
    }
    return true;
}
} // namespace

Result Device::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t primCount) {
    if (!ValidPrimitive(type)) return Result::InvalidCall;
    uint32_t count = VertexCountOf(type, primCount);
    // Besides refusing an empty draw, this keeps count - 1 below from wrapping to a huge number.
    if (count == 0) return Result::InvalidCall;
    if (!StreamsCover(m_state, uint64_t(startVertex) + count - 1)) {
        LogLine(Fmt("DrawPrimitive refused: %u vertices from %u are outside the vertex streams", count, startVertex));
        return Result::InvalidCall;
    }
    Record(CallKind::Draw, Fmt("DrawPrimitive %s %u %u", PrimitiveName(type), startVertex, primCount));
    // Range errors are reported even when the device is lost, because the checks come first; only
    // the back end call is skipped. The final 0 is the base vertex, which matters only for indexed
    // draws.
    if (Drawable()) m_backend->Draw(m_state, {type, false, startVertex, count, 0});
    return Result::Ok;
}

Result Device::DrawIndexedPrimitive(PrimitiveType type, int32_t baseVertex, uint32_t minIndex,
                                    uint32_t numVertices, uint32_t startIndex, uint32_t primCount) {
    if (!ValidPrimitive(type)) return Result::InvalidCall;
    uint32_t count = VertexCountOf(type, primCount);
    IndexBuffer* ib = m_state.indices.Get();
    if (count == 0 || !ib) return Result::InvalidCall;
    uint32_t size = ib->IndexSize();
    // The division gives the whole indices the buffer holds: 100 bytes of 16-bit indices are 50,
    // so 30 indices from 20 fit and 31 do not. This must come before MaxIndex, which goes through
    // that range.
    if (uint64_t(startIndex) + count > ib->Size() / size) {
        LogLine(Fmt("DrawIndexedPrimitive refused: indices %u..%u are outside the index buffer", startIndex,
                    startIndex + count - 1));
        return Result::InvalidCall;
    }
    // The highest vertex used is found from the indices themselves, not from minIndex and
    // numVertices, which go only into the call record. The sum is signed and 64 bits wide because
    // baseVertex can be negative; a negative base is then refused even if the highest vertex would
    // be valid.
    int64_t last = int64_t(ib->MaxIndex(startIndex, count, size)) + baseVertex;
    if (last < 0 || !StreamsCover(m_state, uint64_t(last)) || baseVertex < 0) {
        LogLine("DrawIndexedPrimitive refused: an index points outside the vertex streams");
        return Result::InvalidCall;
    }
    (void)minIndex;
    (void)numVertices;
    Record(CallKind::DrawIndexed, Fmt("DrawIndexedPrimitive %s %d %u %u %u %u", PrimitiveName(type), baseVertex,
                                      minIndex, numVertices, startIndex, primCount));
    if (Drawable()) m_backend->Draw(m_state, {type, true, startIndex, count, baseVertex});
    return Result::Ok;
}

// ---- Programs ---------------------------------------------------------------------

Result Device::SetProgram(Program* program) {
    if (program && program->GetDevice() != this) return Result::InvalidCall;
    Record(CallKind::Program, program ? Fmt("SetProgram program#%u", program->Id()) : std::string("SetProgram null"));
    // Uniform calls act on the program bound here, so a program must be set before its values are.
    // Null unbinds it, and the uniform setters then return InvalidCall.
    m_state.program = Ref<Program>::Share(program);
    return Result::Ok;
}

namespace {
// A negative location, the usual answer for a name that was not found, gives null, so the setters
// return InvalidCall for it. The pointer refers into the program's own list and is good only while
// the program lives.
const UniformInfo* FindLocation(const Program* p, int location) {
    if (!p || location < 0) return nullptr;
    for (const UniformInfo& u : p->Uniforms())
        if (u.location == location) return &u;
    return nullptr;
}
} // namespace

Result Device::SetUniformFloats(int location, const float* values, uint32_t count) {
    Program* p = m_state.program.Get();
    const UniformInfo* u = FindLocation(p, location);
    if (!u || !values || count == 0) return Result::InvalidCall;
    // Float data goes only to float, vector and 4x4 matrix uniforms; integers, booleans and
    // samplers are set through SetUniformInts.
    if (u->type != UniformType::Float && u->type != UniformType::Vec2 && u->type != UniformType::Vec3 &&
        u->type != UniformType::Vec4 && u->type != UniformType::Mat4)
        return Result::InvalidCall;
    // Count is in array elements, not floats, and anything past the end of the array is dropped:
    // 80 matrices for an array of 64 become 64. The caller must still supply enough values for the
    // count that remains.
    count = std::min(count, u->arraySize);
    Record(CallKind::Uniform, Fmt("Uniform %s %u", u->name.c_str(), count));
    m_backend->SetUniformFloats(*p, *u, values, count);
    return Result::Ok;
}

Result Device::SetUniformInts(int location, const int32_t* values, uint32_t count) {
    Program* p = m_state.program.Get();
    const UniformInfo* u = FindLocation(p, location);
    if (!u || !values || count == 0) return Result::InvalidCall;
    // Samplers are set as integers, the value being the texture unit they read from.
    if (u->type != UniformType::Int && u->type != UniformType::Bool && u->type != UniformType::Sampler2D &&
        u->type != UniformType::SamplerCube)
        return Result::InvalidCall;
    count = std::min(count, u->arraySize);
    Record(CallKind::Uniform, Fmt("Uniform %s %u", u->name.c_str(), count));
    m_backend->SetUniformInts(*p, *u, values, count);
    return Result::Ok;
}

Result Device::SetUniformBlock(int block, const void* data, uint32_t bytes) {
    Program* p = m_state.program.Get();
    // The block number is an index into the program's list of blocks. Testing for a negative value
    // first makes the conversion to size_t sound.
    if (!p || block < 0 || size_t(block) >= p->UniformBlocks().size() || !data || !bytes) return Result::InvalidCall;
    Record(CallKind::Uniform, Fmt("UniformBlock %s %u", p->UniformBlocks()[size_t(block)].c_str(), bytes));
    m_backend->SetUniformBlock(*p, block, data, bytes);
    return Result::Ok;
}

// ---- Copies and pictures ------------------------------------------------------------

namespace {
// A null rectangle means the whole surface. Otherwise it must be non-empty and lie wholly inside;
// nothing is clipped. Left at least 0 and less than right makes right positive, so the later
// conversions to unsigned cannot turn a negative edge into a large one.
bool CheckedRect(const Rect* r, const SurfaceDesc& d, Rect& out) {
    out = r ? *r : Rect{0, 0, int32_t(d.width), int32_t(d.height)};
    return out.left >= 0 && out.top >= 0 && out.left < out.right && out.top < out.bottom &&
           uint32_t(out.right) <= d.width && uint32_t(out.bottom) <= d.height;
}
} // namespace

Result Device::StretchRect(Surface* source, const Rect* sourceRect, Surface* dest, const Rect* destRect,
                           uint32_t filter) {
    // Source and destination must be different surfaces, even where the rectangles would not
    // overlap.
    if (!UsableColourTarget(source) || !UsableColourTarget(dest) || source->GetDevice() != this ||
        dest->GetDevice() != this || source == dest)
        return Result::InvalidCall;
    Rect s, d;
    if (!CheckedRect(sourceRect, source->GetDesc(), s) || !CheckedRect(destRect, dest->GetDesc(), d))
        return Result::InvalidCall;
    Record(CallKind::StretchRect, "StretchRect " + SurfaceName(source) + " " + SurfaceName(dest));
    // As with drawing, a valid copy on a lost device is recorded and returns Ok without being
    // carried out.
    if (m_coop != Coop::Ok) return Result::Ok;
    return m_backend->StretchRect(*source, s, *dest, d, filter == kTexfLinear || filter == kTexfAnisotropic);
}

Result Device::UpdateSurface(Surface* source, const Rect* sourceRect, Surface* dest, const Point* destPoint) {
    // Moves pixels from a system memory surface to one in the default pool. There is no scaling or
    // conversion, so the formats must be equal and only a position is given for the destination.
    if (!source || !dest || source->GetRole() != Surface::Role::Offscreen || source->GetDevice() != this ||
        dest->GetDevice() != this || dest->GetPool() != Pool::Default || IsDepthFormat(dest->GetDesc().format))
        return Result::InvalidCall;
    if (source->GetDesc().format != dest->GetDesc().format) return Result::InvalidCall;
    Rect s;
    if (!CheckedRect(sourceRect, source->GetDesc(), s)) return Result::InvalidCall;
    Point at = destPoint ? *destPoint : Point{0, 0};
    const SurfaceDesc& dd = dest->GetDesc();
    // The block must fit whole at the given position: 64 pixels wide at x = 200 in a 256-wide
    // surface ends at 264 and is refused. Negative positions are tested first, so the conversion
    // to 64 bits keeps its value.
    if (at.x < 0 || at.y < 0 || uint64_t(at.x) + uint32_t(s.right - s.left) > dd.width ||
        uint64_t(at.y) + uint32_t(s.bottom - s.top) > dd.height)
        return Result::InvalidCall;
    Record(CallKind::UpdateSurface, "UpdateSurface " + SurfaceName(source) + " " + SurfaceName(dest));
    if (m_coop != Coop::Ok) return Result::Ok;
    return m_backend->UpdateSurface(*source, s, *dest, at);
}

Result Device::ReadSurface(Surface* surface, std::vector<uint32_t>& argb) {
    // Cleared first, so the caller does not see old pixels if a check below fails.
    argb.clear();
    if (!surface || surface->GetDevice() != this || IsDepthFormat(surface->GetDesc().format))
        return Result::InvalidCall;
    const SurfaceDesc& d = surface->GetDesc();
    // Pixels are taken from memory where the object has them: an offscreen surface, or a texture
    // level whose stored data is not empty. Anything else, such as the back buffer, is read
    // through the back end.
    const std::vector<uint8_t>* cpu = nullptr;
    if (surface->GetRole() == Surface::Role::Offscreen) cpu = &surface->Pixels();
    else if (surface->GetRole() == Surface::Role::TextureLevel && surface->Container() &&
             !surface->Container()->LevelData(surface->Face(), surface->Level()).empty())
        cpu = &surface->Container()->LevelData(surface->Face(), surface->Level());
    if (cpu) {
        uint32_t bpp = BytesPerPixel(d.format);
        // Compressed formats have no size per pixel, so a stored compressed level is refused
        // instead of decoded.
        if (bpp == 0) return Result::InvalidCall;
        // The product is made in size_t, and the loop takes rows as packed with no padding: pixel
        // (x, y) is at (y * width + x) * bpp.
        argb.resize(size_t(d.width) * d.height);
        for (uint32_t y = 0; y < d.height; ++y)
            for (uint32_t x = 0; x < d.width; ++x)
                argb[size_t(y) * d.width + x] = PixelToArgb(d.format, cpu->data() + (size_t(y) * d.width + x) * bpp);
        return Result::Ok;
    }
    return m_backend->ReadSurface(*surface, argb);
}

void Device::MarkPass(std::string_view pass, std::string_view part) { m_backend->MarkPass(pass, part); }

void Device::WrapBackend(const std::function<std::unique_ptr<Backend>(std::unique_ptr<Backend>)>& wrap) {
    // The old back end is moved into the callback, so m_backend is empty while wrap runs and the
    // callback must not call back into this device. What it returns becomes the back end, so it
    // must return a usable one.
    std::unique_ptr<Backend> wrapped = wrap(std::move(m_backend));
    m_backend = std::move(wrapped);
}

// Null turns capturing off. The buffer belongs to the caller; only its address is passed on.
void Device::CapturePresented(std::vector<uint32_t>* into) { m_backend->CapturePresented(into != nullptr, into); }

void Device::SetGammaRamp(const GammaRamp& ramp) {
    // The record shows only entry 128 of each channel, so two ramps that agree there give the same
    // line. The ramp is kept through Reset, which does not touch m_gamma.
    Record(CallKind::GammaRamp, Fmt("SetGammaRamp %u %u %u", ramp.red[128], ramp.green[128], ramp.blue[128]));
    m_gamma = ramp;
}

// ---- Graphics ---------------------------------------------------------------------

std::unique_ptr<Graphics> Graphics::CreateRecording(std::shared_ptr<RecordingScript> script) {
    // Makes sure m_script is set for a recording Graphics, since CreateDevice dereferences it for
    // this kind. The caller may keep its own reference and add scripted results later, because
    // Graphics and the devices it creates share the same object.
    if (!script) script = std::make_shared<RecordingScript>();
    if (script->systemMissing) return nullptr;
    std::unique_ptr<Graphics> g(new Graphics());
    g->m_kind = BackendKind::Recording;
    g->m_script = std::move(script);
    return g;
}

// Checks run from scripted answers through format, depth and sample support to size, and only then
// is a back end made. Out stays null on every failure, and a device that failed half way is
// destroyed by its local pointer.
Result Graphics::CreateDevice(WindowHandle window, VertexProcessing vp, const PresentParams& params,
                              std::unique_ptr<Device>& out) {
    out.reset();
    // A scripted failure ends the call at once, while a scripted success only uses up its entry
    // and the ordinary checks still apply.
    if (m_script && !m_script->createResults.empty()) {
        Result r = m_script->createResults.front();
        m_script->createResults.pop_front();
        if (!Succeeded(r)) return r;
    }
    if (m_script && vp == VertexProcessing::Hardware && m_script->refuseHardwareVertexProcessing)
        return Result::NotAvailable;
    if (!CheckBackBufferFormat(params.backBufferFormat)) return Result::NotAvailable;
    if (params.enableAutoDepthStencil && !CheckDepthStencil(params.backBufferFormat, params.autoDepthStencilFormat))
        return Result::NotAvailable;
    if (params.multiSamples > 1 && !CheckMultiSample(params.backBufferFormat, params.windowed, params.multiSamples))
        return Result::InvalidCall;
    PresentParams pp = params;
    // If either side is zero, both are taken from the window, so 800x0 in a 1024x768 window
    // becomes 1024x768. A side the window reports as zero or less falls back to 640 or 480. Reset
    // does not do this and refuses a zero size.
    if (pp.backBufferWidth == 0 || pp.backBufferHeight == 0) {
        int w = 0, h = 0;
        GetAppWindowSize(window, w, h);
        pp.backBufferWidth = w > 0 ? uint32_t(w) : 640;
        pp.backBufferHeight = h > 0 ? uint32_t(h) : 480;
    }
    if (pp.backBufferWidth > kMaxTextureSize || pp.backBufferHeight > kMaxTextureSize) return Result::InvalidCall;

    std::unique_ptr<Backend> backend =
        m_kind == BackendKind::Recording ? MakeRecordingBackend(*m_script) : MakeGlBackend(window);
    if (!backend) return Result::NotAvailable;
    std::unique_ptr<Device> device(new Device(std::move(backend), m_script));
    // Must be stored before MakeBackBuffer and SetDefaultStates, which both read the mode from
    // m_params. The adjusted copy is used, so they see the real size and not a zero.
    device->m_params = pp;
    Result r = device->m_backend->Configure(pp);
    if (Succeeded(r)) r = device->MakeBackBuffer();
    if (!Succeeded(r)) return r;
    device->SetDefaultStates();
    out = std::move(device);
    return Result::Ok;
}

} // namespace plat::gfx

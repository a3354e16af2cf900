// The recording back end (no GL at all), the system's answers to format
// questions, pixel conversions and the GLSL uniform scanner.
#include "platform/Window.h"
#include "platform/gfx/Backend.h"

#include <cctype>
#include <cstring>

namespace plat::gfx {

// ---- Recording back end -------------------------------------------------------------

class RecordingBackend final : public Backend {
public:
    // The script is held by reference and read at each call, so a test can change an answer while
    // the device lives; the script must outlive the back end.
    explicit RecordingBackend(RecordingScript& script) : m_script(script) {}
    BackendKind Kind() const override { return BackendKind::Recording; }
    Result Configure(const PresentParams&) override { return Result::Ok; }
    bool WindowUsable() override { return m_script.windowUsable; }
    DeviceCaps Caps() const override {
        DeviceCaps c;
        c.pixelShaderVersion = m_script.pixelShaderVersion;
        // The one scripted version answers for vertex and pixel shaders alike, so a test cannot
        // lower one without the other.
        c.vertexShaderVersion = m_script.pixelShaderVersion;
        c.stencilCaps = m_script.stencilCaps;
        c.maxTextureWidth = c.maxTextureHeight = 8192;
        c.maxAnisotropy = 16;
        return c;
    }
    Result CreateTexture(BaseTexture& texture) override {
        // Ordinary textures are accepted whatever their format; refusedRenderTargets counts only
        // when the render-target usage bit is set.
        const bool target = texture.Usage() & kUsageRenderTarget;
        return target && m_script.refusedRenderTargets.count(texture.GetFormat()) ? Result::OutOfVideoMemory
                                                                                 : Result::Ok;
    }
    void UploadLevel(BaseTexture&, uint32_t, uint32_t, const Rect&) override {}
    Result CreateSurface(Surface&) override { return Result::Ok; }
    Result CreateBuffer(Buffer&) override { return Result::Ok; }
    void UploadBuffer(Buffer&, uint32_t, uint32_t) override {}
    // The uniform lists come from scanning the source text, as no GLSL compiler or linker runs
    // here. Apart from the search for "main", the shaders are not checked.
    Result CreateProgram(Program& program, std::string_view vs, std::string_view fs, std::string& log) override {
        if (vs.find("main") == std::string_view::npos || fs.find("main") == std::string_view::npos) {
            log = "a shader has no main function";
            return Result::Fail;
        }
        std::vector<UniformInfo> uniforms;
        std::vector<std::string> blocks;
        // Both scans append to the same lists, vertex shader first, so a name found in both keeps
        // the type and array size of its vertex shader declaration.
        ScanGlslUniforms(vs, uniforms, blocks);
        ScanGlslUniforms(fs, uniforms, blocks);
        // A uniform declared in both shaders is one uniform.
        for (UniformInfo& u : uniforms) {
            if (program.FindUniform(u.name)) continue;
            // The location is the position in the program's list: with two uniforms stored, the
            // next new one gets 2. The pointer from FindUniform serves only as a test, because
            // push_back may move the elements.
            u.location = int(program.m_uniforms.size());
            program.m_uniforms.push_back(u);
        }
        for (std::string& b : blocks)
            if (program.FindUniformBlock(b) < 0) program.m_blocks.push_back(b);
        return Result::Ok;
    }
    void Clear(const Device::State&, uint32_t, uint32_t, float, uint32_t) override {}
    void Draw(const Device::State&, const DrawCall&) override {}
    Result StretchRect(Surface&, const Rect&, Surface&, const Rect&, bool) override { return Result::Ok; }
    Result UpdateSurface(Surface&, const Rect&, Surface&, const Point&) override { return Result::Ok; }
    Result ReadSurface(Surface& s, std::vector<uint32_t>& argb) override {
        // Nothing is drawn here: a GPU surface reads as black.
        argb.assign(size_t(s.GetDesc().width) * s.GetDesc().height, 0xFF000000u);
        return Result::Ok;
    }
    Result Present(Surface&, const GammaRamp&) override { return Result::Ok; }
    void CapturePresented(bool, std::vector<uint32_t>*) override {}
    void SetUniformFloats(Program&, const UniformInfo&, const float*, uint32_t) override {}
    void SetUniformInts(Program&, const UniformInfo&, const int32_t*, uint32_t) override {}
    void SetUniformBlock(Program&, int, const void*, uint32_t) override {}

private:
    RecordingScript& m_script;
};

std::unique_ptr<Backend> MakeRecordingBackend(RecordingScript& script) {
    return std::make_unique<RecordingBackend>(script);
}

// ---- The system's answers ------------------------------------------------------------

std::unique_ptr<Graphics> Graphics::CreateOpenGL() {
    // Either failing step gives null, and ProbeGl is not run unless InitVideo succeeded. On
    // success m_probe holds the answers that the queries below use when there is no script.
    if (!InitVideo()) return nullptr;
    auto probe = std::make_unique<Probe>();
    if (!ProbeGl(*probe)) return nullptr;
    std::unique_ptr<Graphics> g(new Graphics());
    g->m_kind = BackendKind::OpenGL;
    g->m_probe = std::move(probe);
    return g;
}

Graphics::~Graphics() = default;

Result Graphics::GetAdapterDisplayMode(DisplayMode& out) const {
    // A script takes precedence over the probe. Without one, m_probe is dereferenced untested here
    // and in the queries below, so a Graphics object needs one of the two.
    if (m_script) {
        out = DisplayMode{m_script->displayWidth, m_script->displayHeight, 60, Format::X8R8G8B8};
        return Result::Ok;
    }
    out = m_probe->mode;
    return Result::Ok;
}

AdapterIdentifier Graphics::GetAdapterIdentifier() const {
    if (m_script) return {m_script->driver, m_script->description};
    return {m_probe->driver, m_probe->description};
}

bool Graphics::CheckMultiSample(Format backBufferFormat, bool, uint32_t samples) const {
    // The format is checked before the count, so an unusable back buffer is refused even for a
    // single sample. Beyond 1, a script can accept just the count 4, while the probe accepts any
    // count up to its maximum.
    if (!CheckBackBufferFormat(backBufferFormat)) return false;
    if (samples <= 1) return true;
    if (m_script) return samples == 4 && m_script->multiSample4;
    return samples <= m_probe->maxSamples;
}

// The two sources default in opposite directions: the script accepts any depth format it does not
// list as refused, the probe just those it lists as supported.
bool Graphics::CheckDepthStencil(Format adapterFormat, Format depthStencilFormat) const {
    if (!IsDepthFormat(depthStencilFormat) || !CheckBackBufferFormat(adapterFormat)) return false;
    if (m_script) return !m_script->refusedDepthStencils.count(depthStencilFormat);
    return m_probe->depthStencils.count(depthStencilFormat) != 0;
}

bool Graphics::CheckBackBufferFormat(Format format) const {
    if (m_script) {
        bool known = format == Format::X8R8G8B8 || format == Format::A8R8G8B8 || format == Format::R5G6B5 ||
                     format == Format::X1R5G5B5 || format == Format::A1R5G5B5;
        return known && !m_script->refusedBackBuffers.count(format);
    }
    return m_probe->backBuffers.count(format) != 0;
}

// ---- Pixels ---------------------------------------------------------------------

namespace {
// Rebuilds the float from its bits: the exponent bias goes from 15 to 127 and the mantissa moves
// up 13 bits. For 0x3C00 the exponent 15 becomes 127, which is 1.0. Exponent 31 stays infinity or
// NaN.
float HalfToFloat(uint16_t h) {
    uint32_t sign = uint32_t(h >> 15) << 31, exp = (h >> 10) & 0x1F, man = h & 0x3FF;
    uint32_t bits;
    if (exp == 0) {
        if (man == 0) bits = sign;
        else {
            // A half subnormal becomes a normal float. The mantissa is shifted until bit 10 is
            // set, with the exponent lowered once per shift: 0x0200 takes one shift, so 113
            // becomes 112 and the value is 2^-15. The loop ends because a zero mantissa was
            // handled above.
            exp = 127 - 15 + 1;
            while (!(man & 0x400)) {
                man <<= 1;
                --exp;
            }
            // The mask drops the leading one, which a normal float implies and does not store.
            bits = sign | (exp << 23) | ((man & 0x3FF) << 13);
        }
    } else if (exp == 31) {
        bits = sign | 0x7F800000u | (man << 13);
    } else {
        bits = sign | ((exp + 127 - 15) << 23) | (man << 13);
    }
    return BitsFloat(bits);
}

uint32_t Unit(float v) {
    // Written as a negated test so that NaN also gives 0; converting NaN to an integer below would
    // be undefined. Adding 0.5 rounds to nearest, so 0.5 gives 128.
    if (!(v > 0.0f)) return 0;
    if (v >= 1.0f) return 255;
    return uint32_t(v * 255.0f + 0.5f);
}

// The top bits are repeated in the freed low bits so that full intensity stays full: 31 becomes
// 248 | 7 = 255 and 16 becomes 132. A plain shift would stop at 248.
uint32_t Expand5(uint32_t v) { return (v << 3) | (v >> 2); }
uint32_t Expand6(uint32_t v) { return (v << 2) | (v >> 4); }
} // namespace

// Pixels are copied out with memcpy because p may sit at any byte offset of a row. A format
// without a case gives 0, transparent black.
uint32_t PixelToArgb(Format format, const uint8_t* p) {
    uint32_t v32 = 0;
    uint16_t v16 = 0;
    switch (format) {
    case Format::A8R8G8B8: std::memcpy(&v32, p, 4); return v32;
    case Format::X8R8G8B8: std::memcpy(&v32, p, 4); return v32 | 0xFF000000u;
    case Format::R5G6B5:
        std::memcpy(&v16, p, 2);
        return 0xFF000000u | Expand5(v16 >> 11) << 16 | Expand6((v16 >> 5) & 63) << 8 | Expand5(v16 & 31);
    case Format::X1R5G5B5:
    case Format::A1R5G5B5: {
        std::memcpy(&v16, p, 2);
        // X1R5G5B5 has no alpha, so its top bit is ignored and the pixel is opaque; for A1R5G5B5
        // that bit selects alpha 255 or 0.
        uint32_t a = format == Format::X1R5G5B5 || (v16 & 0x8000) ? 0xFF000000u : 0;
        return a | Expand5((v16 >> 10) & 31) << 16 | Expand5((v16 >> 5) & 31) << 8 | Expand5(v16 & 31);
    }
    case Format::R32F: {
        float f;
        std::memcpy(&f, p, 4);
        // The channels the format lacks read as full, not zero: 0.5 gives 0xFF80FFFF.
        return 0xFF000000u | Unit(f) << 16 | 0xFFFFu;
    }
    case Format::G16R16F: {
        uint16_t r, g;
        std::memcpy(&r, p, 2);
        std::memcpy(&g, p + 2, 2);
        // Red is the first half in memory and green the second; the absent blue reads as 255.
        return 0xFF000000u | Unit(HalfToFloat(r)) << 16 | Unit(HalfToFloat(g)) << 8 | 0xFFu;
    }
    default: return 0;
    }
}

void ArgbToPixel(Format format, uint32_t argb, uint8_t* p) {
    uint32_t a = argb >> 24, r = (argb >> 16) & 255, g = (argb >> 8) & 255, b = argb & 255;
    uint16_t v16;
    switch (format) {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8: std::memcpy(p, &argb, 4); return;
    case Format::R5G6B5:
        // Low bits are cut off, not rounded. This undoes Expand5 and Expand6 exactly (132 >> 3 is
        // 16 again), so an R5G6B5 pixel survives a trip through ARGB unchanged.
        v16 = uint16_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
        std::memcpy(p, &v16, 2);
        return;
    case Format::X1R5G5B5:
    case Format::A1R5G5B5:
        // One bit of alpha is left, with the threshold at 128. The same bit is written for
        // X1R5G5B5, where PixelToArgb ignores it.
        v16 = uint16_t((a >= 128 ? 0x8000 : 0) | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
        std::memcpy(p, &v16, 2);
        return;
    case Format::R32F: {
        // Red alone is stored. Unit() brings the quotient back to the same byte, so 128 returns as
        // 128.
        float f = float(r) / 255.0f;
        std::memcpy(p, &f, 4);
        return;
    }
    default: return;
    }
}

// ---- GLSL uniform scanner ------------------------------------------------------------

namespace {
UniformType TypeOf(std::string_view t) {
    if (t == "float") return UniformType::Float;
    if (t == "vec2") return UniformType::Vec2;
    if (t == "vec3") return UniformType::Vec3;
    if (t == "vec4") return UniformType::Vec4;
    if (t == "mat4") return UniformType::Mat4;
    if (t == "int") return UniformType::Int;
    if (t == "bool") return UniformType::Bool;
    if (t == "sampler2D") return UniformType::Sampler2D;
    if (t == "samplerCube") return UniformType::SamplerCube;
    return UniformType::Other;
}

// The cast matters: std::isalnum is undefined for negative values, which a plain char can hold for
// non-ASCII bytes.
bool IsWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
} // namespace

// Appends to both lists without clearing them, which lets CreateProgram gather two shaders into
// one pair. Locations are left at -1 for the caller to assign.
void ScanGlslUniforms(std::string_view src, std::vector<UniformInfo>& uniforms, std::vector<std::string>& blocks) {
    size_t i = 0;
    auto skipSpace = [&] {
        while (i < src.size() && std::isspace(static_cast<unsigned char>(src[i]))) ++i;
    };
    // Returns a view into src and moves the shared cursor i past it. The view is empty when the
    // next character after the spaces is not a word character.
    auto word = [&]() -> std::string_view {
        skipSpace();
        size_t s = i;
        while (i < src.size() && IsWordChar(src[i])) ++i;
        return src.substr(s, i - s);
    };
    while ((i = src.find("uniform", i)) != std::string_view::npos) {
        bool startsWord = i == 0 || !IsWordChar(src[i - 1]);
        // The cursor moves past the seven letters before the test, so a rejected match is not
        // found again. The neighbours on both sides are checked, which skips names such as
        // "my_uniform" and "uniforms".
        i += 7;
        if (!startsWord || (i < src.size() && IsWordChar(src[i]))) continue;
        std::string_view type = word();
        skipSpace();
        if (i < src.size() && src[i] == '{') {   // "uniform Block {"
            // For a block, the word read as the type is really the block's name. Its members are
            // not listed unless they carry the keyword themselves.
            blocks.emplace_back(type);
            continue;
        }
        std::string_view name = word();
        if (name.empty()) continue;
        UniformInfo u;
        u.name = std::string(name);
        u.type = TypeOf(type);
        skipSpace();
        if (i < src.size() && src[i] == '[') {
            ++i;
            std::string_view n = word();
            // Digits are gathered from the left: "[12]" goes 0, 1, 12. A size given by a name
            // without digits leaves 0, which becomes 1 below, so a uniform has at least one
            // element.
            u.arraySize = 0;
            for (char c : n)
                if (std::isdigit(static_cast<unsigned char>(c))) u.arraySize = u.arraySize * 10 + uint32_t(c - '0');
            if (u.arraySize == 0) u.arraySize = 1;
        }
        uniforms.push_back(u);
    }
}

} // namespace plat::gfx

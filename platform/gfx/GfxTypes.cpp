// Names, sizes and small helpers of the device vocabulary.
#include "platform/gfx/GfxTypes.h"
#include "platform/gfx/Recording.h"

#include <algorithm>

namespace plat::gfx {

// Turns the enum codes of the graphics device into printable names, sizes, counts and shader
// slots, by switches over the enumerators and one name table. The functions keep no state and
// report a code without an entry through their result: a fallback name, nullptr, 0 or -1, and the
// yes-or-no checks are built on those answers. The level layout helpers lean on the bytes per
// pixel and the compressed test. Matrix multiplication, an identity gamma ramp and two queries
// over a call log complete the set.
const char* ResultName(Result r) {
    switch (r) {
    case Result::Ok: return "OK";
    case Result::Fail: return "FAIL";
    case Result::OutOfMemory: return "OUTOFMEMORY";
    case Result::OutOfVideoMemory: return "OUTOFVIDEOMEMORY";
    case Result::DeviceLost: return "DEVICELOST";
    case Result::DeviceNotReset: return "DEVICENOTRESET";
    case Result::NotAvailable: return "NOTAVAILABLE";
    case Result::InvalidCall: return "INVALIDCALL";
    }
    // Reached by a value outside the enumerators, for example a raw code cast to Result. The
    // switch has no default, so a compiler that checks enum switches can point out a new
    // enumerator without a name.
    return "UNKNOWN";
}

const char* FormatName(Format f) {
    switch (f) {
    case Format::Unknown: return "UNKNOWN";
    case Format::A8R8G8B8: return "A8R8G8B8";
    case Format::X8R8G8B8: return "X8R8G8B8";
    case Format::R5G6B5: return "R5G6B5";
    case Format::X1R5G5B5: return "X1R5G5B5";
    case Format::A1R5G5B5: return "A1R5G5B5";
    case Format::D32: return "D32";
    case Format::D15S1: return "D15S1";
    case Format::D24S8: return "D24S8";
    case Format::D24X8: return "D24X8";
    case Format::D24X4S4: return "D24X4S4";
    case Format::D16: return "D16";
    case Format::Index16: return "INDEX16";
    case Format::Index32: return "INDEX32";
    case Format::G16R16F: return "G16R16F";
    case Format::R32F: return "R32F";
    case Format::DXT1: return "DXT1";
    case Format::DXT3: return "DXT3";
    case Format::DXT5: return "DXT5";
    }
    return "?";
}

// A format counts as depth exactly when DepthBits gives it bits, so a new depth format needs its
// entry there to be recognised here.
bool IsDepthFormat(Format f) { return DepthBits(f) != 0; }

bool IsCompressedFormat(Format f) { return f == Format::DXT1 || f == Format::DXT3 || f == Format::DXT5; }

uint32_t DepthBits(Format f) {
    switch (f) {
    case Format::D16: return 16;
    case Format::D15S1: return 15;
    case Format::D24S8:
    case Format::D24X8:
    case Format::D24X4S4: return 24;
    case Format::D32: return 32;
    default: return 0;
    }
}

// Callers also use a non-zero answer as the test for having stencil at all: the OpenGL back end
// picks the combined depth-stencil attachment by it, while D24X8 gives 0 and is attached as depth
// alone.
uint32_t StencilBits(Format f) {
    switch (f) {
    case Format::D15S1: return 1;
    case Format::D24S8: return 8;
    case Format::D24X4S4: return 4;
    default: return 0;
    }
}

// Padding bits count as storage: D24X8 takes 4 bytes and D15S1 takes 2. Compressed formats, index
// formats and Unknown give 0, so test the format before dividing by the result.
uint32_t BytesPerPixel(Format f) {
    switch (f) {
    case Format::A8R8G8B8:
    case Format::X8R8G8B8:
    case Format::R32F:
    case Format::G16R16F:
    case Format::D24S8:
    case Format::D24X8:
    case Format::D32: return 4;
    case Format::R5G6B5:
    case Format::X1R5G5B5:
    case Format::A1R5G5B5:
    case Format::D16:
    case Format::D15S1: return 2;
    default: return 0;
    }
}

uint32_t RowPitch(Format f, uint32_t width) {
    // A compressed row is rounded up to whole blocks, of 8 bytes for DXT1 and 16 for DXT3 and
    // DXT5. A DXT1 level 6 wide gives (6 + 3) / 4 = 2 blocks, 16 bytes; the max keeps one block
    // even for width 0.
    if (IsCompressedFormat(f)) return std::max(1u, (width + 3) / 4) * (f == Format::DXT1 ? 8u : 16u);
    return width * BytesPerPixel(f);
}

uint32_t StoredRows(Format f, uint32_t height) {
    return IsCompressedFormat(f) ? std::max(1u, (height + 3) / 4) : height;
}

// Strips and fans share vertices between neighbours: 2 triangles read 6 vertices as a list but 4
// as a strip or fan. Zero primitives read nothing, which is why the strip cases test n before
// adding their extra 1 or 2.
uint32_t VertexCountOf(PrimitiveType type, uint32_t n) {
    switch (type) {
    case PrimitiveType::PointList: return n;
    case PrimitiveType::LineList: return n * 2;
    case PrimitiveType::LineStrip: return n ? n + 1 : 0;
    case PrimitiveType::TriangleList: return n * 3;
    case PrimitiveType::TriangleStrip:
    case PrimitiveType::TriangleFan: return n ? n + 2 : 0;
    }
    return 0;
}

const char* RenderStateName(RenderState s) {
    switch (s) {
    case RenderState::ZEnable: return "ZENABLE";
    case RenderState::FillMode: return "FILLMODE";
    case RenderState::ShadeMode: return "SHADEMODE";
    case RenderState::ZWriteEnable: return "ZWRITEENABLE";
    case RenderState::AlphaTestEnable: return "ALPHATESTENABLE";
    case RenderState::SrcBlend: return "SRCBLEND";
    case RenderState::DestBlend: return "DESTBLEND";
    case RenderState::CullMode: return "CULLMODE";
    case RenderState::ZFunc: return "ZFUNC";
    case RenderState::AlphaRef: return "ALPHAREF";
    case RenderState::AlphaFunc: return "ALPHAFUNC";
    case RenderState::DitherEnable: return "DITHERENABLE";
    case RenderState::AlphaBlendEnable: return "ALPHABLENDENABLE";
    case RenderState::FogEnable: return "FOGENABLE";
    case RenderState::SpecularEnable: return "SPECULARENABLE";
    case RenderState::FogColor: return "FOGCOLOR";
    case RenderState::FogTableMode: return "FOGTABLEMODE";
    case RenderState::FogStart: return "FOGSTART";
    case RenderState::FogEnd: return "FOGEND";
    case RenderState::RangeFogEnable: return "RANGEFOGENABLE";
    case RenderState::StencilEnable: return "STENCILENABLE";
    case RenderState::StencilFail: return "STENCILFAIL";
    case RenderState::StencilZFail: return "STENCILZFAIL";
    case RenderState::StencilPass: return "STENCILPASS";
    case RenderState::StencilFunc: return "STENCILFUNC";
    case RenderState::StencilRef: return "STENCILREF";
    case RenderState::StencilMask: return "STENCILMASK";
    case RenderState::StencilWriteMask: return "STENCILWRITEMASK";
    case RenderState::Clipping: return "CLIPPING";
    case RenderState::ScissorTestEnable: return "SCISSORTESTENABLE";
    case RenderState::Lighting: return "LIGHTING";
    case RenderState::FogVertexMode: return "FOGVERTEXMODE";
    case RenderState::ColorVertex: return "COLORVERTEX";
    case RenderState::NormalizeNormals: return "NORMALIZENORMALS";
    case RenderState::MultisampleAntialias: return "MULTISAMPLEANTIALIAS";
    case RenderState::ColorWriteEnable: return "COLORWRITEENABLE";
    case RenderState::BlendOp: return "BLENDOP";
    case RenderState::SlopeScaleDepthBias: return "SLOPESCALEDEPTHBIAS";
    case RenderState::TwoSidedStencilMode: return "TWOSIDEDSTENCILMODE";
    case RenderState::CcwStencilFail: return "CCW_STENCILFAIL";
    case RenderState::CcwStencilZFail: return "CCW_STENCILZFAIL";
    case RenderState::CcwStencilPass: return "CCW_STENCILPASS";
    case RenderState::CcwStencilFunc: return "CCW_STENCILFUNC";
    case RenderState::DepthBias: return "DEPTHBIAS";
    }
    // IsKnownRenderState tests for this nullptr, so a state left out of the switch is treated as
    // unknown, not merely as unnamed.
    return nullptr;
}

bool IsKnownRenderState(RenderState s) { return RenderStateName(s) != nullptr; }

const char* TextureStageStateName(TextureStageState s) {
    switch (s) {
    case TextureStageState::ColorOp: return "COLOROP";
    case TextureStageState::ColorArg1: return "COLORARG1";
    case TextureStageState::ColorArg2: return "COLORARG2";
    case TextureStageState::AlphaOp: return "ALPHAOP";
    case TextureStageState::AlphaArg1: return "ALPHAARG1";
    case TextureStageState::AlphaArg2: return "ALPHAARG2";
    case TextureStageState::TexCoordIndex: return "TEXCOORDINDEX";
    }
    return nullptr;
}

const char* SamplerStateName(SamplerState s) {
    switch (s) {
    case SamplerState::AddressU: return "ADDRESSU";
    case SamplerState::AddressV: return "ADDRESSV";
    case SamplerState::AddressW: return "ADDRESSW";
    case SamplerState::MagFilter: return "MAGFILTER";
    case SamplerState::MinFilter: return "MINFILTER";
    case SamplerState::MipFilter: return "MIPFILTER";
    case SamplerState::MipMapLodBias: return "MIPMAPLODBIAS";
    case SamplerState::MaxAnisotropy: return "MAXANISOTROPY";
    }
    return nullptr;
}

uint32_t DeclTypeSize(DeclType t) {
    switch (t) {
    case DeclType::Float1: return 4;
    case DeclType::Float2: return 8;
    case DeclType::Float3: return 12;
    case DeclType::Float4: return 16;
    case DeclType::Color: return 4;
    case DeclType::UByte4: return 4;
    case DeclType::Short2: return 4;
    case DeclType::Short4: return 8;
    case DeclType::UByte4N: return 4;
    case DeclType::Unused: return 0;
    }
    return 0;
}

uint32_t DeclTypeFloats(DeclType t) {
    switch (t) {
    case DeclType::Float1: return 1;
    case DeclType::Float2: return 2;
    case DeclType::Float3: return 3;
    case DeclType::Float4: return 4;
    default: return 0;
    }
}

// The range test comes before the cast because DeclType is one byte wide: 0x102 would otherwise
// narrow to 2 and pass as Float3.
bool IsKnownDeclType(uint32_t code) { return code < 0x100 && DeclTypeSize(static_cast<DeclType>(code)) != 0; }

namespace {
// Indexed by the numbers AttributeLocation returns, so the two must change together: colours start
// at 6 and texture coordinates at 8.
const char* const kAttributeNames[kAttributeSlots] = {
    "inPosition", "inBlendWeight", "inBlendIndices", "inNormal", "inTangent", "inBinormal", "inColor0",
    "inColor1", "inTexCoord0", "inTexCoord1", "inTexCoord2", "inTexCoord3", "inTexCoord4", "inTexCoord5",
    "inTexCoord6", "inTexCoord7",
};
} // namespace

// An index past the slots of its usage gives -1: Color 1 maps to 7 but Color 2 to -1, and TexCoord
// 3 maps to 11. Position and PositionT share slot 0, so a layout can feed one of them. Usages
// without a slot, such as PSize or Fog, give -1 too.
int AttributeLocation(DeclUsage usage, uint8_t index) {
    switch (usage) {
    case DeclUsage::Position:
    case DeclUsage::PositionT: return index == 0 ? 0 : -1;
    case DeclUsage::BlendWeight: return index == 0 ? 1 : -1;
    case DeclUsage::BlendIndices: return index == 0 ? 2 : -1;
    case DeclUsage::Normal: return index == 0 ? 3 : -1;
    case DeclUsage::Tangent: return index == 0 ? 4 : -1;
    case DeclUsage::Binormal: return index == 0 ? 5 : -1;
    case DeclUsage::Color: return index < 2 ? 6 + index : -1;
    case DeclUsage::TexCoord: return index < 8 ? 8 + index : -1;
    default: return -1;
    }
}

const char* AttributeName(int location) {
    return location >= 0 && location < kAttributeSlots ? kAttributeNames[location] : nullptr;
}

// With row vectors the left matrix acts first, so Multiply(world, view) goes from model to view
// space. The result is built in a matrix of its own, so an operand may also be the variable
// assigned to.
Matrix4 Multiply(const Matrix4& a, const Matrix4& b) {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

GammaRamp IdentityGammaRamp() {
    GammaRamp g;
    // 257 is 0x101, which repeats the byte in both halves of the 16 bits: 128 gives 32896 and 255
    // gives 65535, so the ramp spans the full range.
    for (int i = 0; i < 256; ++i) g.red[i] = g.green[i] = g.blue[i] = uint16_t(i * 257);
    return g;
}

size_t CallLog::Count(CallKind kind) const {
    return size_t(std::count_if(m_calls.begin(), m_calls.end(), [&](const Call& c) { return c.kind == kind; }));
}

// An empty list of kinds selects every call; otherwise the calls whose kind is listed are kept.
// Either way the texts come out in the order of the log.
std::vector<std::string> CallLog::Texts(std::initializer_list<CallKind> kinds) const {
    std::vector<std::string> out;
    for (const Call& c : m_calls)
        if (kinds.size() == 0 || std::find(kinds.begin(), kinds.end(), c.kind) != kinds.end())
            out.push_back(c.text);
    return out;
}

} // namespace plat::gfx

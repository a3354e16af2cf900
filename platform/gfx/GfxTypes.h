// The graphics device's vocabulary: formats, render states, texture-stage and
// sampler states, vertex layouts and result codes. Numbers follow Direct3D 9's
// documented values, because stored settings (the depth-stencil format) and
// printed error codes depend on them.
#pragma once
#include <cstdint>
#include <cstring>

namespace plat::gfx {

// Results of device calls. The numbers are the documented HRESULT values.
enum class Result : uint32_t {
    Ok = 0,
    Fail = 0x80004005u,
    OutOfMemory = 0x8007000Eu,
    OutOfVideoMemory = 0x8876017Cu,
    DeviceLost = 0x88760868u,
    DeviceNotReset = 0x88760869u,
    NotAvailable = 0x8876086Au,
    InvalidCall = 0x8876086Cu,
};
inline bool Succeeded(Result r) { return r == Result::Ok; }
const char* ResultName(Result r);

enum class Format : uint32_t {
    Unknown = 0,
    A8R8G8B8 = 21,
    X8R8G8B8 = 22,
    R5G6B5 = 23,
    X1R5G5B5 = 24,
    A1R5G5B5 = 25,
    D32 = 71,
    D15S1 = 73,
    D24S8 = 75,
    D24X8 = 77,
    D24X4S4 = 79,
    D16 = 80,
    Index16 = 101,
    Index32 = 102,
    G16R16F = 112,
    R32F = 114,
    DXT1 = 0x31545844u,   // 'DXT1'
    DXT3 = 0x33545844u,   // 'DXT3'
    DXT5 = 0x35545844u,   // 'DXT5'
};
const char* FormatName(Format f);
bool IsDepthFormat(Format f);
bool IsCompressedFormat(Format f);
uint32_t DepthBits(Format f);
uint32_t StencilBits(Format f);
uint32_t BytesPerPixel(Format f);   // 0 for compressed formats
// Bytes of one row of a level: for compressed formats a row of 4x4 blocks.
uint32_t RowPitch(Format f, uint32_t width);
// Rows of a level as stored (block rows for compressed formats).
uint32_t StoredRows(Format f, uint32_t height);

enum class Pool : uint32_t { Default = 0, Managed = 1, SystemMem = 2 };

// Usage bits.
enum : uint32_t {
    kUsageRenderTarget = 0x1,
    kUsageDepthStencil = 0x2,
    kUsageWriteOnly = 0x8,
    kUsageDynamic = 0x200,
};

// Lock flags.
enum : uint32_t {
    kLockReadOnly = 0x10,
    kLockDiscard = 0x2000,
    kLockNoOverwrite = 0x1000,
};

// Clear flags.
enum : uint32_t {
    kClearTarget = 0x1,
    kClearZBuffer = 0x2,
    kClearStencil = 0x4,
};

enum class PrimitiveType : uint32_t {
    PointList = 1,
    LineList = 2,
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    TriangleFan = 6,
};
// Vertices (or indices) a draw of primCount primitives reads.
uint32_t VertexCountOf(PrimitiveType type, uint32_t primCount);

enum class RenderState : uint32_t {
    ZEnable = 7,
    FillMode = 8,
    ShadeMode = 9,
    ZWriteEnable = 14,
    AlphaTestEnable = 15,
    SrcBlend = 19,
    DestBlend = 20,
    CullMode = 22,
    ZFunc = 23,
    AlphaRef = 24,
    AlphaFunc = 25,
    DitherEnable = 26,
    AlphaBlendEnable = 27,
    FogEnable = 28,
    SpecularEnable = 29,
    FogColor = 34,
    FogTableMode = 35,
    FogStart = 36,        // float bits
    FogEnd = 37,          // float bits
    RangeFogEnable = 48,
    StencilEnable = 52,
    StencilFail = 53,
    StencilZFail = 54,
    StencilPass = 55,
    StencilFunc = 56,
    StencilRef = 57,
    StencilMask = 58,
    StencilWriteMask = 59,
    Clipping = 136,
    Lighting = 137,
    FogVertexMode = 140,
    ColorVertex = 141,
    NormalizeNormals = 143,
    MultisampleAntialias = 161,
    ColorWriteEnable = 168,
    BlendOp = 171,
    ScissorTestEnable = 174,     // draws and clears keep inside the scissor rectangle
    SlopeScaleDepthBias = 175,   // float bits
    TwoSidedStencilMode = 185,
    CcwStencilFail = 186,
    CcwStencilZFail = 187,
    CcwStencilPass = 188,
    CcwStencilFunc = 189,
    DepthBias = 195,             // float bits
};
constexpr uint32_t kRenderStateSlots = 196;
const char* RenderStateName(RenderState s);   // nullptr for a state the device does not keep
bool IsKnownRenderState(RenderState s);

enum : uint32_t {
    kFillPoint = 1, kFillWireframe = 2, kFillSolid = 3,
    kShadeFlat = 1, kShadeGouraud = 2,
    kCullNone = 1, kCullCW = 2, kCullCCW = 3,
    kFogNone = 0, kFogExp = 1, kFogExp2 = 2, kFogLinear = 3,
};

enum : uint32_t {
    kCmpNever = 1, kCmpLess, kCmpEqual, kCmpLessEqual, kCmpGreater, kCmpNotEqual, kCmpGreaterEqual, kCmpAlways,
};

enum : uint32_t {
    kBlendZero = 1, kBlendOne, kBlendSrcColor, kBlendInvSrcColor, kBlendSrcAlpha, kBlendInvSrcAlpha,
    kBlendDestAlpha, kBlendInvDestAlpha, kBlendDestColor, kBlendInvDestColor, kBlendSrcAlphaSat,
};

enum : uint32_t {
    kBlendOpAdd = 1, kBlendOpSubtract, kBlendOpRevSubtract, kBlendOpMin, kBlendOpMax,
};

enum : uint32_t {
    kStencilKeep = 1, kStencilZero, kStencilReplace, kStencilIncrSat, kStencilDecrSat, kStencilInvert,
    kStencilIncr, kStencilDecr,
};

enum : uint32_t {
    kColorWriteRed = 1, kColorWriteGreen = 2, kColorWriteBlue = 4, kColorWriteAlpha = 8,
};

enum class TextureStageState : uint32_t {
    ColorOp = 1,
    ColorArg1 = 2,
    ColorArg2 = 3,
    AlphaOp = 4,
    AlphaArg1 = 5,
    AlphaArg2 = 6,
    TexCoordIndex = 11,
};
constexpr uint32_t kTextureStageStateSlots = 12;
constexpr uint32_t kMaxTextureStages = 8;
const char* TextureStageStateName(TextureStageState s);

enum : uint32_t {
    kTopDisable = 1, kTopSelectArg1, kTopSelectArg2, kTopModulate, kTopModulate2x, kTopModulate4x, kTopAdd,
};
enum : uint32_t { kTaDiffuse = 0, kTaCurrent = 1, kTaTexture = 2 };

enum class SamplerState : uint32_t {
    AddressU = 1,
    AddressV = 2,
    AddressW = 3,
    MagFilter = 5,
    MinFilter = 6,
    MipFilter = 7,
    MipMapLodBias = 8,   // float bits
    MaxAnisotropy = 10,
};
constexpr uint32_t kSamplerStateSlots = 11;
constexpr uint32_t kMaxSamplers = 16;
const char* SamplerStateName(SamplerState s);

enum : uint32_t { kTexfNone = 0, kTexfPoint = 1, kTexfLinear = 2, kTexfAnisotropic = 3 };
enum : uint32_t { kAddressWrap = 1, kAddressMirror = 2, kAddressClamp = 3 };

enum class TransformState : uint32_t { View = 2, Projection = 3, World = 256 };

// Flexible vertex format bits the game draws with.
enum : uint32_t {
    kFvfXyz = 0x002,
    kFvfXyzRhw = 0x004,
    kFvfNormal = 0x010,
    kFvfDiffuse = 0x040,
    kFvfTex1 = 0x100,
};

// Vertex element types and meanings, for device declarations and meshes alike;
// the numbers are the codes vertex layouts are stored with in model files.
enum class DeclType : uint8_t {
    Float1 = 0, Float2 = 1, Float3 = 2, Float4 = 3, Color = 4, UByte4 = 5, Short2 = 6, Short4 = 7, UByte4N = 8,
    Unused = 17,
};
enum class DeclUsage : uint8_t {
    Position = 0, BlendWeight = 1, BlendIndices = 2, Normal = 3, PSize = 4, TexCoord = 5, Tangent = 6,
    Binormal = 7, TessFactor = 8, PositionT = 9, Color = 10, Fog = 11, Depth = 12, Sample = 13,
};

struct VertexElement {
    uint16_t stream = 0;
    uint16_t offset = 0;
    DeclType type = DeclType::Float3;
    DeclUsage usage = DeclUsage::Position;
    uint8_t usageIndex = 0;
    friend bool operator==(const VertexElement&, const VertexElement&) = default;
};
// Bytes of one element of the type; 0 for Unused and for a code that is no type.
uint32_t DeclTypeSize(DeclType t);
// The number of floats of a Float1..Float4 element; 0 for the packed types.
uint32_t DeclTypeFloats(DeclType t);
// True for a stored code that names an element type with a size.
bool IsKnownDeclType(uint32_t code);

// Shader attribute locations: every vertex layout is fed to the same slots, so
// an effect's GLSL names its inputs with these names and the device binds them.
constexpr int kAttributeSlots = 16;
int AttributeLocation(DeclUsage usage, uint8_t usageIndex);   // -1 when there is none
const char* AttributeName(int location);                     // "inPosition", ...

struct Viewport {
    uint32_t x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct Point {
    int32_t x = 0, y = 0;
};

struct LockedRect {
    int32_t pitch = 0;
    void* bits = nullptr;
};

struct SurfaceDesc {
    Format format = Format::Unknown;
    uint32_t usage = 0;
    Pool pool = Pool::Default;
    uint32_t multiSamples = 0;
    uint32_t width = 0, height = 0;
};

// A row-major matrix as the game keeps it (v' = v * M).
struct Matrix4 {
    float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
};
Matrix4 Multiply(const Matrix4& a, const Matrix4& b);

// Float-valued states travel as the bits of the float, as the game passes them.
inline uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}
inline float BitsFloat(uint32_t u) {
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

struct GammaRamp {
    uint16_t red[256], green[256], blue[256];
};
GammaRamp IdentityGammaRamp();

} // namespace plat::gfx

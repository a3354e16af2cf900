// The OpenGL back end's format tables: texture and surface formats, and the
// comparison, blend, stencil, primitive and addressing values of the device's
// states as GL enumerations.
#include "platform/gfx/GlInternal.h"

namespace plat::gfx::gl {

// Translates the device's format and state values into GL enumerations by plain switches, with no
// GL calls and no stored state, so the order of calls does not matter. The two format functions
// can refuse a value: GlFormatOf returns false and GlDepthFormat returns 0, and the caller has to
// test for that. The state functions give every unlisted value a fallback instead, so their result
// can go straight to GL.
bool GlFormatOf(Format f, GlFormat& out) {
    // Starting from the defaults drops whatever the caller's struct held, so a case sets only what
    // differs from a plain red, green, blue, alpha swizzle.
    out = GlFormat{};
    switch (f) {
    case Format::A8R8G8B8: out.internal = GL_RGBA8; out.format = GL_BGRA; out.type = GL_UNSIGNED_BYTE; return true;
    case Format::X8R8G8B8:
        out.internal = GL_RGBA8;
        out.format = GL_BGRA;
        out.type = GL_UNSIGNED_BYTE;
        // The fourth byte carries no alpha, so sampling must read 1 there whatever the byte holds.
        out.swizzle[3] = GL_ONE;
        return true;
    case Format::R5G6B5: out.internal = GL_RGB565; out.format = GL_RGB; out.type = GL_UNSIGNED_SHORT_5_6_5; return true;
    case Format::X1R5G5B5:
    case Format::A1R5G5B5:
        out.internal = GL_RGB5_A1;
        out.format = GL_BGRA;
        // The reversed type puts the first component, blue, in the low bits and alpha in bit 15:
        // 0x7C00 is full red with alpha 0.
        out.type = GL_UNSIGNED_SHORT_1_5_5_5_REV;
        if (f == Format::X1R5G5B5) out.swizzle[3] = GL_ONE;
        return true;
    case Format::R32F:
        // Sampled as (r, 1, 1, 1), as the game's shaders expect.
        out.internal = GL_R32F;
        out.format = GL_RED;
        out.type = GL_FLOAT;
        out.swizzle[1] = out.swizzle[2] = out.swizzle[3] = GL_ONE;
        return true;
    case Format::G16R16F:
        out.internal = GL_RG16F;
        out.format = GL_RG;
        out.type = GL_HALF_FLOAT;
        // GL would read the missing blue as 0; here a sample gives (r, g, 1, 1).
        out.swizzle[2] = out.swizzle[3] = GL_ONE;
        return true;
    // For the compressed formats, format and type stay 0, since a compressed upload takes only the
    // internal format. The RGBA form of DXT1 keeps its transparent texels.
    case Format::DXT1: out.internal = GL_COMPRESSED_RGBA_S3TC_DXT1_EXT; return true;
    case Format::DXT3: out.internal = GL_COMPRESSED_RGBA_S3TC_DXT3_EXT; return true;
    case Format::DXT5: out.internal = GL_COMPRESSED_RGBA_S3TC_DXT5_EXT; return true;
    default: return false;
    }
}

GLenum GlDepthFormat(Format f) {
    switch (f) {
    case Format::D16: return GL_DEPTH_COMPONENT16;
    case Format::D24X8: return GL_DEPTH_COMPONENT24;
    case Format::D24S8: return GL_DEPTH24_STENCIL8;
    case Format::D32: return GL_DEPTH_COMPONENT32;
    default: return 0;   // D15S1 and D24X4S4 have no GL counterpart
    }
}

GLenum GlCompare(uint32_t f) {
    switch (f) {
    case kCmpNever: return GL_NEVER;
    case kCmpLess: return GL_LESS;
    case kCmpEqual: return GL_EQUAL;
    case kCmpLessEqual: return GL_LEQUAL;
    case kCmpGreater: return GL_GREATER;
    case kCmpNotEqual: return GL_NOTEQUAL;
    case kCmpGreaterEqual: return GL_GEQUAL;
    // An unknown comparison passes, so it hides nothing.
    default: return GL_ALWAYS;
    }
}

GLenum GlBlend(uint32_t b) {
    switch (b) {
    case kBlendZero: return GL_ZERO;
    case kBlendOne: return GL_ONE;
    case kBlendSrcColor: return GL_SRC_COLOR;
    case kBlendInvSrcColor: return GL_ONE_MINUS_SRC_COLOR;
    case kBlendSrcAlpha: return GL_SRC_ALPHA;
    case kBlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    case kBlendDestAlpha: return GL_DST_ALPHA;
    case kBlendInvDestAlpha: return GL_ONE_MINUS_DST_ALPHA;
    case kBlendDestColor: return GL_DST_COLOR;
    case kBlendInvDestColor: return GL_ONE_MINUS_DST_COLOR;
    case kBlendSrcAlphaSat: return GL_SRC_ALPHA_SATURATE;
    default: return GL_ONE;
    }
}

GLenum GlBlendOp(uint32_t op) {
    switch (op) {
    case kBlendOpSubtract: return GL_FUNC_SUBTRACT;
    case kBlendOpRevSubtract: return GL_FUNC_REVERSE_SUBTRACT;
    // GL ignores the blend factors for minimum and maximum.
    case kBlendOpMin: return GL_MIN;
    case kBlendOpMax: return GL_MAX;
    default: return GL_FUNC_ADD;
    }
}

GLenum GlStencilOp(uint32_t op) {
    switch (op) {
    case kStencilZero: return GL_ZERO;
    case kStencilReplace: return GL_REPLACE;
    // GL's plain names saturate and its WRAP names wrap: at 255 in an 8-bit stencil, GL_INCR stays
    // at 255 while GL_INCR_WRAP goes to 0.
    case kStencilIncrSat: return GL_INCR;
    case kStencilDecrSat: return GL_DECR;
    case kStencilInvert: return GL_INVERT;
    case kStencilIncr: return GL_INCR_WRAP;
    case kStencilDecr: return GL_DECR_WRAP;
    default: return GL_KEEP;
    }
}

GLenum GlPrimitive(PrimitiveType t) {
    switch (t) {
    case PrimitiveType::PointList: return GL_POINTS;
    case PrimitiveType::LineList: return GL_LINES;
    case PrimitiveType::LineStrip: return GL_LINE_STRIP;
    case PrimitiveType::TriangleList: return GL_TRIANGLES;
    case PrimitiveType::TriangleStrip: return GL_TRIANGLE_STRIP;
    case PrimitiveType::TriangleFan: return GL_TRIANGLE_FAN;
    }
    // Reached only by a value outside the cases above, as each of them returns.
    return GL_TRIANGLES;
}

GLenum GlAddress(uint32_t a) {
    switch (a) {
    case kAddressMirror: return GL_MIRRORED_REPEAT;
    case kAddressClamp: return GL_CLAMP_TO_EDGE;
    default: return GL_REPEAT;
    }
}

} // namespace plat::gfx::gl

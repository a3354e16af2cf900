// What the OpenGL back end's source files share: the format tables
// (GlFormats.cpp) and the shaders with their compiling and linking
// (GlShaders.cpp).
#pragma once
#include "platform/gfx/Backend.h"

#include <epoxy/gl.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace plat::gfx::gl {

// How a texture or surface format is stored and sampled.
struct GlFormat {
    GLenum internal = 0, format = 0, type = 0;
    GLint swizzle[4] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA};
};

// False for a format GL cannot sample.
bool GlFormatOf(Format f, GlFormat& out);
GLenum GlDepthFormat(Format f);
GLenum GlCompare(uint32_t f);
GLenum GlBlend(uint32_t b);
GLenum GlBlendOp(uint32_t op);
GLenum GlStencilOp(uint32_t op);
GLenum GlPrimitive(PrimitiveType t);
GLenum GlAddress(uint32_t a);

// The fixed-function pipeline (with FixedFunctionDefines before it) and the
// pass that flips the back buffer into the window, without their version line.
extern const char* const kFixedVertex;
extern const char* const kFixedFragment;
extern const char* const kPresentVertex;
extern const char* const kPresentFragment;

// What the fixed-function pipeline does in one draw, as its shaders tell it
// apart: the values that draw alike are made one (a disabled stage's
// arguments, an operation the shaders do not compute, an argument that is not
// the texture), so that each different key is a different program.
struct FixedFunctionKey {
    FixedFunctionKey(bool flat, bool pretransformed, bool lighting, bool fog, bool texture,
                     const uint32_t colorStage[3], const uint32_t alphaStage[3], uint32_t alphaFunc);
    uint32_t Packed() const;
    bool flat, pretransformed, lighting, fog, texture;
    uint32_t colorOp = 0, colorArg1 = 0, colorArg2 = 0, alphaOp = 0, alphaArg1 = 0, alphaArg2 = 0;
    uint32_t alphaFunc = 8;   // always passes
};
// The key's switches as the #define lines the fixed-function shaders read.
std::string FixedFunctionDefines(const FixedFunctionKey& key);
// The program of one key; 0 and the compiler's words appended to log on failure.
GLuint LinkFixedFunction(const FixedFunctionKey& key, std::string& log);

// 0 and the compiler's or linker's words appended to log on failure.
GLuint CompileShader(GLenum kind, const std::string& source, std::string& log);
GLuint LinkProgram(std::string_view vs, std::string_view fs, std::string& log);
UniformType UniformTypeOf(GLenum t);

} // namespace plat::gfx::gl

// The effect file format and its parser. An effect file is GLSL shared by every
// pass, with a few declarations of ours that the parser takes out before the GLSL
// compiler sees the text:
//
//   uniform vec4 g_Colour = vec4(1.0);                      // a parameter (with its first value)
//   uniform vec2 g_Taps[4] < string Scale = "g_Pixels"; >;  // a parameter with annotations
//   uniform mat4 mWorldMatrixArray[64];                     // matrix arrays live in a uniform block
//   uniform sampler2D g_Texture;                            // a texture parameter with its own stage
//   sampler g_Texture { MinFilter = LINEAR; AddressU = CLAMP; }
//   attribute vec3 inPosition;       // vertex input (names of plat::gfx::AttributeName)
//   varying vec2 vTexCoord;          // vertex output, fragment input
//   vec4 VS() { ...; return clipPosition; }   // a vertex function returns the clip position
//   vec4 PS() { ...; return colour; }         // a fragment function returns the colour
//   technique tech < string Note = "x"; > {
//       pass p0 { vertex = VS; fragment = PS; ZWriteEnable = FALSE; SrcBlend = ONE; }
//   }
//   technique techSpecEnv : SPECULAR ENV;  // the passes of the last technique with a body,
//                                          // compiled with SPECULAR and ENV defined
//
// The shared text is compiled once for each stage, with VERTEX or FRAGMENT
// defined and every switch of the technique (NAME or NAME=VALUE): functions that
// read vertex inputs or write varyings go inside #ifdef VERTEX, functions using
// what only fragment shaders have inside #ifdef FRAGMENT. Technique, pass and
// sampler blocks are read by this parser, not by the GLSL preprocessor, so they
// cannot sit inside #if blocks. Pass states are named as the device names the
// render states (ZEnable, SrcBlend, CcwStencilPass, ColorWriteEnable, DepthBias,
// ...), values by their names (TRUE, LESSEQUAL, INVSRCALPHA, RED | GREEN, ...).
// A pass's alpha test runs on the colour its fragment function returns.
#pragma once
#include "platform/gfx/GfxTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace plat::effect {

enum class ParamType : uint8_t { Bool, Int, Float, Texture2D, TextureCube, String };
enum class ParamClass : uint8_t { Scalar, Vector, MatrixRows, Object };

struct AnnotationDecl {
    std::string name;
    ParamType type = ParamType::Float;   // Bool, Int, Float or String
    std::string text;                    // String
    double number = 0.0;                 // Bool, Int, Float
};

// Sampler states of a texture parameter (the device's numbers).
struct SamplerStates {
    uint32_t minFilter = gfx::kTexfLinear, magFilter = gfx::kTexfLinear, mipFilter = gfx::kTexfLinear;
    uint32_t addressU = gfx::kAddressWrap, addressV = gfx::kAddressWrap, addressW = gfx::kAddressWrap;
    uint32_t maxAnisotropy = 1;
    float mipLodBias = 0.0f;
};

struct ParameterDecl {
    std::string name;
    ParamType type = ParamType::Float;
    ParamClass cls = ParamClass::Scalar;
    uint32_t rows = 1, columns = 1;   // a vec3 is 1 x 3, a mat4 4 x 4
    uint32_t elements = 0;            // 0: not an array
    std::vector<double> initial;      // every component in order (row by row for matrices); empty: zeros
    std::vector<AnnotationDecl> annotations;
    bool inBlock = false;             // a matrix array kept in a uniform block
    SamplerStates sampler;            // texture parameters
    int line = 0;

    uint32_t Components() const { return rows * columns; }
    uint32_t Count() const { return elements ? elements : 1; }
};

struct StateSetting {
    gfx::RenderState state;
    uint32_t value;
};

struct PassDecl {
    std::string name;
    std::string vertex, fragment;   // the functions
    std::vector<StateSetting> states;
    std::vector<AnnotationDecl> annotations;
    int line = 0;
};

struct TechniqueDecl {
    std::string name;
    std::vector<std::pair<std::string, std::string>> switches;   // name, value ("" for none)
    size_t passesOf = 0;             // the technique whose passes this one runs (itself when it has a body)
    std::vector<PassDecl> passes;    // empty when it borrows
    std::vector<AnnotationDecl> annotations;
    int line = 0;
};

struct EffectSource {
    std::string fileName;
    std::vector<ParameterDecl> parameters;
    std::vector<TechniqueDecl> techniques;
    // The shared GLSL as each stage sees it, our declarations blanked out; it
    // keeps the file's line numbers.
    std::string vertexGlsl, fragmentGlsl;
};

constexpr uint32_t kMaxTextureParameters = gfx::kMaxSamplers;
constexpr uint32_t kMaxBlockParameters = 4;   // uniform blocks a program may use
// Pass programs one effect may make (a technique's passes, or the passes it
// borrows): each is compiled from the whole file, so a file of many small
// techniques would otherwise cost the square of its size.
constexpr uint32_t kMaxPrograms = 1024;

// Parses a whole effect file. On failure `error` reads "FILE(LINE): what".
bool ParseEffect(std::string_view text, std::string_view fileName, EffectSource& out, std::string& error);

// The vertex and fragment program sources of one pass of a technique.
void PassSources(const EffectSource& source, const TechniqueDecl& technique, const PassDecl& pass,
                 std::string& vertex, std::string& fragment);

// The name of the uniform block that holds a matrix-array parameter.
std::string BlockName(std::string_view parameter);

// Rewrites the GLSL compiler's messages so that they name the effect file and
// its lines; messages about the generated entry points name the pass line.
std::string MapCompilerLog(std::string_view log, std::string_view fileName, int passLine);

} // namespace plat::effect

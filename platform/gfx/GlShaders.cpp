// The OpenGL back end's shaders: the fixed-function pipeline and the present
// pass in GLSL 3.30, and compiling and linking them.
#include "platform/gfx/GlInternal.h"

#include <algorithm>
#include <string>

namespace plat::gfx::gl {

// Turns shader text into linked GL programs, reporting failure as 0 plus log text. For a
// fixed-function draw, FixedFunctionKey reduces the settings to those that matter,
// FixedFunctionDefines writes them as #define lines, and LinkFixedFunction puts these before both
// texts and replaces the word SHADE. LinkProgram adds the version line, compiles both halves and
// links them, which needs a current GL context. The fixed-function texts do not compile without
// those steps. In the vertex text, pre-transformed positions are multiplied by w so that GL's own
// divide restores them: x = 320 in a 640-wide viewport starting at 0 gives 0.
const char* const kFixedVertex = R"GLSL(
layout(location = 0) in vec4 inPosition;
layout(location = 6) in vec4 inColor0;
layout(location = 8) in vec4 inTexCoord0;
// The draw's switches are constants (FixedFunctionDefines): every combination
// of them is a program of its own that holds only the steps it takes.
const bool kPretransformed = FF_PRETRANSFORMED != 0;
const bool kLighting = FF_LIGHTING != 0;
const bool kFog = FF_FOG != 0;
uniform mat4 u_wvp;
uniform mat4 u_wv;
uniform vec4 u_viewport;
uniform vec2 u_pixelOffset;
uniform vec2 u_fogRange;
SHADE out vec4 v_color;
out vec2 v_uv;
out float v_fog;
void main() {
    v_fog = 1.0;
    if (kPretransformed) {
        // Screen pixels with a reciprocal w, as pre-transformed vertices come.
        float w = inPosition.w != 0.0 ? 1.0 / inPosition.w : 1.0;
        vec2 ndc = vec2((inPosition.x - u_viewport.x) * 2.0 / u_viewport.z - 1.0,
                        1.0 - (inPosition.y - u_viewport.y) * 2.0 / u_viewport.w);
        gl_Position = vec4(ndc * w, inPosition.z * w, w);
        v_color = inColor0;
    } else {
        vec4 p = vec4(inPosition.xyz, 1.0);
        gl_Position = p * u_wvp;
        // Lit without lights: the material gives black, the vertex its alpha.
        v_color = kLighting ? vec4(0.0, 0.0, 0.0, inColor0.a) : inColor0;
        if (kFog) {
            float d = abs((p * u_wv).z);
            float span = u_fogRange.y - u_fogRange.x;
            v_fog = span != 0.0 ? clamp((u_fogRange.y - d) / span, 0.0, 1.0) : (d < u_fogRange.y ? 1.0 : 0.0);
        }
    }
    gl_Position.xy += u_pixelOffset * gl_Position.w;
    v_uv = inTexCoord0.xy;
}
)GLSL";

// Runs one texture stage, then the alpha test, then fog, which changes the colour but not the
// alpha. A colour operation of 1 skips the alpha stage too, leaving the vertex colour as it is.
// The alpha test rounds both sides to whole steps of 0 to 255, so that equality works on floats:
// 0.5 becomes floor(127.5 + 0.5) = 128.
const char* const kFixedFragment = R"GLSL(
SHADE in vec4 v_color;
in vec2 v_uv;
in float v_fog;
const bool kTexture = FF_TEXTURE != 0;
const ivec3 kColorStage = ivec3(FF_COLOR_OP, FF_COLOR_ARG1, FF_COLOR_ARG2);
const ivec3 kAlphaStage = ivec3(FF_ALPHA_OP, FF_ALPHA_ARG1, FF_ALPHA_ARG2);
const bool kFog = FF_FOG != 0;
const int kAlphaFunc = FF_ALPHA_FUNC;
uniform sampler2D u_tex0;
uniform vec3 u_fogColor;
uniform float u_alphaRef;
out vec4 fragColor;
vec4 Arg(int a, vec4 tex) { return a == 2 ? tex : v_color; }
vec4 Op(int op, vec4 a1, vec4 a2) {
    if (op == 2) return a1;
    if (op == 3) return a2;
    if (op == 4) return a1 * a2;
    if (op == 5) return clamp(a1 * a2 * 2.0, 0.0, 1.0);
    if (op == 6) return clamp(a1 * a2 * 4.0, 0.0, 1.0);
    if (op == 7) return clamp(a1 + a2, 0.0, 1.0);
    return v_color;
}
bool AlphaPasses(float a) {
    int f = kAlphaFunc;
    float v = floor(a * 255.0 + 0.5);
    float r = floor(u_alphaRef * 255.0 + 0.5);
    if (f == 1) return false;
    if (f == 2) return v < r;
    if (f == 3) return v == r;
    if (f == 4) return v <= r;
    if (f == 5) return v > r;
    if (f == 6) return v != r;
    if (f == 7) return v >= r;
    return true;
}
void main() {
    vec4 tex = kTexture ? texture(u_tex0, v_uv) : vec4(1.0);
    vec4 c = v_color;
    if (kColorStage.x != 1) {
        c.rgb = Op(kColorStage.x, Arg(kColorStage.y, tex), Arg(kColorStage.z, tex)).rgb;
        if (kAlphaStage.x != 1) c.a = Op(kAlphaStage.x, Arg(kAlphaStage.y, tex), Arg(kAlphaStage.z, tex)).a;
    }
    if (!AlphaPasses(c.a)) discard;
    if (kFog) c.rgb = mix(u_fogColor, c.rgb, v_fog);
    fragColor = c;
}
)GLSL";

// One stage's operation as the shader tells them apart: disable (1), the
// six it computes (2 to 7), and 0 for any other, which gives the vertex colour.
uint32_t StageOp(uint32_t op) { return op >= 1 && op <= 7 ? op : 0; }
// An argument is the texture (2) or else the vertex colour (0).
uint32_t StageArg(uint32_t arg) { return arg == 2 ? 2 : 0; }

// Each stage array holds the operation followed by its two arguments. Settings the shaders would
// not read are set to fixed values, so draws that differ only in those share a key.
FixedFunctionKey::FixedFunctionKey(bool flat, bool pretransformed, bool lighting, bool fog, bool texture,
                                   const uint32_t colorStage[3], const uint32_t alphaStage[3], uint32_t alphaFunc) {
    this->flat = flat;
    this->pretransformed = pretransformed;
    // The vertex shader's pre-transformed branch reads neither lighting nor fog and leaves v_fog
    // at 1, so keeping these switches would only make duplicate programs.
    this->lighting = lighting && !pretransformed;
    this->fog = fog && !pretransformed;
    this->texture = texture;
    colorOp = StageOp(colorStage[0]);
    // A disabled stage leaves its arguments and the alpha stage unread.
    if (colorOp != 1) {
        colorArg1 = StageArg(colorStage[1]);
        colorArg2 = StageArg(colorStage[2]);
        alphaOp = StageOp(alphaStage[0]);
        // With alpha operation 1 the vertex alpha is kept and the alpha arguments are not read, so
        // they stay 0.
        if (alphaOp != 1) {
            alphaArg1 = StageArg(alphaStage[1]);
            alphaArg2 = StageArg(alphaStage[2]);
        }
    }
    // 0, 8 and 20 all become 8, for which the shader's test returns true. The result also fits the
    // four bits Packed gives it.
    this->alphaFunc = alphaFunc >= 1 && alphaFunc <= 7 ? alphaFunc : 8;
}

// Gives each field its own bits: five switches in bits 0 to 4, three bits per operation, two per
// argument and four for the alpha function, 23 in all. Keys stay distinct only while the fields
// keep the constructor's ranges; a larger value would spill into its neighbour. Texture on, colour
// operation 4 with arguments 2 and 0, alpha operation 1 and function 8 give 16 + 128 + 512 + 4096
// + 4194304 = 4199056.
uint32_t FixedFunctionKey::Packed() const {
    return uint32_t(flat) | uint32_t(pretransformed) << 1 | uint32_t(lighting) << 2 | uint32_t(fog) << 3 |
           uint32_t(texture) << 4 | colorOp << 5 | colorArg1 << 8 | colorArg2 << 10 | alphaOp << 12 |
           alphaArg1 << 15 | alphaArg2 << 17 | alphaFunc << 19;
}

std::string FixedFunctionDefines(const FixedFunctionKey& k) {
    std::string d;
    auto define = [&d](const char* name, uint32_t value) {
        d += "#define ";
        d += name;
        d += ' ';
        d += std::to_string(value);
        d += '\n';
    };
    // These names must match the FF_ names in the two shader texts. The switches arrive as 0 or 1,
    // which the texts compare with 0.
    define("FF_PRETRANSFORMED", k.pretransformed);
    define("FF_LIGHTING", k.lighting);
    define("FF_FOG", k.fog);
    define("FF_TEXTURE", k.texture);
    define("FF_COLOR_OP", k.colorOp);
    define("FF_COLOR_ARG1", k.colorArg1);
    define("FF_COLOR_ARG2", k.colorArg2);
    define("FF_ALPHA_OP", k.alphaOp);
    define("FF_ALPHA_ARG1", k.alphaArg1);
    define("FF_ALPHA_ARG2", k.alphaArg2);
    define("FF_ALPHA_FUNC", k.alphaFunc);
    return d;
}

GLuint LinkFixedFunction(const FixedFunctionKey& key, std::string& log) {
    // Both halves get the same word, because the vertex output and the fragment input must agree
    // on interpolation.
    const std::string shade = key.flat ? "flat" : "smooth";
    auto source = [&](std::string s) {
        // Replaces every occurrence, 5 being the word's length, so the word cannot be used for
        // anything else in the texts, even in a comment. The loop ends because neither replacement
        // contains it.
        for (size_t at; (at = s.find("SHADE")) != std::string::npos;) s.replace(at, 5, shade);
        return FixedFunctionDefines(key) + s;
    };
    return LinkProgram(source(kFixedVertex), source(kFixedFragment), log);
}

// Needs no vertex attributes: vertices 0, 1 and 2 become (-1, -1), (3, -1) and (-1, 3), one
// triangle that covers the whole window. Its texture coordinates run from 0 to 2, of which the
// visible part is 0 to 1.
const char* const kPresentVertex = R"GLSL(
out vec2 v_uv;
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    gl_Position = vec4(p, 0.0, 1.0);
    // The window's framebuffer has row 0 at the bottom: picture row 0 goes up.
    v_uv = vec2((p.x + 1.0) * 0.5, (p.y + 1.0) * 0.5);
}
)GLSL";

// Passes each colour channel through its own channel of the ramp. Full intensity gives (255 + 0.5)
// / 256, the centre of the last entry, so filtering cannot mix in a neighbour.
const char* const kPresentFragment = R"GLSL(
in vec2 v_uv;
uniform sampler2D u_picture;
uniform sampler2D u_ramp;
out vec4 fragColor;
void main() {
    vec3 c = texture(u_picture, v_uv).rgb;
    // 256 entries: sample the centre of entry round(c * 255).
    vec3 idx = (floor(c * 255.0 + 0.5) + 0.5) / 256.0;
    fragColor = vec4(texture(u_ramp, vec2(idx.r, 0.5)).r, texture(u_ramp, vec2(idx.g, 0.5)).g,
                     texture(u_ramp, vec2(idx.b, 0.5)).b, 1.0);
}
)GLSL";

// The caller owns the returned shader and must delete it; a failed one is deleted here.
GLuint CompileShader(GLenum kind, const std::string& source, std::string& log) {
    GLuint s = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // The reported length includes the terminator and may be 0 when there is no log, hence at
        // least one character. Appending through c_str() below leaves the padding out.
        std::string text2(size_t(std::max(len, 1)), '\0');
        glGetShaderInfoLog(s, len, nullptr, text2.data());
        log += kind == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ";
        log += text2.c_str();
        glDeleteShader(s);
        return 0;
    }
    return s;
}

GLuint LinkProgram(std::string_view vs, std::string_view fs, std::string& log) {
    std::string head = "#version 330 core\n";
    GLuint v = CompileShader(GL_VERTEX_SHADER, head + std::string(vs), log);
    // Compiled even if the vertex shader failed, so the log holds the errors of both.
    GLuint f = CompileShader(GL_FRAGMENT_SHADER, head + std::string(fs), log);
    if (!v || !f) {
        // GL ignores a delete of 0, so the half that did compile is freed without a separate test.
        glDeleteShader(v);
        glDeleteShader(f);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    // Bindings take effect only at the next link, so they must come before glLinkProgram. A layout
    // location written in the shader text takes precedence over them.
    for (int i = 0; i < kAttributeSlots; ++i) glBindAttribLocation(p, GLuint(i), AttributeName(i));
    glBindFragDataLocation(p, 0, "fragColor");
    glLinkProgram(p);
    // GL only marks an attached shader for deletion, so the program keeps both until it is deleted
    // itself.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetProgramiv(p, GL_INFO_LOG_LENGTH, &len);
        std::string text(size_t(std::max(len, 1)), '\0');
        glGetProgramInfoLog(p, len, nullptr, text.data());
        log += "link: ";
        log += text.c_str();
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// Types outside the list, such as a 3x3 matrix, come back as Other rather than as an error.
UniformType UniformTypeOf(GLenum t) {
    switch (t) {
    case GL_FLOAT: return UniformType::Float;
    case GL_FLOAT_VEC2: return UniformType::Vec2;
    case GL_FLOAT_VEC3: return UniformType::Vec3;
    case GL_FLOAT_VEC4: return UniformType::Vec4;
    case GL_FLOAT_MAT4: return UniformType::Mat4;
    case GL_INT: return UniformType::Int;
    case GL_BOOL: return UniformType::Bool;
    case GL_SAMPLER_2D: return UniformType::Sampler2D;
    case GL_SAMPLER_CUBE: return UniformType::SamplerCube;
    default: return UniformType::Other;
    }
}

} // namespace plat::gfx::gl

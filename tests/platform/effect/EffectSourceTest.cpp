// The effect file parser: parameters with their types, first values and
// annotations, techniques with passes, states and switch families, the GLSL
// left for each stage, and broken sources whose message names the line.
#include "platform/effect/EffectSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace plat::effect;
namespace gfx = plat::gfx;

const char* const kGood = R"(// a test effect
uniform mat4 g_mWorld;
uniform vec4 g_Colour = vec4(0.25, 0.5, 0.75, 1.0);
uniform vec3 g_Splat = vec3(2.0);
uniform float g_Scale = -1.5;
uniform int CurNumBones = 3;
uniform bool g_UseSkyLight = true;
uniform mat4 g_mShift = mat4(1.0, 0.0, 0.0, 0.0,
                             0.0, 1.0, 0.0, 0.0,
                             0.0, 0.0, 1.0, 0.0,
                             5.0, 6.0, 7.0, 1.0);
uniform vec2 g_Taps[2] = vec2[2](vec2(1.0, 2.0), vec2(3.0, 4.0)) ;
uniform vec4 g_Pixels[2] < string ConvertPixelsToTexels = "g_Taps"; float Weight = 0.5; int Count = -2; bool On = true; >;
uniform mat4 mWorldMatrixArray[64];
uniform sampler2D g_Texture;
uniform samplerCube g_Environmental;
sampler g_Texture { MinFilter = POINT; AddressU = CLAMP; AddressV = mirror; MaxAnisotropy = 4; MipMapLodBias = -0.5; }

attribute vec3 inPosition;
varying vec2 vTexCoord;

#ifdef VERTEX
vec4 VS() { vTexCoord = inPosition.xy; return vec4(inPosition, 1.0) * g_mWorld; }
#endif
#ifdef FRAGMENT
vec4 PS() { return g_Colour * texture(g_Texture, vTexCoord); }
#endif

technique tech < string Family = "material"; > {
    pass first < int Order = 1; > {
        vertex = VS; fragment = PS;
        ZWriteEnable = FALSE; ZFunc = lessequal; SrcBlend = SRCALPHA; DestBlend = INVSRCALPHA;
        ColorWriteEnable = RED | GREEN | ALPHA; DepthBias = -0.25; StencilRef = 0x10;
        TwoSidedStencilMode = TRUE; CcwStencilPass = DECR; CullMode = NONE;
    }
    pass second { vertex = VS; fragment = PS; AlphaTestEnable = TRUE; AlphaRef = 128; AlphaFunc = GREATEREQUAL; }
}
technique techSpec : SPECULAR;
technique techSpecEnvDet : SPECULAR ENV DET LIGHTS=3;
technique other { pass { vertex = VS; fragment = PS; } }
technique otherT : TRANSPARENT;
)";

// The pointer goes into the parameter vector of the given source, so it holds only while that
// source lives and its vector is unchanged. A name that was not parsed gives null; the table loop
// checks for that, while the single lookups dereference at once and need a name that kGood
// declares.
const ParameterDecl* Find(const EffectSource& s, const char* name) {
    for (const ParameterDecl& p : s.parameters)
        if (p.name == name) return &p;
    return nullptr;
}

// A state the pass does not set comes back as 0xDEAD rather than 0, because 0 is a real value
// here: ZWriteEnable = FALSE is expected to read as 0. The marker therefore keeps a missing state
// apart from one that is switched off.
uint32_t StateOf(const PassDecl& p, gfx::RenderState st) {
    for (const StateSetting& s : p.states)
        if (s.state == st) return s.value;
    return 0xDEADu;
}

TEST(EffectSource, ParametersWithTypesFirstValuesAndAnnotations) {
    EffectSource s;
    std::string error;
    ASSERT_TRUE(ParseEffect(kGood, "test.fx", s, error)) << error;
    // The table below has ten of the twelve; g_mShift and g_Pixels are looked at separately. The
    // sampler block for g_Texture must not count as a thirteenth, since its states belong to the
    // uniform of the same name.
    ASSERT_EQ(s.parameters.size(), 12u);

    // An element count of 0 means a plain parameter, not an array, so vec2 g_Taps[2] has elements
    // 2 and vec4 g_Colour has 0. Vectors are one row with a column for each component, and
    // samplers are Object with 1 by 1.
    struct Row {
        const char* name;
        ParamType type;
        ParamClass cls;
        uint32_t rows, columns, elements;
    };
    const Row rows[] = {
        {"g_mWorld", ParamType::Float, ParamClass::MatrixRows, 4, 4, 0},
        {"g_Colour", ParamType::Float, ParamClass::Vector, 1, 4, 0},
        {"g_Splat", ParamType::Float, ParamClass::Vector, 1, 3, 0},
        {"g_Scale", ParamType::Float, ParamClass::Scalar, 1, 1, 0},
        {"CurNumBones", ParamType::Int, ParamClass::Scalar, 1, 1, 0},
        {"g_UseSkyLight", ParamType::Bool, ParamClass::Scalar, 1, 1, 0},
        {"g_Taps", ParamType::Float, ParamClass::Vector, 1, 2, 2},
        {"mWorldMatrixArray", ParamType::Float, ParamClass::MatrixRows, 4, 4, 64},
        {"g_Texture", ParamType::Texture2D, ParamClass::Object, 1, 1, 0},
        {"g_Environmental", ParamType::TextureCube, ParamClass::Object, 1, 1, 0},
    };
    for (const Row& r : rows) {
        const ParameterDecl* p = Find(s, r.name);
        // The assertion ends the test before the null pointer is used in the checks that follow,
        // and the name tells which row failed.
        ASSERT_TRUE(p) << r.name;
        EXPECT_EQ(p->type, r.type) << r.name;
        EXPECT_EQ(p->cls, r.cls) << r.name;
        EXPECT_EQ(p->rows, r.rows) << r.name;
        EXPECT_EQ(p->columns, r.columns) << r.name;
        EXPECT_EQ(p->elements, r.elements) << r.name;
    }

    EXPECT_EQ(Find(s, "g_Colour")->initial, (std::vector<double>{0.25, 0.5, 0.75, 1.0}));
    // A constructor with a single number fills the whole vector: vec3(2.0) is stored as three
    // numbers, not one.
    EXPECT_EQ(Find(s, "g_Splat")->initial, (std::vector<double>{2.0, 2.0, 2.0}));
    EXPECT_EQ(Find(s, "g_Scale")->initial, (std::vector<double>{-1.5}));
    EXPECT_EQ(Find(s, "CurNumBones")->initial, (std::vector<double>{3}));
    // First values are kept as doubles whatever the declared type, so true is stored as 1 and the
    // integer 3 as 3.0.
    EXPECT_EQ(Find(s, "g_UseSkyLight")->initial, (std::vector<double>{1}));
    // Array elements are laid out one after another without grouping, so two vec2 values become
    // four numbers in the order written.
    EXPECT_EQ(Find(s, "g_Taps")->initial, (std::vector<double>{1, 2, 3, 4}));
    // No initialiser leaves the list empty instead of filling it with zeros, so a parameter
    // without a first value can be told from one set to zero.
    EXPECT_TRUE(Find(s, "g_mWorld")->initial.empty());
    // GLSL lists a matrix column by column; the translation 5 6 7 lands in row 3.
    const std::vector<double>& shift = Find(s, "g_mShift")->initial;
    // The size must be known before the indexing below. The number written at column c, row r
    // stands at c * 4 + r in the text and is stored at r * 4 + c. So 5.0, written thirteenth
    // (column 3, row 0), is stored at index 3, and 6.0 and 7.0 follow at 7 and 11. Index 12 holds
    // column 0 of row 3, which is 0.0.
    ASSERT_EQ(shift.size(), 16u);
    EXPECT_EQ(shift[3], 5.0);
    EXPECT_EQ(shift[7], 6.0);
    EXPECT_EQ(shift[11], 7.0);
    EXPECT_EQ(shift[12], 0.0);

    // The matrix array is moved into a uniform block, whose generated text the stage test checks,
    // while the small vec2 array stays an ordinary uniform.
    EXPECT_TRUE(Find(s, "mWorldMatrixArray")->inBlock);
    EXPECT_FALSE(Find(s, "g_Taps")->inBlock);

    const std::vector<AnnotationDecl>& a = Find(s, "g_Pixels")->annotations;
    ASSERT_EQ(a.size(), 4u);
    EXPECT_EQ(a[0].name, "ConvertPixelsToTexels");
    EXPECT_EQ(a[0].type, ParamType::String);
    // Text annotations keep their characters without the quotes in the text field; the other types
    // use the number field, with true stored as 1.
    EXPECT_EQ(a[0].text, "g_Taps");
    EXPECT_EQ(a[1].type, ParamType::Float);
    EXPECT_EQ(a[1].number, 0.5);
    EXPECT_EQ(a[2].type, ParamType::Int);
    EXPECT_EQ(a[2].number, -2);
    EXPECT_EQ(a[3].type, ParamType::Bool);
    EXPECT_EQ(a[3].number, 1);

    // The separate sampler block is joined by name to the uniform sampler2D declared before it, so
    // its states are read from the parameter.
    const SamplerStates& st = Find(s, "g_Texture")->sampler;
    EXPECT_EQ(st.minFilter, gfx::kTexfPoint);
    EXPECT_EQ(st.magFilter, gfx::kTexfLinear);   // not given: the default
    EXPECT_EQ(st.addressU, gfx::kAddressClamp);
    // The source writes this value in lower case and the filter in upper case, so state value
    // names must match whatever their case.
    EXPECT_EQ(st.addressV, gfx::kAddressMirror);
    EXPECT_EQ(st.addressW, gfx::kAddressWrap);
    EXPECT_EQ(st.maxAnisotropy, 4u);
    EXPECT_EQ(st.mipLodBias, -0.5f);
}

TEST(EffectSource, TechniquesPassesStatesAndFamilies) {
    EffectSource s;
    std::string error;
    ASSERT_TRUE(ParseEffect(kGood, "test.fx", s, error)) << error;
    ASSERT_EQ(s.techniques.size(), 5u);
    const TechniqueDecl& tech = s.techniques[0];
    EXPECT_EQ(tech.name, "tech");
    ASSERT_EQ(tech.annotations.size(), 1u);
    EXPECT_EQ(tech.annotations[0].text, "material");
    ASSERT_EQ(tech.passes.size(), 2u);
    const PassDecl& p = tech.passes[0];
    EXPECT_EQ(p.name, "first");
    EXPECT_EQ(p.vertex, "VS");
    EXPECT_EQ(p.fragment, "PS");
    ASSERT_EQ(p.annotations.size(), 1u);
    EXPECT_EQ(p.annotations[0].number, 1);
    using RS = gfx::RenderState;
    EXPECT_EQ(StateOf(p, RS::ZWriteEnable), 0u);
    EXPECT_EQ(StateOf(p, RS::ZFunc), gfx::kCmpLessEqual);
    EXPECT_EQ(StateOf(p, RS::SrcBlend), gfx::kBlendSrcAlpha);
    EXPECT_EQ(StateOf(p, RS::DestBlend), gfx::kBlendInvSrcAlpha);
    // Names joined with a bar are combined into one mask by bitwise or.
    EXPECT_EQ(StateOf(p, RS::ColorWriteEnable), gfx::kColorWriteRed | gfx::kColorWriteGreen | gfx::kColorWriteAlpha);
    // States share one 32-bit integer type, so a float state is stored as the bit pattern of the
    // float and not as a rounded number.
    EXPECT_EQ(StateOf(p, RS::DepthBias), gfx::FloatBits(-0.25f));
    // The source says 0x10, so hexadecimal numbers have to be understood.
    EXPECT_EQ(StateOf(p, RS::StencilRef), 16u);
    EXPECT_EQ(StateOf(p, RS::TwoSidedStencilMode), 1u);
    EXPECT_EQ(StateOf(p, RS::CcwStencilPass), gfx::kStencilDecr);
    EXPECT_EQ(StateOf(p, RS::CullMode), gfx::kCullNone);
    EXPECT_EQ(StateOf(tech.passes[1], RS::AlphaRef), 128u);

    // A family borrows the passes of the last technique with a body.
    const TechniqueDecl& specular = s.techniques[1];
    // A family keeps its own pass list empty and refers to the owner by its index in the technique
    // list, so code that wants its passes must go through passesOf.
    EXPECT_TRUE(specular.passes.empty());
    EXPECT_EQ(specular.passesOf, 0u);
    // A switch written without a value has an empty string here; it becomes 1 only when the
    // defines are generated.
    EXPECT_EQ(specular.switches, (std::vector<std::pair<std::string, std::string>>{{"SPECULAR", ""}}));
    const TechniqueDecl& full = s.techniques[2];
    EXPECT_EQ(full.passesOf, 0u);
    EXPECT_EQ(full.switches, (std::vector<std::pair<std::string, std::string>>{
                                 {"SPECULAR", ""}, {"ENV", ""}, {"DET", ""}, {"LIGHTS", "3"}}));
    // A technique with a body names itself, so passesOf can be followed for either kind. Index 3
    // is also where the fifth technique points, because the nearest earlier body counts and not
    // the first one.
    EXPECT_EQ(s.techniques[3].passesOf, 3u);
    EXPECT_EQ(s.techniques[3].passes[0].name, "");
    EXPECT_EQ(s.techniques[4].passesOf, 3u);

    // The switches are defined for the borrowed passes, each stage knows itself.
    std::string vs, fs;
    // The switches come from the technique argument and the functions from the pass argument,
    // which is why a family is passed together with a pass of technique 0.
    PassSources(s, full, s.techniques[0].passes[0], vs, fs);
    for (const char* d : {"#define SPECULAR 1\n", "#define ENV 1\n", "#define DET 1\n", "#define LIGHTS 3\n"}) {
        EXPECT_NE(vs.find(d), std::string::npos) << d;
        EXPECT_NE(fs.find(d), std::string::npos) << d;
    }
    EXPECT_NE(vs.find("#define VERTEX 1"), std::string::npos);
    EXPECT_EQ(vs.find("#define FRAGMENT"), std::string::npos);
    EXPECT_NE(fs.find("#define FRAGMENT 1"), std::string::npos);
    EXPECT_NE(vs.find("gl_Position = VS();"), std::string::npos);
    EXPECT_NE(fs.find("vec4 colour = PS();"), std::string::npos);
    // The same strings are used again and still hold the SPECULAR define, so this also checks that
    // PassSources replaces their content instead of appending to it.
    PassSources(s, tech, tech.passes[0], vs, fs);
    EXPECT_EQ(vs.find("#define SPECULAR"), std::string::npos);
}

TEST(EffectSource, StagesKeepTheLinesAndLoseOurDeclarations) {
    EffectSource s;
    std::string error;
    ASSERT_TRUE(ParseEffect(kGood, "test.fx", s, error)) << error;
    auto lines = [](const std::string& t) { return std::count(t.begin(), t.end(), '\n'); };
    std::string text = kGood;
    // Removed declarations must leave their line breaks behind. Otherwise the line numbers in
    // compiler messages would no longer match the effect file.
    EXPECT_EQ(lines(s.vertexGlsl), lines(text));
    EXPECT_EQ(lines(s.fragmentGlsl), lines(text));
    for (const std::string* stage : {&s.vertexGlsl, &s.fragmentGlsl}) {
        EXPECT_EQ(stage->find("technique"), std::string::npos);
        EXPECT_EQ(stage->find("sampler g_Texture {"), std::string::npos);
        EXPECT_EQ(stage->find("ConvertPixelsToTexels"), std::string::npos);
        EXPECT_EQ(stage->find("0.25, 0.5"), std::string::npos);   // first values are sent, not compiled
        EXPECT_NE(stage->find("uniform vec4 g_Colour"), std::string::npos);
        // The whole block has to fit on the line of the original uniform, or the lines after it
        // would shift.
        EXPECT_NE(stage->find("layout(std140, row_major) uniform fxblock_mWorldMatrixArray { mat4 mWorldMatrixArray[64]; }"),
                  std::string::npos);
        EXPECT_EQ(stage->find("varying"), std::string::npos);
        EXPECT_EQ(stage->find("attribute"), std::string::npos);
    }
    EXPECT_NE(s.vertexGlsl.find("in vec3 inPosition;"), std::string::npos);
    EXPECT_NE(s.vertexGlsl.find("out vec2 vTexCoord;"), std::string::npos);
    // The search includes the semicolon because the body of VS also uses inPosition, though never
    // directly followed by one; only the declaration would match.
    EXPECT_EQ(s.fragmentGlsl.find("inPosition;"), std::string::npos);
    EXPECT_NE(s.fragmentGlsl.find("in vec2 vTexCoord;"), std::string::npos);
    // Line 3 of the file is still line 3.
    size_t at = 0;
    for (int i = 0; i < 2; ++i) at = s.vertexGlsl.find('\n', at) + 1;
    EXPECT_EQ(s.vertexGlsl.compare(at, 20, "uniform vec4 g_Colou"), 0);
}

TEST(EffectSource, BrokenSourcesNameTheirLine) {
    const std::string vs = "vec4 VS() { return vec4(0.0); }\nvec4 PS() { return vec4(1.0); }\n";
    const std::string ok = "technique t { pass p { vertex = VS; fragment = PS; } }\n";
    // 1024 programs from the first technique and the ones borrowing its pass,
    // then one more on line 1027.
    std::string manyPrograms = vs + ok;
    for (int i = 1; i <= 1024; ++i) manyPrograms += "technique t" + std::to_string(i) + " : S" + std::to_string(i) + ";\n";
    struct Case {
        std::string source;
        int line;
        const char* says;
    };
    // Line breaks inside a case place the fault on a chosen line: the blank line before Shininess
    // moves it from 4 to 5. For an enumerated state the expected text is a valid name, LESSEQUAL,
    // so the message must list the choices. The integer limit is tested just past its edge with
    // -2147483649, one below the smallest 32-bit value.
    const Case cases[] = {
        {manyPrograms, 1027, "more than 1024 pass programs"},
        {vs + ok + "technique t { pass { vertex = VS; fragment = PS; } }\n", 4, "declared twice"},
        {vs + "technique t { pass p { vertex = VS; fragment = PS;\n ZFunc = SOMETIMES; } }\n", 4, "LESSEQUAL"},
        {vs + "technique t { pass p { vertex = VS; fragment = PS;\n\n Shininess = 3; } }\n", 5, "unknown pass state Shininess"},
        {vs + "technique t {\n pass p { fragment = PS; } }\n", 4, "no vertex function"},
        {vs + "technique t { pass p { vertex = VS; } }\n", 3, "no fragment function"},
        {vs + "technique t { }\n", 3, "has no passes"},
        {vs + "technique t : SPECULAR;\n", 3, "no technique with passes comes before"},
        {"uniform mat3 g_m;\n" + vs + ok, 1, "mat3 is not supported"},
        {vs + "\nuniform float a, b;\n" + ok, 4, "one parameter per uniform"},
        {vs + "uniform vec4 g_c = vec4(1.0, 2.0);\n" + ok, 3, "needs 4 numbers"},
        {vs + "uniform int g_i = 1e20;\n" + ok, 3, "needs whole numbers"},
        {vs + "uniform int g_i[2] = int[2](1, -2147483649);\n" + ok, 3, "needs whole numbers"},
        {vs + "uniform int g_i = 2.5;\n" + ok, 3, "needs whole numbers"},
        {vs + "uniform bool g_b = 1e999;\n" + ok, 3, "'1e999' is not a number a float can hold"},
        // Numbers past what a float holds mean nothing in a float or an integer.
        {vs + "uniform float g_f = 1e39;\n" + ok, 3, "'1e39' is not a number a float can hold"},
        {vs + "uniform vec4 g_c = vec4(1.0, -1e300, 0.0, 1.0);\n" + ok, 3, "'1e300' is not a number a float can hold"},
        {vs + "uniform vec4 g_c < float w = 1e999; >;\n" + ok, 3, "annotation w needs a float value"},
        {vs + "technique t { pass p { vertex = VS; fragment = PS;\n DepthBias = -1e40; } }\n", 4, "expected a number"},
        {vs + "uniform sampler2D g_t[2];\n" + ok, 3, "cannot be arrays"},
        {vs + "uniform vec4 g_c < string s = 3; >;\n" + ok, 3, "text in quotes"},
        {vs + "uniform vec4 g_c < double d = 3; >;\n" + ok, 3, "annotation type double"},
        {vs + "layout(std140) uniform B { vec4 x; };\n" + ok, 3, "uniform blocks are made by the effect compiler"},
        {vs + "sampler g_nothing { MinFilter = LINEAR; }\n" + ok, 3, "not a texture parameter"},
        {vs + "uniform sampler2D g_t;\nsampler g_t { MinFilter = BLURRY; }\n" + ok, 4, "LINEAR"},
        {vs + "#include \"other.fx\"\n" + ok, 3, "cannot include"},
        {vs + "/* never closed\n" + ok, 3, "never closed"},
        {vs + "void f() {\n" + ok, 0, "brace is never closed"},
        {vs + "pass p { }\n", 3, "pass outside a technique"},
        {vs, 0, "no technique"},
        {vs + "technique t : VERTEX;\n", 3, "kept for the effect compiler"},
        {vs + "technique t { pass p { vertex = VS; fragment = PS; ZEnable = TRUE } }\n", 3, "';' expected"},
    };
    for (const Case& c : cases) {
        EffectSource s;
        std::string error;
        EXPECT_FALSE(ParseEffect(c.source, "broken.fx", s, error)) << c.source;
        if (c.line) {
            std::string where = "broken.fx(" + std::to_string(c.line) + "): ";
            // Searching backwards from position 0 can match only at the very start, so the message
            // has to begin with the file and line.
            EXPECT_EQ(error.rfind(where, 0), 0u) << error << "\n--- for ---\n" << c.source;
        }
        EXPECT_NE(error.find(c.says), std::string::npos) << error << "\n--- for ---\n" << c.source;
        // A failed parse must leave nothing behind, even when valid declarations came before the
        // error, as in the case where the second technique t repeats the first.
        EXPECT_TRUE(s.techniques.empty() && s.parameters.empty());
    }
}

TEST(EffectSource, CompilerMessagesNameTheFileLine) {
    // Mesa writes "S:L(C):", others "S:L:". The effect file keeps its own line
    // numbers; the prelude and the pass's generated entry point count from
    // numbers no file reaches.
    EXPECT_EQ(MapCompilerLog("fragment shader: 0:17(5): error: `x' undeclared\n", "fx\\a.fx", 40),
              "fragment shader: fx\\a.fx(17): error: `x' undeclared");
    // Whatever line inside the generated entry point is named, here 800002, the result is the line
    // of the pass, since that text has no place of its own in the file.
    EXPECT_EQ(MapCompilerLog("vertex shader: 0:800002(20): error: no function with name 'VSX'\n", "fx\\a.fx", 40),
              "vertex shader: fx\\a.fx(40): error: no function with name 'VSX'");
    EXPECT_EQ(MapCompilerLog("0:900003(1): error: bad", "a.fx", 40), "a.fx(effect compiler prelude 3): error: bad");
    // The form without a column is accepted too, and the leading source number may be something
    // other than 0.
    EXPECT_EQ(MapCompilerLog("ERROR: 1:9: 'x' : undeclared identifier", "b.fx", 1), "ERROR: b.fx(9): 'x' : undeclared identifier");
    // A message without a position passes through unchanged, with no file name added.
    EXPECT_EQ(MapCompilerLog("link: nothing numbered here", "b.fx", 1), "link: nothing numbered here");
}

} // namespace

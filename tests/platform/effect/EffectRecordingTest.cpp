// The effect runtime on the recording device: handles, every parameter type set
// and read back, matrix arrays in their uniform block, annotations, textures on
// samplers, what Begin/BeginPass/CommitChanges/End send and put back, technique
// validity, and device loss.
#include "platform/effect/Effect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace plat::effect;
namespace gfx = plat::gfx;
using gfx::CallKind;

// A 64 by 64 device that logs its calls instead of drawing. The stencil capabilities go into the
// script before the graphics object is created from it. If creation fails, device stays null, so
// the tests assert it before use. The members are destroyed from the bottom up: device first, then
// graphics, then script.
struct Recorder {
    explicit Recorder(uint32_t stencilCaps = 0x1FF) {
        script = std::make_shared<gfx::RecordingScript>();
        script->stencilCaps = stencilCaps;
        graphics = gfx::Graphics::CreateRecording(script);
        gfx::PresentParams params;
        params.backBufferWidth = 64;
        params.backBufferHeight = 64;
        params.autoDepthStencilFormat = gfx::Format::D24S8;
        if (graphics) graphics->CreateDevice(nullptr, gfx::VertexProcessing::Hardware, params, device);
    }
    std::shared_ptr<gfx::RecordingScript> script;
    std::unique_ptr<gfx::Graphics> graphics;
    std::unique_ptr<gfx::Device> device;
};

// The tests depend on the order and number of the declarations: sixteen uniforms, four techniques,
// and g_Texture ahead of g_Environmental, which decides their stages. The sampler block adds
// states to a uniform already counted and is no parameter of its own. A uniform added here changes
// the counts expected in DescriptionsAndAnnotations.
const char* const kSource = R"(
uniform float g_fFloat = 0.5;
uniform int CurNumBones = 2;
uniform bool g_UseSkyLight;
uniform vec2 g_v2;
uniform vec3 g_CameraPosition;
uniform vec4 g_v4 = vec4(1.0, 2.0, 3.0, 4.0);
uniform mat4 g_mWorld;
uniform float g_fArray[3];
uniform int g_iArray[2];
uniform bool g_bArray[2];
uniform vec4 filterTaps[12];
uniform vec2 g_Pixels[4] = vec2[4](vec2(16.0, 32.0), vec2(-16.0, 8.0), vec2(0.0, 64.0), vec2(4.0, 4.0));
uniform vec2 g_Texels[4] < string ConvertPixelsToTexelsH = "g_Pixels"; float Scale = 2.5; int Count = 4; bool On = true; >;
uniform mat4 mWorldMatrixArray[64];
uniform sampler2D g_Texture;
uniform samplerCube g_Environmental;
sampler g_Environmental { MinFilter = POINT; AddressU = CLAMP; }

attribute vec3 inPosition;
#ifdef VERTEX
vec4 VS() {
    int i = int(inPosition.x);
    return vec4(inPosition, 1.0) * g_mWorld * mWorldMatrixArray[i] * float(CurNumBones) + g_v4 * g_fArray[1];
}
#endif
#ifdef FRAGMENT
vec4 PS() {
    vec4 c = texture(g_Texture, g_v2) + texture(g_Environmental, g_CameraPosition) + filterTaps[3] * g_fFloat;
    if (g_UseSkyLight && g_bArray[1]) c += vec4(g_iArray[0]);
    return c + vec4(g_Texels[0], g_Pixels[0]);
}
vec4 FlatPS() { return vec4(1.0); }
#endif

technique first < string Kind = "plain"; > {
    pass p0 < float Weight = 0.25; > { vertex = VS; fragment = PS; ZWriteEnable = FALSE; SrcBlend = ONE; }
    pass p1 { vertex = VS; fragment = FlatPS; ZWriteEnable = TRUE; CullMode = NONE; }
}
technique firstSpec : SPECULAR;
technique shadow2 {
    pass p0 { vertex = VS; fragment = FlatPS; StencilEnable = TRUE; TwoSidedStencilMode = TRUE; CcwStencilPass = DECR; }
}
technique shadow {
    pass p0 { vertex = VS; fragment = FlatPS; StencilEnable = TRUE; StencilPass = INCR; }
}
)";

// Compiles with EXPECT, so a failure prints the compiler's text and still returns, possibly with a
// null effect. That is why the callers assert the pointer before they use it.
std::unique_ptr<Effect> Make(gfx::Device& d, const char* source = kSource) {
    std::unique_ptr<Effect> e;
    std::string errors;
    EXPECT_EQ(Effect::Create(&d, source, "test.fx", e, &errors), Result::Ok) << errors;
    return e;
}

// Counts the texts that start with the prefix, since rfind from position 0 can match only there.
// "Uniform g_v" would count g_v2 and g_v4 together, so a trailing space pins down the whole name.
// The space after "Uniform" also keeps "UniformBlock" lines out.
size_t CountText(const std::vector<std::string>& texts, const std::string& prefix) {
    return size_t(std::count_if(texts.begin(), texts.end(), [&](const std::string& t) { return t.rfind(prefix, 0) == 0; }));
}

TEST(EffectRuntime, FirstValuesAndEveryTypeSetAndReadBack) {
    Recorder r;
    ASSERT_TRUE(r.device);
    std::unique_ptr<Effect> e = Make(*r.device);
    ASSERT_TRUE(e);

    // Nothing has been set yet, so these reads return the initialisers written in the source.
    float f = 0;
    EXPECT_EQ(e->GetFloat("g_fFloat", &f), Result::Ok);
    EXPECT_EQ(f, 0.5f);
    int32_t n = 0;
    EXPECT_EQ(e->GetInt("CurNumBones", &n), Result::Ok);
    EXPECT_EQ(n, 2);
    Vec4 v;
    EXPECT_EQ(e->GetVector("g_v4", &v), Result::Ok);
    EXPECT_EQ(v, (Vec4{1, 2, 3, 4}));

    // Scalars, with conversion between the kinds.
    EXPECT_EQ(e->SetFloat("g_fFloat", 2.25f), Result::Ok);
    EXPECT_EQ(e->GetFloat("g_fFloat", &f), Result::Ok);
    EXPECT_EQ(f, 2.25f);
    EXPECT_EQ(e->SetInt("CurNumBones", 63), Result::Ok);
    EXPECT_EQ(e->GetInt("CurNumBones", &n), Result::Ok);
    EXPECT_EQ(n, 63);
    // A float stored into an int parameter loses its fraction: 7.9 becomes 7, not 8.
    EXPECT_EQ(e->SetFloat("CurNumBones", 7.9f), Result::Ok);
    EXPECT_EQ(e->GetInt("CurNumBones", &n), Result::Ok);
    EXPECT_EQ(n, 7);
    bool b = false;
    EXPECT_EQ(e->SetBool("g_UseSkyLight", true), Result::Ok);
    EXPECT_EQ(e->GetBool("g_UseSkyLight", &b), Result::Ok);
    EXPECT_TRUE(b);
    EXPECT_EQ(e->SetInt("g_UseSkyLight", 5), Result::Ok);   // a bool keeps 0 or 1
    EXPECT_EQ(e->GetInt("g_UseSkyLight", &n), Result::Ok);
    EXPECT_EQ(n, 1);

    // Vectors take as many components as they have; the rest reads as 0.
    EXPECT_EQ(e->SetVector("g_v2", Vec4{5, 6, 7, 8}), Result::Ok);
    EXPECT_EQ(e->GetVector("g_v2", &v), Result::Ok);
    EXPECT_EQ(v, (Vec4{5, 6, 0, 0}));
    const float camera[3] = {10, 20, 30};
    // SetValue counts bytes, not components: three floats are 12 bytes, just the size of a vec3.
    EXPECT_EQ(e->SetValue("g_CameraPosition", camera, 12), Result::Ok);
    EXPECT_EQ(e->GetVector("g_CameraPosition", &v), Result::Ok);
    EXPECT_EQ(v, (Vec4{10, 20, 30, 0}));
    EXPECT_EQ(e->SetValue("g_CameraPosition", camera, 16), Result::InvalidCall);   // more than it holds
    const float two[2] = {-1, -2};
    EXPECT_EQ(e->SetValue("g_v4", two, 8), Result::Ok);   // fewer bytes fill the start
    EXPECT_EQ(e->GetVector("g_v4", &v), Result::Ok);
    EXPECT_EQ(v, (Vec4{-1, -2, 3, 4}));

    Mat4 m = MatrixTranslation(1, 2, 3);
    // One entry off the diagonal makes the matrix lopsided in its upper part, so a transposed copy
    // would come back with the 9 at [1][0] and fail the comparison.
    m.m[0][1] = 9;
    EXPECT_EQ(e->SetMatrix("g_mWorld", m), Result::Ok);
    Mat4 back;
    EXPECT_EQ(e->GetMatrix("g_mWorld", &back), Result::Ok);
    EXPECT_EQ(back, m);
    // The class has to match as well: a vector parameter takes no matrix, and a matrix parameter
    // takes no vector.
    EXPECT_EQ(e->SetMatrix("g_v4", m), Result::InvalidCall);
    EXPECT_EQ(e->SetVector("g_mWorld", v), Result::InvalidCall);

    // Arrays.
    const float fa[3] = {1.5f, 2.5f, 3.5f};
    EXPECT_EQ(e->SetFloatArray("g_fArray", fa, 3), Result::Ok);
    float fb[3] = {};
    EXPECT_EQ(e->GetFloatArray("g_fArray", fb, 3), Result::Ok);
    EXPECT_TRUE(std::equal(fa, fa + 3, fb));
    const float four[4] = {1, 2, 3, 4};
    EXPECT_EQ(e->SetFloatArray("g_fArray", four, 4), Result::InvalidCall);   // more than the array holds
    const int32_t ia[2] = {-4, 9};
    EXPECT_EQ(e->SetIntArray("g_iArray", ia, 2), Result::Ok);
    int32_t ib[2] = {};
    // The same array read as raw bytes: two ints of 4 bytes each, signs kept.
    EXPECT_EQ(e->GetValue("g_iArray", ib, 8), Result::Ok);
    EXPECT_EQ(ib[0], -4);
    EXPECT_EQ(ib[1], 9);
    const bool ba[2] = {false, true};
    EXPECT_EQ(e->SetBoolArray("g_bArray", ba, 2), Result::Ok);
    Handle second = e->GetParameterElement(e->GetParameterByName(nullptr, "g_bArray"), 1);
    EXPECT_EQ(e->GetBool(second, &b), Result::Ok);
    EXPECT_TRUE(b);

    std::vector<Vec4> taps(12);
    // Each entry differs from the others, for example entry 4 is (4, 8, 0.5, 1). A value written
    // to the wrong slot or read from it would show.
    for (size_t i = 0; i < taps.size(); ++i) taps[i] = {float(i), float(i) * 2, 0.5f, 1};
    EXPECT_EQ(e->SetVectorArray("filterTaps", taps.data(), 12), Result::Ok);
    std::vector<Vec4> tapsBack(12);
    EXPECT_EQ(e->GetVectorArray("filterTaps", tapsBack.data(), 12), Result::Ok);
    EXPECT_EQ(tapsBack, taps);
    EXPECT_EQ(e->SetVectorArray("filterTaps", taps.data(), 13), Result::InvalidCall);

    // One element of an array, by its handle.
    Handle tap5 = e->GetParameterElement("filterTaps", 5);
    ASSERT_TRUE(tap5);
    // The handle addresses the array's own storage, so the write shows up when the whole array is
    // read, while entries 4 and 6 keep their values.
    EXPECT_EQ(e->SetVector(tap5, Vec4{-5, -5, -5, -5}), Result::Ok);
    EXPECT_EQ(e->GetVectorArray("filterTaps", tapsBack.data(), 12), Result::Ok);
    EXPECT_EQ(tapsBack[5], (Vec4{-5, -5, -5, -5}));
    EXPECT_EQ(tapsBack[4], taps[4]);
    EXPECT_EQ(tapsBack[6], taps[6]);
    // Valid indices run from 0 to 11; the one past the end gives a null handle.
    EXPECT_FALSE(e->GetParameterElement("filterTaps", 12));
    EXPECT_FALSE(e->GetParameterElement("g_v4", 0));   // not an array
}

TEST(EffectRuntime, MatrixArraysOfSixtyFourGoThroughTheirUniformBlock) {
    Recorder r;
    ASSERT_TRUE(r.device);
    std::unique_ptr<Effect> e = Make(*r.device);
    ASSERT_TRUE(e);
    Handle palette = e->GetParameterByName(nullptr, "mWorldMatrixArray");
    ASSERT_TRUE(palette);
    ParameterDesc desc;
    ASSERT_EQ(e->GetParameterDesc(palette, desc), Result::Ok);
    EXPECT_EQ(desc.elements, 64u);
    // Sixty-four matrices of 16 floats, 64 bytes each, make the 4096 bytes that the upload below
    // reports.
    EXPECT_EQ(desc.bytes, 64u * 64u);
    EXPECT_EQ(desc.cls, ParamClass::MatrixRows);

    std::vector<Mat4> bones(64);
    for (size_t i = 0; i < bones.size(); ++i) bones[i] = MatrixTranslation(float(i), -float(i), 0.5f * float(i));
    EXPECT_EQ(e->SetMatrixArray(palette, bones.data(), 64), Result::Ok);
    std::vector<Mat4> back(64);
    EXPECT_EQ(e->GetMatrixArray(palette, back.data(), 64), Result::Ok);
    EXPECT_EQ(back, bones);
    EXPECT_EQ(e->SetMatrixArray(palette, bones.data(), 65), Result::InvalidCall);
    // A shorter palette fills the start, and one element has its own handle.
    EXPECT_EQ(e->SetMatrixArray(palette, bones.data() + 10, 3), Result::Ok);
    EXPECT_EQ(e->GetMatrix(e->GetParameterElement(palette, 2), &back[0]), Result::Ok);
    EXPECT_EQ(back[0], bones[12]);
    EXPECT_EQ(e->GetMatrix(e->GetParameterElement(palette, 3), &back[0]), Result::Ok);
    EXPECT_EQ(back[0], bones[3]);

    ASSERT_EQ(e->SetTechnique("first"), Result::Ok);
    // Drops what was logged so far, so the counts below cover only Begin and the first pass.
    r.device->Calls().Clear();
    uint32_t passes = 0;
    ASSERT_EQ(e->Begin(&passes, 0), Result::Ok);
    ASSERT_EQ(e->BeginPass(0), Result::Ok);
    std::vector<std::string> calls = r.device->Calls().Texts({CallKind::Uniform});
    // Whole, although the last write covered three matrices: nothing of this block had been
    // uploaded before.
    EXPECT_EQ(CountText(calls, "UniformBlock fxblock_mWorldMatrixArray 4096"), 1u);
    EXPECT_EQ(CountText(calls, "Uniform mWorldMatrixArray"), 0u);   // never a loose uniform
    EXPECT_EQ(e->EndPass(), Result::Ok);
    EXPECT_EQ(e->End(), Result::Ok);
}

TEST(EffectRuntime, AMatrixBlockSendsOnlyTheMatricesSetSinceItsLastUpload) {
    Recorder r;
    ASSERT_TRUE(r.device);
    std::unique_ptr<Effect> e = Make(*r.device);
    ASSERT_TRUE(e);
    ASSERT_EQ(e->SetTechnique("first"), Result::Ok);
    Handle palette = e->GetParameterByName(nullptr, "mWorldMatrixArray");
    std::vector<Mat4> bones(64, MatrixTranslation(1, 2, 3));
    // The block's bytes sent by one Begin and first pass.
    auto sent = [&] {
        r.device->Calls().Clear();
        uint32_t passes = 0;
        e->Begin(&passes, 0);
        e->BeginPass(0);
        std::vector<std::string> calls = r.device->Calls().Texts({CallKind::Uniform});
        e->EndPass();
        e->End();
        std::vector<std::string> blocks;
        // The prefix is 39 characters long, its final space included, so substr(39) leaves only
        // the size. Rename the palette and both the literal and this number have to change.
        for (const std::string& c : calls)
            if (c.rfind("UniformBlock fxblock_mWorldMatrixArray ", 0) == 0) blocks.push_back(c.substr(39));
        return blocks;
    };
    using Sent = std::vector<std::string>;
    EXPECT_EQ(sent(), Sent{"4096"});   // the first values, whole
    ASSERT_EQ(e->SetMatrixArray(palette, bones.data(), 3), Result::Ok);
    // Three matrices of 64 bytes.
    EXPECT_EQ(sent(), Sent{"192"});
    EXPECT_EQ(sent(), Sent{"192"});    // sent again for the next pass's program, no more
    // Writes between two uploads reach as far as the furthest of them.
    ASSERT_EQ(e->SetMatrix(e->GetParameterElement(palette, 5), bones[0]), Result::Ok);
    ASSERT_EQ(e->SetMatrixArray(palette, bones.data(), 2), Result::Ok);
    EXPECT_EQ(sent(), Sent{"384"});
    // Twenty floats are 80 bytes: one matrix of 64 and one row of 16. That is less than the 384
    // sent just before, so the extent starts afresh with the first write after an upload.
    const float raw[20] = {};
    ASSERT_EQ(e->SetValue(palette, raw, sizeof raw), Result::Ok);   // a matrix and a row: as far as it went
    EXPECT_EQ(sent(), Sent{"80"});
    // A device made anew gets the whole block again.
    ASSERT_EQ(e->OnLostDevice(), Result::Ok);
    ASSERT_EQ(e->OnResetDevice(), Result::Ok);
    EXPECT_EQ(sent(), Sent{"4096"});
}

TEST(EffectRuntime, DescriptionsAndAnnotations) {
    Recorder r;
    ASSERT_TRUE(r.device);
    std::unique_ptr<Effect> e = Make(*r.device);
    ASSERT_TRUE(e);
    EffectDesc ed;
    ASSERT_EQ(e->GetDesc(ed), Result::Ok);
    EXPECT_EQ(ed.parameters, 16u);
    EXPECT_EQ(ed.techniques, 4u);

    struct Row {
        const char* name;
        ParamClass cls;
        ParamType type;
        uint32_t rows, columns, elements, bytes;
    };
    // Elements is 0 for a parameter that is no array, not 1. Bytes follow from the components at 4
    // each, bools included: g_Pixels has 4 elements of 2 floats, 4 * 2 * 4 = 32. Texture
    // parameters hold no value bytes and report 0.
    const Row rows[] = {
        {"g_fFloat", ParamClass::Scalar, ParamType::Float, 1, 1, 0, 4},
        {"CurNumBones", ParamClass::Scalar, ParamType::Int, 1, 1, 0, 4},
        {"g_UseSkyLight", ParamClass::Scalar, ParamType::Bool, 1, 1, 0, 4},
        {"g_v2", ParamClass::Vector, ParamType::Float, 1, 2, 0, 8},
        {"g_CameraPosition", ParamClass::Vector, ParamType::Float, 1, 3, 0, 12},
        {"g_mWorld", ParamClass::MatrixRows, ParamType::Float, 4, 4, 0, 64},
        {"g_Pixels", ParamClass::Vector, ParamType::Float, 1, 2, 4, 32},
        {"g_Texture", ParamClass::Object, ParamType::Texture2D, 1, 1, 0, 0},
        {"g_Environmental", ParamClass::Object, ParamType::TextureCube, 1, 1, 0, 0},
    };
    for (const Row& row : rows) {
        ParameterDesc d;
        ASSERT_EQ(e->GetParameterDesc(row.name, d), Result::Ok) << row.name;
        EXPECT_STREQ(d.name, row.name);
        EXPECT_EQ(d.cls, row.cls) << row.name;
        EXPECT_EQ(d.type, row.type) << row.name;
        EXPECT_EQ(d.rows, row.rows) << row.name;
        EXPECT_EQ(d.columns, row.columns) << row.name;
        EXPECT_EQ(d.elements, row.elements) << row.name;
        EXPECT_EQ(d.bytes, row.bytes) << row.name;
    }

    // Walking the parameters by index, as the post-processing does, and
    // following a string annotation to the parameter it names.
    uint32_t annotated = 0;
    // The loop has no bound of its own: the null handle past the last parameter ends it, and the
    // index reached there must equal the parameter count.
    for (uint32_t i = 0;; ++i) {
        Handle p = e->GetParameter(nullptr, i);
        if (!p) {
            EXPECT_EQ(i, 16u);
            break;
        }
        Handle a = e->GetAnnotationByName(p, "ConvertPixelsToTexelsH");
        const char* text = nullptr;
        // Most parameters lack this annotation. The null handle is tested first, so GetString is
        // asked only about annotations that were found.
        if (!a || e->GetString(a, &text) != Result::Ok) continue;
        ++annotated;
        Handle source = e->GetParameterByName(nullptr, text);
        ASSERT_TRUE(source);
        ParameterDesc d;
        ASSERT_EQ(e->GetParameterDesc(source, d), Result::Ok);
        // A vec2 takes 8 bytes, so the 32 bytes of g_Pixels give 4 vectors. The divisor holds only
        // because the annotated source is a vec2 array.
        uint32_t count = d.bytes / 8;
        std::vector<Vec4> values(count);
        ASSERT_EQ(e->GetVectorArray(source, values.data(), count), Result::Ok);
        EXPECT_EQ(values[1], (Vec4{-16, 8, 0, 0}));
        // Divides in place, and the result goes to the annotated parameter and not to the source.
        // Element 2 starts as (0, 64) and becomes (0, 8), the value read back after the loop.
        for (Vec4& v : values) {
            v.x /= 16.0f;
            v.y /= 8.0f;
        }
        ASSERT_EQ(e->SetVectorArray(p, values.data(), count), Result::Ok);
    }
    EXPECT_EQ(annotated, 1u);
    Vec4 texel;
    ASSERT_EQ(e->GetVector(e->GetParameterElement("g_Texels", 2), &texel), Result::Ok);
    EXPECT_EQ(texel, (Vec4{0, 8, 0, 0}));

    Handle texels = e->GetParameterByName(nullptr, "g_Texels");
    ParameterDesc d;
    ASSERT_EQ(e->GetParameterDesc(texels, d), Result::Ok);
    EXPECT_EQ(d.annotations, 4u);
    float f = 0;
    int32_t n = 0;
    bool b = false;
    const char* text = nullptr;
    EXPECT_EQ(e->GetFloat(e->GetAnnotationByName(texels, "Scale"), &f), Result::Ok);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(e->GetInt(e->GetAnnotationByName(texels, "Count"), &n), Result::Ok);
    EXPECT_EQ(n, 4);
    EXPECT_EQ(e->GetBool(e->GetAnnotationByName(texels, "On"), &b), Result::Ok);
    EXPECT_TRUE(b);
    // Annotations are numbered in the order they are written, so index 0 is the string and index 3
    // the last.
    EXPECT_EQ(e->GetString(e->GetAnnotation(texels, 0), &text), Result::Ok);
    EXPECT_STREQ(text, "g_Pixels");
    // Strings are not converted: a float annotation is refused here, though the scalar getters
    // above read their own kinds.
    EXPECT_EQ(e->GetString(e->GetAnnotationByName(texels, "Scale"), &text), Result::InvalidCall);
    EXPECT_FALSE(e->GetAnnotationByName(texels, "Missing"));
    EXPECT_FALSE(e->GetAnnotation(texels, 4));

    // Techniques and passes carry annotations too.
    Handle first = e->GetTechniqueByName("first");
    TechniqueDesc td;
    ASSERT_EQ(e->GetTechniqueDesc(first, td), Result::Ok);
    EXPECT_STREQ(td.name, "first");
    EXPECT_EQ(td.passes, 2u);
    EXPECT_EQ(td.annotations, 1u);
    EXPECT_EQ(e->GetString(e->GetAnnotationByName(first, "Kind"), &text), Result::Ok);
    EXPECT_STREQ(text, "plain");
    Handle p0 = e->GetPassByName(first, "p0");
    PassDesc pd;
    ASSERT_EQ(e->GetPassDesc(p0, pd), Result::Ok);
    EXPECT_STREQ(pd.name, "p0");
    EXPECT_EQ(pd.annotations, 1u);
    EXPECT_EQ(e->GetFloat(e->GetAnnotationByName(p0, "Weight"), &f), Result::Ok);
    EXPECT_EQ(f, 0.25f);
    // Passes found by index and by name give equal handles. Index 2 is one past the last pass and
    // gives null.
    EXPECT_EQ(e->GetPass(first, 1), e->GetPassByName(first, "p1"));
    EXPECT_FALSE(e->GetPass(first, 2));
    ASSERT_EQ(e->GetTechniqueDesc("firstSpec", td), Result::Ok);
    EXPECT_EQ(td.passes, 2u);   // the family member runs the head's passes
}

TEST(EffectRuntime, NullAndForeignHandlesAreRefused) {
    Recorder r;
    ASSERT_TRUE(r.device);
    // Both effects come from the same source, so a handle of one names something the other has as
    // well. Only its owner can be the reason for a refusal.
    std::unique_ptr<Effect> a = Make(*r.device), b = Make(*r.device);
    ASSERT_TRUE(a && b);
    Handle none;
    EXPECT_EQ(a->SetFloat(none, 1.0f), Result::InvalidCall);
    EXPECT_EQ(a->SetFloat("g_noSuchThing", 1.0f), Result::InvalidCall);
    EXPECT_EQ(a->SetMatrix(nullptr, Mat4{}), Result::InvalidCall);
    EXPECT_EQ(a->SetTexture(nullptr, nullptr), Result::InvalidCall);
    Handle foreign = b->GetParameterByName(nullptr, "g_fFloat");
    ASSERT_TRUE(foreign);
    EXPECT_EQ(a->SetFloat(foreign, 9.0f), Result::InvalidCall);
    EXPECT_EQ(a->SetTechnique(b->GetTechniqueByName("first")), Result::InvalidCall);
    float f = 0;
    EXPECT_EQ(a->GetFloat("g_fFloat", &f), Result::Ok);
    // Still the first value, so the refused write of 9.0 left the parameter alone.
    EXPECT_EQ(f, 0.5f);
    // Handles of the same thing compare equal, whatever way they were found.
    EXPECT_EQ(a->GetTechniqueByName("first"), a->GetTechnique(0));
    EXPECT_FALSE(a->GetTechniqueByName("first") == a->GetTechnique(1));
}

// Follows one effect through Begin, BeginPass, CommitChanges, EndPass and End and checks at each
// step what reached the device. The steps share the effect and the device, so the later blocks
// rely on the values, programs and states that the earlier ones left behind.
TEST(EffectRuntime, PassesSetStatesProgramsParametersAndEndPutsThemBack) {
    Recorder r;
    ASSERT_TRUE(r.device);
    gfx::Device& d = *r.device;
    std::unique_ptr<Effect> e = Make(d);
    ASSERT_TRUE(e);
    // Each of these differs from what the passes set: 1 against FALSE, source alpha against ONE,
    // clockwise against NONE. Without the difference neither the change nor the restoring could be
    // seen.
    d.SetRenderState(gfx::RenderState::ZWriteEnable, 1);
    d.SetRenderState(gfx::RenderState::SrcBlend, gfx::kBlendSrcAlpha);
    d.SetRenderState(gfx::RenderState::CullMode, gfx::kCullCW);

    ASSERT_EQ(e->SetTechnique("first"), Result::Ok);
    d.Calls().Clear();
    uint32_t passes = 0;
    ASSERT_EQ(e->Begin(&passes, 0), Result::Ok);
    EXPECT_EQ(passes, 2u);
    EXPECT_EQ(e->Begin(&passes, 0), Result::InvalidCall);   // already begun
    ASSERT_EQ(e->BeginPass(0), Result::Ok);
    EXPECT_EQ(e->BeginPass(1), Result::InvalidCall);        // pass 0 still open
    EXPECT_EQ(d.GetRenderState(gfx::RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(d.GetRenderState(gfx::RenderState::SrcBlend), uint32_t(gfx::kBlendOne));
    gfx::Program* program0 = d.GetProgram();
    ASSERT_TRUE(program0);
    std::vector<std::string> sent = d.Calls().Texts({CallKind::Uniform});
    // Every parameter the program uses goes out once, first values included.
    for (const char* name : {"g_fFloat", "CurNumBones", "g_v4", "g_mWorld", "filterTaps", "g_Texels"})
        EXPECT_EQ(CountText(sent, std::string("Uniform ") + name + " "), 1u) << name;

    // Changes go out at CommitChanges, and only the changed ones.
    d.Calls().Clear();
    // The setter only stores the value, so the log stays empty until CommitChanges.
    e->SetFloat("g_fFloat", 3.0f);
    EXPECT_TRUE(d.Calls().Texts({CallKind::Uniform}).empty());
    ASSERT_EQ(e->CommitChanges(), Result::Ok);
    sent = d.Calls().Texts({CallKind::Uniform});
    EXPECT_EQ(sent, (std::vector<std::string>{"Uniform g_fFloat 1"}));
    d.Calls().Clear();
    ASSERT_EQ(e->CommitChanges(), Result::Ok);
    // The commit before has cleared the mark on g_fFloat, so a second one finds nothing to send.
    EXPECT_TRUE(d.Calls().Texts({CallKind::Uniform}).empty());
    ASSERT_EQ(e->EndPass(), Result::Ok);

    ASSERT_EQ(e->BeginPass(1), Result::Ok);
    // Both passes share VS, but the second has FlatPS as its fragment function, which makes it
    // another program.
    EXPECT_NE(d.GetProgram(), program0);
    EXPECT_EQ(d.GetRenderState(gfx::RenderState::CullMode), uint32_t(gfx::kCullNone));
    ASSERT_EQ(e->EndPass(), Result::Ok);
    ASSERT_EQ(e->End(), Result::Ok);
    // Back as they were before Begin.
    EXPECT_EQ(d.GetRenderState(gfx::RenderState::ZWriteEnable), 1u);
    EXPECT_EQ(d.GetRenderState(gfx::RenderState::SrcBlend), uint32_t(gfx::kBlendSrcAlpha));
    EXPECT_EQ(d.GetRenderState(gfx::RenderState::CullMode), uint32_t(gfx::kCullCW));
    EXPECT_EQ(d.GetProgram(), nullptr);
    // Begin and End have to pair up: an End with no open Begin is refused.
    EXPECT_EQ(e->End(), Result::InvalidCall);

    // With kDoNotSaveState the pass states stay.
    ASSERT_EQ(e->Begin(&passes, kDoNotSaveState), Result::Ok);
    e->BeginPass(1);
    e->EndPass();
    e->End();
    // Pass 1 set CullMode to NONE, and End left both that and the pass's program on the device.
    EXPECT_EQ(d.GetRenderState(gfx::RenderState::CullMode), uint32_t(gfx::kCullNone));
    EXPECT_NE(d.GetProgram(), nullptr);

    // The second time a program draws, unchanged values are not sent again.
    d.SetProgram(nullptr);
    ASSERT_EQ(e->Begin(&passes, 0), Result::Ok);
    d.Calls().Clear();
    e->BeginPass(0);
    sent = d.Calls().Texts({CallKind::Uniform});
    // The program already got 3.0 through CommitChanges and keeps its uniforms while another one
    // is bound, so there is nothing to repeat.
    EXPECT_EQ(CountText(sent, "Uniform g_fFloat"), 0u);
    EXPECT_EQ(CountText(sent, "UniformBlock fxblock_mWorldMatrixArray"), 1u);   // blocks are shared: always
    e->EndPass();
    e->End();
}

TEST(EffectRuntime, TexturesGoToTheirSamplerStages) {
    Recorder r;
    ASSERT_TRUE(r.device);
    gfx::Device& d = *r.device;
    std::unique_ptr<Effect> e = Make(d);
    ASSERT_TRUE(e);
    gfx::Ref<gfx::Texture> tex, tex2;
    gfx::Ref<gfx::CubeTexture> cube;
    ASSERT_EQ(d.CreateTexture(4, 4, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, tex), Result::Ok);
    ASSERT_EQ(d.CreateTexture(4, 4, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, tex2), Result::Ok);
    ASSERT_EQ(d.CreateCubeTexture(4, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, cube), Result::Ok);

    // The sampler's kind decides what it accepts: a cube texture, a 2D texture and a plain float
    // parameter each refuse the wrong partner.
    EXPECT_EQ(e->SetTexture("g_Texture", cube.Get()), Result::InvalidCall);   // a cube for a 2D sampler
    EXPECT_EQ(e->SetTexture("g_Environmental", tex.Get()), Result::InvalidCall);
    EXPECT_EQ(e->SetTexture("g_fFloat", tex.Get()), Result::InvalidCall);
    ASSERT_EQ(e->SetTexture("g_Texture", tex.Get()), Result::Ok);
    ASSERT_EQ(e->SetTexture("g_Environmental", cube.Get()), Result::Ok);
    gfx::BaseTexture* got = nullptr;
    EXPECT_EQ(e->GetTexture("g_Texture", &got), Result::Ok);
    EXPECT_EQ(got, tex.Get());

    // Sits on stage 1 before Begin, where the effect will bind its cube. Having something there
    // beforehand lets the end of the test tell restoring from mere clearing.
    gfx::Ref<gfx::Texture> before;
    ASSERT_EQ(d.CreateTexture(4, 4, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, before), Result::Ok);
    d.SetTexture(1, before.Get());
    ASSERT_EQ(e->SetTechnique("first"), Result::Ok);
    uint32_t passes = 0;
    ASSERT_EQ(e->Begin(&passes, 0), Result::Ok);
    d.Calls().Clear();
    ASSERT_EQ(e->BeginPass(0), Result::Ok);
    // Textures take stages in the order of their declarations.
    EXPECT_EQ(d.GetTexture(0), tex.Get());
    EXPECT_EQ(d.GetTexture(1), cube.Get());
    std::vector<std::string> calls = d.Calls().Texts({CallKind::Uniform, CallKind::SamplerState});
    EXPECT_EQ(CountText(calls, "Uniform g_Texture 1"), 1u);
    EXPECT_EQ(CountText(calls, "Uniform g_Environmental 1"), 1u);
    uint32_t v = 0;
    // Stage 1 shows the POINT and CLAMP of the sampler block written for g_Environmental.
    // g_Texture has no such block, and stage 0 reads linear.
    d.GetSamplerState(1, gfx::SamplerState::MinFilter, &v);
    EXPECT_EQ(v, uint32_t(gfx::kTexfPoint));
    d.GetSamplerState(1, gfx::SamplerState::AddressU, &v);
    EXPECT_EQ(v, uint32_t(gfx::kAddressClamp));
    d.GetSamplerState(0, gfx::SamplerState::MinFilter, &v);
    EXPECT_EQ(v, uint32_t(gfx::kTexfLinear));

    // A texture changed inside a pass is bound at CommitChanges.
    e->SetTexture("g_Texture", tex2.Get());
    // Still the old texture: inside a pass SetTexture only records the new one.
    EXPECT_EQ(d.GetTexture(0), tex.Get());
    e->CommitChanges();
    EXPECT_EQ(d.GetTexture(0), tex2.Get());
    e->EndPass();
    e->End();
    EXPECT_EQ(d.GetTexture(1), before.Get());   // put back
    // Stage 0 was empty before Begin, so putting it back means unbinding tex2.
    EXPECT_EQ(d.GetTexture(0), nullptr);
}

TEST(EffectRuntime, NullTechniqueDrawsNothing) {
    Recorder r;
    ASSERT_TRUE(r.device);
    std::unique_ptr<Effect> e = Make(*r.device);
    ASSERT_TRUE(e);
    ASSERT_EQ(e->SetTechnique("first"), Result::Ok);
    // The call reports InvalidCall and yet has an effect: the technique set before is dropped, so
    // the effect is left with no current technique and Begin refuses.
    EXPECT_EQ(e->SetTechnique(nullptr), Result::InvalidCall);
    EXPECT_FALSE(e->GetCurrentTechnique());
    // A value no technique here has, so that the 0 below must have been written by the failing
    // Begin.
    uint32_t passes = 99;
    EXPECT_EQ(e->Begin(&passes, 0), Result::InvalidCall);
    EXPECT_EQ(passes, 0u);
    EXPECT_EQ(e->BeginPass(0), Result::InvalidCall);
    EXPECT_EQ(e->CommitChanges(), Result::InvalidCall);
    EXPECT_EQ(e->SetTechnique("noSuchTechnique"), Result::InvalidCall);
    EXPECT_EQ(e->Begin(&passes, 0), Result::InvalidCall);
}

TEST(EffectRuntime, TechniquesNeedingTwoSidedStencilAreInvalidWithoutIt) {
    struct Case {
        uint32_t caps;
        bool twoSided, oneSided;
    };
    // The first two values differ only in bit 0x100, and losing it costs shadow2 but not shadow.
    // With no bits at all, both stencil techniques fail.
    for (const Case& c : {Case{0x1FF, true, true}, Case{0x0FF, false, true}, Case{0, false, false}}) {
        Recorder r(c.caps);
        ASSERT_TRUE(r.device);
        std::unique_ptr<Effect> e = Make(*r.device);
        ASSERT_TRUE(e);
        EXPECT_EQ(e->ValidateTechnique("shadow2") == Result::Ok, c.twoSided) << c.caps;
        EXPECT_EQ(e->ValidateTechnique("shadow") == Result::Ok, c.oneSided) << c.caps;
        EXPECT_EQ(e->ValidateTechnique("first"), Result::Ok);
        // The walk skips what this device cannot run.
        std::vector<std::string> valid;
        Handle t;
        // A null start means from the beginning. The end of the list is not an error: the call
        // still returns Ok and hands back a null handle, which stops the loop.
        ASSERT_EQ(e->FindNextValidTechnique(nullptr, &t), Result::Ok);
        while (t) {
            TechniqueDesc d;
            e->GetTechniqueDesc(t, d);
            valid.emplace_back(d.name);
            ASSERT_EQ(e->FindNextValidTechnique(t, &t), Result::Ok);
        }
        // The walk keeps the order of the source, in which shadow2 stands before shadow, so an
        // effect can list its preferred technique first and a simpler one after it.
        std::vector<std::string> want = {"first", "firstSpec"};
        if (c.twoSided) want.push_back("shadow2");
        if (c.oneSided) want.push_back("shadow");
        EXPECT_EQ(valid, want) << c.caps;
        if (!c.twoSided) {
            // Selecting an invalid technique is allowed; Begin is the call that refuses it, and it
            // sets the pass count to 0.
            ASSERT_EQ(e->SetTechnique("shadow2"), Result::Ok);
            uint32_t passes = 5;
            EXPECT_EQ(e->Begin(&passes, 0), Result::InvalidCall);
            EXPECT_EQ(passes, 0u);
        }
    }
}

TEST(EffectRuntime, LosingTheDeviceLetsGoOfDefaultPoolTextures) {
    Recorder r;
    ASSERT_TRUE(r.device);
    gfx::Device& d = *r.device;
    std::unique_ptr<Effect> e = Make(d);
    ASSERT_TRUE(e);
    gfx::Ref<gfx::Texture> target, managed;
    ASSERT_EQ(d.CreateTexture(8, 8, 1, gfx::kUsageRenderTarget, gfx::Format::A8R8G8B8, gfx::Pool::Default, target),
              Result::Ok);
    ASSERT_EQ(d.CreateTexture(8, 8, 1, 0, gfx::Format::A8R8G8B8, gfx::Pool::Managed, managed), Result::Ok);
    ASSERT_EQ(e->SetTexture("g_Texture", target.Get()), Result::Ok);
    target.Reset();   // the effect still holds it: a reset would be refused
    d.ForceLoss(true);
    // Has to come before the device is reset, for this is where the effect drops its reference to
    // the render target.
    EXPECT_EQ(e->OnLostDevice(), Result::Ok);
    d.ForceLoss(false);
    // The device has come back but is not usable yet: it waits for Reset, which succeeds only once
    // the default pool resource is gone.
    EXPECT_EQ(d.TestCooperativeLevel(), Result::DeviceNotReset);
    EXPECT_EQ(d.Reset(d.GetPresentParams()), Result::Ok);
    EXPECT_EQ(e->OnResetDevice(), Result::Ok);
    // A pointer that is not null and is only compared, not followed. The null read back must then
    // come from GetTexture itself.
    gfx::BaseTexture* got = reinterpret_cast<gfx::BaseTexture*>(1);
    EXPECT_EQ(e->GetTexture("g_Texture", &got), Result::Ok);
    EXPECT_EQ(got, nullptr);

    // After the reset every value goes out again.
    ASSERT_EQ(e->SetTexture("g_Texture", managed.Get()), Result::Ok);
    ASSERT_EQ(e->SetTechnique("first"), Result::Ok);
    uint32_t passes = 0;
    ASSERT_EQ(e->Begin(&passes, 0), Result::Ok);
    d.Calls().Clear();
    ASSERT_EQ(e->BeginPass(0), Result::Ok);
    std::vector<std::string> sent = d.Calls().Texts({CallKind::Uniform});
    EXPECT_EQ(CountText(sent, "Uniform g_fFloat"), 1u);
    EXPECT_EQ(d.GetTexture(0), managed.Get());
    e->EndPass();
    e->End();
}

TEST(EffectRuntime, AnnotationBeyondAnIntegerIsNotReadAsOne) {
    Recorder r;
    ASSERT_TRUE(r.device);
    // Both functions stand outside any VERTEX or FRAGMENT guard, so each stage sees them both. The
    // two annotations lie on either side of what an int can hold.
    std::unique_ptr<Effect> e = Make(*r.device, R"(
uniform float g_f < float Big = 1e20; float Small = -3.75; >;
vec4 VS() { return vec4(g_f); }
vec4 PS() { return vec4(1.0); }
technique t { pass p { vertex = VS; fragment = PS; } }
)");
    ASSERT_TRUE(e);
    Handle f = e->GetParameterByName(nullptr, "g_f");
    int32_t n = 7;
    // 1e20 is far above 2147483647, the largest 32-bit int, so the read is refused and n keeps its
    // 7 rather than some converted value.
    EXPECT_EQ(e->GetInt(e->GetAnnotationByName(f, "Big"), &n), Result::InvalidCall);
    EXPECT_EQ(n, 7);
    EXPECT_EQ(e->GetInt(e->GetAnnotationByName(f, "Small"), &n), Result::Ok);
    // The fraction is cut off towards zero: -3.75 gives -3, where rounding down would give -4.
    EXPECT_EQ(n, -3);
    float big = 0;
    EXPECT_EQ(e->GetFloat(e->GetAnnotationByName(f, "Big"), &big), Result::Ok);
    EXPECT_EQ(big, 1e20f);
}

TEST(EffectRuntime, CreateRefusesWhatItCannotCompile) {
    Recorder r;
    ASSERT_TRUE(r.device);
    std::unique_ptr<Effect> e;
    std::string errors;
    EXPECT_EQ(Effect::Create(nullptr, kSource, "x.fx", e, &errors), Result::InvalidCall);
    EXPECT_FALSE(e);
    EXPECT_EQ(Effect::Create(r.device.get(), "", "x.fx", e, &errors), Result::InvalidCall);
    EXPECT_EQ(Effect::Create(r.device.get(), "technique t { pass { vertex = VS; } }", "fx\\x.fx", e, &errors),
              kInvalidData);
    EXPECT_FALSE(e);
    // Compared as a whole and not searched, so the wording, the file name as passed in and the
    // absence of further messages are all fixed by this test.
    EXPECT_EQ(errors, "fx\\x.fx(1): a pass has no fragment function");
}

} // namespace

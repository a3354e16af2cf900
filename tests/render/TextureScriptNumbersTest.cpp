// The texture script with damaged lines: a number that is not one, or that
// no texture could mean, refuses its line with one console line naming the
// script and the line, and the description keeps what it had; the lines
// around it, and the sample script, are read as before.
#include "engine/EMesh.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/RendererTestAccess.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace {

using rendertest::RenderTree;

// The console's screen lines, oldest first, joined again where a long line
// was split over several.
std::string ConsoleText() {
    // No separator goes between the screen lines, so a message that was wrapped in the middle of a
    // word can still be found whole with one find. Separate messages run together for the same
    // reason, so callers search for a distinctive start.
    std::string text;
    for (int i = 0; i < Console.kLines; ++i) text += Console.GetLine(i);
    return text;
}

TEST(TextureScriptNumbers, ALineWithANumberNoTextureCanMeanIsRefusedAndTheRestRead) {
    struct Case {
        const char* what;
        const char* line;     // the script's third line
        const char* refusal;  // the console's words after "line 3: "
        std::function<bool(const strtexturepaths&)> untouched;
    };
    // The console prints numbers in short form, 4.29e9 as 4.29e+09, and a refusal here that ends
    // at "within" leaves the bounds untested. 1e999 is reported as the largest double,
    // 1.79769e+308. The checks compare with the values of a fresh description. In "water_color 10
    // 300 20" the 10 is good by itself, yet component 0 must stay 1 and not become 10/255: a line
    // is stored whole or not at all.
    const Case cases[] = {
        {"a water height far out of the world", "water_height 3.4e38", "water_height 3.4e+38 is not within",
         [](const strtexturepaths& d) { return d.m_fWaterHeight == 16.0f; }},
        {"a water height of junk", "water_height deep", "water_height is not a number",
         [](const strtexturepaths& d) { return d.m_fWaterHeight == 16.0f; }},
        {"a negative animation time", "animation_speed -1", "animation_speed -1 is not within 0 .. 86400",
         [](const strtexturepaths& d) { return d.m_fAnimationSpeed == 1.0f; }},
        {"a frame time of 4.29e9 s", "animation_speed 4.29e9", "animation_speed 4.29e+09 is not within",
         [](const strtexturepaths& d) { return d.m_fAnimationSpeed == 1.0f; }},
        {"a negative fog distance", "water_fog_far -5", "water_fog_far -5 is not within 0 .. 1e+06",
         [](const strtexturepaths& d) { return d.m_fWaterFogFar == 20000.0f; }},
        {"a colour past a byte", "water_color 10 300 20", "water_color 300 is not within 0 .. 255",
         [](const strtexturepaths& d) { return d.m_fWaterColor[0] == 1.0f && d.m_fWaterColor[1] == 1.0f; }},
        {"a colour of junk", "water_color 10 x 20", "water_color is not a number",
         [](const strtexturepaths& d) { return d.m_fWaterColor[0] == 1.0f; }},
        {"a specular cone that is not a number", "specular 8 nan", "specular is not a number",
         [](const strtexturepaths& d) {
             // The 8 is a good power, but the bad cone after it must also keep the power and the
             // flag from being set, so both numbers have to be read before either is stored.
             return !d.m_bSpecular && d.m_fSpecularPower == 1.05f && d.m_fSpecularCone == 24.0f;
         }},
        {"a negative specular power", "specular -8", "specular -8 is not within",
         [](const strtexturepaths& d) { return !d.m_bSpecular && d.m_fSpecularPower == 1.05f; }},
        {"a detail density past any float", "detail_density 1e999", "detail_density 1.79769e+308 is not within",
         [](const strtexturepaths& d) { return d.m_fDetailDensity == 16.0f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RenderTree tree;
        tree.Write("t/wall.tga", "");
        tree.Write("scripts/textures.txt", std::string("texture wall.tga\nadditive\n") + c.line + "\nwood\n");
        Renderer.Init();
        const strtexturepaths* d = RendererTestAccess::FindTextureDescription("wall.tga");
        ASSERT_NE(d, nullptr);
        // "additive" stands before the refused line and "wood" after it, so both together show
        // that reading neither stopped nor lost its current texture there.
        EXPECT_TRUE(d->m_bAdditive && d->m_iMaterial == MATERIAL_WOOD) << "the lines around it are read";
        EXPECT_TRUE(c.untouched(*d)) << "nothing of the refused line is stored";
        const std::string start =
            std::string("ERROR in ERenderer::ReadTextureScript: scripts\\textures.txt, line 3: ") + c.refusal;
        const std::string text = ConsoleText();
        const size_t at = text.find(start);
        ASSERT_NE(at, std::string::npos) << text;
        // Both searches start at the message found above and must stop at the same semicolon, the
        // one that opens "; line refused".
        EXPECT_EQ(text.find("; line refused", at), text.find(';', at));
    }
}

// The accepted side of the limits: values on a bound, such as -1000000 for a height and 0 and 255
// for a colour, and a negative density, which is allowed where a negative fog distance is not.
TEST(TextureScriptNumbers, TheWholeRangeOfEachNumberIsTaken) {
    RenderTree tree;
    tree.Write("t/wall.tga", "");
    tree.Write("scripts/textures.txt",
               "texture wall.tga\nwater_height -1000000\nwater_color 0 255 128\nspecular 0\nanimation_speed 0\n"
               "water_fog_near 0\nnormal_density -2\n");
    Renderer.Init();
    const strtexturepaths* d = RendererTestAccess::FindTextureDescription("wall.tga");
    ASSERT_NE(d, nullptr);
    // One million is exact in a float, so plain equality is enough.
    EXPECT_EQ(d->m_fWaterHeight, -1.0e6f);
    EXPECT_EQ(d->m_fWaterColor[1], 1.0f);
    EXPECT_TRUE(d->m_bSpecular);
    EXPECT_EQ(d->m_fSpecularPower, 0.0f);
    EXPECT_EQ(d->m_fSpecularCone, 24.0f) << "a line without a cone keeps it";
    EXPECT_EQ(d->m_fAnimationSpeed, 0.0f);
    EXPECT_EQ(d->m_fNormalDensity, -2.0f);
    // This also covers the water_fog_near line, whose value has no check of its own.
    EXPECT_EQ(ConsoleText().find("ERROR in ERenderer::ReadTextureScript"), std::string::npos);
}

TEST(TextureScriptNumbers, TheSampleScriptIsReadWithoutARefusal) {
    RenderTree tree;
    const std::filesystem::path data = ZORV_SOURCE_DATA_DIR;
    tree.Write("scripts/textures.txt", test::ReadWholeFile(data / "scripts/textures.txt"));
    // Every texture the script names, so that each of its lines is read.
    const std::string script = test::ReadWholeFile(data / "scripts/textures.txt");
    size_t at = 0;
    int named = 0;
    // The name starts 8 characters on, past "texture ", and ends before the CR or LF: "texture
    // wall.tga" at 0 ends at 16, giving substr(8, 8), "wall.tga". If the last line has no line
    // break, end is npos, substr takes the rest, and the next find from npos ends the loop.
    while ((at = script.find("texture ", at)) != std::string::npos) {
        const size_t end = script.find_first_of("\r\n", at);
        tree.Write("t/" + script.substr(at + 8, end - at - 8), "");
        at = end;
        ++named;
    }
    // Without a named texture the reader would have nothing to apply the lines to, and the check
    // below would pass without testing them.
    ASSERT_GT(named, 0);
    Renderer.Init();
    EXPECT_EQ(ConsoleText().find("ERROR in ERenderer::ReadTextureScript"), std::string::npos) << ConsoleText();
}

} // namespace

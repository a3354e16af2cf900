// Texture descriptions: the sorted scan of the data tree, the .tga/.dds
// pairing, the texture script's keywords, the substitute lists, and the
// sample data tree's scripts.
#include "engine/EMesh.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/RendererTestAccess.h"

#include <cstring>

namespace {

using namespace rendertest;

// The check is EXPECT because the fatal ASSERT forms need a function that returns void. A missing
// description is therefore noted as a failure and null still goes back to the caller.
strtexturepaths* Describe(const char* name) {
    strtexturepaths* d = RendererTestAccess::FindTextureDescription(name);
    EXPECT_NE(d, nullptr) << name;
    return d;
}

TEST(TextureScan, FindsTexturesBelowTheRootInNameOrderAndSkipsDotFolders) {
    RenderTree tree;
    tree.Write("b/Zeta.TGA", "");
    tree.Write("a/alpha.dds", "");
    tree.Write("a/deep/beta.tga", "");
    tree.Write("a/readme.txt", "");
    tree.Write(".hidden/gamma.tga", "");
    tree.Write("a/.old/delta.tga", "");
    // An extension that is just the beginning of .tga does not count as a texture.
    tree.Write("x.tg", "");
    Renderer.Init();

    std::vector<std::string> paths;
    // The scan meets a\alpha.dds, then a\deep\beta.tga, then b\Zeta.TGA, and puts each new
    // description in front. Paths are stored with a leading dot and backslashes, whatever slashes
    // the tree was written with.
    for (strtexturepaths* d = RendererTestAccess::TexturePaths(); d; d = d->next) paths.push_back(d->m_szPath);
    // The newest description is the head: the reverse of the listing order.
    EXPECT_EQ(paths, (std::vector<std::string>{".\\b\\Zeta.TGA", ".\\a\\deep\\beta.tga", ".\\a\\alpha.dds"}));
    // The lookup ignores case, while the stored file name and stem keep the case of the disk.
    strtexturepaths* zeta = Describe("zeta.tga");
    EXPECT_STREQ(zeta->m_szFileName, "Zeta.TGA");
    EXPECT_STREQ(zeta->m_szStem, "Zeta");
    EXPECT_TRUE(zeta->m_bTga);
    EXPECT_FALSE(Describe("alpha.dds")->m_bTga);
    // Defaults of a fresh description.
    EXPECT_FLOAT_EQ(zeta->m_fWaterHeight, 16.0f);
    EXPECT_FLOAT_EQ(zeta->m_fWaterFogFar, 20000.0f);
    EXPECT_FLOAT_EQ(zeta->m_fSpecularPower, 1.05f);
    EXPECT_FLOAT_EQ(zeta->m_fSpecularCone, 24.0f);
    EXPECT_FLOAT_EQ(zeta->m_fDetailDensity, 16.0f);
    EXPECT_EQ(RendererTestAccess::FindTextureDescription("gamma.tga"), nullptr);
    // A folder's name, here also one too short to hold an extension, finds nothing.
    EXPECT_EQ(RendererTestAccess::FindTextureDescription("a"), nullptr);
}

// A texture file whose path has a character outside letters, digits and
// ! - . \ _ gets no description; its path goes to the error log and the
// program ends after the frame.
TEST(TextureScan, ABadlyNamedFileIsLoggedAndEndsTheProgram) {
    RenderTree tree;
    // The space is the character that is refused. The folder and the rest of the name would pass.
    tree.Write("save/my shot.tga", "");
    tree.Write("good.tga", "");
    Renderer.Init();
    EXPECT_TRUE(Engine.QuitRequested());
    EXPECT_NE(RendererTestAccess::FindTextureDescription("good.tga"), nullptr) << "the scan goes on";
    EXPECT_EQ(RendererTestAccess::FindTextureDescription("my shot.tga"), nullptr);
    // The comparison is with the whole list, so the well named file must leave no line in the log.
    EXPECT_EQ(tree.LogLines("!error.txt"), std::vector<std::string>{".\\save\\my shot.tga"});
}

// Names of letters, digits and ! - . _ only: nothing to say.
TEST(TextureScan, AWellNamedTreeLetsTheProgramRun) {
    RenderTree tree;
    // The path uses an exclamation mark in the folder, and a hyphen, a digit and an underscore in
    // the file name, to cover the allowed signs besides letters.
    tree.Write("!textures/Sciana-2_b.tga", "");
    tree.Write("good.dds", "");
    tree.Write("notes/odd name.txt", "");   // not a texture: not looked at
    Renderer.Init();
    EXPECT_FALSE(Engine.QuitRequested());
    EXPECT_NE(RendererTestAccess::FindTextureDescription("Sciana-2_b.tga"), nullptr);
    EXPECT_TRUE(tree.LogLines("!error.txt").empty());
}

TEST(TextureScan, TgaAndDdsPairing) {
    RenderTree tree;
    tree.Write("t/wall.tga", "");
    tree.Write("t/wall.dds", "");
    tree.Write("t/other.tga", "");
    // Either name sets the .tga description (it is found first).
    tree.Write("scripts/textures.txt",
               "texture wall.dds\nadditive\n2sided\nmetal\ngrow grass.tga\ntexture wall.tga\nwood\nno_fog\n");
    Renderer.Init();

    // The list is walked by hand because FindTextureDescription answers with the .dds for either
    // name once the two are paired, so it cannot return the .tga description.
    strtexturepaths* tga = nullptr;
    strtexturepaths* dds = nullptr;
    for (strtexturepaths* d = RendererTestAccess::TexturePaths(); d; d = d->next) {
        if (std::strcmp(d->m_szFileName, "wall.tga") == 0) tga = d;
        if (std::strcmp(d->m_szFileName, "wall.dds") == 0) dds = d;
    }
    ASSERT_TRUE(tga && dds);
    EXPECT_EQ(tga->m_pPairedDds, dds);
    EXPECT_EQ(tga->m_iMaterial, MATERIAL_WOOD);
    // The .dds carries the copied drawing flags and keeps its own material.
    EXPECT_TRUE(dds->m_bAdditive);
    EXPECT_TRUE(dds->m_b2Sided);
    // no_fog comes from the second block, so the flags must be copied to the .dds after the whole
    // script is read or again for later lines.
    EXPECT_TRUE(dds->m_bNoFog);
    EXPECT_STREQ(dds->m_szGrassMap, "grass.tga");
    EXPECT_EQ(dds->m_iMaterial, MATERIAL_CEMENT);
    // Both names resolve to the .dds.
    EXPECT_EQ(RendererTestAccess::FindTextureDescription("wall.tga"), dds);
    EXPECT_EQ(RendererTestAccess::FindTextureDescription("WALL.dds"), dds);
    // The second texture line meets a description that already has an entry, and the console
    // reports it under the .tga name, although the first block said wall.dds.
    EXPECT_TRUE(ConsoleHas("wall.tga - Kolejny wpis!"));
    EXPECT_EQ(RendererTestAccess::FindTextureDescription("other.tga")->m_pPairedDds, nullptr);
}

// Each keyword line on its own, and what it leaves in the description.
TEST(TextureScript, Keywords) {
    struct Case {
        const char* lines;
        // A plain function pointer is enough, as the lambdas in the table capture nothing.
        bool (*check)(const strtexturepaths& d);
    };
    // Keywords match whole words and ignore case, so "Priority" and "GLASS" work and "watery" does
    // nothing. "water" sets both the flag and the material, and a later "metal" changes just the
    // material. "glass" shares the water material. add_water_height and add_water_param write the
    // same field, so the later line wins: 3 then 7 leaves 7, 7 then 3 leaves 3.
    const Case cases[] = {
        {"animation_speed 0.5", [](const strtexturepaths& d) { return d.m_fAnimationSpeed == 0.5f; }},
        {"Priority", [](const strtexturepaths& d) { return d.m_bPriority; }},
        {"normal n.tga", [](const strtexturepaths& d) { return std::strcmp(d.m_szNormalMap, "n.tga") == 0; }},
        {"normal2 n2.tga\nnormal3 n3.tga\nnormal_mask m.tga",
         [](const strtexturepaths& d) {
             // Each numbered map and the mask has its own field, and the plain normal map must
             // stay empty when just the others are given.
             return !std::strcmp(d.m_szNormalMap2, "n2.tga") && !std::strcmp(d.m_szNormalMap3, "n3.tga") &&
                    !std::strcmp(d.m_szNormalMask, "m.tga") && !d.m_szNormalMap[0];
         }},
        {"detail_density 4", [](const strtexturepaths& d) { return d.m_fDetailDensity == 4.0f; }},
        {"normal_density 2.5", [](const strtexturepaths& d) { return d.m_fNormalDensity == 2.5f; }},
        {"fully_bright_in_normal_mask", [](const strtexturepaths& d) { return d.m_bFullyBrightInNormalMask; }},
        {"water", [](const strtexturepaths& d) { return d.m_bWater && d.m_iMaterial == MATERIAL_WATER; }},
        {"water\nmetal", [](const strtexturepaths& d) { return d.m_bWater && d.m_iMaterial == MATERIAL_METAL; }},
        {"water_height 40", [](const strtexturepaths& d) { return d.m_fWaterHeight == 40.0f && !d.m_bWater; }},
        {"water_transparent 0.25", [](const strtexturepaths& d) { return d.m_fWaterTransparency == 0.25f; }},
        {"water_color 255 51 0",
         [](const strtexturepaths& d) {
             // Components are divided by 255: 255 becomes 1, 51 becomes 0.2 and 0 stays 0.
             return d.m_fWaterColor[0] == 1.0f && d.m_fWaterColor[1] == 0.2f && d.m_fWaterColor[2] == 0.0f;
         }},
        {"add_water aw.tga", [](const strtexturepaths& d) { return !std::strcmp(d.m_szAddWaterMap, "aw.tga"); }},
        {"add_water_height 3\nadd_water_param 7", [](const strtexturepaths& d) { return d.m_fAddWaterParam == 7.0f; }},
        {"add_water_param 7\nadd_water_height 3", [](const strtexturepaths& d) { return d.m_fAddWaterParam == 3.0f; }},
        {"add_water_density 0.5", [](const strtexturepaths& d) { return d.m_fAddWaterDensity == 0.5f; }},
        {"water_fog_far 900\nwater_fog_near 10",
         [](const strtexturepaths& d) { return d.m_fWaterFogFar == 900.0f && d.m_fWaterFogNear == 10.0f; }},
        {"transparent\ntranslucent\nadditive\nstain\n2sided\nno_fog\nno_light\ndo_not_render",
         [](const strtexturepaths& d) {
             // These flags are independent: none of the eight lines clears what an earlier one
             // set.
             return d.m_bTransparent && d.m_bTranslucent && d.m_bAdditive && d.m_bStain && d.m_b2Sided &&
                    d.m_bNoFog && d.m_bNoLight && d.m_bDoNotRender;
         }},
        {"environmental sky.dds", [](const strtexturepaths& d) { return !std::strcmp(d.m_szEnvironmentMap, "sky.dds"); }},
        {"effect glow", [](const strtexturepaths& d) { return !std::strcmp(d.m_szEffect, "glow"); }},
        {"specular",
         [](const strtexturepaths& d) {
             // Without numbers the keyword just switches specular on, and power and cone keep
             // their defaults.
             return d.m_bSpecular && d.m_fSpecularPower == 1.05f && d.m_fSpecularCone == 24.0f;
         }},
        {"specular 3", [](const strtexturepaths& d) { return d.m_fSpecularPower == 3.0f && d.m_fSpecularCone == 24.0f; }},
        {"specular 3 12", [](const strtexturepaths& d) { return d.m_fSpecularPower == 3.0f && d.m_fSpecularCone == 12.0f; }},
        {"wood", [](const strtexturepaths& d) { return d.m_iMaterial == MATERIAL_WOOD; }},
        {"sand", [](const strtexturepaths& d) { return d.m_iMaterial == MATERIAL_SAND; }},
        {"snow", [](const strtexturepaths& d) { return d.m_iMaterial == MATERIAL_SNOW; }},
        {"coal", [](const strtexturepaths& d) { return d.m_iMaterial == MATERIAL_COAL; }},
        {"GLASS", [](const strtexturepaths& d) { return d.m_iMaterial == MATERIAL_WATER; }},
        {"plastic\ncement", [](const strtexturepaths& d) { return d.m_iMaterial == MATERIAL_CEMENT; }},
        {"detail d.tga", [](const strtexturepaths& d) { return !std::strcmp(d.m_szDetailMap, "d.tga"); }},
        {"grow g.tga", [](const strtexturepaths& d) { return !std::strcmp(d.m_szGrassMap, "g.tga"); }},
        {"watery\nunknown words", [](const strtexturepaths& d) { return !d.m_bWater && d.m_iMaterial == 0; }},
    };
    for (const Case& c : cases) {
        // A new tree and a new Init for each case bring the defaults back, so a value set by one
        // line cannot make a later case pass.
        RenderTree tree;
        tree.Write("a.tga", "");
        // The closing line break is part of the test's needs: without it the last keyword of the
        // case would not be read.
        tree.Write("scripts/textures.txt", std::string("texture a.tga\n") + c.lines + "\n");
        Renderer.Init();
        EXPECT_TRUE(c.check(*Describe("a.tga"))) << c.lines;
    }
}

// The texture script stops at the read that meets the end of the file: a last
// line without a line break is lost, with LF or CR LF line ends alike.
TEST(TextureScript, ALastLineWithoutALineBreakIsNotUsed) {
    struct Case {
        const char* script;
        // The expected flags. no_light is always followed by a line break and so is always set;
        // additive depends on whether its own line ends with one.
        bool noLight, additive;
    } cases[] = {
        {"texture a.tga\nno_light\nadditive", true, false},
        {"texture a.tga\r\nno_light\r\nadditive", true, false},
        {"texture a.tga\nno_light\nadditive\n", true, true},
        {"texture a.tga\r\nno_light\r\nadditive\r\n", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        RenderTree tree;
        tree.Write("a.tga", "");
        tree.Write("scripts/textures.txt", c.script);
        Renderer.Init();
        const strtexturepaths* d = Describe("a.tga");
        ASSERT_NE(d, nullptr);
        // Shows that the texture line itself was taken, so a missing additive flag comes from the
        // lost last line and not from a script that was not read. With CR LF it also shows that
        // the CR does not stay on the name.
        EXPECT_TRUE(d->m_bDescribed);
        EXPECT_EQ(d->m_bNoLight, c.noLight);
        EXPECT_EQ(d->m_bAdditive, c.additive);
    }
}

TEST(TextureScript, LinesAfterAnUnknownTextureAreIgnored) {
    RenderTree tree;
    tree.Write("a.tga", "");
    // The unknown name must also end the block of a.tga. If the reader kept the old description as
    // its target, metal would replace wood and additive would be set.
    tree.Write("scripts/textures.txt", "texture a.tga\nwood\ntexture missing.tga\nmetal\nadditive\n");
    Renderer.Init();
    EXPECT_EQ(Describe("a.tga")->m_iMaterial, MATERIAL_WOOD);
    EXPECT_FALSE(Describe("a.tga")->m_bAdditive);
}

TEST(TextureScript, GrassIsIgnoredInNoLightMode) {
    RenderTree tree;
    tree.Write("a.tga", "");
    tree.Write("scripts/textures.txt", "texture a.tga\ngrow g.tga\n");
    // The mode has to be set before Init, because the script is read there and the grass line is
    // dropped at that moment.
    GameSettings.m_bNoLightMode = true;
    Renderer.Init();
    EXPECT_STREQ(Describe("a.tga")->m_szGrassMap, "");
}

TEST(TextureScript, AtMost127AnimationFrames) {
    RenderTree tree;
    tree.Write("a.tga", "");
    std::string script = "texture a.tga\n";
    // One frame more than fits: f1 to f128 are offered.
    for (int i = 1; i <= 128; ++i) script += "animation_frame f" + std::to_string(i) + ".tga\n";
    tree.Write("scripts/textures.txt", script);
    Renderer.Init();
    strtexturepaths* d = Describe("a.tga");
    EXPECT_EQ(d->m_nAnimationFrames, 127u);
    // Frames past the limit are dropped and do not replace earlier ones: index 126, the last,
    // holds f127 and not f128.
    EXPECT_STREQ(d->m_pAnimationFrames[126], "f127.tga");
}

TEST(TextureSubstitutes, ListsStemsAndLimits) {
    RenderTree tree;
    std::string script = "texture Skin.tga\n";
    for (int i = 1; i <= 32; ++i) script += "substitute s" + std::to_string(i) + ".tga\n";
    // before_any.tga follows 32 substitutes and so still belongs to Skin.tga, whose list is
    // already full. The last line has no line break on purpose: unlike the texture script, this
    // list does use such a line.
    script += "substitute before_any.tga\ntexture face.dds\nsubstitute face2.dds";   // no final line break
    // The orphan line stands before the first texture line and has no list to join, so it must be
    // skipped without harm to what follows.
    tree.Write("scripts/texture_substitutes.txt", "substitute orphan.tga\n" + script);
    // The substitute lists are ready after Create, without Init.
    Renderer.Create();

    // Stems match ignoring case and extension.
    strtexturesubstitutes* skin = Renderer.FindTextureSubstitutes("skin.dds");
    ASSERT_NE(skin, nullptr);
    EXPECT_STREQ(skin->m_szStem, "Skin");
    EXPECT_EQ(skin->m_nSubstitutes, 31u);
    // Of 32 offered, the first 31 are kept, so the last index, 30, holds s31.tga.
    EXPECT_STREQ(skin->m_szSubstitutes[30], "s31.tga");
    strtexturesubstitutes* face = Renderer.FindTextureSubstitutes("face.tga");
    ASSERT_NE(face, nullptr);
    // This single entry is the one from the unterminated last line.
    EXPECT_EQ(face->m_nSubstitutes, 1u);
    EXPECT_STREQ(face->m_szSubstitutes[0], "face2.dds");
    EXPECT_EQ(Renderer.FindTextureSubstitutes("abc"), nullptr);
    EXPECT_EQ(Renderer.FindTextureSubstitutes(nullptr), nullptr);
}

TEST(TextureDescriptions, LongNamesAreCutWithALogLine) {
    RenderTree tree;
    tree.Write("a.tga", "");
    tree.Write("scripts/textures.txt", "texture a.tga\nanimation_frame " + std::string(200, 'f') + "\n");
    Renderer.Init();
    // A long name is shortened and still used: of 200 characters the first 127 stay, and the frame
    // is not dropped.
    EXPECT_EQ(std::strlen(Describe("a.tga")->m_pAnimationFrames[0]), 127u);
    // This must be fatal, as the next line takes the first entry of the log.
    ASSERT_FALSE(tree.LogLines("!error.txt").empty());
    EXPECT_NE(tree.LogLines("!error.txt")[0].find("Name cut to 127 characters"), std::string::npos);
}

} // namespace

namespace {

using namespace rendertest;

// The sample data tree's scripts and the textures the build draws into it.
TEST(SampleData, WallTextureWithItsNormalMapAndSubstitute) {
    RenderTree tree;
    RecordingDevice device;
    for (const char* file : {"scripts/textures.txt", "scripts/texture_substitutes.txt", "textures/sciana.tga",
                             "textures/sciana_b.tga", "textures/sciana_normal.tga", "misc/celownik.tga",
                             "misc/hud_progress_bar.tga"}) {
        // The empty write makes the file and its folders in the tree, and the copy then fills it.
        // The copy's target is a relative path, so it depends on the tree being the current
        // folder.
        tree.Write(file, "");
        ASSERT_TRUE(plat::CopyFile(std::string(ZORV_SOURCE_DATA_DIR) + "/" + file, file)) << file;
    }
    // Both calls are needed here: Create reads the substitute lists, and Init scans the tree and
    // reads the texture script.
    Renderer.Create();
    Renderer.Init();
    EMesh wall;
    strtexture* t = Renderer.GetTextureByID(unsigned(Renderer.CreateTextureForMesh("sciana.tga", &wall, 0)));
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->m_pTexture.Get(), nullptr);
    EXPECT_EQ(t->m_pTexture->LevelWidth(0), 64u);
    // A width of 64 halves through 32, 16, 8, 4 and 2 down to 1, which makes seven levels.
    EXPECT_EQ(t->m_pTexture->GetLevelCount(), 7u) << "a full chain made for the Targa file";
    EXPECT_TRUE(t->m_bSpecular);
    // The normal map hangs on the wall's texture as a texture of its own, so the link and its
    // loaded picture are checked one after the other.
    ASSERT_NE(t->m_pNormalMap, nullptr);
    EXPECT_NE(t->m_pNormalMap->m_pTexture.Get(), nullptr);
    strtexturesubstitutes* s = Renderer.FindTextureSubstitutes("sciana.tga");
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->m_szSubstitutes[0], "sciana_b.tga");
    EXPECT_NE(Renderer.GetTextureID("celownik.tga"), 0);
    EXPECT_NE(Renderer.GetTextureID("hud_progress_bar.tga"), 0);
    // The sample files' names must pass the scan's naming rule, since a single bad one would ask
    // the program to end.
    EXPECT_FALSE(Engine.QuitRequested());
}

} // namespace

// The texture registry: ids, names, loading through the descriptions, missing
// files, mesh and skinned-model users, the low-resolution setting, device loss.
#include "engine/EMesh.h"
#include "platform/gfx/TextureFiles.h"
#include "skin/ESkinMesh.h"
#include "tests/platform/image/ImageFixtures.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/RendererTestAccess.h"

#include <cstring>

namespace {

using namespace rendertest;

// Texture names go in and ids come out, and the tests then read the record behind each id. Id 0
// means no texture; the others index the record table, whose records are also chained in the list
// from Textures(). Each test writes its files and scripts/textures.txt before Renderer.Init,
// because a file that appears later has no description, as loose.tga shows. A recording device is
// made only where textures have to be loaded; without one the ids and records still work and the
// texture pointers stay null. Mesh and skinned-model users hang on the record as linked lists with
// the newest first.
TEST(TextureRegistry, NameWithoutDirectoryAndFirstLetterCase) {
    RenderTree tree;
    RecordingDevice device;
    tree.WriteTga("textures/walls/a.tga");
    tree.WriteTga("textures/A.tga");
    Renderer.Init();

    // Two files differ only in the case of the first letter, so they get separate records, 1 and
    // 2, in the order they are asked for. A directory in the request is dropped before the match.
    int id = Renderer.GetTextureID("a.tga");
    EXPECT_EQ(id, 1);
    EXPECT_EQ(Renderer.GetTextureID("models\\deep\\a.tga"), id);
    EXPECT_EQ(Renderer.GetTextureID("A.TGA"), 2) << "a different first letter is a different record";
    EXPECT_EQ(Renderer.GetTextureID("a.TGA"), id) << "the rest matches ignoring case";
    ASSERT_NE(Renderer.GetTextureByID(unsigned(id)), nullptr);
    EXPECT_STREQ(Renderer.GetTextureByID(unsigned(id))->m_szName, "a.tga");
    EXPECT_NE(Renderer.GetTextureByID(unsigned(id))->m_pTexture.Get(), nullptr);
    // Valid ids run from 1 to 1023, so 0 and 1024 are the nearest values outside the table on each
    // side, and both must give null.
    EXPECT_EQ(Renderer.GetTextureByID(0), nullptr);
    EXPECT_EQ(Renderer.GetTextureByID(1024), nullptr);
    EXPECT_FALSE(Engine.QuitRequested());
}

TEST(TextureRegistry, LowestFreeIdAndTheTableLimit) {
    RenderTree tree;
    // Without a device the records get no textures, which is all the ids need;
    // the files only have to be there.
    tree.WriteTga("t.tga");
    char name[32];
    for (int i = 1; i <= 1023; ++i) {
        std::snprintf(name, sizeof name, "x/t%d.tga", i);
        tree.Write(name, "");
    }
    Renderer.Init();
    // Asking in order fills the table without gaps, t1.tga as 1 up to t1023.tga as 1023, so the
    // next request finds no free id and gets 0 with a console line.
    for (int i = 1; i <= 1023; ++i) {
        std::snprintf(name, sizeof name, "t%d.tga", i);
        ASSERT_EQ(Renderer.GetTextureID(name), i);
    }
    EXPECT_EQ(Renderer.GetTextureID("t.tga"), 0);
    EXPECT_TRUE(ConsoleHas("MAX_TEXTURES hit!"));

    // A freed id is the next one given; after a world switch ids start at 1.
    RendererTestAccess::DeleteTexture(Renderer.GetTextureByID(17));
    EXPECT_EQ(Renderer.GetTextureID("t.tga"), 17);
    Renderer.DeleteAllTextures();
    EXPECT_EQ(Renderer.Textures(), nullptr);
    // This texture had id 5 before. An id must not be kept across DeleteAllTextures, since the
    // same name may come back under another number.
    EXPECT_EQ(Renderer.GetTextureID("t5.tga"), 1);
}

TEST(TextureRegistry, EmptyNameIsNoTextureAndDoesNotQuit) {
    RenderTree tree;
    Renderer.Init();
    EXPECT_EQ(Renderer.GetTextureID(""), 0);
    EXPECT_EQ(Renderer.GetTextureID(nullptr), 0);
    // Nothing is left after the last backslash, so this is treated like an empty name. None of
    // these requests makes a record or asks the program to quit, unlike a proper name whose file
    // is not there.
    EXPECT_EQ(Renderer.GetTextureID("dir\\"), 0);
    EXPECT_EQ(Renderer.Textures(), nullptr);
    EXPECT_FALSE(Engine.QuitRequested());
    // The over-long name is refused outright, also without a request to quit; cutting it to fit
    // could make it match another texture.
    EXPECT_EQ(Renderer.GetTextureID(std::string(600, 'n').c_str()), 0) << "longer than a record's name";
    EXPECT_FALSE(Engine.QuitRequested());
}

// A missing file and a file that is neither .tga nor .dds are logged, load
// nothing and end the program after the frame; the record stays registered.
TEST(TextureRegistry, MissingOrBadFileQuitsAndKeepsTheRecord) {
    // The flag tells whether the console line about a file that does not exist is expected, and
    // log lists the full content of !error.txt. The two checks are independent: picture.bmp is
    // there and fails on its format only, while gone.bmp fails both, existence first, and so logs
    // four lines.
    struct Case {
        const char* name;
        bool console;
        std::vector<std::string> log;
    } cases[] = {
        {"nothere.tga", true, {"nothere.tga", "Texture does not exist!"}},
        {"picture.bmp", false, {"picture.bmp", "Bad Format!"}},
        {"gone.bmp", true, {"gone.bmp", "Texture does not exist!", "gone.bmp", "Bad Format!"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RenderTree tree;
        RecordingDevice device;
        tree.Write("picture.bmp", "BM");
        tree.WriteTga("here.tga");
        Renderer.Init();
        // A good file takes id 1 first and must leave the quit flag clear, so that the flag found
        // set below can only come from the bad name, which gets id 2.
        EXPECT_EQ(Renderer.GetTextureID("here.tga"), 1);
        EXPECT_FALSE(Engine.QuitRequested());

        EXPECT_EQ(Renderer.GetTextureID(c.name), 2) << "the record stays registered without a texture";
        EXPECT_EQ(Renderer.GetTextureByID(2)->m_pTexture.Get(), nullptr);
        EXPECT_EQ(ConsoleHas(std::string("Texture ") + c.name + " does not exist!"), c.console);
        EXPECT_EQ(tree.LogLines("!error.txt"), c.log);
        EXPECT_TRUE(Engine.QuitRequested());
        EXPECT_EQ(Renderer.GetTextureID(c.name), 2) << "asked again: the same record";
    }
}

TEST(TextureRegistry, CallersNameIsLeftAsItWas) {
    RenderTree tree;
    tree.WriteTga("Wall.TGA");
    Renderer.Init();
    // A writable array, so a lookup that cut the directory off in place would show in the
    // comparison below. The literal at the end covers callers whose text must not be written to at
    // all.
    char name[] = "Models\\Wall.TGA";
    EXPECT_EQ(Renderer.GetTextureID(name), 1);
    EXPECT_STREQ(name, "Models\\Wall.TGA");
    // The record keeps the spelling of the request without its directory.
    EXPECT_STREQ(Renderer.GetTextureByID(1)->m_szName, "Wall.TGA");
    EXPECT_EQ(Renderer.GetTextureID("Wall.TGA"), 1) << "a literal works too";
}

TEST(TextureRegistry, DescriptionSettingsReachTheRecord) {
    RenderTree tree;
    RecordingDevice device;
    tree.WriteTga("t/water.tga");
    tree.Write("scripts/textures.txt", "texture water.tga\nwater\nwater_color 255 0 51\nspecular 2 30\nno_fog\n");
    Renderer.Init();
    strtexture* t = Renderer.GetTextureByID(unsigned(Renderer.GetTextureID("water.tga")));
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->m_bWater);
    EXPECT_EQ(t->m_iMaterial, MATERIAL_WATER);
    // Colour parts are given as 0 to 255 and stored as fractions: 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(t->m_fWaterColor[2], 0.2f);
    EXPECT_TRUE(t->m_bSpecular);
    EXPECT_FLOAT_EQ(t->m_fSpecularPower, 2.0f);
    EXPECT_FLOAT_EQ(t->m_fSpecularCone, 30.0f);
    EXPECT_TRUE(t->m_bNoFog);
    // The description names no animation, yet the record starts out as playing.
    EXPECT_TRUE(t->m_bPlaying);
}

TEST(TextureRegistry, ExtraMapsForTheFirstUserOnly) {
    RenderTree tree;
    RecordingDevice device;
    for (const char* f : {"t/rock.tga", "t/rock_normal.tga", "t/rock_det.tga", "t/plain.tga"})
        tree.WriteTga(f);
    tree.Write("scripts/textures.txt", "texture rock.tga\ndetail rock_det.tga\n");
    Renderer.Init();

    // A made-up address that must never be followed; it only has to be non-null and to come back
    // unchanged from the user node.
    HOBJECT object = reinterpret_cast<HOBJECT>(0x1000);
    EMesh a, b;
    a.m_hObject = object;
    b.m_hObject = object;
    // The first user brings in the two further maps by different routes: the normal map is found
    // by the name rock_normal.tga, the detail map is named in the description. Both get records of
    // their own marked as not to be rendered, while the base texture stays renderable.
    int id = Renderer.CreateTextureForMesh("models\\rock.tga", &a, 0);
    strtexture* rock = Renderer.GetTextureByID(unsigned(id));
    ASSERT_NE(rock, nullptr);
    ASSERT_NE(rock->m_pNormalMap, nullptr) << "the _normal candidate has a description";
    EXPECT_STREQ(rock->m_pNormalMap->m_szName, "rock_normal.tga");
    EXPECT_TRUE(rock->m_pNormalMap->m_bDoNotRender);
    ASSERT_NE(rock->m_pDetailMap, nullptr);
    EXPECT_TRUE(rock->m_pDetailMap->m_bDoNotRender);
    EXPECT_FALSE(rock->m_bDoNotRender);
    int textures = 0;
    for (strtexture* t = Renderer.Textures(); t; t = t->next) ++textures;
    // Rock and its two maps. plain.tga is on disk and described but has no record until something
    // asks for it.
    EXPECT_EQ(textures, 3);

    // A second user adds a node and no maps.
    EXPECT_EQ(Renderer.CreateTextureForMesh("rock.tga", &b, 2), id);
    ASSERT_NE(rock->m_pMeshUsers, nullptr);
    // New nodes go in at the head, so the second mesh comes first and the first one follows. Each
    // node carries its own subset and object.
    EXPECT_EQ(rock->m_pMeshUsers->m_pMesh, &b);
    EXPECT_EQ(rock->m_pMeshUsers->m_iSubset, 2u);
    EXPECT_EQ(rock->m_pMeshUsers->next->m_pMesh, &a);
    EXPECT_EQ(rock->m_pMeshUsers->m_hObject, object);

    // A mesh without object is still linked, with a line.
    EMesh orphan;
    std::snprintf(orphan.m_szName, sizeof orphan.m_szName, "models\\orphan.x");
    int plain = Renderer.CreateTextureForMesh("plain.tga", &orphan, 0);
    EXPECT_TRUE(ConsoleHas("No mesh m_hObject! models\\orphan.x"));
    // No plain_normal.tga was written, so this first user gets no normal map and none is made up
    // for it.
    EXPECT_EQ(Renderer.GetTextureByID(unsigned(plain))->m_pNormalMap, nullptr);

    // Without any description: the two lines, and the bare name is loaded.
    tree.WriteTga("loose.tga");
    Renderer.CreateTextureForMesh("loose.tga", &a, 1);
    EXPECT_TRUE(ConsoleHas("loose.tga Nie p"));
    EXPECT_TRUE(ConsoleHas("sname: loose.tga"));
    EXPECT_FALSE(Engine.QuitRequested());

    // Unlinking goes by mesh and needs no texture name. Removing the tail node must leave the head
    // intact, and removing the last one must leave the list null and not pointing at a freed node.
    Renderer.UnlinkMesh(&a);
    ASSERT_NE(rock->m_pMeshUsers, nullptr);
    EXPECT_EQ(rock->m_pMeshUsers->m_pMesh, &b);
    EXPECT_EQ(rock->m_pMeshUsers->next, nullptr);
    Renderer.UnlinkMesh(&b);
    EXPECT_EQ(rock->m_pMeshUsers, nullptr);
}

TEST(TextureRegistry, EditorModeGivesEveryMeshTheEditorTexture) {
    RenderTree tree;
    tree.WriteTga("doopa_do_edytora.tga");
    tree.WriteTga("skin.tga");
    Renderer.Init();
    GameSettings.LoadOneLevelTextureOnly = true;
    EMesh mesh;
    ESkinMesh model;
    // rock.tga is not in the tree at all, which shows that the setting replaces the requested name
    // for meshes. The skinned request below runs under the same setting and still gets its own
    // file.
    int id = Renderer.CreateTextureForMesh("rock.tga", &mesh, 0);
    EXPECT_STREQ(Renderer.GetTextureByID(unsigned(id))->m_szName, "doopa_do_edytora.tga");
    int skin = Renderer.CreateTextureForSkinMesh("skin.tga", &model, 0, false);
    EXPECT_STREQ(Renderer.GetTextureByID(unsigned(skin))->m_szName, "skin.tga");
}

TEST(TextureRegistry, SkinnedUsersOncePerMeshAndMaterial) {
    RenderTree tree;
    tree.WriteTga("skin.tga");
    Renderer.Init();
    ESkinMesh model, other;
    model.m_hObject = reinterpret_cast<HOBJECT>(0x2000);
    int id = Renderer.CreateTextureForSkinMesh("skin.tga", &model, 3, true);
    // Same model and same material as the call before, so no node is added. The differing last
    // argument does not count as a new user and does not change the existing node.
    EXPECT_EQ(Renderer.CreateTextureForSkinMesh("skin.tga", &model, 3, false), id);
    EXPECT_EQ(Renderer.CreateTextureForSkinMesh("skin.tga", &model, 4, false), id);
    EXPECT_EQ(Renderer.CreateTextureForSkinMesh("skin.tga", &other, 3, false), id);
    EXPECT_TRUE(ConsoleHas("No skinmesh m_hObject!"));
    strtexture* t = Renderer.GetTextureByID(unsigned(id));
    int nodes = 0;
    for (strlistaskinmeshy* n = t->m_pSkinMeshUsers; n; n = n->next) ++nodes;
    // Four calls leave three nodes: model with 3, model with 4, and other with 3. The model
    // without an object is linked as well, after its console line.
    EXPECT_EQ(nodes, 3);
    // With the newest first, the third node is the oldest, model with material 3. It still holds
    // the true from the first call, although the repeated call passed false.
    EXPECT_TRUE(t->m_pSkinMeshUsers->next->next->m_bRigid);

    // Takes out both nodes of this model in one call, whatever their material, and leaves the node
    // of the other model.
    Renderer.UnlinkSkinMesh(&model);
    ASSERT_NE(t->m_pSkinMeshUsers, nullptr);
    EXPECT_EQ(t->m_pSkinMeshUsers->m_pSkinMesh, &other);
    EXPECT_EQ(t->m_pSkinMeshUsers->next, nullptr);

    // A full table makes creation fail.
    for (int i = 1; i < MAX_TEXTURES; ++i) RendererTestAccess::TextureTable()[i] = t;
    EXPECT_EQ(Renderer.CreateTextureForSkinMesh("nope.tga", &model, 0, false), 0);
    EXPECT_TRUE(ConsoleHas("CreateTexture failed"));
    // The table is emptied first and the one real record then put back under its id, so that later
    // cleanup does not meet the same record in many slots.
    for (int i = 1; i < MAX_TEXTURES; ++i) RendererTestAccess::TextureTable()[i] = nullptr;
    RendererTestAccess::TextureTable()[id] = t;
}

TEST(TextureRegistry, AnimationSwitches) {
    RenderTree tree;
    RecordingDevice device;
    tree.WriteTga("anim/fire.tga");
    tree.WriteTga("anim/fire1.tga");
    tree.WriteTga("anim/fire2.tga");
    tree.Write("scripts/textures.txt", "texture fire.tga\nanimation_frame fire1.tga\nanimation_frame fire2.tga\n"
                                       "animation_speed 0.25\n");
    Renderer.Init();
    strtexture* t = Renderer.GetTextureByID(unsigned(Renderer.GetTextureID("fire.tga")));
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->m_bAnimated);
    // Only the animation_frame lines count as frames; fire.tga itself stays the base texture and
    // is not one of the two.
    EXPECT_EQ(t->m_nFrames, 2u);
    EXPECT_FLOAT_EQ(t->m_fAnimationSpeed, 0.25f);
    EXPECT_NE(t->m_pFrames[0].Get(), nullptr);
    EXPECT_NE(t->m_pFrames[1].Get(), nullptr);
    EXPECT_TRUE(ConsoleHas("Doczytuje animacje .\\anim\\fire2.tga"));

    // Set by hand to values other than zero, so that a pause keeping the frame can be told from a
    // stop, which puts both frame and time back to zero.
    t->m_iCurrentFrame = 2;
    t->m_fAnimationTime = 0.1f;
    Renderer.AnimationPause("fire.tga");
    EXPECT_FALSE(t->m_bPlaying);
    EXPECT_EQ(t->m_iCurrentFrame, 2u);
    Renderer.AnimationPlay("fire.tga");
    EXPECT_TRUE(t->m_bPlaying);
    Renderer.AnimationStop("fire.tga");
    EXPECT_FALSE(t->m_bPlaying);
    EXPECT_EQ(t->m_iCurrentFrame, 0u);
    EXPECT_EQ(t->m_fAnimationTime, 0.0f);
    // smoke.tga was never registered. The switches work on existing records by name, and an
    // unknown name ends in a console line.
    Renderer.AnimationPlay("smoke.tga");
    EXPECT_TRUE(ConsoleHas("AnimationPlay: not found smoke.tga"));
}

TEST(TextureRegistry, AnimationFrameNamesStayInsideTheTree) {
    RenderTree tree;
    RecordingDevice device;
    tree.WriteTga("fire.tga");
    tree.Write("scripts/textures.txt", "texture fire.tga\nanimation_frame ..\\..\\etc\\passwd.tga\n");
    Renderer.Init();
    strtexture* t = Renderer.GetTextureByID(unsigned(Renderer.GetTextureID("fire.tga")));
    ASSERT_NE(t, nullptr);
    // The refusal is limited to the frame: the record for fire.tga is still made, and its first
    // frame stays null.
    EXPECT_EQ(t->m_pFrames[0].Get(), nullptr);
    EXPECT_TRUE(ConsoleHas("outside the data tree refused"));
}

// A .dds of 8x8 with four levels, each level its own colour.
std::vector<uint8_t> FourLevelDds() {
    imgtest::Bytes payload;
    const uint32_t colours[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};
    // The edge halves with each level, 8, 4, 2 and 1, so the payload gets 64, 16, 4 and 1 pixels.
    // Giving each level its own colour lets a test read one pixel and know which level ended up on
    // top.
    for (uint32_t level = 0; level < 4; ++level)
        imgtest::Append(payload, imgtest::Argb(colours[level], (8u >> level) * (8u >> level)));
    return imgtest::DdsFile(imgtest::DdsHeader::Rgb(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 8, 8, 4), payload);
}

TEST(TextureRegistry, LowResolutionDropsTheTopLevelsOfDdsRequests) {
    struct Case {
        const char* request;
        bool lowTextures;
        bool priority;
        bool tgaTwin;
        uint32_t width;
    };
    // Low resolution drops two levels, so 8 becomes 2. What counts is the extension asked for and
    // not the file that is loaded: with both files present, a .tga request stays at 8 while a .dds
    // request goes down to 2.
    const Case cases[] = {
        {"stone.dds", false, false, false, 8},
        {"stone.dds", true, false, false, 2},
        {"stone.dds", true, true, false, 8},   // "priority" keeps full resolution
        {"stone.tga", true, false, true, 8},   // a Targa request keeps its chain, though the .dds is loaded
        {"stone.dds", true, false, true, 2},
    };
    for (const Case& c : cases) {
        RenderTree tree;
        RecordingDevice device;
        auto dds = FourLevelDds();
        tree.Write("t/stone.dds", std::string(dds.begin(), dds.end()));
        if (c.tgaTwin) tree.WriteTga("t/stone.tga", 8, 8);
        tree.Write("scripts/textures.txt", c.priority ? "texture stone.dds\npriority\n" : "");
        // Set before the texture is requested, because the levels are chosen while it loads.
        GameSettings.m_bLowTextures = c.lowTextures;
        Renderer.Init();
        strtexture* t = Renderer.GetTextureByID(unsigned(Renderer.GetTextureID(c.request)));
        ASSERT_NE(t, nullptr);
        ASSERT_NE(t->m_pTexture.Get(), nullptr) << c.request;
        EXPECT_EQ(t->m_pTexture->GetFormat(), Format::A8R8G8B8) << "the .dds twin is what is loaded";
        EXPECT_EQ(t->m_pTexture->LevelWidth(0), c.width) << c.request << " low " << c.lowTextures;
        std::vector<uint32_t> px;
        ASSERT_EQ(device->ReadSurface(t->m_pTexture->GetSurfaceLevel(0).Get(), px), Result::Ok);
        // The first pixel confirms what the width suggests: blue is the third level, 8 to 4 to 2,
        // and red is the untouched top level. A plain scaling of the top level would also be 2
        // wide but red.
        EXPECT_EQ(px[0], c.width == 2 ? 0xFF0000FFu : 0xFFFF0000u);
    }
}

TEST(TextureRegistry, TexturesSurviveDeviceLossAndReset) {
    RenderTree tree;
    RecordingDevice device;
    tree.WriteTga("a.tga", 4, 4, 0xFF336699);
    Renderer.Init();
    int id = Renderer.GetTextureID("a.tga");
    BaseTexture* before = Renderer.GetTextureByID(unsigned(id))->m_pTexture.Get();
    ASSERT_NE(before, nullptr);
    // Direct3D 9 refuses to reset a device while default-pool resources exist, but managed ones
    // stay and are restored from their system copy. That is why the same pointer can be expected
    // after the reset.
    EXPECT_EQ(before->GetPool(), Pool::Managed) << "nothing of the registry blocks a reset";

    device->ForceLoss(true);
    EXPECT_EQ(device->TestCooperativeLevel(), Result::DeviceLost);
    // Loss goes through two stages: while the device is lost a reset is not yet possible, and only
    // once it reports DeviceNotReset may Reset be called.
    device->ForceLoss(false);
    EXPECT_EQ(device->TestCooperativeLevel(), Result::DeviceNotReset);
    ASSERT_EQ(device->Reset(device->GetPresentParams()), Result::Ok);

    EXPECT_EQ(Renderer.GetTextureByID(unsigned(id))->m_pTexture.Get(), before);
    device->Calls().Clear();
    Renderer.SetTexture(0, unsigned(id));
    Renderer.SetTexture(1, 999);   // a free id binds nothing
    EXPECT_EQ(device->GetTexture(0), before);
    // One call for two requests: the free id 999 does not reach the device, not even to unbind
    // stage 1.
    EXPECT_EQ(device->Calls().Count(CallKind::Texture), 1u);
    std::vector<uint32_t> px;
    ASSERT_EQ(device->ReadSurface(Renderer.GetTextureByID(unsigned(id))->m_pTexture->GetSurfaceLevel(0).Get(), px),
              Result::Ok);
    // The picture has one colour throughout, so any pixel would do; this one is the second in the
    // second row.
    EXPECT_EQ(px[5], 0xFF336699u);
}

TEST(TextureRegistry, ExtractionStaysInItsFolder) {
    RenderTree tree;
    tree.WriteTga("t/wall.tga");
    tree.WriteTga("misc/font.tga");
    GameSettings.extractusedtextures = true;
    Renderer.Init();
    // The returned ids do not matter here. Asking for a texture is what triggers the copy into
    // !textures.
    Renderer.GetTextureID("wall.tga");
    Renderer.GetTextureID("font.tga");
    EXPECT_TRUE(tree.Exists("!textures/wall.tga"));
    EXPECT_FALSE(tree.Exists("!textures/font.tga")) << "paths with misc are not copied";
    // Calls the copy step directly with destination names that are hardly more than dots and an
    // extension. The source file exists, so an absent result comes from the name and not from a
    // failed read.
    RendererTestAccess::ExtractUsedTexture(".\\t\\wall.tga", "..tga");
    RendererTestAccess::ExtractUsedTexture(".\\t\\wall.tga", "a.t");
    EXPECT_FALSE(tree.Exists("!textures/..tga"));
    EXPECT_FALSE(tree.Exists("!textures/.tga"));
}

TEST(TextureRegistry, TexturesReportedWhenAsked) {
    RenderTree tree;
    tree.WriteTga("wall.tga");
    GameSettings.raporttextures = true;
    Renderer.Init();
    Renderer.GetTextureID("dir\\wall.tga");
    // The whole log is compared, so one request must give exactly one line. It carries the name
    // without its directory, in the same form as the texture entries of scripts/textures.txt.
    EXPECT_EQ(tree.LogLines("!textures.txt"), std::vector<std::string>{"texture wall.tga"});
}

} // namespace

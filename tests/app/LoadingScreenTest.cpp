// The console's loading screen on the recording device: the bar's arithmetic,
// the mesh steps, the half-second throttle, the picture cycle, the frame it
// draws and when it draws nothing.
#include "app/LoadingScreen.h"
#include "engine/EEngine.h"
#include "engine/EMesh.h"
#include "game/CMainGame.h"
#include "level/GameAI.h"
#include "platform/Bytes.h"
#include "platform/Clock.h"
#include "platform/gfx/Backend.h"
#include "platform/image/Image.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/MultiTestAccess.h"
#include "tests/support/TempTree.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace rendertest;

double g_now = 100.0;

class LoadingScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        GameSettings.screenwidth = 1024;
        GameSettings.screenheight = 768;
        GameSettings.m_fScaleX = 1.0f;
        GameSettings.m_fScaleY = 1.0f;
        tree.WriteTga("misc/hud_progress_bar.tga", 16, 8);   // before the registry scans the tree
        Renderer.Init();
        g_now = 100.0;
        plat::SetPerfSecondsSource([] { return g_now; });
        MainGame.SetWorldFrame(0);
        GameAI.m_pCurrentLevel = nullptr;
    }
    void TearDown() override {
        Console.EndLoadingBlock();
        plat::SetPerfSecondsSource({});
        GameAI.m_pCurrentLevel = nullptr;
        MainGame.SetWorldFrame(0);
    }

    // A world file with `meshes` "mesh" lines among other lines.
    void WriteWorld(const char* name, int meshes) const {
        std::string text = "world_settings\n";
        for (int i = 0; i < meshes; ++i) text += "mesh box" + std::to_string(i) + ".x\nposition 0 0 0\n";
        tree.Write(name, text);
    }
    size_t Presents() const { return device->Calls().Count(CallKind::Present); }
    const LoadingScreen& Screen() const { return Console.GetLoadingScreen(); }

    RenderTree tree;
    RecordingDevice device{1024, 768};
};

TEST_F(LoadingScreenTest, MeshLinesSizeTheBar) {
    WriteWorld("worlds/big.w", 79);
    Console.BeginLoadingBlock("worlds/big.w");
    ASSERT_TRUE(Screen().IsActive());
    EXPECT_EQ(Screen().GetExpectedMeshes(), 79u);
    EXPECT_EQ(Screen().GetTotal(), 400u);

    struct Case {
        uint32_t add;
        float fraction;
    };
    for (Case c : {Case{100, 0.25f}, Case{100, 0.5f}, Case{200, 1.0f}, Case{150, 1.0f}}) {
        Console.AddLoadingProgress(c.add);
        EXPECT_FLOAT_EQ(Screen().GetFraction(), c.fraction) << Screen().GetDone();
    }
    // A drawing holds the done count at the total.
    g_now += 1.0;
    Console.RenderLoadingScreen();
    EXPECT_EQ(Screen().GetDone(), 400u);
    Console.AddLoadingTotal(100);
    EXPECT_FLOAT_EQ(Screen().GetFraction(), 0.8f);
}

TEST_F(LoadingScreenTest, OnlyMeshKeywordLinesCount) {
    struct Case {
        const char* text;
        uint32_t meshes;
    };
    const Case cases[] = {
        {"mesh a.x\n", 1},
        {"MESH a.x\r\nMesh b.x\n", 2},     // the keyword ignores case; CR LF lines
        {"meshes a.x\nmeshfoo\n", 0},     // the whole first word must match
        {"  mesh a.x\n\tmesh b.x\n", 0},  // a line starting with a blank has no first word
        {"mesh", 1},                      // the last line needs no line end
        {"", 0},
    };
    for (const Case& c : cases) {
        tree.Write("worlds/w.w", c.text);
        Console.BeginLoadingBlock("worlds/w.w");
        EXPECT_EQ(Screen().GetExpectedMeshes(), c.meshes) << c.text;
        EXPECT_EQ(Screen().GetTotal(), LoadingScreen::kReservedUnits + c.meshes) << c.text;
    }
}

TEST_F(LoadingScreenTest, MeshStepsRedrawInEighths) {
    WriteWorld("worlds/big.w", 79);
    Console.BeginLoadingBlock("worlds/big.w");
    EXPECT_EQ(Screen().GetStep(), -1);
    ASSERT_EQ(Presents(), 1u) << "the first frame";
    std::vector<int> redrawnAt;
    for (int loaded = 1; loaded <= 79; ++loaded) {
        g_now += 1.0;   // the throttle never holds a step back here
        size_t before = Presents();
        Console.CountLoadedMesh();
        if (Presents() != before) redrawnAt.push_back(loaded);
        EXPECT_EQ(Screen().GetStep(), loaded * 8 / 80) << loaded;
    }
    EXPECT_EQ(redrawnAt, (std::vector<int>{1, 10, 20, 30, 40, 50, 60, 70}));
    EXPECT_EQ(Screen().GetLoadedMeshes(), 79u);
    // More meshes than the world file named: the stored step stays within 0..7.
    Console.CountLoadedMesh();
    Console.CountLoadedMesh();
    EXPECT_EQ(Screen().GetStep(), 7);
}

TEST_F(LoadingScreenTest, RedrawsAtMostTwiceASecondAndCyclesThePictures) {
    WriteWorld("worlds/a.w", 3);
    Console.BeginLoadingBlock("worlds/a.w");
    EXPECT_EQ(Presents(), 1u);
    EXPECT_EQ(Screen().GetPictureIndex(), 0) << "the first frame shows picture 0";

    // Progress every 50 ms for 5 s: a redraw each half second.
    std::vector<int> shown;
    for (int i = 1; i <= 100; ++i) {
        g_now = 100.0 + 0.05 * i;
        size_t before = Presents();
        Console.AddLoadingProgress(1);
        if (Presents() != before) shown.push_back(Screen().GetPictureIndex());
    }
    EXPECT_GE(shown.size(), 9u);
    EXPECT_LE(shown.size(), 10u);
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], int(i + 1) % 8) << "redraw " << i;

    // Just under half a second holds back; exactly half a second draws.
    const double last = g_now;
    g_now = last + 0.5;
    Console.RenderLoadingScreen();
    const size_t drawn = Presents();
    g_now += 0.499;
    Console.RenderLoadingScreen();
    EXPECT_EQ(Presents(), drawn);
    g_now += 0.001;
    Console.RenderLoadingScreen();
    EXPECT_EQ(Presents(), drawn + 1);
}

TEST_F(LoadingScreenTest, WithoutALevelRecordBlackWithTheFrameAndBar) {
    WriteWorld("worlds/a.w", 1);
    device->SetRenderState(RenderState::Lighting, 1);
    device->SetRenderState(RenderState::FogEnable, 1);
    device->Calls().Clear();
    Console.BeginLoadingBlock("worlds/a.w");
    EXPECT_EQ(device->Calls().Count(CallKind::UpdateSurface), 0u) << "no picture";
    std::vector<std::string> frame = device->Calls().Texts({CallKind::Clear, CallKind::BeginScene, CallKind::Draw,
                                                             CallKind::EndScene, CallKind::Present});
    EXPECT_EQ(frame, (std::vector<std::string>{"Clear 3 FF000000 1 0", "BeginScene", "DrawPrimitive LINELIST 0 4",
                                                "DrawPrimitive TRIANGLELIST 0 2", "EndScene", "Present"}));
    // Multisampling off; lighting and fog off for the frame, then back.
    std::vector<std::string> states = device->Calls().Texts({CallKind::RenderState});
    auto has = [&](const std::string& s) { return std::find(states.begin(), states.end(), s) != states.end(); };
    EXPECT_TRUE(has("RenderState MULTISAMPLEANTIALIAS 0"));
    EXPECT_TRUE(has("RenderState LIGHTING 0"));
    EXPECT_TRUE(has("RenderState FOGENABLE 0"));
    EXPECT_EQ(device->GetRenderState(RenderState::Lighting), 1u) << "restored";
    EXPECT_EQ(device->GetRenderState(RenderState::FogEnable), 1u) << "restored";
}

// The vertices a buffer holds.
template <class V>
std::vector<V> VerticesOf(const VertexBuffer* vb) {
    std::vector<V> out;
    if (!vb) return out;
    out.resize(vb->Bytes().size() / sizeof(V));
    std::memcpy(out.data(), vb->Bytes().data(), out.size() * sizeof(V));
    return out;
}

TEST_F(LoadingScreenTest, FrameAndBarFollowTheLayoutScale) {
    GameSettings.m_fScaleX = 0.5f;
    GameSettings.m_fScaleY = 0.75f;
    WriteWorld("worlds/a.w", 79);   // total 400
    Console.BeginLoadingBlock("worlds/a.w");
    g_now += 1.0;
    Console.AddLoadingProgress(100);

    using FrameVertex = LoadingScreen::FrameVertex;
    std::vector<FrameVertex> frame = VerticesOf<FrameVertex>(Screen().GetFrameBuffer());
    ASSERT_EQ(frame.size(), 8u);
    // Four lines round (298, 718)-(726, 726): top, right, bottom, left.
    const float l = 298 * 0.5f, r = 726 * 0.5f, t = 718 * 0.75f, b = 726 * 0.75f;
    const float want[8][2] = {{l, t}, {r, t}, {r, t}, {r, b}, {r, b}, {l, b}, {l, b}, {l, t}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_FLOAT_EQ(frame[i].x, want[i][0]) << i;
        EXPECT_FLOAT_EQ(frame[i].y, want[i][1]) << i;
        EXPECT_EQ(frame[i].z, 0.0f);
        EXPECT_EQ(frame[i].rhw, 0.0f);
        EXPECT_EQ(frame[i].color, LoadingScreen::kFrameColor);
    }

    // A quarter done: the bar runs from 300 to 300 + 106, y 720 to 724.
    std::vector<TLVertex> bar = VerticesOf<TLVertex>(Screen().GetBar().GetVertexBuffer());
    ASSERT_EQ(bar.size(), 6u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const TLVertex& v : bar) {
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
        EXPECT_EQ(v.color, 0xFFFFFFFFu);
    }
    EXPECT_FLOAT_EQ(minX, 300 * 0.5f);
    EXPECT_FLOAT_EQ(maxX, (300 + 106) * 0.5f);
    EXPECT_FLOAT_EQ(minY, 720 * 0.75f);
    EXPECT_FLOAT_EQ(maxY, 724 * 0.75f);
}

TEST_F(LoadingScreenTest, LevelPicturesAreLoadedAtScreenSizeWhenFirstShown) {
    GameSettings.screenwidth = 640;
    GameSettings.screenheight = 480;
    strai level;
    for (int i = 0; i < strai::kLoadingPictures; ++i) {
        std::snprintf(level.loadingPictures[i], sizeof level.loadingPictures[i], "misc\\load%d.tga", i);
        if (i != 3) tree.WriteTga("misc/load" + std::to_string(i) + ".tga", 8, 6, 0xFF000000u | uint32_t(i));
    }
    GameAI.m_pCurrentLevel = &level;
    WriteWorld("worlds/a.w", 0);
    device->Calls().Clear();
    Console.BeginLoadingBlock("worlds/a.w");
    // The first frame shows picture 0, copied to the back buffer; the others
    // wait for their turn.
    EXPECT_EQ(device->Calls().Count(CallKind::UpdateSurface), 1u);
    for (int i = 1; i < LoadingScreen::kPictures; ++i)
        EXPECT_EQ(Screen().GetPicture(i).GetSurface(), nullptr) << "not shown yet: " << i;
    // The pictures keep the size the screen had as the block started.
    GameSettings.screenwidth = 800;
    GameSettings.screenheight = 600;

    // Twice round: the second round shows what the first one read, though
    // the files are gone by then.
    for (int redraw = 0; redraw < 2 * LoadingScreen::kPictures; ++redraw) {
        if (redraw == LoadingScreen::kPictures) {
            for (int i = 0; i < LoadingScreen::kPictures; ++i)
                std::filesystem::remove(tree.Root() + "/misc/load" + std::to_string(i) + ".tga");
        }
        if (redraw > 0) {
            g_now += 0.5;
            device->Calls().Clear();
            Console.RenderLoadingScreen();
            EXPECT_EQ(Presents(), 1u);
        }
        const int shown = redraw % LoadingScreen::kPictures;
        ASSERT_EQ(Screen().GetPictureIndex(), shown);
        const Surface* s = Screen().GetPicture(shown).GetSurface();
        if (shown == 3) {
            EXPECT_EQ(s, nullptr) << "a missing picture leaves its slot empty";
            EXPECT_EQ(device->Calls().Count(CallKind::UpdateSurface), 0u) << "and copies nothing";
            continue;
        }
        ASSERT_NE(s, nullptr) << redraw;
        EXPECT_EQ(s->GetDesc().width, 640u);
        EXPECT_EQ(s->GetDesc().height, 480u);
        EXPECT_EQ(device->Calls().Count(CallKind::UpdateSurface), 1u) << redraw;
    }
    Console.EndLoadingBlock();
    for (int i = 0; i < LoadingScreen::kPictures; ++i) EXPECT_EQ(Screen().GetPicture(i).GetSurface(), nullptr);
    EXPECT_EQ(Screen().GetFrameBuffer(), nullptr);
    EXPECT_FALSE(Screen().GetBar().IsCreated());
}

// The pixels of the picture a block shows first.
std::vector<uint32_t> FirstPicture(Device& device, const LoadingScreen& screen) {
    std::vector<uint32_t> px;
    const Surface* s = screen.GetPicture(0).GetSurface();
    if (s) EXPECT_EQ(device.ReadSurface(const_cast<Surface*>(s), px), Result::Ok);
    return px;
}

// A load shows the level's pictures again; the second block's come from what
// the first one scaled, and they are the pixels a fresh read and scaling of
// the sample data's loading picture gives.
TEST_F(LoadingScreenTest, PicturesShownAgainAreThoseOfAFreshRead) {
    GameSettings.screenwidth = 640;
    GameSettings.screenheight = 480;
    const std::string sample = test::ReadWholeFile(std::filesystem::path(ZORV_SOURCE_DATA_DIR) / "misc/briefing/2.bmp");
    ASSERT_FALSE(sample.empty()) << "the build draws the sample loading pictures";
    tree.Write("misc/briefing/2.bmp", sample);
    strai level;
    for (auto& name : level.loadingPictures) std::snprintf(name, sizeof name, "%s", "misc\\briefing\\2.bmp");
    GameAI.m_pCurrentLevel = &level;
    WriteWorld("worlds/a.w", 1);

    plat::Image file, scaled;
    ASSERT_TRUE(plat::LoadImageFile("misc\\briefing\\2.bmp", file));
    ASSERT_TRUE(plat::ResizeImage(file, 640, 480, scaled));
    std::vector<uint32_t> fresh;
    for (uint32_t y = 0; y < 480; ++y)
        for (uint32_t x = 0; x < 640; ++x) {
            uint8_t pixel[4];
            plat::gfx::ArgbToPixel(Format::X8R8G8B8, plat::LoadU32(scaled.Data(0, 0) + y * scaled.Surface(0, 0).rowPitch + x * 4),
                                   pixel);
            fresh.push_back(plat::LoadU32(pixel));
        }

    for (int block = 0; block < 3; ++block) {
        Console.BeginLoadingBlock("worlds/a.w");
        const std::vector<uint32_t> shown = FirstPicture(*device, Screen());
        ASSERT_EQ(shown.size(), fresh.size()) << block;
        size_t differing = 0;
        for (size_t i = 0; i < shown.size(); ++i) differing += (shown[i] & 0xFFFFFF) != (fresh[i] & 0xFFFFFF);
        EXPECT_EQ(differing, 0u) << "block " << block;
        EXPECT_EQ(Screen().GetPicture(0).GetImageInfo().width, 512u) << "the file's own size, as read";
        Console.EndLoadingBlock();
    }
}

// A picture file changed between two loads, its name and size the same, is
// shown as it is now; so is one at another screen size.
TEST_F(LoadingScreenTest, APictureChangedBetweenLoadsIsReadAgain) {
    GameSettings.screenwidth = 64;
    GameSettings.screenheight = 48;
    strai level;
    for (auto& name : level.loadingPictures) std::snprintf(name, sizeof name, "%s", "misc\\load.tga");
    GameAI.m_pCurrentLevel = &level;
    WriteWorld("worlds/a.w", 1);
    struct Case {
        uint32_t argb;
        int width, height;
    };
    for (const Case c : {Case{0xFF208040, 64, 48}, Case{0xFF802040, 64, 48}, Case{0xFF802040, 32, 24},
                         Case{0xFF208040, 64, 48}}) {
        tree.WriteTga("misc/load.tga", 16, 12, c.argb);
        GameSettings.screenwidth = c.width;
        GameSettings.screenheight = c.height;
        Console.BeginLoadingBlock("worlds/a.w");
        const std::vector<uint32_t> shown = FirstPicture(*device, Screen());
        ASSERT_EQ(shown.size(), size_t(c.width) * size_t(c.height));
        EXPECT_EQ(shown[shown.size() / 2] & 0xFFFFFF, c.argb & 0xFFFFFF) << std::hex << c.argb;
        Console.EndLoadingBlock();
    }
}

TEST_F(LoadingScreenTest, WhenNothingIsDrawn) {
    WriteWorld("worlds/a.w", 2);
    struct Case {
        int netMode, gameMode;
        bool started;
        uint32_t frame;
        bool draws;
    };
    // A mode-0 session host waits at frame 150 behind its connecting screen.
    const Case cases[] = {
        {1, 0, false, 150, false}, {2, 0, false, 150, false}, {1, 0, false, 149, true},
        {1, 0, true, 150, true},   {1, 1, false, 150, true},  {0, 0, false, 150, true},
    };
    for (const Case& c : cases) {
        Console.BeginLoadingBlock("worlds/a.w");
        MultiTestAccess::SetRole(NetRole(c.netMode));
        MultiTestAccess::GameMode() = c.gameMode;
        MultiTestAccess::GameStarted() = c.started;
        MainGame.SetWorldFrame(c.frame);
        g_now += 1.0;
        const size_t before = Presents();
        Console.RenderLoadingScreen();
        EXPECT_EQ(Presents() - before, c.draws ? 1u : 0u) << c.netMode << " " << c.gameMode << " " << c.frame;
        MultiTestAccess::Reset();
    }

    // No block: neither progress nor a direct call draws.
    Console.EndLoadingBlock();
    g_now += 1.0;
    const size_t before = Presents();
    Console.AddLoadingProgress(5);
    Console.CountLoadedMesh();
    Console.RenderLoadingScreen();
    EXPECT_EQ(Presents(), before);
    EXPECT_EQ(Screen().GetLoadedMeshes(), 0u) << "meshes count only inside a block";
}

TEST_F(LoadingScreenTest, AWorldThatCannotBeReadHasNoLoadingScreen) {
    WriteWorld("worlds/a.w", 2);
    for (const char* world : {"worlds/missing.w", "../outside.w", "/etc/passwd"}) {
        Console.BeginLoadingBlock("worlds/a.w");
        ASSERT_TRUE(Screen().IsActive());
        // Switching to a world that cannot be read ends the block still running.
        Console.BeginLoadingBlock(world);
        EXPECT_FALSE(Screen().IsActive()) << world;
        EXPECT_EQ(Screen().GetFrameBuffer(), nullptr) << world;
        EXPECT_EQ(Screen().GetTotal(), LoadingScreen::kReservedUnits) << world;
    }
    // A null name changes nothing.
    Console.BeginLoadingBlock("worlds/a.w");
    Console.BeginLoadingBlock(nullptr);
    EXPECT_TRUE(Screen().IsActive());
}

TEST_F(LoadingScreenTest, WithoutADeviceTheCountsStillRun) {
    g_pD3DInterface = nullptr;
    WriteWorld("worlds/a.w", 7);
    Console.BeginLoadingBlock("worlds/a.w");
    EXPECT_TRUE(Screen().IsActive());
    EXPECT_EQ(Screen().GetFrameBuffer(), nullptr);
    Console.CountLoadedMesh();
    Console.AddLoadingProgress(3);
    EXPECT_EQ(Screen().GetDone(), 3u);
    EXPECT_EQ(Screen().GetStep(), 1);
    g_pD3DInterface = device.device.get();
}

TEST_F(LoadingScreenTest, TheEngineAndTheMeshesReportToIt) {
    WriteWorld("worlds/a.w", 4);
    // The engine's world switch starts the block before it reads the world:
    // its four mesh objects, the player's two bodies and the hand grenade the
    // weapons keep loaded, made at world entry, each count, made or not
    // (their files are missing).
    Engine.ProcessStartWorld("worlds/a.w");
    ASSERT_TRUE(Screen().IsActive());
    EXPECT_EQ(Screen().GetLoadedMeshes(), 7u);
    const uint32_t done = Screen().GetDone();
    // A static mesh made outside a world counts too.
    EMesh mesh;
    EXPECT_FALSE(mesh.Create("meshes/none.x"));
    EXPECT_EQ(Screen().GetLoadedMeshes(), 8u);
    EXPECT_EQ(Screen().GetDone(), done + 1);
    Engine.Reset();
    // The engine's start step clears the loading state.
    Console.Init();
    EXPECT_FALSE(Screen().IsActive());
    EXPECT_EQ(Screen().GetLoadedMeshes(), 0u);
}

} // namespace

// The diagnostics object: profiling start times on a set clock, the polygon
// counters and their overlay lines, video-memory counts from a set driver
// answer (and "unknown" without one), the crosshair and the lights overlay of
// what the view meets.
#include "engine/Debug.h"
#include "game/CPlayer.h"
#include "platform/Clock.h"
#include "platform/VideoMemory.h"
#include "tests/engine/MeshEngineSupport.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/PlayerTestAccess.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace rendertest;

// Drives the global Debug object and compares the text lines, counters and recorded draw calls it
// produces. The fixture prepares a file tree, fonts and a recording device, and the tests replace
// the clock and the video-memory query with their own functions. The overlay tests place boxes
// through the engine, fill light slots by hand and aim the camera before asking for a report.
// Debug, GameSettings, Camera and the object slots are shared by the tests, so TearDown and the
// ends of several tests put back what they changed.
std::vector<std::string> Texts(const std::vector<Debug::Line>& lines) {
    std::vector<std::string> out;
    for (const Debug::Line& l : lines) out.push_back(l.text);
    return out;
}

// Sets a 1024x768 screen with both scales at 1 before each test, so a test that changes the scales
// does not affect the next one. TearDown runs while the tree and the device still exist, which
// lets it reach the engine's slots.
class DebugTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.CopySampleFonts();
        tree.WriteTga("misc/celownik.tga", 8, 8);
        GameSettings.screenwidth = 1024;
        GameSettings.screenheight = 768;
        GameSettings.m_fScaleX = 1.0f;
        GameSettings.m_fScaleY = 1.0f;
        Renderer.Init();
        EFont.Init();
        Debug.Reset();
    }
    void TearDown() override {
        Debug.Reset();
        // The replaced sources are process-wide and would otherwise outlast the test, leaving
        // later ones with a clock stuck at 99.0 or a made-up memory size.
        plat::SetPerfSecondsSource({});
        plat::SetVideoMemoryQuery({});
        // The light slots were filled by hand: emptied the same way, no payload
        // freed. The meshes the engine made go with the tree's reset.
        for (int i = kLightSlotsFirst; i < kMaxObjects; ++i) {
            *Engine.GetObject(i) = ObjectSlot{};
            // Has to follow the assignment above, which overwrites the whole slot, this index
            // included.
            Engine.GetObject(i)->m_nLightIndex = kNoLight;
        }
    }

    // A box 100 units wide made by the engine, named and placed.
    HOBJECT PlaceBox(const char* name, Vec3 at) {
        // The file is written once per tree, so a second box in the same test reuses it. Its
        // corners lie 50 units from the centre on each axis, which gives the radius of 86 in the
        // reports.
        if (!tree.Exists("models/box.x")) tree.Write("models/box.x", meshtest::BoxX({-50, -50, -50}, {50, 50, 50}));
        HOBJECT h = Engine.AddObjectFromFile(OT_MESH, "models\\box.x", OF_DEFAULT, 0, nullptr, nullptr);
        // An ASSERT macro returns without a value and cannot be used in a function that returns a
        // handle. The failure is recorded here and the caller tests for null.
        EXPECT_NE(h, nullptr);
        if (!h) return nullptr;
        Engine.SetObjectName(h, name);
        Engine.SetObjectPosition(h, &at);
        return h;
    }
    // The camera at the eye, looking along the direction.
    static void Look(Vec3 eye, Vec3 direction) {
        // Assigns the two fields without the camera's setters, so the view matrix stays as it was.
        // The direction may have any length but zero.
        Camera.m_vPosition = eye;
        Camera.m_vForward = Normalize(direction);
    }

    // Declared before the device, so it is built first and destroyed last.
    RenderTree tree;
    RecordingDevice device{1024, 768};
};

TEST_F(DebugTest, TimersTakeTheEngineClock) {
    plat::SetPerfSecondsSource([] { return 12.5; });
    // The first entry, one in the middle and the last of a table of 512.
    for (int index : {0, 10, 511}) {
        Debug.StartTimer(index);
        EXPECT_FLOAT_EQ(Debug.GetTimerStart(index), 12.5f) << index;
    }
    // A new time makes a stray write visible: if index 512 or -1 were brought into range, entry
    // 511 or 0 would take 99. Entry 511 is read back below.
    plat::SetPerfSecondsSource([] { return 99.0; });
    Debug.StartTimer(512);   // out of the table: ignored, and nothing else moves
    Debug.StartTimer(-1);
    EXPECT_FLOAT_EQ(Debug.GetTimerStart(511), 12.5f);
    // Reading outside the table gives 0 and not a neighbouring entry.
    EXPECT_EQ(Debug.GetTimerStart(512), 0.0f);
}

TEST_F(DebugTest, PolygonCountersOnlyWhilePrintPolygonCountIsOn) {
    // One frame's worth of calls. The face counts sit on both sides of each class limit: 99 and
    // 100, 499 and 500, 999 and 1000, so each of the four classes gets two subsets.
    auto countFrame = [] {
        Debug.ResetPolygonStats();
        Debug.AddVisibleMeshPolygons(7000);
        Debug.AddVisibleShadowPolygons(1200);
        for (int faces : {50, 99, 100, 499, 500, 999, 1000, 4000}) Debug.CountSubset(faces);
        Debug.CountTechniqueSwitch();
        Debug.CountTechniqueSwitch();
    };
    // With the setting off the same calls must leave the counters at zero. The average and the
    // percentages then have no subsets to divide by and must read 0.
    GameSettings.PrintPolygonCount = false;
    countFrame();
    EXPECT_EQ(Texts(Debug.PolygonStatsLines()), (std::vector<std::string>{
                                                    "Visible mesh polygons: 0",
                                                    "Rendered mesh polygons: 0",
                                                    "Visible mesh shadow polygons: 0",
                                                    "Switched subsets: 0",
                                                    "Average faces per subset: 0",
                                                    "Subsets with less than 100 faces: 0 (0%)",
                                                    "Subsets 100-499 faces: 0 (0%)",
                                                    "Subsets 500-999 faces: 0 (0%)",
                                                    "Subsets 1000 faces and above: 0 (0%)",
                                                    "Technique switches: 0",
                                                }));
    GameSettings.PrintPolygonCount = true;
    countFrame();
    // Rendered polygons are the sum of the subset sizes, 7247. The average is 7247 / 8 = 905.875,
    // cut to 905, and each class holds 2 of 8, or 25%.
    EXPECT_EQ(Texts(Debug.PolygonStatsLines()), (std::vector<std::string>{
                                                    "Visible mesh polygons: 7000",
                                                    "Rendered mesh polygons: 7247",
                                                    "Visible mesh shadow polygons: 1200",
                                                    "Switched subsets: 8",
                                                    "Average faces per subset: 905",
                                                    "Subsets with less than 100 faces: 2 (25%)",
                                                    "Subsets 100-499 faces: 2 (25%)",
                                                    "Subsets 500-999 faces: 2 (25%)",
                                                    "Subsets 1000 faces and above: 2 (25%)",
                                                    "Technique switches: 2",
                                                }));
    // A third of three subsets: whole per cent, rounded down.
    Debug.ResetPolygonStats();
    for (int faces : {10, 200, 300}) Debug.CountSubset(faces);
    EXPECT_EQ(Debug.PolygonStatsLines()[5].text, "Subsets with less than 100 faces: 1 (33%)");
    EXPECT_EQ(Debug.PolygonStatsLines()[6].text, "Subsets 100-499 faces: 2 (66%)");
    GameSettings.PrintPolygonCount = false;
}

TEST_F(DebugTest, VideoMemoryCountsFromTheDriver) {
    constexpr uint64_t MiB = 1024 * 1024;
    // Static, so that the query below can read it without a capture and sees each later change.
    static uint64_t freeBytes;
    freeBytes = 6000 * MiB;
    plat::SetVideoMemoryQuery([] {
        plat::VideoMemoryInfo info;
        info.totalBytes = 8192 * MiB;
        info.totalKnown = true;
        info.freeBytes = freeBytes;
        info.freeKnown = true;
        return info;
    });
    EXPECT_EQ(Debug.GetTotalVideoMemory(), 8192 * MiB);
    // Takes the 6000 MiB free at this point as the baseline from which the total taken is
    // measured.
    Debug.InitVideoMemory();
    // A category is charged with the fall in free memory between Begin and End, so the change must
    // happen between the two calls.
    Debug.BeginVideoMemoryCount(Debug::kCategoryRenderTargets);
    freeBytes -= 16 * MiB;
    Debug.EndVideoMemoryCount();
    Debug.BeginVideoMemoryCount(Debug::kCategoryPostProcess);
    freeBytes -= 12 * MiB;
    Debug.EndVideoMemoryCount();
    Debug.BeginVideoMemoryCount(Debug::kCategoryRenderTargets);   // counters add up
    freeBytes -= 4 * MiB;
    Debug.EndVideoMemoryCount();
    // The 1 MiB spent here belongs to no counter, yet it still shows in the total and therefore
    // under other resources.
    Debug.BeginVideoMemoryCount(Debug::kMemoryCategories);   // no such counter: ignored
    freeBytes -= 1 * MiB;
    Debug.EndVideoMemoryCount();
    freeBytes -= 2967 * MiB;   // 3000 MiB taken in all: more than a 32-bit count holds
    EXPECT_EQ(Debug.GetVideoMemoryCounter(Debug::kCategoryRenderTargets), int64_t(20 * MiB));
    // Render targets took 16 + 4 = 20 MiB and post processing 12. The total is 6000 - 3000 = 3000
    // MiB, which leaves 2968 MiB for the rest. The total is above 2147483647, the signed 32-bit
    // limit.
    EXPECT_EQ(Texts(Debug.VideoMemoryStatsLines()), (std::vector<std::string>{
                                                        "Render targets (sky+projectors): 20971520",
                                                        "Post processing surfaces: 12582912",
                                                        "Other resources (screen+meshes+textures): 3112173568",
                                                        "Total video memory taken: 3145728000",
                                                    }));
    EXPECT_EQ(Debug.VideoMemoryStatsLines()[0].color, Debug::kVideoMemoryColor);
}

TEST_F(DebugTest, VideoMemoryUnknownWithoutTheDriversAnswer) {
    plat::SetVideoMemorySetting(plat::kDefaultVideoMemorySetting);
    // The default answer has neither known flag set, so the total falls back to the setting while
    // free memory has no substitute.
    plat::SetVideoMemoryQuery([] { return plat::VideoMemoryInfo{}; });
    EXPECT_EQ(Debug.GetTotalVideoMemory(), plat::kDefaultVideoMemorySetting) << "the setting stands in";
    EXPECT_FALSE(Debug.IsFreeVideoMemoryKnown());
    Debug.InitVideoMemory();
    // Without a free figure no difference can be formed, so each line says unknown and not 0,
    // which would read as a measurement.
    EXPECT_EQ(Texts(Debug.VideoMemoryStatsLines()), (std::vector<std::string>{
                                                        "Render targets (sky+projectors): unknown",
                                                        "Post processing surfaces: unknown",
                                                        "Other resources (screen+meshes+textures): unknown",
                                                        "Total video memory taken: unknown",
                                                    }));
}

TEST_F(DebugTest, OverlayLinesAreDrawnWithAShadow) {
    GameSettings.PrintPolygonCount = true;
    Debug.CountSubset(300);
    // The setting governs the counting and not the drawing: the lines are still drawn below with
    // it off.
    GameSettings.PrintPolygonCount = false;
    GameSettings.m_fScaleX = 0.5f;
    GameSettings.m_fScaleY = 0.75f;
    // Drops the calls recorded during set-up, so the count below covers the overlay alone.
    device->Calls().Clear();
    Debug.RenderPolygonStats();
    EXPECT_EQ(device->Calls().Count(CallKind::Draw), 20u) << "ten lines, each with its shadow";
    // The last draw: the last line, right-aligned at 504, ten lines down from 390.
    const std::string last = Debug.PolygonStatsLines().back().text;
    // The shared buffer still holds the text drawn last, and its first vertex is that text's left
    // edge. Finding the stats colour there also shows that the shadow is drawn before the text, so
    // the text lies on top.
    TLVertex v;
    std::memcpy(&v, EFont.GetSharedBuffer()->Bytes().data(), sizeof v);
    EXPECT_EQ(v.color, Debug::kStatsColor);
    // Left edge plus text width gives the right edge, 504 * 0.5 = 252. The height is (390 + 180) *
    // 0.75 = 427.5, as the tenth line is nine steps of 20 below the first.
    EXPECT_NEAR(v.x + EFont.GetTextWidth(last.c_str(), 0, 1.0f), 504 * 0.5f, 1.0f);
    EXPECT_NEAR(v.y, (390 + 9 * 20) * 0.75f, 1.0f);
}

TEST_F(DebugTest, CrosshairRoundTheScreenCentre) {
    struct Case {
        int width, height;
        float x1, y1, x2, y2;
    };
    // The square is 24 units wide, scaled by the width alone and centred on the screen. At
    // 1280x720 the scale is 1.25, so it reaches 15 pixels each way from (640, 360); the height
    // scale of 0.9375 would give 11.25.
    for (Case c : {Case{1024, 768, 500, 372, 524, 396}, Case{640, 480, 312.5f, 232.5f, 327.5f, 247.5f},
                   Case{1280, 720, 625, 345, 655, 375}}) {
        GameSettings.m_fScaleX = float(c.width) / 1024.0f;
        GameSettings.m_fScaleY = float(c.height) / 768.0f;
        Debug.OnEnterWorld();
        // A reference to the object's own rectangle, so the check after OnExitWorld sees it
        // released.
        const ERect& r = Debug.GetCrosshair();
        ASSERT_TRUE(r.IsCreated());
        TLVertex v[ERect::kVertices];
        std::memcpy(v, r.GetVertexBuffer()->Bytes().data(), sizeof v);
        // Vertices 0 and 2 are opposite corners, top left and bottom right, which together fix the
        // whole rectangle.
        EXPECT_FLOAT_EQ(v[0].x, c.x1) << c.width;
        EXPECT_FLOAT_EQ(v[0].y, c.y1) << c.width;
        EXPECT_FLOAT_EQ(v[2].x, c.x2) << c.width;
        EXPECT_FLOAT_EQ(v[2].y, c.y2) << c.width;
        Debug.OnExitWorld();
        EXPECT_FALSE(r.IsCreated());
    }
}

// A light slot filled by hand, with a stand-in payload.
ObjectSlot& Slot(int index, int32_t type, const char* name, float range) {
    // The slots share this one address, which merely has to be non-null. It is not heap memory, so
    // the slots must be emptied without freeing it.
    static int payload;
    ObjectSlot& s = *Engine.GetObject(index);
    s.m_bUsed = 1;
    s.m_nType = type;
    s.pObject = &payload;
    s.m_bVisible = 1;
    s.m_fRange = range;
    std::snprintf(s.m_szName, sizeof s.m_szName, "%s", name);
    return s;
}

// The lights overlay names the object the segment query meets along the view.
TEST_F(DebugTest, LightsOverlayListsTheLightsOfTheObjectInView) {
    GameSettings.m_nLightsRendered = 9;
    HOBJECT box = PlaceBox("box", Vec3{0, 0, 1000});
    ASSERT_NE(box, nullptr);
    // The number behind "Lights: 3" in the report. It comes from the box itself and is independent
    // of how many lights are listed.
    box->m_nLightPasses = 3;

    // Looking away from it: only the total.
    Look(Vec3{0, 0, 0}, Vec3{0, 0, -1});
    EXPECT_EQ(Texts(Debug.DebugLightsReport().lines), (std::vector<std::string>{"Total lights rendered: 9"}));
    Look(Vec3{0, 0, 0}, Vec3{0, 0, 1});

    // 130 lights list the box; only the first 128 in slot order are shown.
    // Lights that are off screen, without a payload, or not listing it are left out.
    for (int i = 0; i < 140; ++i) {
        // Lights 0 to 3 each fail one condition, so the list starts at light4. With 128 places it
        // ends at light131, although light132 to light139 qualify too.
        char name[16];
        std::snprintf(name, sizeof name, "light%d", i);
        // Even indices are projectors and odd ones are lights, so the list has to accept both
        // types.
        ObjectSlot& l = Slot(kLightSlotsFirst + i, i % 2 ? OT_LIGHT : OT_PROJECTOR, name, float(i));
        l.m_vPosition = Vec3{float(i), 100, 0};
        // Another slot comes first and the box second, so the box is found only if the whole list
        // is searched. Cutting the count to 1 for light2 hides the box, although its handle is
        // still in the array.
        l.m_LitObjects[0] = Engine.GetObject(kMeshSlotsFirst + 100);
        l.m_LitObjects[1] = box;
        l.m_nLitCount = 2;
        if (i == 0) l.m_bVisible = 0;
        if (i == 1) l.pObject = nullptr;
        if (i == 2) l.m_nLitCount = 1;
        if (i == 3) l.m_nType = OT_SPRITE;
    }
    Debug::LightsReport r = Debug.DebugLightsReport();
    EXPECT_EQ(r.object, box);
    std::vector<std::string> lines = Texts(r.lines);
    // Four heading lines (total, name, model file, light count), then one line for each light
    // shown.
    ASSERT_EQ(lines.size(), 4u + 128u);
    EXPECT_EQ(lines[1], "Name: box (radius == 86)");   // the corner's distance, 50 x sqrt 3
    EXPECT_EQ(lines[2], "models\\box.x");
    EXPECT_EQ(lines[3], "Lights: 3");
    EXPECT_EQ(lines[4], "light4 (radius == 4)");
    EXPECT_EQ(lines.back(), "light131 (radius == 131)");
    EXPECT_EQ(r.lines[4].indent, 32.0f);
    EXPECT_EQ(r.lines[4].color, Debug::kStatsColor);
    ASSERT_EQ(r.lights.size(), 128u);

    // Drawn: the crosshair, one line from each light to the box, the text.
    Debug.OnEnterWorld();
    // Cleared after entering the world, so that whatever creating the crosshair records is not
    // counted.
    device->Calls().Clear();
    Debug.RenderDebugLights();
    std::vector<std::string> draws = device->Calls().Texts({CallKind::Draw});
    // One line primitive for each listed light, so the limit of 128 holds for the drawing as well
    // as for the text.
    EXPECT_EQ(std::count(draws.begin(), draws.end(), "DrawPrimitive LINELIST 0 1"), 128);
    EXPECT_EQ(std::count(draws.begin(), draws.end(), "DrawPrimitive TRIANGLELIST 0 2"), 1) << "the crosshair";

    // Forced light control, and an object lit like the ground.
    LightControlParams control;
    control.enabled = 1;
    // The box now points at a local variable, so the pointer has to be cleared before the test
    // returns.
    box->pLightControlParams = &control;
    // This flag adds a closing line about the light that m_nLightIndex refers to. With kNoLight
    // there is no slot to name, so a message takes the place of the name.
    box->m_nFlags2 = Debug::kAutomaticLightSource;
    box->m_nLightIndex = kNoLight;
    lines = Texts(Debug.DebugLightsReport().lines);
    EXPECT_EQ(lines[3], "Lights: 3 (bForceLightControl)");
    EXPECT_EQ(lines.back(), "automaticlightsource detected no light!");
    // The index is an absolute slot number and not a position in the light list: slot
    // kLightSlotsFirst + 7 was named light7 above.
    box->m_nLightIndex = kLightSlotsFirst + 7;
    EXPECT_EQ(Texts(Debug.DebugLightsReport().lines).back(), "lits me: light7");
    box->pLightControlParams = nullptr;
    box->m_nFlags2 = 0;
    GameSettings.m_nLightsRendered = 0;
}

// The query leaves the player's body out and looks past it at what lies behind.
TEST_F(DebugTest, LightsOverlayLooksPastThePlayersBody) {
    HOBJECT body = PlaceBox("cialo", Vec3{0, 0, 300});
    HOBJECT wall = PlaceBox("sciana", Vec3{0, 0, 900});
    ASSERT_TRUE(body && wall);
    Look(Vec3{0, 0, 0}, Vec3{0, 0, 1});
    // A check of the set-up: while the box is not yet the player's body, the nearer one at 300 is
    // what the view meets. Without this the later result could come from a badly placed box.
    EXPECT_EQ(Debug.DebugLightsReport().object, body);
    PlayerTestAccess::SetBody(body);
    Debug::LightsReport r = Debug.DebugLightsReport();
    // The same view now passes through the body to the box at 900, which shows that the body is
    // skipped and does not end the search.
    EXPECT_EQ(r.object, wall);
    ASSERT_GE(r.lines.size(), 2u);
    EXPECT_EQ(r.lines[1].text, "Name: sciana (radius == 86)");
    // Detaches the body from the player, who would otherwise keep a handle to a mesh that goes
    // with this test's tree.
    PlayerTestAccess::SetBody(nullptr);
}

} // namespace

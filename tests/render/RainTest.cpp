// Rain round the camera: only in a world with a "Rain" object; the first
// placement round the camera copied last; sheets and drops; the ground each
// element finds below it; falling, drifting out and landing; the frozen rain
// under the menu; drop and sheet quads and the sheets' fade with distance;
// drawing and the states it leaves.
#include "base/ERotation.h"
#include "base/GameSettings.h"
#include "engine/Camera.h"
#include "engine/ObjectFlags.h"
#include "platform/Random.h"
#include "render/Opady.h"
#include "tests/objects/EngineObjectTestSupport.h"
#include "tests/platform/math/Near.h"
#include "tests/render/CallLogState.h"
#include "tests/render/RenderTestSupport.h"
#include "tests/support/EngineTestAccess.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

using namespace rendertest;
using Vertex = Opady::Vertex;

// Every expected position is measured from this point. It lies away from the world origin on all
// three axes, so rain placed round the origin would fail InBox, which allows less than 2000
// across.
const Vec3 kCamera{5000, 200, -7000};

// An engine world with the camera at kCamera looking along +z, the rain
// textures, a recording device and (unless asked otherwise) an object named
// "Rain" far away from everything.
class RainWorld : public objtest::ObjectTree {
public:
    // The recording device is a member, so it is already published when this body calls
    // Renderer.Init. Opady.Init is left to each test, because what it finds depends on the camera
    // copied before, the floor and the objects present at that moment.
    explicit RainWorld(bool rain = true) {
        if (rain) Engine.SetObjectName(AddAt(OT_MESH, {-1e5f, -1e5f, -1e5f}), "Rain");
        SetCamera(kCamera, ERotation(Vec3{0, 0, 1}));
        Write("textures/tankowiec_deszcz_kropla.tga", TgaFile(4, 4, 0xFFFFFFFF));
        Write("textures/tankowiec_deszcz.tga", TgaFile(4, 4, 0xFFFFFFFF));
        Renderer.Init();
        GameSettings.m_bGameActive = true;
    }
    // A flat static floor 8000 wide whose top lies `depth` below the camera.
    HOBJECT AddFloor(float depth, uint32_t flags2 = 0) {
        // The box's top is at model height 0, so the object's position is the height of the
        // floor's surface: a depth of 300 puts it at 200 - 300 = -100. It reaches 4000 to each
        // side, twice the spread of the first placement, so elements placed round kCamera all
        // start above it.
        Write("floor.x", meshtest::BoxX({-4000, -10, -4000}, {4000, 0, 4000}));
        HOBJECT h = Engine.AddObjectFromFile(OT_MESH, "floor.x", OF_DEFAULT, flags2, nullptr, nullptr);
        const Vec3 at = kCamera - Vec3{0, depth, 0};
        Engine.SetObjectPosition(h, &at);
        return h;
    }
    // Destroyed before the object tree of the base class, so the game's device pointer is already
    // null when the tree is torn down.
    RecordingDevice device;
};

// Counts the flags on the elements themselves, as an independent check on the running total in
// m_nSheets.
int CountSheets() {
    return int(std::count_if(std::begin(Opady.m_Elements), std::end(Opady.m_Elements),
                             [](const Opady::Element& e) { return e.sheet; }));
}
// The quad tests pair the element found here with the first quad in the drop or sheet vertex
// array.
int FirstElement(bool sheet) {
    for (int i = 0; i < Opady::kElements; ++i)
        if (Opady.m_Elements[i].sheet == sheet) return i;
    // Callers that index with the result directly rely on Init having made at least one element of
    // each kind.
    return -1;
}
Vec3 Pos(const Vertex& v) { return {v.x, v.y, v.z}; }

// Within the half spread of the camera across, at a height above it in the range.
::testing::AssertionResult InBox(const Vec3& p, float lowest, float highest, const Vec3& camera = kCamera) {
    // The limits across are exclusive and the height limits inclusive. Height is counted from the
    // camera, not from the ground.
    const Vec3 d = p - camera;
    if (std::fabs(d.x) < 2000 && std::fabs(d.z) < 2000 && d.y >= lowest && d.y <= highest)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << p << " is " << d << " from the camera";
}

TEST(Rain, AWorldWithoutARainObjectNeverRains) {
    RainWorld world(false);
    // The name begins with "Rain" but is longer, so it shows that the whole name has to match.
    Engine.SetObjectName(world.AddAt(OT_MESH, {0, 0, 0}), "Rainy");
    Opady.Init();
    EXPECT_FALSE(Opady.m_bEnabled);
    EXPECT_FALSE(Opady.m_pDropVB);
    EXPECT_FALSE(Opady.m_pSheetVB);
    EXPECT_EQ(Opady.m_nSheets, 0);
    // Setting up the world may already have used the device, so the log is emptied to hold only
    // what the three frames do.
    world.device->Calls().Clear();
    for (int frame = 0; frame < 3; ++frame) {
        Opady.Update();
        Opady.Render();
    }
    EXPECT_EQ(Opady.m_nDropQuads + Opady.m_nSheetQuads, 0);
    EXPECT_TRUE(world.device->Calls().All().empty());
}

// The first placement is round the camera position copied last (here where a
// rain of another world stopped); the camera is copied after it, and the
// first update starts every element outside the box round the real camera
// again above it.
TEST(Rain, StartingPlaces119SheetsAnd521DropsRoundTheCameraCopiedLast) {
    RainWorld world;
    const Vec3 before{-90000, 5000, 90000};
    // Must come before Init, which places the elements round this value and only then overwrites
    // it with the real camera position.
    Opady.m_vCamera = before;
    // A fixed seed makes the placement repeatable, so the checks below on the lowest and highest
    // element do not depend on luck.
    plat::SeedRandom(3);
    Opady.Init();
    ASSERT_TRUE(Opady.m_bEnabled);
    EXPECT_EQ(Opady.m_vCamera, kCamera);
    EXPECT_EQ(Opady.m_nSheets, 119);
    EXPECT_EQ(CountSheets(), 119);
    float lowest = 1e9f, highest = -1e9f;
    for (const Opady::Element& e : Opady.m_Elements) {
        // The first placement spreads over the whole height of the box.
        EXPECT_TRUE(InBox(e.position, 450, 1350, before));
        lowest = std::min(lowest, e.position.y - before.y);
        highest = std::max(highest, e.position.y - before.y);
    }
    EXPECT_LT(lowest, 600.0f);
    EXPECT_GT(highest, 1200.0f);
    EngineTestAccess::FrameTime() = 0.02f;
    // The old position is 95000 away along x, far beyond the 4000 an element may be from the
    // camera, so this one update has to restart all of them. Restarts use the heights 450 to 900,
    // not the 450 to 1350 of the first placement.
    Opady.Update();
    for (const Opady::Element& e : Opady.m_Elements) EXPECT_TRUE(InBox(e.position, 450, 900));
    EXPECT_EQ(CountSheets(), 119);

    ASSERT_TRUE(Opady.m_pDropVB);
    ASSERT_TRUE(Opady.m_pSheetVB);
    // A quad is 6 vertices of 24 bytes, 144 bytes in all. 0x16800 is 92160 bytes, room for 640
    // quads, which is every element (521 + 119); 0x4380 is 17280 bytes, room for 120 sheets, one
    // more than are used.
    EXPECT_EQ(Opady.m_pDropVB->Size(), 0x16800u);
    EXPECT_EQ(Opady.m_pSheetVB->Size(), 0x4380u);
    for (const VertexBuffer* b : {Opady.m_pDropVB.Get(), Opady.m_pSheetVB.Get()}) {
        // Position, diffuse colour and one pair of texture coordinates, which is the 24-byte
        // layout of Vertex and the stride used when drawing.
        EXPECT_EQ(b->Fvf(), 0x142u);
        EXPECT_EQ(b->GetPool(), Pool::Managed);
        EXPECT_TRUE(b->Usage() & kUsageWriteOnly);
    }
    EXPECT_EQ(test::CallCount("Debug::TrackAllocation"), 1);
    ASSERT_NE(Renderer.GetTextureByID(unsigned(Opady.m_nDropTexture)), nullptr);
    ASSERT_NE(Renderer.GetTextureByID(unsigned(Opady.m_nSheetTexture)), nullptr);
    EXPECT_STREQ(Renderer.GetTextureByID(unsigned(Opady.m_nDropTexture))->m_szName, "tankowiec_deszcz_kropla.tga");
    EXPECT_STREQ(Renderer.GetTextureByID(unsigned(Opady.m_nSheetTexture))->m_szName, "tankowiec_deszcz.tga");

    // The world exit stops it; a second exit does nothing more.
    Opady.Release();
    EXPECT_FALSE(Opady.m_bEnabled);
    EXPECT_FALSE(Opady.m_pDropVB);
    EXPECT_FALSE(Opady.m_pSheetVB);
    Opady.Release();
    // Release leaves the element array in place, so a position can still be read and compared to
    // show that Update no longer moves anything.
    const Vec3 kept = Opady.m_Elements[0].position;
    Opady.Update();
    EXPECT_EQ(Opady.m_Elements[0].position, kept);
}

TEST(Rain, EachElementKnowsTheStaticGroundBelowIt) {
    struct Case {
        const char* what;
        float depth;          // of the floor's top under the camera; 0 for no floor
        uint32_t flags2;
        bool hit;
    } cases[] = {
        {"no floor", 0, 0, false},
        {"a floor just below", 300, 0, true},
        {"a floor deep below", 3000, 0, true},
        {"a floor out of reach", 6000, 0, false},
        {"a floor one can see through", 300, CAN_SEE_THRU, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RainWorld world;
        if (c.depth > 0) world.AddFloor(c.depth, c.flags2);
        // Without this the first placement would be round whatever position was left over, perhaps
        // nowhere near the floor, and the ground is looked up from where the elements are placed.
        Opady.m_vCamera = kCamera;   // copied here by an earlier rain
        Opady.Init();
        ASSERT_TRUE(Opady.m_bEnabled);
        const float top = kCamera.y - c.depth;
        for (int i = 0; i < Opady::kElements; ++i) {
            const bool sheet = Opady.m_Elements[i].sheet;
            // With the floor 300 down its top is at -100: a drop's ground is -100 and a sheet's is
            // -720. A sheet's position is its bottom edge, so it sinks 620 of its 1220 height into
            // the floor before it restarts. With nothing hit, both kinds get 200 - 340 = -140.
            const float ground = !c.hit ? kCamera.y - 340 : sheet ? top - 620 : top;
            ASSERT_NEAR(Opady.m_fGround[i], ground, 0.05f) << i << (sheet ? " sheet" : " drop");
        }
    }
}

TEST(Rain, AnElementOutOfTheBoxOrBelowItsGroundStartsAgainAboveTheCamera) {
    struct Case {
        const char* what;
        Vec3 offset;      // from the camera
        bool belowGround;
        bool respawned;
    } cases[] = {
        {"3999 along x", {3999, 600, 0}, false, false},
        {"4001 along x", {4001, 600, 0}, false, true},
        {"4001 back along x", {-4001, 600, 0}, false, true},
        {"4001 along z", {0, 600, 4001}, false, true},
        {"3999 back along z", {0, 600, -3999}, false, false},
        {"below its ground", {10, 600, 10}, true, true},
    };
    for (const bool sheet : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (sheet ? " sheet" : " drop"));
            RainWorld world;
            Opady.Init();
            // In this step a drop falls 93.2 and a sheet 55.9, far less than the 1000 left above
            // the ground in the cases that must not land.
            EngineTestAccess::FrameTime() = 0.1f;
            const int i = FirstElement(sheet);
            ASSERT_GE(i, 0);
            const Vec3 placed = kCamera + c.offset;
            Opady.m_Elements[i].position = placed;
            Opady.m_fGround[i] = c.belowGround ? placed.y + 100 : placed.y - 1000;
            Opady.Update();
            const Vec3 now = Opady.m_Elements[i].position;
            if (c.respawned) {
                // Not a first placement: the upper half of the box only.
                EXPECT_TRUE(InBox(now, 450, 900));
                // In the "below its ground" case the old offset of 10, 600, 10 already lies inside
                // the box, so InBox alone would pass for an element that was never restarted. The
                // changed x is what proves the restart.
                EXPECT_NE(now.x, placed.x);
            } else {
                // Exact equality holds because falling changes the height only.
                EXPECT_EQ(now.x, placed.x);
                EXPECT_EQ(now.z, placed.z);
                EXPECT_LT(now.y, placed.y);
            }
            // A sheet stays a sheet and a drop a drop; still 119 sheets.
            EXPECT_EQ(Opady.m_Elements[i].sheet, sheet);
            EXPECT_EQ(Opady.m_nSheets, 119);
            EXPECT_EQ(CountSheets(), 119);
        }
    }
}

TEST(Rain, DropsFallAt932AndSheetsAtSixTenthsOnlyWhileTheGameRuns) {
    for (const bool running : {true, false}) {
        SCOPED_TRACE(running);
        RainWorld world;
        Opady.Init();
        GameSettings.m_bGameActive = running;
        // A drop falls 233 in this step and a sheet 139.8. Even a drop that starts at 450 is only
        // 16 below the camera after two steps, still above the ground at 340 below, so no element
        // restarts between the snapshot and the comparison.
        EngineTestAccess::FrameTime() = 0.25f;
        Opady.Update();
        // Taken after the first update, since that one may restart elements placed round an older
        // camera position. Copies are needed because Update rewrites both arrays in place.
        std::vector<Opady::Element> before(std::begin(Opady.m_Elements), std::end(Opady.m_Elements));
        std::vector<Vertex> dropsBefore(Opady.m_DropVertices, Opady.m_DropVertices + Opady.m_nDropQuads * 6);

        // The camera turns between the frames: the quads follow it either way.
        const ERotation turned(1.2f, 0.0f, 0.0f);
        Camera.SetOrientation(&turned);
        Opady.Update();
        for (int i = 0; i < Opady::kElements; ++i) {
            const Opady::Element& e = Opady.m_Elements[i];
            const float fall = !running ? 0.0f : e.sheet ? 932.0f * 0.25f * 0.6f : 932.0f * 0.25f;
            ASSERT_TRUE(Near(e.position, before[size_t(i)].position - Vec3{0, fall, 0}, 1e-3f)) << i;
        }
        ASSERT_EQ(Opady.m_nDropQuads, 521);
        ASSERT_EQ(Opady.m_nSheetQuads, 119);
        // Compares the corner's offset from its element, which cancels the fall, so only the turn
        // of the camera can make the two differ.
        EXPECT_FALSE(Near(Pos(Opady.m_DropVertices[0]) - Opady.m_Elements[FirstElement(false)].position,
                          Pos(dropsBefore[0]) - before[size_t(FirstElement(false))].position, 1e-3f));
        // What was built is what the buffers hold.
        EXPECT_EQ(std::memcmp(Opady.m_pDropVB->Bytes().data(), Opady.m_DropVertices, 521 * 6 * sizeof(Vertex)), 0);
        EXPECT_EQ(std::memcmp(Opady.m_pSheetVB->Bytes().data(), Opady.m_SheetVertices, 119 * 6 * sizeof(Vertex)), 0);
    }
}

TEST(Rain, DropsAreThinStreaksAndSheetsWideCurtainsFacingTheCamera) {
    RainWorld world;
    const ERotation view(0.6f, 0.2f, 0.0f);
    Camera.SetOrientation(&view);
    Opady.Init();
    // Update still builds the quads while the game is inactive, but leaves the positions alone, so
    // the elements read below match the vertices.
    GameSettings.m_bGameActive = false;
    Opady.Update();
    const Vec3 right = Normalize(view.right);

    struct Case {
        const char* what;
        const Vertex* vertices;
        Vec3 position;
        float height, halfWidth;
    } cases[] = {
        {"drop", Opady.m_DropVertices, Opady.m_Elements[FirstElement(false)].position, 140, 1},
        {"sheet", Opady.m_SheetVertices, Opady.m_Elements[FirstElement(true)].position, 1220, 620},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The position is the middle of the bottom edge. The width follows the camera's right
        // vector while the height stays along the world's y axis, so a tilted view does not tilt
        // the rain. A drop is 2 wide and 140 tall, a sheet 1240 by 1220.
        const Vec3 v{0, c.height, 0}, w = right * c.halfWidth, p = c.position;
        // Two triangles share the diagonal from bottom right to top left, so corners 2 and 3 are
        // equal, as are 0 and 5. Texture v runs from 0 at the top to 1 at the bottom.
        const struct {
            Vec3 at;
            float u, v;
        } expected[6] = {{p + v - w, 0, 0}, {p + v + w, 1, 0}, {p + w, 1, 1},
                         {p + w, 1, 1},     {p - w, 0, 1},     {p + v - w, 0, 0}};
        for (int i = 0; i < 6; ++i) {
            EXPECT_TRUE(Near(Pos(c.vertices[i]), expected[i].at, 1e-2f)) << i;
            EXPECT_EQ(c.vertices[i].u, expected[i].u) << i;
            EXPECT_EQ(c.vertices[i].v, expected[i].v) << i;
        }
    }
    for (int i = 0; i < Opady.m_nDropQuads * 6; ++i) ASSERT_EQ(Opady.m_DropVertices[i].color, 0xFFFFFFFFu) << i;
}

TEST(Rain, SheetsAreBlackNearTheCameraAndBrightenWithDistance) {
    // The greys fit a quarter of the distance beyond 512, rounded down and held to 0 to 255. At
    // 1002 that is 490 / 4 = 122.5, so 122; at 1534 it is 255; at 2000 it would be 372 and is
    // capped.
    struct Case {
        float distance;
        uint32_t grey;
    } cases[] = {{400, 0}, {512, 0}, {514, 0}, {1002, 122}, {1530, 254}, {1534, 255}, {2000, 255}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        RainWorld world;
        Opady.Init();
        // A running update would also restart the sheet: at distance 1530 it sits about 409 below
        // the camera, lower than the ground 340 below that is used when there is no floor.
        GameSettings.m_bGameActive = false;   // nothing moves
        Opady.m_Elements[FirstElement(true)].position = kCamera + Normalize(Vec3{3, -1, 2}) * c.distance;
        Opady.Update();
        // The multiplication copies the grey into all four bytes, alpha included: 122 becomes
        // 0x7A7A7A7A. Under the additive blend a black sheet adds nothing, so it cannot be seen.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(Opady.m_SheetVertices[i].color, c.grey * 0x01010101u) << i;
    }
}

TEST(Rain, ItIsDrawnAdditivelyFromTheWorlds120thFrameAndPutsTheStatesBack) {
    struct Case {
        uint32_t frame;
        bool drawn;
    } cases[] = {{119, false}, {120, true}, {300, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        RainWorld world;
        Device& d = *world.device;
        Opady.Init();
        // Builds the quads and their counts, which Render needs in order to draw.
        Opady.Update();
        MainGame.SetWorldFrame(c.frame);
        // Each value differs from the one the rain draws with, so a state that was not set, or not
        // put back, shows up in the checks below.
        const struct {
            RenderState state;
            uint32_t value;
        } before[] = {{RenderState::BlendOp, kBlendOpMax},
                      {RenderState::AlphaBlendEnable, 0},
                      {RenderState::SrcBlend, kBlendSrcAlpha},
                      {RenderState::DestBlend, kBlendInvSrcAlpha},
                      {RenderState::Lighting, 1}};
        for (const auto& s : before) d.SetRenderState(s.state, s.value);
        d.SetRenderState(RenderState::ZWriteEnable, 1);
        d.Calls().Clear();
        Opady.Render();
        if (!c.drawn) {
            EXPECT_TRUE(d.Calls().All().empty());
            continue;
        }
        ASSERT_EQ(d.Calls().Count(CallKind::Draw), 2u);
        const DrawState drops = StateAtDraw(d.Calls(), 0);
        const DrawState sheets = StateAtDraw(d.Calls(), 1);
        // Two triangles to a quad: 521 drops make 1042 and 119 sheets make 238.
        EXPECT_EQ(StateOf(drops, "Draw"), "DrawPrimitive TRIANGLELIST 0 1042");
        EXPECT_EQ(StateOf(sheets, "Draw"), "DrawPrimitive TRIANGLELIST 0 238");
        EXPECT_EQ(StateOf(drops, "SetTexture 0"), BoundTexture(Opady.m_nDropTexture));
        EXPECT_EQ(StateOf(sheets, "SetTexture 0"), BoundTexture(Opady.m_nSheetTexture));
        EXPECT_EQ(StateOf(drops, "SetStreamSource 0"), Streamed(Opady.m_pDropVB.Get(), 24));
        EXPECT_EQ(StateOf(sheets, "SetStreamSource 0"), Streamed(Opady.m_pSheetVB.Get(), 24));
        // Source colour times itself is added to the picture, so the order of the quads does not
        // matter. With depth writes off, the quads do not hide one another either.
        ExpectStates(sheets, {
                                 {"RenderState LIGHTING", 0},
                                 {"RenderState ALPHABLENDENABLE", 1},
                                 {"RenderState SRCBLEND", kBlendSrcColor},
                                 {"RenderState DESTBLEND", kBlendOne},
                                 {"RenderState BLENDOP", kBlendOpAdd},
                                 {"RenderState ALPHATESTENABLE", 0},
                                 {"RenderState ALPHAREF", 0},
                                 {"RenderState ALPHAFUNC", kCmpGreaterEqual},
                                 {"RenderState CULLMODE", kCullNone},
                                 {"RenderState ZWRITEENABLE", 0},
                                 {"TextureStageState 0 COLOROP", kTopModulate},
                                 {"TextureStageState 0 COLORARG1", kTaTexture},
                                 {"TextureStageState 0 COLORARG2", kTaCurrent},
                                 {"TextureStageState 0 ALPHAOP", kTopModulate},
                                 {"TextureStageState 0 ALPHAARG1", kTaTexture},
                                 {"TextureStageState 0 ALPHAARG2", kTaDiffuse},
                             });
        EXPECT_EQ(StateOf(drops, "SetFVF"), "0x142");
        EXPECT_EQ(StateOf(drops, "SetTransform"), "WORLD");
        for (const auto& s : before) EXPECT_EQ(d.GetRenderState(s.state), s.value) << RenderStateName(s.state);
        EXPECT_EQ(d.GetRenderState(RenderState::CullMode), kCullCCW);
        // Later drawing that needs depth writes has to turn them on itself.
        EXPECT_EQ(d.GetRenderState(RenderState::ZWriteEnable), 0u);   // left off for what follows
    }
}

}  // namespace

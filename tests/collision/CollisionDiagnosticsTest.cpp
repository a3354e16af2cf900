// The collision manager's developer reports: their console text, the line
// drawings of a projector finder on a recording device, and the charts.
#include "tests/collision/CollisionTestSupport.h"
#include "tests/support/EngineTestAccess.h"

#include "engine/DeviceGlobals.h"
#include "platform/Clock.h"
#include "platform/gfx/Device.h"

using namespace coltest;
namespace gfx = plat::gfx;

namespace {

// The console text written by one call.
template <typename F>
std::string Printed(const CollisionScene& scene, F&& call) {
    // Relies on the console text only growing: whatever stands behind the old length was written
    // by the call, so the length must be taken first.
    const size_t before = scene.ConsoleText().size();
    call();
    return scene.ConsoleText().substr(before);
}

// Builds a line such as "pos=(0.000000,0.000000,0.000000)" from the finder's own fields, so the
// expected report need not repeat computed bounds.
std::string Vec(const char* label, const Vec3& v) {
    char line[128];
    std::snprintf(line, sizeof line, "%s=(%f,%f,%f)\n", label, double(v.x), double(v.y), double(v.z));
    return line;
}

TEST(CollisionDiagnostics, PrintMeshesReportsEveryLevelOfEachMesh) {
    CollisionScene scene;
    MakeBox("inside", {-10, -10, -10}, {10, 10, 10});
    MakeBox("aside", {-10, -10, -10}, {10, 10, 10});
    scene.AddMesh("inside", {0, 0, 100});
    scene.AddMesh("aside", {780, 0, 100});   // within the margin, beside the cone
    const Vec3 apex{};
    const ERotation forward{};
    // The opening is a right angle, so edges 1000 long reach 1000 * sin 45 = 707 sideways. The box
    // at x = 780 starts at 770: outside the finder's bounds, yet near enough to be listed with
    // false at every level.
    CollisionFinder* f = CollisionMgr.AddProjectorFinder(&apex, &forward, 1000, kPi / 2);
    const std::string rule(47, '#');
    // The mesh added last is expected first. The totals count each listed mesh, hit or not: 2
    // boxes of 12 faces make 24.
    const std::string want = " \n" + rule + "\nPrintMeshes():\ncamera\n" + Vec("pos", f->pos) + Vec("vAABBmin", f->vAABBmin) +
                             Vec("vAABBmax", f->vAABBmax) +
                             "mesh=aside\n"
                             "    Kolizja z objects_AABB = false\n"
                             "    Kolizja z subsets_AABB = false\n"
                             "    Kolizja z triangles_AABB = false\n"
                             "    Kolizja z exact = false\n"
                             "mesh=inside\n"
                             "    Kolizja z objects_AABB = TRUE\n"
                             "    Kolizja z subsets_AABB = TRUE\n"
                             "    Kolizja z triangles_AABB = TRUE\n"
                             "    Kolizja z exact = TRUE\n"
                             "laczna_ilosc_subsetow = 2\n"
                             "laczna_ilosc_faceow = 24\n" +
                             rule + "\n \n";
    EXPECT_EQ(Printed(scene, [&] { CollisionMgr.PrintMeshes("camera", f); }), want);
    EXPECT_EQ(Printed(scene, [&] { CollisionMgr.PrintMeshes("none", nullptr); }),
              " \n" + rule + "\nPrintMeshes():\nnone\nhFinder==NULL\n");
}

TEST(CollisionDiagnostics, FinderStatsAndTouchTable) {
    CollisionScene scene;
    MakeBox("a", {-1, -1, -1}, {1, 1, 1});
    MakeBox("b", {-1, -1, -1}, {1, 1, 1});
    HOBJECT a = scene.AddMesh("a", {0, 0, 0});
    scene.AddMesh("b", {3, 0, 0});
    const Vec3 lo{-5, -5, -5}, hi{5, 5, 5}, far{500, 0, 0};
    CollisionMgr.AddBoxFinder(&lo, &hi);
    CollisionMgr.AddSphereFinder(&far, 2);
    const std::string rule(39, '=');
    // The finder added last is reported first, hence 0 for the far sphere and then 2 for the box.
    EXPECT_EQ(Printed(scene, [] { CollisionMgr.PrintFinderStats(); }),
              " \n" + rule + "\nnum_touching_obj=0\nnum_touching_obj=2\nile_finderow=2\nMAX_touching_objects=2\n"
              "SUM_touching_objects_in_all_finders=2\n" + rule + "\n \n");
    // Deleting a frees its slot without moving b: entry 0 turns false and loses its name, b keeps
    // entry 1, and m_iMaxTouch stays 2.
    Engine.DeleteObject(a);
    EXPECT_EQ(Printed(scene, [] { CollisionMgr.PrintTouchTable("touch"); }),
              " \ntouch\nm_iMaxTouch=2\nm_tTouchTable[0]=false ,  \nm_tTouchTable[1]=TRUE , b\n \n");
}

TEST(CollisionDiagnostics, RenderFinderPrintsItsCounts) {
    CollisionScene scene;
    MakeBox("a", {-1, -1, -1}, {1, 1, 1});
    scene.AddMesh("a", {0, 0, 0});
    const Vec3 lo{-5, -5, -5}, hi{5, 5, 5};
    CollisionFinder* f = CollisionMgr.AddBoxFinder(&lo, &hi);
    // This finder touches the same mesh. It leaves the first one's own count at 1 but fills
    // another entry of the touch table, which makes the total 2.
    CollisionMgr.AddBoxFinder(&lo, &hi);
    EngineTestAccess::TotalTime() = 1.5f;
    EXPECT_EQ(Printed(scene, [&] { CollisionMgr.RenderFinder(f); }),
              "1.500000, RenderFinder, num_touching=1\n1.500000, total touch table filled=2\n");
    EXPECT_EQ(Printed(scene, [] { CollisionMgr.RenderFinder(nullptr); }), "");
}

TEST(CollisionDiagnostics, ProjectorFinderDrawsItsEdgesAndNormalsAsLines) {
    CollisionScene scene;
    auto script = std::make_shared<gfx::RecordingScript>();
    std::unique_ptr<gfx::Graphics> graphics = gfx::Graphics::CreateRecording(script);
    ASSERT_TRUE(graphics);
    gfx::PresentParams params;
    params.backBufferWidth = params.backBufferHeight = 64;
    std::unique_ptr<gfx::Device> device;
    ASSERT_EQ(graphics->CreateDevice(nullptr, gfx::VertexProcessing::Hardware, params, device), gfx::Result::Ok);
    const Vec3 apex{}, lo{-1, -1, -1}, hi{1, 1, 1};
    const ERotation forward{};
    CollisionFinder* cone = CollisionMgr.AddProjectorFinder(&apex, &forward, 100, 1.0f);
    CollisionFinder* box = CollisionMgr.AddBoxFinder(&lo, &hi);
    CollisionMgr.DrawFinderEdges(cone);   // no device yet: nothing
    // The global only borrows the device. It must be null again before the local owner is
    // destroyed, so put no ASSERT between here and the reset: a failing one would return early and
    // leave the global dangling.
    g_pD3DInterface = device.get();
    device->Calls().Clear();
    CollisionMgr.DrawFinderEdges(cone);
    CollisionMgr.DrawFinderNormals(cone);
    CollisionMgr.DrawFinderEdges(box);
    CollisionMgr.DrawFinderNormals(nullptr);
    g_pD3DInterface = nullptr;
    const std::vector<std::string> draws = device->Calls().Texts({gfx::CallKind::Draw});
    // Only the two calls on the cone draw: 24 lines for the edges and 56 for the normals. The box
    // finder and the null finder add nothing.
    EXPECT_EQ(draws, (std::vector<std::string>{"DrawPrimitive LINELIST 0 24", "DrawPrimitive LINELIST 0 56"}));
    const std::vector<std::string> fvf = device->Calls().Texts({gfx::CallKind::Fvf});
    ASSERT_EQ(fvf.size(), 2u);
    EXPECT_EQ(fvf[0], "SetFVF 0x42");
}

TEST(CollisionDiagnostics, ChartsKeepTheLargestAndReplaceInPlace) {
    CollisionScene scene;
    MakeBox("box", {-1, -1, -1}, {1, 1, 1});
    HOBJECT h[3];
    for (int i = 0; i < 3; ++i) {
        h[i] = scene.AddMesh("box", {float(i) * 10, 0, 0});
        Engine.SetObjectName(h[i], i == 0 ? "one" : i == 1 ? "two" : "three");
    }
    // Each move is a full transform: "three" moves most.
    for (int i = 0; i < 3; ++i)
        for (int m = 0; m < i * 2; ++m) CollisionScene::Move(h[i], {float(i) * 10, float(m), 0});
    // After 0, 2 and 4 moves the objects stand at 1, 3 and 5 updates, counting registration and
    // also the first move, which goes to the same place. They are entered smallest first, so the
    // order below comes from the chart's own sorting.
    for (HOBJECT o : h) CollisionMgr.UpdateCharts(o);
    const CollisionChartEntry* chart = CollisionMgr.m_Charts[2];
    EXPECT_STREQ(chart[0].szName, "three");
    EXPECT_STREQ(chart[1].szName, "two");
    EXPECT_STREQ(chart[2].szName, "one");
    EXPECT_EQ(chart[0].counters[1], 5);   // num_updates: registration and four moves
    EXPECT_EQ(chart[0].counters[2], 12);  // m_faces
    // The same object and model again: overwritten where it stands.
    CollisionScene::Move(h[0], {0, 100, 0});
    CollisionMgr.UpdateCharts(h[0]);
    EXPECT_STREQ(chart[2].szName, "one");
    // One move raised the count from 1 to 2, still below the 3 of "two", so third place remains
    // right. The unused fourth entry shows that no second copy was made.
    EXPECT_EQ(chart[2].counters[1], 2);
    EXPECT_FALSE(chart[3].used);
    const std::string text = Printed(scene, [] { CollisionMgr.PrintCharts(); });
    EXPECT_NE(text.find("Collision Mgr Update Charts:\n \n1 , object: three\n     prefab: box\n"
                        "     average render time=0.000000\n     num_transform_updates=0 , num_updates=5 , m_faces=12\n"),
              std::string::npos);
    // The rule follows the heading directly, since no skinned mesh was entered.
    EXPECT_NE(text.find("Skin Mesh Update Charts:\n" + std::string(50, '#')), std::string::npos);
}

TEST(CollisionDiagnostics, ProfilePrintsAtMostEverySevenSeconds) {
    CollisionScene scene;
    double now = 100;
    // The source reads the local by reference, so assigning to it moves the clock. It must be
    // reset before the test returns, or it would refer to a dead variable.
    plat::SetPerfSecondsSource([&] { return now; });
    const std::string first = Printed(scene, [] { CollisionMgr.PrintProfile(); });
    EXPECT_NE(first.find(std::string(47, '+') + "\nskin mesh Update (total): 0.000000\n"), std::string::npos);
    // Nothing measured yet: no division by zero.
    EXPECT_NE(first.find("   intersect (with_skin_meshes): 0.000000 (0.000000 percents of total)\n"), std::string::npos);
    now = 106;
    EXPECT_EQ(Printed(scene, [] { CollisionMgr.PrintProfile(); }), "");
    now = 107.5;
    // The wait counts from the last printed report, not from the last call: 106 - 100 = 6 is too
    // soon, while 107.5 - 100 = 7.5 is enough.
    EXPECT_NE(Printed(scene, [] { CollisionMgr.PrintProfile(); }), "");
    plat::SetPerfSecondsSource({});
}

}  // namespace

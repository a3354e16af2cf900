// The segment query searches trees (one over each mesh table, one over each
// mesh's faces) and must answer exactly as the plain walk over the tables and
// subset boxes does: many segments over test meshes of every awkward kind, and
// the tables changing under the trees.
#include "tests/collision/CollisionTestSupport.h"

#include <array>
#include <bit>
#include <functional>

using namespace coltest;

namespace {

// The game's own 15-bit sequence, for stable spreads of segments.
struct Sequence {
    uint32_t seed;
    explicit Sequence(uint32_t s) : seed(s) {}
    float Next(float lo, float hi) {
        seed = seed * 214013u + 2531011u;
        return lo + float((seed >> 16) & 0x7FFF) / 32767.0f * (hi - lo);
    }
    int Below(int n) { return int(Next(0, float(n) - 0.001f)); }
};

// A height field of n x n quads, 10 units apart, heights in whole units (so that
// segments through its corners and along its edges meet several faces at once),
// cut into subsets of the given sizes.
void MakeTerrain(const std::string& name, int n, std::vector<uint32_t> subsets) {
    Sequence s(77);
    std::vector<Vec3> v;
    for (int z = 0; z <= n; ++z)
        for (int x = 0; x <= n; ++x) {
            const float bump = std::floor(20 * std::sin(float(x) * 0.4f) * std::cos(float(z) * 0.3f) + s.Next(0, 6));
            v.push_back({float(x) * 10, (x + z) % 7 == 0 ? 0.0f : bump, float(z) * 10});
        }
    std::vector<Face> faces;
    for (int z = 0; z < n; ++z)
        for (int x = 0; x < n; ++x) {
            const uint32_t a = uint32_t(z * (n + 1) + x), b = a + 1, c = a + uint32_t(n) + 1, d = c + 1;
            faces.push_back({a, c, b});
            faces.push_back({b, c, d});
        }
    MakeModel(name, v, faces, std::move(subsets));
}

// A 40-unit box whose faces are cut into 3 x 3 quads, one subset per side.
void MakeCutBox(const std::string& name) {
    std::vector<Vec3> v;
    std::vector<Face> faces;
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a)
        for (float side : {-20.0f, 20.0f}) {
            const Vec3 n = axes[a] * side, u = axes[(a + 1) % 3] * 40, w = axes[(a + 2) % 3] * 40;
            const uint32_t first = uint32_t(v.size());
            for (int i = 0; i <= 3; ++i)
                for (int j = 0; j <= 3; ++j) v.push_back(n + u * (float(i) / 3 - 0.5f) + w * (float(j) / 3 - 0.5f));
            for (uint32_t i = 0; i < 3; ++i)
                for (uint32_t j = 0; j < 3; ++j) {
                    const uint32_t k = first + i * 4 + j;
                    faces.push_back({k, k + 1, k + 4});
                    faces.push_back({k + 1, k + 5, k + 4});
                }
        }
    MakeModel(name, v, faces, {18, 18, 18, 18, 18, 18});
}

// Faces that stress the search: the same triangle three times over and
// overlapping coplanar ones (equal parameters), zero-area faces, slivers far
// thinner than they are long, a run of 101 faces (two subset boxes) and two
// faces that no subset-table entry covers, which the walk never reaches.
void MakeAwkward(const std::string& name) {
    std::vector<Vec3> v = {{0, 0, 0},  {20, 0, 0}, {0, 0, 20}, {5, 0, 5},   {25, 0, 5},     {5, 0, 25},
                           {0, 5, 0},  {30, 5, 0}, {15, 5, 0}, {0, 8, 0},   {30, 8, 0.001f}, {15, 8, 0.0005f},
                           {0, 12, 0}, {0, 12, 20}, {0, 12, 0}};
    std::vector<Face> faces = {{0, 2, 1}, {0, 2, 1}, {0, 2, 1}, {3, 5, 4}, {6, 8, 7}, {9, 11, 10}, {12, 13, 14}};
    // A fan of 101 thin faces about a hub, each touching the next along an edge.
    const uint32_t hub = uint32_t(v.size());
    v.push_back({10, -6, 10});
    for (int i = 0; i <= 101; ++i) {
        const float angle = float(i) * 0.06f;
        v.push_back({10 + 25 * std::cos(angle), -6 + float(i % 3), 10 + 25 * std::sin(angle)});
    }
    for (uint32_t i = 0; i < 101; ++i) faces.push_back({hub, hub + 1 + i, hub + 2 + i});
    // Above everything else, where nothing would hide them.
    const uint32_t top = uint32_t(v.size());
    v.insert(v.end(), {{0, 15, 0}, {20, 15, 0}, {0, 15, 20}, {20, 15, 20}});
    faces.push_back({top, top + 2, top + 1});
    faces.push_back({top + 1, top + 2, top + 3});
    MakeModel(name, v, faces, {7, 101});
}

struct Segment {
    Vec3 from, to;
};

// Segments of every kind over a region: anywhere, from above and downward,
// straight down through the 10-unit grid's corners and along its lines, short
// ones, points, and ones that start inside things.
std::vector<Segment> SegmentsOver(const Vec3& lo, const Vec3& hi, int count, uint32_t seed) {
    Sequence s(seed);
    std::vector<Segment> out;
    auto anywhere = [&] { return Vec3{s.Next(lo.x, hi.x), s.Next(lo.y, hi.y), s.Next(lo.z, hi.z)}; };
    for (int i = 0; i < count; ++i) {
        const Vec3 p = anywhere();
        switch (i % 6) {
        case 0: out.push_back({p, anywhere()}); break;
        case 1: out.push_back({{p.x, hi.y + 10, p.z}, {s.Next(lo.x, hi.x), lo.y - 10, s.Next(lo.z, hi.z)}}); break;
        case 2: {
            const Vec3 corner{std::round(p.x / 10) * 10, 0, std::round(p.z / 10) * 10};
            out.push_back({{corner.x, hi.y + 10, corner.z}, {corner.x, lo.y - 10, corner.z}});
            break;
        }
        case 3: {
            const float line = std::round(p.z / 10) * 10;
            out.push_back({{lo.x - 10, p.y, line}, {hi.x + 10, s.Next(lo.y, hi.y), line}});
            break;
        }
        case 4: out.push_back({p, p + Vec3{s.Next(-5, 5), s.Next(-5, 5), s.Next(-5, 5)}}); break;
        default: out.push_back({p, i % 12 == 5 ? p : anywhere()}); break;
        }
    }
    return out;
}

// Puts every segment to the query, as a shot and as a sight line, and checks
// each answer against the plain walk; returns how many shots hit.
int CompareAlong(const std::vector<Segment>& segments, IntersectFilter filter = DefaultIntersectFilter) {
    int hits = 0;
    for (const Segment& seg : segments)
        for (uint8_t sight : {0, 1}) {
            Query q(seg.from, seg.to);
            q.q.m_bCanSeeThru = sight;
            q.q.m_pFilter = filter;
            const bool hit = IntersectSegment.Intersect(&q.q, &q.r);
            EXPECT_TRUE(SameAsPlainWalk(q.q, q.r));
            hits += sight == 0 && hit ? 1 : 0;
        }
    return hits;
}

TEST(SegmentQueryTrees, SegmentsOverTestMeshesGetThePlainWalksAnswers) {
    struct Case {
        const char* name;
        std::function<void(CollisionScene&)> build;
        Vec3 lo, hi;
    };
    const Case cases[] = {
        {"terrain",
         [](CollisionScene& scene) {
             MakeTerrain("terrain", 40, {1000, 250, 100, 1850});
             scene.AddMesh("terrain", {0, 0, 0});
             scene.AddMesh("terrain", {420, 30, 0}, OF_COLLIDE, 0, ERotation(0.3f, 0.1f, 0.05f), {1.5f, 0.5f, 1});
         },
         {-20, -40, -20},
         {900, 120, 420}},
        {"boxes",
         [](CollisionScene& scene) {
             MakeCutBox("cutbox");
             Sequence s(5);
             for (int i = 0; i < 120; ++i)
                 scene.AddMesh("cutbox", {s.Next(0, 400), s.Next(0, 60), s.Next(0, 400)}, OF_COLLIDE, 0,
                               ERotation(s.Next(0, kTwoPi), s.Next(-0.5f, 0.5f), s.Next(-0.2f, 0.2f)),
                               {s.Next(0.3f, 2), s.Next(0.3f, 2), s.Next(0.3f, 2)});
         },
         {-40, -20, -40},
         {440, 120, 440}},
        {"tiles",
         // Ground laid as tiles edge to edge, as levels are built: a segment
         // meets several meshes' boxes, and crossings on a shared edge lie at
         // one distance in two meshes.
         [](CollisionScene& scene) {
             MakeTerrain("tile", 12, {100, 188});
             for (int x = 0; x < 4; ++x)
                 for (int z = 0; z < 4; ++z) scene.AddMesh("tile", {float(x) * 120, 0, float(z) * 120});
         },
         {-20, -40, -20},
         {500, 120, 500}},
        {"awkward",
         [](CollisionScene& scene) {
             MakeAwkward("awkward");
             scene.AddMesh("awkward", {0, 0, 0});
             scene.AddMesh("awkward", {0, 0, 0});   // the same faces twice: equal distances
             scene.AddMesh("awkward", {40, 0, 0}, OF_COLLIDE, 0, ERotation(0.7f, 0, 0.2f), {2, 0.5f, 1});
         },
         {-20, -10, -20},
         {80, 20, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollisionScene scene;
        c.build(scene);
        const std::vector<Segment> segments = SegmentsOver(c.lo, c.hi, 1800, 1234);
        const int hits = CompareAlong(segments);
        // Both answers are common, so both paths are compared.
        EXPECT_GT(hits, 180);
        EXPECT_LT(hits, 1620);
    }
}

TEST(SegmentQueryTrees, TablesChangingUnderTheTreesKeepTheWalksAnswers) {
    CollisionScene scene;
    MakeCutBox("cutbox");
    Sequence s(9);
    std::vector<HOBJECT> boxes;
    auto add = [&] {
        boxes.push_back(scene.AddMesh("cutbox", {s.Next(0, 600), s.Next(0, 40), s.Next(0, 600)}, OF_COLLIDE, 0,
                                      ERotation(s.Next(0, kTwoPi), 0, 0), {s.Next(0.5f, 2), 1, s.Next(0.5f, 2)}));
    };
    for (int i = 0; i < 200; ++i) add();
    auto some = [&](int n, const std::function<void(HOBJECT)>& change) {
        for (int i = 0; i < n && !boxes.empty(); ++i) change(boxes[size_t(s.Below(int(boxes.size())))]);
    };
    auto moveBy = [&](float far) {
        return [&s, far](HOBJECT h) {
            const Vec3 to = h->m_vPosition + Vec3{s.Next(-far, far), s.Next(-far / 4, far / 4), s.Next(-far, far)};
            Engine.SetObjectPosition(h, &to);
        };
    };
    struct Step {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"as built", [] {}},
        {"nudged within their grown boxes", [&] { some(60, moveBy(0.5f)); }},
        {"moved far", [&] { some(60, moveBy(300)); }},
        {"turned and scaled",
         [&] {
             some(40, [&](HOBJECT h) {
                 const ERotation turn(s.Next(0, kTwoPi), s.Next(-1, 1), 0);
                 Engine.SetObjectRotation(h, &turn);
                 Engine.SetObjectScale(h, s.Next(0.2f, 3), s.Next(0.2f, 3), s.Next(0.2f, 3));
             });
         }},
        {"unhittable, see-through, without physics",
         [&] {
             some(30, [](HOBJECT h) { Engine.SetObjectFlags(h, NOINTERSECT, NOINTERSECT); });
             some(30, [](HOBJECT h) { Engine.SetObjectFlags2(h, CAN_SEE_THRU, CAN_SEE_THRU); });
             some(15, [](HOBJECT h) { Engine.SetObjectFlags2(h, DISCARD_ALL_PHYSICS, DISCARD_ALL_PHYSICS); });
         }},
        {"flags cleared again",
         [&] {
             some(40, [](HOBJECT h) {
                 Engine.SetObjectFlags(h, 0, NOINTERSECT);
                 Engine.SetObjectFlags2(h, 0, CAN_SEE_THRU | DISCARD_ALL_PHYSICS);
             });
         }},
        {"deleted",
         [&] {
             for (int i = 0; i < 50; ++i) {
                 const size_t at = size_t(s.Below(int(boxes.size())));
                 Engine.DeleteObject(boxes[at]);
                 boxes.erase(boxes.begin() + std::ptrdiff_t(at));
             }
         }},
        {"added into the holes", [&] { for (int i = 0; i < 70; ++i) add(); }},
        {"hidden by blockers", [&] { some(40, [](HOBJECT h) { h->m_bOccluded = 1; }); }},
        {"registered again after a load", [] { IntersectSegment.RegisterAll(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.change();
        CompareAlong(SegmentsOver({-100, -20, -100}, {700, 100, 700}, 300, 4321));
    }
}

// A filter that refuses every third object it is offered and notes each offer.
std::vector<HOBJECT> g_Offers;
bool RefuseEveryThird(HOBJECT candidate, HOBJECT) {
    g_Offers.push_back(candidate);
    return candidate->m_nIndex % 3 != 0;
}

TEST(SegmentQueryTrees, FilterIsOfferedTheWalksObjectsInTableOrder) {
    CollisionScene scene;
    MakeCutBox("cutbox");
    Sequence s(3);
    for (int i = 0; i < 150; ++i)
        scene.AddMesh("cutbox", {s.Next(0, 300), s.Next(0, 40), s.Next(0, 300)}, OF_COLLIDE, 0,
                      ERotation(s.Next(0, kTwoPi), 0, 0));
    for (const Segment& seg : SegmentsOver({-20, -20, -20}, {320, 80, 320}, 400, 99)) {
        Query q(seg.from, seg.to);
        q.q.m_pFilter = RefuseEveryThird;
        g_Offers.clear();
        IntersectSegment.Intersect(&q.q, &q.r);
        const std::vector<HOBJECT> offered = g_Offers;
        g_Offers.clear();
        EXPECT_TRUE(SameAsPlainWalk(q.q, q.r));
        EXPECT_EQ(offered, g_Offers);
    }
}

TEST(SegmentQueryTrees, CrossingsTheWalkNeverTestsStayUnanswered) {
    CollisionScene scene;
    // A flat square in a subset of its own, and far off a small raised triangle
    // that makes the mesh's box tall, so only the square's flat subset box can
    // turn these segments away.
    MakeModel("square", {{0, 0, 0}, {400, 0, 0}, {0, 0, 400}, {400, 0, 400}, {1000, 0, 1000}, {1001, 50, 1000}, {1000, 0, 1001}},
              {{1, 2, 3}, {0, 2, 1}, {4, 6, 5}}, {2, 1});
    scene.AddMesh("square", {0, 0, 0});
    // Segments crossing the square's outer edge x = 400: the crossing test puts
    // them on the square, while the walk's test of the subset box rounds their
    // crossing just outside it and never reaches the faces.
    const Segment rows[] = {
        {{485.451782f, 85.7262802f, 361.763306f}, {340.183777f, -60.0083961f, 318.384827f}},
        {{532.797241f, 182.334412f, -103.113197f}, {307.041962f, -127.634087f, 202.254547f}},
        {{104.090149f, 299.929382f, 174.948181f}, {607.136902f, -209.950562f, 285.294312f}},
    };
    for (const Segment& r : rows) {
        Vec3 point;
        float t = 0;
        EXPECT_TRUE(SegmentTriangleHit(r.from, r.to, {400, 0, 0}, {0, 0, 400}, {400, 0, 400}, &point, &t) ||
                    SegmentTriangleHit(r.from, r.to, {0, 0, 0}, {0, 0, 400}, {400, 0, 0}, &point, &t));
        EXPECT_FALSE(SegmentIntersectsBox(r.from, r.to, {0, 0, 0}, {400, 0, 400}));
        Query q(r.from, r.to);
        EXPECT_FALSE(q.Run());
    }
}

TEST(SegmentQueryTrees, CrossingsRoundedOutsideTheirFaceAreFound) {
    // Faces from the origin to b and c, and segments that the crossing test puts
    // on them at a point outside the face's own box: the trees' boxes must still
    // let these faces be tested.
    struct Row {
        const char* why;
        Vec3 b, c;
        Segment segment;
    } rows[] = {
        {"through a corner, a rounding step out",
         {0, 37, 400},
         {400, 11, 0},
         {{138.898743f, 520.735474f, 367.513672f}, {-69.4493713f, -204.867737f, 416.243164f}}},
        {"from far off, where the point's rounding grows with the segment",
         {1, 0.3f, 0},
         {0.2f, 0.1f, 1},
         {{82609.5156f, -124592.969f, 142575.5f}, {-825.085083f, 1246.23267f, -1425.75488f}}},
        // Slivers, far thinner than they are long: the test's in-plane
        // coordinates come from a difference of products that cancels.
        {"through a thin sliver",
         {113.389183f, 0.674718261f, 0},
         {112.58976f, 0.535119176f, 0.505407393f},
         {{105.894676f, 3.68248606f, -8.10699749f}, {120.705009f, -2.21362257f, 7.85620594f}}},
        {"through another thin sliver",
         {151.70787f, 1.1967864f, 0},
         {107.97541f, 0.559334159f, 0.263684005f},
         {{157.432617f, 8.55854988f, 4.74581003f}, {145.971771f, -6.53779221f, -4.98576212f}}},
        {"through a sliver too thin to bound the loss on",
         {123.730728f, 0.00299715996f, 0},
         {81.6508255f, 0.00437438814f, 0.00121505256f},
         {{21.8321571f, 2.5045197f, -2.40927124f}, {46.869175f, -2.51251721f, 2.41202879f}}},
        {"through another sliver too thin to bound the loss on",
         {66.1651154f, 0.000457763672f, 0},
         {19.5992184f, 0.00491444161f, 0.00072985416f},
         {{31.7541199f, -10.6962614f, 21.8089523f}, {81.9036865f, 10.7140207f, -21.8040466f}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.why);
        CollisionScene scene;
        // Far off on both sides, in the same subset, little faces that make the
        // mesh's and the subset's boxes large, so that the walk tests the face,
        // and enough of them that the tree keeps the face apart.
        std::vector<Vec3> v = {{0, 0, 0}, r.b, r.c};
        std::vector<Face> faces = {{0, 1, 2}};
        for (float side : {-900.0f, 900.0f})
            for (int i = 0; i < 6; ++i) {
                const uint32_t first = uint32_t(v.size());
                const Vec3 at{side + float(i) * 3, side / 10, side};
                v.insert(v.end(), {at, at + Vec3{1, 0, 0}, at + Vec3{0, 1, 1}});
                faces.push_back({first, first + 1, first + 2});
            }
        MakeModel("face", v, faces);
        HOBJECT h = scene.AddMesh("face", {0, 0, 0});
        Vec3 point;
        float t = 0;
        ASSERT_TRUE(SegmentTriangleHit(r.segment.from, r.segment.to, {0, 0, 0}, r.b, r.c, &point, &t));
        EXPECT_FALSE(PointInBox(point, Minimize(Minimize(Vec3{}, r.b), r.c), Maximize(Maximize(Vec3{}, r.b), r.c)));
        Query q(r.segment.from, r.segment.to);
        ASSERT_TRUE(q.Run());
        EXPECT_EQ(q.r.m_hObject, h);
        EXPECT_EQ(q.r.m_iFace, 0u);
    }
}

TEST(SegmentQueryTrees, AModelChangedBetweenPlacementsIsNotAnsweredFromItsOldTree) {
    CollisionScene scene;
    MakeTerrain("ground", 8, {});
    HOBJECT before = scene.AddMesh("ground", {0, 0, 0});
    // The same model, raised before it is placed again.
    plat::Mesh& model = *MeshMgr.FindMesh("ground")->m_pSystemMesh;
    for (uint32_t v = 0; v < model.GetNumVertices(); ++v)
        model.SetVec3(v, plat::DeclUsage::Position, model.Position(v) + Vec3{0, 50, 0});
    HOBJECT after = scene.AddMesh("ground", {200, 0, 0});
    Query first({45, 300, 35}, {45, -300, 35});
    ASSERT_TRUE(first.Run());
    EXPECT_EQ(first.r.m_hObject, before);
    Query second({245, 300, 35}, {245, -300, 35});
    ASSERT_TRUE(second.Run());
    EXPECT_EQ(second.r.m_hObject, after);
    EXPECT_FLOAT_EQ(second.r.m_vPoint.y, first.r.m_vPoint.y + 50);
}

TEST(SegmentQueryTrees, NumbersTooLargeForTheTreesStillGetTheWalksAnswers) {
    CollisionScene scene;
    MakeCutBox("cutbox");
    // Model coordinates past what the face tree's margins cover, and a mesh so
    // far out that the segments reaching it are past the object tree's.
    MakeModel("huge", {{-3e8f, 0, -3e8f}, {3e8f, 0, -3e8f}, {0, 0, 3e8f}, {0, 10, 0}}, {{0, 2, 1}, {0, 1, 3}});
    HOBJECT huge = scene.AddMesh("huge", {0, -50, 0});
    HOBJECT far = scene.AddMesh("cutbox", {2e8f, 0, 0});
    HOBJECT near = scene.AddMesh("cutbox", {0, 0, 0});
    struct Row {
        Vec3 from, to;
        HOBJECT object;
    } rows[] = {
        {{5, 100, 5}, {5, -100, 5}, near},
        {{300, 100, 5}, {300, -100, 5}, huge},
        {{2e8f + 5, 100, 5}, {2e8f + 5, -100, 5}, far},
        {{2e8f + 5, 100, 5}, {2e8f + 5, 100, 5}, nullptr},
    };
    for (const Row& r : rows) {
        Query q(r.from, r.to);
        EXPECT_EQ(q.Run(), r.object != nullptr);
        EXPECT_EQ(q.r.m_hObject, r.object);
    }
}

// Where a segment enters a turned box decides the order the meshes are
// searched in, so the query's own test must give the plain test's answers to
// the bit: boxes turned, tilted, stretched, flattened to a plane or a line, and
// segments through them, along their faces, from inside and past them.
TEST(SegmentQueryTrees, BoxEntryMatchesThePlainTestToTheBit) {
    Sequence s(99);
    std::vector<std::array<Vec3, 8>> boxes;
    for (int i = 0; i < 300; ++i) {
        Vec3 half{s.Next(0.5f, 60), s.Next(0.5f, 60), s.Next(0.5f, 60)};
        if (i % 10 == 1) half.y = 0;                // a plane
        if (i % 10 == 2) half.x = half.z = 0;       // a line
        if (i % 10 == 3) half = {1e-5f, 1e-5f, 1e-5f};   // a point: every triangle degenerate
        if (i % 10 == 4) half = half * 2e-4f;             // near the degenerate triangles' bound
        const Vec3 lo = -half, hi = half;
        std::array<Vec3, 8> corners;
        BoxCorners(lo, hi, corners.data());
        const Mat4 turn = MatrixRotationYawPitchRoll(s.Next(0, kTwoPi), s.Next(-1, 1), i % 3 == 0 ? 0.0f : s.Next(-1, 1));
        const Vec3 at{s.Next(-200, 200), s.Next(-50, 50), s.Next(-200, 200)};
        for (Vec3& c : corners) c = TransformPoint(c, turn) + at;
        boxes.push_back(corners);
    }
    int compared = 0, entered = 0;
    for (const auto& box : boxes) {
        const Vec3 middle = (box[0] + box[6]) * 0.5f;
        for (int k = 0; k < 40; ++k) {
            Vec3 from{s.Next(-300, 300), s.Next(-100, 100), s.Next(-300, 300)};
            Vec3 to = k % 4 == 0 ? middle : Vec3{s.Next(-300, 300), s.Next(-100, 100), s.Next(-300, 300)};
            if (k % 8 == 1) from = middle;                                 // from inside
            if (k % 8 == 2) to = from + (box[1] - box[0]) * 3.0f;          // along a face's edge
            if (k % 8 == 3) from = box[0], to = box[6];                    // corner to corner
            if (k % 8 == 5) to = from;                                     // a point
            float plainEntry = -1, entry = -2;
            const bool plain = PlainEntersObjectBox(from, to, box.data(), &plainEntry);
            const bool ours = SegmentEntersObjectBox(from, to, box.data(), &entry);
            ASSERT_EQ(ours, plain) << "box " << &box - boxes.data() << " segment " << k;
            if (plain) {
                ASSERT_EQ(std::bit_cast<uint32_t>(entry), std::bit_cast<uint32_t>(plainEntry))
                    << "box " << &box - boxes.data() << " segment " << k;
                entered += entry > 0 ? 1 : 0;
            }
            ++compared;
        }
    }
    // Both kinds of answer are common, so both are compared.
    EXPECT_GT(entered, compared / 10);
    EXPECT_LT(entered, compared * 9 / 10);
}

}  // namespace

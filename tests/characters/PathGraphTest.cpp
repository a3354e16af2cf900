// The navigation graph's octants, lookups and lists, and its thinning on
// hand-made grids whose list order decides what goes.
#include "characters/CPathMgr.h"
#include "engine/EEngine.h"
#include "tests/app/AppTestSupport.h"
#include "tests/characters/PathWorldSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

using pathworld::Places;

TEST(PathGraph, OctantsRunClockwiseFromPlusZAndBordersFallAsTheComparisonsSay) {
    struct Case {
        Vec3 direction;
        int octant;
    } cases[] = {
        // Inside each sector.
        {{0.2f, 0, 1}, 0}, {{1, 0, 0.2f}, 1}, {{1, 0, -0.2f}, 2}, {{0.2f, 0, -1}, 3},
        {{-0.2f, 0, -1}, 4}, {{-1, 0, -0.2f}, 5}, {{-1, 0, 0.2f}, 6}, {{-0.2f, 0, 1}, 7},
        // Borders: x == z and the axes.
        {{0, 0, 1}, 0}, {{1, 0, 1}, 1}, {{1, 0, 0}, 1}, {{1, 0, -1}, 3}, {{0, 0, -1}, 3},
        {{-1, 0, -1}, 5}, {{-1, 0, 0}, 6}, {{-1, 0, 1}, 6},
        // Height does not count; no horizontal part at all is octant 1.
        {{0.2f, 500, 1}, 0}, {{0, 0, 0}, 1}, {{0, -3, 0}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CPathMgr::Octant(&c.direction), c.octant)
            << c.direction.x << ", " << c.direction.y << ", " << c.direction.z;
    }
}

TEST(PathGraph, HeadingsAndAnglesMeetTheOctants) {
    for (int k = 0; k < CPathMgr::kOctants; ++k) {
        SCOPED_TRACE(k);
        const float angle = (float(k) + 0.5f) * kPi / 4;
        const Vec3 direction{3 * std::sin(angle), 7, 3 * std::cos(angle)};
        EXPECT_EQ(CPathMgr::Octant(&direction), k);
        EXPECT_NEAR(CPathMgr::HeadingOfDirection(&direction), angle, 1e-5f);
        EXPECT_EQ(CPathMgr::OctantOfAngle(CPathMgr::HeadingOfDirection(&direction)), k);
        EXPECT_EQ(CPathMgr::OctantOfAngle(angle + kTwoPi), k);
        EXPECT_EQ(CPathMgr::OctantOfAngle(angle - 2 * kTwoPi), k);
        // The sector holds its lower border.
        EXPECT_EQ(CPathMgr::OctantOfAngle(float(k) * kPi / 4 + 1e-5f), k);
    }
    EXPECT_EQ(CPathMgr::OctantOfAngle(0), 0);
    EXPECT_EQ(CPathMgr::OctantOfAngle(kTwoPi - 1e-4f), 7);
    const Vec3 none{};
    EXPECT_EQ(CPathMgr::HeadingOfDirection(&none), 0);
}

TEST(PathGraph, PointsAreTruncatedTowardZero) {
    Vec3 p{1.9f, -1.9f, 2.5f};
    CPathMgr::TruncatePoint(&p);
    EXPECT_EQ(p, (Vec3{1, -1, 2}));
}

class HandGraph : public ::testing::Test {
protected:
    // A place of the newest path at the head of its list.
    static strPlace* Add(strPath* path, const Vec3& pos) {
        strPlace* place = PathMgr.NewPlace();
        place->pos = pos;
        place->realpos = pos - Vec3{0, 56, 0};
        place->next = path->places;
        if (path->places) path->places->prev = place;
        path->places = place;
        return place;
    }
    test::AppTree tree;
};

// The box is closed below and open above on each axis (half sizes 24, 60, 24
// until a build sets 24, 55, 24).
TEST_F(HandGraph, APointIsInAPlacesBoxUpToButNotOnItsUpperFaces) {
    strPath* path = PathMgr.NewPath();
    strPlace* place = Add(path, {100, 56, 200});
    struct Case {
        Vec3 point;
        bool inside;
    } cases[] = {
        {{100, 56, 200}, true},     {{76, -4, 176}, true},       {{123.99f, 115.99f, 223.99f}, true},
        {{124, 56, 200}, false},    {{100, 116, 200}, false},    {{100, 56, 224}, false},
        {{75.99f, 56, 200}, false}, {{100, -4.01f, 200}, false}, {{100, 56, 175.99f}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PathMgr.FindPlaceInBox(path, &c.point), c.inside ? place : nullptr)
            << c.point.x << ", " << c.point.y << ", " << c.point.z;
    PathMgr.m_vBoxHalf = Vec3{24, 55, 24};
    const Vec3 above{100, 111, 200}, within{100, 110.5f, 200};
    EXPECT_FALSE(PathMgr.FindPlaceInBox(path, &above));
    EXPECT_EQ(PathMgr.FindPlaceInBox(path, &within), place);
}

TEST_F(HandGraph, LookupsFindPathsAndPlacesByIdPointAndSphere) {
    strPath* west = PathMgr.NewPath();
    west->CenterPos = {0, 0, 0};
    west->Radius = 100;
    west->m_pPath[0] = 1;
    strPlace* w0 = Add(west, {0, 56, 0});
    strPlace* w1 = Add(west, {96, 56, 0});
    strPath* east = PathMgr.NewPath();
    east->CenterPos = {1000, 0, 0};
    east->Radius = 100;
    east->m_pPath[0] = 2;
    strPlace* e0 = Add(east, {1000, 56, 0});

    EXPECT_EQ(PathMgr.FindPathById(1, 0, 0), west);
    EXPECT_EQ(PathMgr.FindPathById(2, 0, 1), nullptr);
    EXPECT_EQ(PathMgr.FindPlaceById(west, 1), w1);
    EXPECT_EQ(PathMgr.FindPlaceInFirstPath(0), e0);   // the newest path is the first
    const Vec3 exact{96, 56, 0}, near{96.5f, 56, 0};
    EXPECT_EQ(PathMgr.FindPlaceAt(west, &exact), w1);
    EXPECT_EQ(PathMgr.FindPlaceAt(west, &near), nullptr);

    // The nearest sphere's path is searched, the first one on a tie.
    const Vec3 inWest{10, 60, 0}, inEast{1010, 60, 0}, between{500, 56, 0}, farEast{5000, 56, 0};
    EXPECT_EQ(PathMgr.FindPlaceContaining(&inWest), w0);
    EXPECT_EQ(PathMgr.FindPlaceContaining(&inEast), e0);
    EXPECT_EQ(PathMgr.FindPlaceContaining(&between), nullptr);
    EXPECT_EQ(PathMgr.FindPlaceContaining(&farEast), nullptr);

    w0->neighbours[2] = w1;
    const Vec3 east3{1, 0, -0.1f};
    EXPECT_EQ(CPathMgr::Neighbour(w0, 2), w1);
    EXPECT_EQ(CPathMgr::NeighbourInDirection(w0, &east3), w1);
    EXPECT_EQ(CPathMgr::Neighbour(nullptr, 2), nullptr);
    EXPECT_EQ(CPathMgr::Neighbour(w0, 8), nullptr);
}

TEST_F(HandGraph, APathGoesWithItsGeneratorMesh) {
    pathworld::PathWorld world;
    HOBJECT mesh = world.Box({0, 0, 0}, {10, 10, 10});
    ASSERT_TRUE(mesh);
    strPath* paths[3];
    for (int i = 0; i < 3; ++i) {
        paths[i] = PathMgr.NewPath();
        Add(paths[i], {float(i), 0, 0});
    }
    paths[1]->m_pPath[0] = int32_t(mesh->m_Pesel.time);
    paths[1]->m_pPath[1] = int32_t(mesh->m_Pesel.random);
    paths[1]->m_pPath[2] = int32_t(mesh->m_Pesel.index);
    PathMgr.DeletePathOf(mesh);
    EXPECT_EQ(PathMgr.CountPaths(), 2);
    EXPECT_EQ(PathMgr.m_pPaths, paths[2]);
    EXPECT_EQ(paths[2]->next, paths[0]);
    EXPECT_EQ(paths[0]->prev, paths[2]);
    PathMgr.DeletePathOf(mesh);
    PathMgr.DeletePathOf(nullptr);
    EXPECT_EQ(PathMgr.CountPaths(), 2);
}

// A 5 x 5 grid of places 96 apart, every place linked to all its grid
// neighbours; `order` gives the cells (z * 5 + x) from the head of the list.
std::vector<strPlace*> MakeGrid(strPath* path, const std::vector<int>& order) {
    std::vector<strPlace*> cells(25);
    for (int cell : order) cells[size_t(cell)] = new strPlace;
    for (int cell = 0; cell < 25; ++cell) {
        strPlace* p = cells[size_t(cell)];
        p->id = cell;
        p->pos = {float(cell % 5) * 96, 56, float(cell / 5) * 96};
        for (int k = 0; k < CPathMgr::kOctants; ++k) {
            const Vec3 step = CPathMgr::OctantStep(k);
            const int x = cell % 5 + int(step.x), z = cell / 5 + int(step.z);
            if (x >= 0 && x < 5 && z >= 0 && z < 5) p->neighbours[k] = cells[size_t(z * 5 + x)];
        }
    }
    strPlace* prev = nullptr;
    for (int cell : order) {
        strPlace* p = cells[size_t(cell)];
        p->prev = prev;
        if (prev) prev->next = p;
        else path->places = p;
        prev = p;
    }
    return cells;
}

// Thinning clears the flag of every edge place and, in one pass in list order,
// of every place next to one cleared before it; what keeps its flag goes, its
// rows linked across it. So the list order decides what goes; whatever goes,
// every kept place links to the next kept place along each grid line.
TEST_F(HandGraph, ThinningRemovesThePlacesTheClearingDoesNotReachAndBridgesTheirRows) {
    const std::vector<int> interior = {6, 7, 8, 11, 12, 13, 16, 17, 18};
    const std::vector<int> ring = {6, 7, 8, 11, 13, 16, 17, 18};
    const std::vector<int> edges = {0, 1, 2, 3, 4, 5, 9, 10, 14, 15, 19, 20, 21, 22, 23, 24};
    auto join = [](std::vector<int> a, const std::vector<int>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    struct Case {
        const char* name;
        std::vector<int> order;
        std::set<int> removed;
    } cases[] = {
        {"interior first: only the outline stays", join(interior, edges), {6, 7, 8, 11, 12, 13, 16, 17, 18}},
        {"edges first: the clearing spreads over everything", join(edges, interior), {}},
        {"the centre before its ring", join(join(edges, {12}), ring), {12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathMgr.FreePaths();
        strPath* path = PathMgr.NewPath();
        const std::vector<strPlace*> cells = MakeGrid(path, c.order);
        PathMgr.PostProcesPath(path);
        const std::vector<strPlace*> kept = Places(path);
        ASSERT_EQ(kept.size(), 25 - c.removed.size());
        EXPECT_EQ(path->nextPlaceId, int(kept.size()));
        // The kept places in their old order.
        std::vector<int> order;
        for (int cell : c.order)
            if (!c.removed.count(cell)) order.push_back(cell);
        for (size_t i = 0; i < kept.size(); ++i) {
            ASSERT_EQ(kept[i]->id, order[i]);
            EXPECT_EQ(kept[i]->prev, i ? kept[i - 1] : nullptr);
        }
        for (strPlace* p : kept)
            for (int k = 0; k < CPathMgr::kOctants; ++k) {
                const Vec3 step = CPathMgr::OctantStep(k);
                int x = p->id % 5, z = p->id / 5;
                const strPlace* expected = nullptr;
                for (;;) {
                    x += int(step.x);
                    z += int(step.z);
                    if (x < 0 || x >= 5 || z < 0 || z >= 5) break;
                    if (!c.removed.count(z * 5 + x)) {
                        expected = cells[size_t(z * 5 + x)];
                        break;
                    }
                }
                EXPECT_EQ(p->neighbours[k], expected) << "place " << p->id << " octant " << k;
            }
    }
}

// Growth over steps can leave a place linking to another that links back to
// a third one. Thinning would free the other end and leave the link pointing
// at nothing: such a link is dropped first, the others stay as they are.
TEST_F(HandGraph, AOneWayLinkIsDroppedBeforeThinningFreesItsEnd) {
    // The interior first: it all goes.
    const std::vector<int> order = {6, 7, 8, 11, 12, 13, 16, 17, 18, 0,  1,  2,  3,
                                    4, 5, 9, 10, 14, 15, 19, 20, 21, 22, 23, 24};
    strPath* path = PathMgr.NewPath();
    const std::vector<strPlace*> cells = MakeGrid(path, order);
    // A place below the row z = 0 whose link in octant 0 reaches the interior
    // place 7, which links back to place 2.
    strPlace* stray = new strPlace;
    stray->id = 25;
    stray->pos = {2 * 96, 56 - 40, -96};
    stray->neighbours[0] = cells[7];
    strPlace* last = cells[24];
    last->next = stray;
    stray->prev = last;
    PathMgr.PostProcesPath(path);
    const std::vector<strPlace*> kept = Places(path);
    ASSERT_EQ(kept.size(), 17u);
    const std::set<const strPlace*> alive(kept.begin(), kept.end());
    for (const strPlace* p : kept)
        for (int k = 0; k < CPathMgr::kOctants; ++k)
            if (p->neighbours[k]) EXPECT_TRUE(alive.count(p->neighbours[k])) << "place " << p->id << " octant " << k;
    EXPECT_EQ(stray->neighbours[0], nullptr);
    EXPECT_EQ(cells[2]->neighbours[0], cells[22]) << "the two-way links are bridged as ever";
}

}  // namespace

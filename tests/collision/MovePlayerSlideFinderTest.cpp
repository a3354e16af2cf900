// The slide movement's finder kept along a walk: it follows the region, its
// list of the objects around is made again only when the region leaves the
// margin it was made with, and every gathering still holds exactly the
// triangles, in the same order, that a finder placed on the region just then
// would give. The world has a ramp, a wall, low steps, crates that move every
// frame in and out around the walker, skinned meshes placed near it and away
// again between their updates, and bodies further off.
#include "collision/EMovePlayerSlideInternal.h"
#include "tests/collision/MovePlayerSlideSupport.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace slidetest {
namespace {

constexpr float kStandY = 59.5f;
constexpr int kFrames = 240;
constexpr int kCrates = 6;
constexpr int kSkins = 2;

// What one frame of the walk left.
struct Outcome {
    Vec3 reached;
    bool standing = false;
    bool onGround = false;
    Vec3 groundNormal;
    bool operator==(const Outcome& o) const {
        return std::memcmp(&reached, &o.reached, sizeof reached) == 0 && standing == o.standing &&
               onGround == o.onGround && std::memcmp(&groundNormal, &o.groundNormal, sizeof groundNormal) == 0;
    }
};

bool SameTriangle(const CollisionTriangle& a, const CollisionTriangle& b) {
    const Vec3 x[6] = {a.vA, a.vB, a.vC, a.vNormal, a.vAABBmin, a.vAABBmax};
    const Vec3 y[6] = {b.vA, b.vB, b.vC, b.vNormal, b.vAABBmin, b.vAABBmax};
    return std::memcmp(x, y, sizeof x) == 0 && a.hObject == b.hObject;
}

class KeptFinderTest : public SlideTest {
protected:
    void Build() {
        level.AddBox("floor", {-1500, -40, -1500}, {1500, 0, 1500});
        level.AddRamp("ramp", 80, 280, -70, 70, 40);
        level.AddBox("wall", {-260, 0, -300}, {-240, 160, 300});
        for (int k = 0; k < 12; ++k) {
            const float x = -200 + float(k % 4) * 45, z = 120 + float(k / 4) * 45;
            level.AddBox("step", {x, 0, z}, {x + 25, 5 + float(k % 3) * 4, z + 25});
        }
        for (int k = 0; k < 64; ++k) {
            const float angle = float(k) * 2.39996f, radius = 900 + float(k % 6) * 100;
            const Vec3 at{radius * std::cos(angle), 0, radius * std::sin(angle)};
            level.AddBox("far", at - Vec3{20, 0, 20}, at + Vec3{20, 40, 20});
        }
        for (int i = 0; i < kCrates; ++i) m_Crates[i] = level.AddBox("crate", {-15, 0, -15}, {15, 30, 15});
        for (int i = 0; i < kSkins; ++i) m_Skins[i] = level.AddSkin({600, 40, float(i) * 100}, nullptr);
        MoveCrates(0);
    }

    // The crates circle the middle at 70 to 350 units, each at its own pace,
    // so they pass in and out of the walker's region.
    void MoveCrates(int frame) {
        for (int i = 0; i < kCrates; ++i) {
            const float angle = float(frame) * (0.02f + 0.01f * float(i)) + float(i);
            const float radius = 70 + float(i) * 56;
            const Vec3 at{radius * std::cos(angle), 15, radius * std::sin(angle)};
            Engine.SetObjectPosition(m_Crates[i], &at, false);
        }
        // A skinned mesh's box follows a placement at once, its finders'
        // lists only its next update: these are placed every few frames,
        // beside the walker or far off, and never updated.
        for (int i = 0; i < kSkins; ++i) {
            if ((frame + i * 3) % 7 != 0) continue;
            const bool near = (frame / 7 + i) % 2 == 0;
            const Vec3 walker = Player.StandingBody() ? Player.StandingBody()->m_vPosition : Vec3{};
            const Vec3 at = near ? walker + Vec3{40 - float(i) * 80, -20, 30} : Vec3{600, 40, float(i) * 100};
            Engine.SetObjectPosition(m_Skins[i], &at, false);
        }
    }

    // The frame's move: circles and sways that cross the ramp, the steps and
    // the crates' paths and run into the wall.
    static Vec3 StepOf(int frame) {
        const float t = float(frame);
        return Vec3{9 * std::cos(t * 0.031f), -4, 9 * std::sin(t * 0.047f)};
    }

    // What a finder placed on the slide's region now gathers, the player's
    // bodies left out as the move leaves them out.
    std::vector<CollisionTriangle> FreshGathering(const EMovePlayerSlide& s) {
        slide::CollisionBitOff own(Player.StandingBody(), Player.CrouchingBody());
        std::vector<CollisionTriangle> triangles(EMovePlayerSlide::kMaxTriangles);
        unsigned count = 0;
        CollisionMgr.CollectTrianglesInBox(&s.m_vRegionMin, &s.m_vRegionMax, &count, triangles.data(),
                                           EMovePlayerSlide::kMaxTriangles, EMovePlayerSlide::kMode);
        triangles.resize(std::min(count, EMovePlayerSlide::kMaxTriangles));
        return triangles;
    }

    // Walks the body from the middle for kFrames frames with `s`; with
    // `newFinderEachFrame` its finder is given back before every frame, so the
    // frame's first gathering places a new one.
    std::vector<Outcome> Walk(EMovePlayerSlide& s, HOBJECT body, bool newFinderEachFrame) {
        const Vec3 start{0, kStandY, 0};
        Engine.SetObjectPosition(body, &start, false);
        for (int i = 0; i < kSkins; ++i) {
            const Vec3 away{600, 40, float(i) * 100};
            Engine.SetObjectPosition(m_Skins[i], &away, false);
        }
        MoveCrates(0);
        std::vector<Outcome> outcomes;
        for (int frame = 0; frame < kFrames; ++frame) {
            if (newFinderEachFrame) {
                CollisionMgr.RemoveFinder(s.m_pFinder);
                s.m_pFinder = nullptr;
            }
            Outcome o;
            Step(s, body, StepOf(frame), &o.standing);
            o.reached = body->m_vPosition;
            o.onGround = s.IsOnGround();
            o.groundNormal = s.m_vGroundNormal;
            outcomes.push_back(o);
            MoveCrates(frame + 1);
        }
        return outcomes;
    }

    HOBJECT m_Crates[kCrates] = {};
    HOBJECT m_Skins[kSkins] = {};
};

TEST_F(KeptFinderTest, AKeptFinderGathersWhatANewFinderWouldAlongAWalk) {
    Build();
    HOBJECT body = level.AddPlayer({0, kStandY, 0});
    int remade = 0, differing = 0, withCrates = 0, withSkins = 0;
    Vec3 lastMin{}, lastMax{};
    for (int frame = 0; frame < kFrames; ++frame) {
        bool standing = false;
        Step(slide, body, StepOf(frame), &standing);
        ASSERT_NE(slide.m_pFinder, nullptr);
        // The list was made again when the margin box it was made with moved.
        if (!(slide.m_pFinder->vRefreshMin == lastMin && slide.m_pFinder->vRefreshMax == lastMax)) ++remade;
        lastMin = slide.m_pFinder->vRefreshMin;
        lastMax = slide.m_pFinder->vRefreshMax;

        const std::vector<CollisionTriangle> fresh = FreshGathering(slide);
        bool same = fresh.size() == slide.m_iNumTriangles;
        for (uint32_t i = 0; same && i < slide.m_iNumTriangles; ++i) same = SameTriangle(slide.m_pTriangles[i], fresh[i]);
        differing += same ? 0 : 1;
        bool crate = false;
        for (uint32_t i = 0; i < slide.m_iNumTriangles; ++i)
            for (HOBJECT c : m_Crates) crate = crate || slide.m_pTriangles[i].hObject == c;
        withCrates += crate ? 1 : 0;
        bool skin = false;
        for (uint32_t i = 0; i < slide.m_iNumTriangles; ++i)
            skin = skin || slide.m_pTriangles[i].hObject->m_nType == OT_SKINMESH;
        withSkins += skin ? 1 : 0;
        MoveCrates(frame + 1);
    }
    EXPECT_EQ(differing, 0);
    // The walk met the moving crates, so the kept list had to follow them.
    EXPECT_GT(withCrates, kFrames / 10);
    EXPECT_GT(withSkins, kFrames / 10);
    // Frames of about nine units stay inside the 65-unit margin most of the
    // time: the list is made again only now and then.
    EXPECT_LT(remade, kFrames / 4);
}

TEST_F(KeptFinderTest, TheWalkEndsAsWithANewFinderEveryFrame) {
    Build();
    HOBJECT body = level.AddPlayer({0, kStandY, 0});
    const std::vector<Outcome> kept = Walk(slide, body, false);
    EMovePlayerSlide renewed;
    const std::vector<Outcome> placedAnew = Walk(renewed, body, true);
    renewed.ReleaseFinder(true);
    ASSERT_EQ(kept.size(), placedAnew.size());
    int firstDifferent = -1;
    for (size_t i = 0; i < kept.size() && firstDifferent < 0; ++i)
        if (!(kept[i] == placedAnew[i])) firstDifferent = int(i);
    EXPECT_EQ(firstDifferent, -1);
    // The walk went somewhere: up the ramp or over the steps, not stuck.
    float highest = 0, farthest = 0;
    for (const Outcome& o : kept) {
        highest = std::max(highest, o.reached.y - kStandY);
        farthest = std::max(farthest, Length(Vec3{o.reached.x, 0, o.reached.z}));
    }
    EXPECT_GT(highest, 4.0f);
    EXPECT_GT(farthest, 100.0f);
}

}  // namespace
}  // namespace slidetest

// The partner sent to an object: its first leg by the Bezier path it is given,
// the three legs walked and run in order to the object, the phase it keeps on
// the way and takes on arrival, and the runs that do not start.
#include "tests/characters/MoveTestSupport.h"
#include "tests/characters/PathWorldSupport.h"
#include "tests/support/PostacMgrTestAccess.h"

#include "base/TextUtils.h"
#include "engine/EEngine.h"
#include "engine/ObjectParams.h"
#include "objects/EEngineObject.h"
#include "world/BezierMgr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using movetest::CallCount;
using movetest::MoveScene;

// A straight Bezier path of 400 along +X at z = 500, and one of half a unit.
constexpr const char* kPaths =
    "bezier_node trasa\nnr 1\npos 200 0 500\nksztalt1 333 0 500\nksztalt2 466 0 500\nnext_in_path_nr 2\n\n"
    "bezier_node trasa_koniec\nnr 2\npos 600 0 500\n\n"
    "bezier_node krotka\nnr 3\npos 0 0 900\nksztalt1 0.1 0 900\nksztalt2 0.3 0 900\nnext_in_path_nr 4\n\n"
    "bezier_node krotka_koniec\nnr 4\npos 0.5 0 900\n";
const Vec3 kBezierStart{200, 0, 500};
const Vec3 kCrate{800, 0, 800};

// How far apart seen from above (the partner ends standing on the crate).
float Flat(const Vec3& v) { return std::hypot(v.x, v.z); }

// A floor, a grid of places 96 apart over it (0 to 960 both ways), the crate
// the partner is sent to, the Bezier paths, and the partner at the grid's
// corner with a skinned body, in its phase "idzie" with "czeka" to take.
class RunScene : public MoveScene {
public:
    RunScene() {
        AddWall({-3000, -32, -3000}, {3000, 0, 3000});
        grid = gridtest::MakeGrid(11, 11);
        crate = AddTarget(kCrate);
        Engine.SetObjectName(crate, "skrzynka");
        Write("worlds/trasa.bzr", kPaths);
        EXPECT_TRUE(BezierMgr.LoadNodes("worlds\\trasa.bzr"));
        partner = &Soldier(grid.path, grid.at(0, 0));
        partner->pDsc->partner = true;
        partner->bPartner = true;
        partner->pActFaza = gridtest::AddPhase(*partner->pDsc, "idzie");
        gridtest::AddPhase(*partner->pDsc, "czeka");
        gridtest::AddPhase(*partner->pDsc, "inna");
        GiveBody(*partner);
        SetFeet(partner->hObject, left, right);
        PostacMgrTestAccess::UpdateFootsteps(partner);
        FrameTime(0.05f);
        NewLines();
    }

    // One frame of the run with the planted foot sliding `step`.
    void Frame(float step = 12) {
        left.z -= step;
        SetFeet(partner->hObject, left, right);
        PostacMgrTestAccess::PartnerUpdateRunTo(partner);
        PostacMgrTestAccess::SetPosition(partner, &partner->vPos, &partner->rotCurrent);
    }
    // Frames until the run ends (at most `limit`), each frame's leg kept.
    std::vector<int32_t> RunToTheEnd(int limit = 2000) {
        std::vector<int32_t> legs;
        for (int frame = 0; partner->bPartnerRunning && frame < limit; ++frame) {
            if (legs.empty() || legs.back() != partner->runToMode) legs.push_back(partner->runToMode);
            Frame();
        }
        return legs;
    }
    std::string Phase() const { return partner->pActFaza ? partner->pActFaza->name : "(none)"; }

    gridtest::Grid grid;
    HOBJECT crate = nullptr;
    strpostac* partner = nullptr;
    Vec3 left{-14, 8, 0}, right{14, 30, 0};
};

// The first leg goes to the start of a usable Bezier path, else straight to
// the object; either way its goal ends the route twice, the second time one
// unit on, so the walk ends on a short last segment.
TEST(PartnerRunTo, TheFirstLegGoesToTheBezierStartOrToTheObject) {
    struct Case {
        const char* bezier;
        int32_t mode;
        Vec3 goal;
    };
    const Case cases[] = {
        {"trasa", 0, kBezierStart},
        {"TRASA", 0, kBezierStart},
        {"", 2, kCrate},
        {"krotka", 2, kCrate},     // shorter than a unit
        {"nieznana", 2, kCrate},   // no such path
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.bezier);
        RunScene scene;
        strpostac& c = *scene.partner;
        const Vec3 start = c.vPos;
        PostacMgr.PartnerRunTo("skrzynka", k.bezier, "czeka");
        EXPECT_TRUE(c.bPartnerRunning);
        EXPECT_EQ(c.runToMode, k.mode);
        EXPECT_STREQ(c.runToMesh, "skrzynka");
        EXPECT_STREQ(c.runToPhase, "czeka");
        if (k.mode == 0) {
            EXPECT_STREQ(c.runToBezier, k.bezier);
            EXPECT_NEAR(c.runToBezierLen, 400.0, 0.5);
        }
        ASSERT_GE(c.pointCount, 4);
        EXPECT_TRUE(coltest::Near(c.points[c.pointCount - 2], k.goal));
        EXPECT_TRUE(coltest::Near(c.points[c.pointCount - 1], k.goal + Vec3{0, 0, 1}));
        EXPECT_TRUE(coltest::Near(c.vPos, start)) << "the walk starts where the partner stands";
        EXPECT_EQ(c.pointIndex, 0);
        EXPECT_TRUE(c.bMoving);
        EXPECT_EQ(c.fStepLen, 4);
        EXPECT_NEAR(c.fTargetDist, Length(kCrate - start), 1e-2f);
        EXPECT_EQ(scene.Phase(), "idzie") << "the phase stays while it runs";
    }
}

// The whole run: to the path's start, along the path, to the crate, and there
// the phase it was sent with. Phases it is given on the way do not take.
TEST(PartnerRunTo, TheRunGoesThroughItsLegsAndEndsInTheArrivalPhase) {
    RunScene scene;
    strpostac& c = *scene.partner;
    PostacMgr.PartnerRunTo("skrzynka", "trasa", "czeka");
    std::vector<int32_t> legs;
    float lowestOnPath = 1e9f, highestOnPath = -1e9f;
    for (int frame = 0; c.bPartnerRunning && frame < 2000; ++frame) {
        if (legs.empty() || legs.back() != c.runToMode) legs.push_back(c.runToMode);
        if (frame == 30) PostacMgr.SetFaza(&c, "inna", 0);
        scene.Frame();
        if (c.runToMode == 1) {
            EXPECT_NEAR(c.vPos.z, 500, 1.5f) << "on the Bezier path, frame " << frame;
            lowestOnPath = std::min(lowestOnPath, c.vPos.x);
            highestOnPath = std::max(highestOnPath, c.vPos.x);
            EXPECT_EQ(scene.Phase(), "idzie");
        }
    }
    EXPECT_EQ(legs, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_LT(lowestOnPath, 215.0f) << "the Bezier leg starts at its start";
    EXPECT_GT(highestOnPath, 585.0f) << "and runs to its end";
    EXPECT_FALSE(c.bPartnerRunning);
    EXPECT_FALSE(c.bMoving);
    EXPECT_EQ(scene.Phase(), "czeka");
    EXPECT_LT(Flat(c.vPos - kCrate), 2.0f);
    // Once there, phases take again.
    PostacMgr.SetFaza(&c, "inna", 0);
    EXPECT_EQ(scene.Phase(), "inna");
}

// Along the Bezier path the partner looks around once per 64 units run, and once at its end.
TEST(PartnerRunTo, AlongTheBezierItLooksAroundEverySixtyFourUnits) {
    RunScene scene;
    strpostac& c = *scene.partner;
    PostacMgr.PartnerRunTo("skrzynka", "trasa", "czeka");
    for (int frame = 0; c.runToMode != 1 && frame < 2000; ++frame) scene.Frame();
    ASSERT_EQ(c.runToMode, 1);
    movetest::Calls().clear();
    int frames = 0;
    while (c.runToMode == 1 && frames++ < 100) scene.Frame(10);
    // 400 units in steps of 10: 64, 128 ... 384 passed, then the end.
    EXPECT_EQ(CallCount("CPostacMgr::UpdateVisibility"), 7);
    EXPECT_GE(frames, 40);
    EXPECT_LE(frames, 41);
    EXPECT_EQ(c.runToMode, 2);
    EXPECT_TRUE(coltest::Near(c.points[c.pointCount - 1], kCrate)) << "the last leg ends at the crate";
}

// With no route over the graph the run still goes: the partner stands at the
// goal at once and takes its phase there.
TEST(PartnerRunTo, WithNoRouteThePartnerIsPutAtTheGoal) {
    RunScene scene;
    strpostac& c = *scene.partner;
    scene.grid.Isolate(0, 0);
    PostacMgr.PartnerRunTo("skrzynka", "", "czeka");
    EXPECT_TRUE(gridtest::EstimateScene::Has(scene.NewLines(), "Znalezienie sciezki do mesha FAILED!"));
    ASSERT_EQ(c.pointCount, 2);
    EXPECT_TRUE(coltest::Near(c.vPos, kCrate));
    scene.RunToTheEnd(10);
    EXPECT_FALSE(c.bPartnerRunning);
    EXPECT_EQ(scene.Phase(), "czeka");
    EXPECT_LT(Flat(c.vPos - kCrate), 2.0f);
}

// Sent to a crate, the partner does not end standing on its top: the walk
// ends on the floor beside it, at the graph's place nearest its middle, and
// there he takes the phase he was sent with. A goal he can stand in (a
// marker nothing collides with) stays the walk's end.
TEST(PartnerRunTo, SentToACrateThePartnerEndsOnTheFloorBesideIt) {
    RunScene scene;
    ASSERT_TRUE(pathworld::InstallBoxModel(CPathMgr::kProbeModel, pathworld::kProbeMin, pathworld::kProbeMax));
    PathMgr.OnEnterWorld();
    ASSERT_TRUE(PathMgr.m_hProbe);
    // A crate 64 high between the grid's places (768 and 864 both ways), its
    // object's position in its middle as the world's crates have it.
    constexpr float kLow = 800, kHigh = 840;
    scene.AddWall({kLow, 0, kLow}, {kHigh, 64, kHigh});
    const Vec3 middle{820, 32, 820};
    Engine.SetObjectName(scene.AddTarget(middle), "skrzynia_pelna");
    strpostac& c = *scene.partner;
    PostacMgr.PartnerRunTo("skrzynia_pelna", "", "czeka");
    ASSERT_TRUE(c.bPartnerRunning);
    scene.RunToTheEnd();
    EXPECT_FALSE(c.bPartnerRunning);
    EXPECT_EQ(scene.Phase(), "czeka");
    EXPECT_NEAR(c.vPos.y, 0.0f, 1.0f) << "on the floor, not on the crate's top at 64";
    const float clear = 20;   // most of a character's half width
    const bool beside = c.vPos.x < kLow - clear || c.vPos.x > kHigh + clear || c.vPos.z < kLow - clear ||
                        c.vPos.z > kHigh + clear;
    EXPECT_TRUE(beside) << c.vPos.x << ", " << c.vPos.z;
    EXPECT_LT(Flat(c.vPos - middle), 100.0f) << "next to the crate";

    // A run to a marker on the open floor that nothing collides with (as a
    // trigger's box) ends right at it.
    RunScene open;
    ASSERT_TRUE(pathworld::InstallBoxModel(CPathMgr::kProbeModel, pathworld::kProbeMin, pathworld::kProbeMax));
    PathMgr.OnEnterWorld();
    const Vec3 marker{620, 0, 620};   // between places, away from the solid crate
    Engine.SetObjectName(open.AddMesh("target", marker, NOINTERSECT), "znacznik");
    PostacMgr.PartnerRunTo("znacznik", "", "czeka");
    open.RunToTheEnd();
    EXPECT_EQ(open.Phase(), "czeka");
    EXPECT_LT(Flat(open.partner->vPos - marker), 2.0f);
}

// No partner, no place for it or no object: a line, and nothing starts.
TEST(PartnerRunTo, ARunThatCannotStartSaysWhy) {
    struct Case {
        const char* what;
        void (*spoil)(RunScene&);
        const char* object;
        const char* line;
    };
    const Case cases[] = {
        {"no partner", [](RunScene& s) { s.partner->bPartner = false; }, "skrzynka", "Nie znalazlem partnera!"},
        {"a dead partner", [](RunScene& s) { s.partner->bDead = true; }, "skrzynka", "Nie znalazlem partnera!"},
        {"a gone partner", [](RunScene& s) { s.partner->bGhost = true; }, "skrzynka", "Nie znalazlem partnera!"},
        {"no graph", [](RunScene&) { PathMgr.FreePaths(); }, "skrzynka", "Nie znalazlem place dla partnera!"},
        {"no object", [](RunScene&) {}, "beczka", "Nie ma mesha docelowego beczka"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        RunScene scene;
        k.spoil(scene);
        PostacMgr.PartnerRunTo(k.object, "trasa", "czeka");
        EXPECT_TRUE(gridtest::EstimateScene::Has(scene.NewLines(), k.line));
        EXPECT_FALSE(scene.partner->bPartnerRunning);
        EXPECT_EQ(scene.partner->runToMode, -1);
    }
}

// The object gone while the partner runs the Bezier path: the run ends at the path's end.
TEST(PartnerRunTo, AnObjectGoneOnTheWayEndsTheRunAtThePathsEnd) {
    RunScene scene;
    strpostac& c = *scene.partner;
    PostacMgr.PartnerRunTo("skrzynka", "trasa", "czeka");
    for (int frame = 0; c.runToMode != 1 && frame < 2000; ++frame) scene.Frame();
    Engine.SetObjectName(scene.crate, "zniknela");
    scene.RunToTheEnd();
    EXPECT_FALSE(c.bPartnerRunning);
    EXPECT_TRUE(gridtest::EstimateScene::Has(scene.NewLines(), "Nie ma mesha docelowego skrzynka"));
    EXPECT_NEAR(c.vPos.x, 599, 1.0f);
    EXPECT_EQ(scene.Phase(), "idzie");
}

// The partner is found in the table whoever else is there, the first living one.
TEST(PartnerRunTo, TheFirstLivingPartnerRuns) {
    RunScene scene;
    strpostac& other = gridtest::MakeCharacter(1, scene.grid.path, scene.grid.at(5, 5), "drugi");
    other.pDsc = scene.partner->pDsc;
    other.bPartner = true;
    scene.partner->bDead = true;
    PostacMgr.PartnerRunTo("skrzynka", "", "czeka");
    EXPECT_FALSE(scene.partner->bPartnerRunning);
    EXPECT_TRUE(other.bPartnerRunning);
}

// An object's action names the object, the path and the phase: its run starts.
TEST(PartnerRunTo, AnObjectsActionSendsThePartner) {
    RunScene scene;
    HOBJECT lever = scene.AddTarget({0, 0, 300});
    Engine.SetObjectName(lever, "dzwignia");
    ActionParams action;
    action.enabled = 1;
    CopyText(action.partnerRunsTo, sizeof action.partnerRunsTo, "skrzynka");
    CopyText(action.partnerUsesBezier, sizeof action.partnerUsesBezier, "trasa");
    CopyText(action.partnerPhaseOnTarget, sizeof action.partnerPhaseOnTarget, "czeka");
    Engine.SetActionParams(lever, &action);
    EngineObject.RunAction(lever, false);
    strpostac& c = *scene.partner;
    EXPECT_TRUE(c.bPartnerRunning);
    EXPECT_EQ(c.runToMode, 0);
    EXPECT_STREQ(c.runToBezier, "trasa");
    EXPECT_STREQ(c.runToPhase, "czeka");
}

}  // namespace

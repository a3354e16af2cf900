// Engine objects travelling Bezier paths, frame by frame with the frame time
// set by the test: speeds taken from the nodes, pauses, ramps, laps (one
// after the other and timed), node events, blockers, the orientation along the
// path, the first frame's start and hold, and the place after a saved game.
#include "level/GameAI.h"
#include "tests/objects/EngineObjectTestSupport.h"
#include "tests/support/EngineTestAccess.h"
#include "world/BezierMgr.h"
#include "tests/support/MemoryStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Flags = BezierMovingState;

// One node of a path written as a polyline: straight segments with their
// control points at the thirds.
struct Point {
    const char* name;
    Vec3 pos;
    std::string extra;   // more lines of the node's block
};

// Writes one node block for each point, numbered from 1 in list order, and links each to the next
// by number. With control points at one and two thirds of the span the curve is a straight line
// covered evenly: from x 0 to x 300 they lie at 100 and 200. An empty list gives an empty text.
std::string Polyline(const std::vector<Point>& points, bool closed) {
    std::string text;
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i) {
        const Point& p = points[i];
        char line[256];
        std::snprintf(line, sizeof line, "bezier_node %s\nnr %d\npos %g %g %g\n", p.name, int(i) + 1, p.pos.x, p.pos.y,
                      p.pos.z);
        text += line;
        // The extra lines go in before the shape lines, so they belong to this node's block; they
        // have to end with a newline or the next keyword joins them.
        text += p.extra;
        const bool last = i + 1 == n;
        // The last node of an open path gets neither control points nor a successor, which is what
        // makes it the end of the path.
        if (last && !closed) continue;
        // On a closed path the last node leads back to index 0, written as nr 1.
        const size_t next = last ? 0 : i + 1;
        const Vec3 span = points[next].pos - p.pos;
        const Vec3 k1 = p.pos + span / 3.0f, k2 = p.pos + span * (2.0f / 3.0f);
        std::snprintf(line, sizeof line, "ksztalt1 %g %g %g\nksztalt2 %g %g %g\nnext_in_path_nr %d\n", k1.x, k1.y,
                      k1.z, k2.x, k2.y, k2.z, int(next) + 1);
        text += line;
    }
    return text;
}

// How a mover travels. The lap limit 0 means no limit, and the period, in seconds from one lap's
// start to the next, matters to timed movers.
struct Settings {
    int laps = 0;
    bool timed = false;
    float period = 0;
    bool startsMoving = true;
    bool passesBlockers = true;
    float lookAhead = 64;
};

// A tree with one path file loaded and ready for its first frame. Tests add movers and targets
// first and then call Frames, because the first update after a load starts the objects instead of
// advancing them.
class MotionTree : public objtest::ObjectTree {
public:
    explicit MotionTree(const std::string& paths) {
        Write("worlds/trasa.bzr", paths);
        loaded = BezierMgr.LoadNodes("worlds\\trasa.bzr");
        // The first update clears this again. While it is set the update starts the movers, so
        // every distance in these tests counts one frame less than was run.
        Engine.SetBezierWorldLoaded(true);   // as after a world load
    }

    // The mover is created 100 units below the path, so a position on the path proves that the
    // engine put it there, and one that never found its start node still shows y -100.
    static HOBJECT AddMover(const char* start, const Settings& s = {}, const char* name = "winda") {
        HOBJECT h = AddAt(OT_MESH, {0, -100, 0});
        Engine.SetObjectName(h, name);
        Engine.SetBezierMoving(h, true, start, s.laps, 0, s.timed, s.period, s.startsMoving, false, s.passesBlockers,
                               s.lookAhead);
        return h;
    }
    // A named object far from the path, whose action a node may run.
    static void AddTarget(const char* name) {
        HOBJECT h = AddAt(OT_MESH, {0, -5000, 0});
        Engine.SetObjectName(h, name);
    }

    // Runs n updates of dt seconds each. A constant step makes distances countable: at speed 100
    // and the default 0.1 s, a frame is 10 units.
    static void Frames(int n, float dt = 0.1f) {
        EngineTestAccess::FrameTime() = dt;
        for (int i = 0; i < n; ++i) BezierMgr.UpdateMovingObjects();
    }

    static Vec3 Position(HOBJECT h) {
        Vec3 p;
        Engine.GetObjectPosition(h, &p);
        return p;
    }
    // An object that has not been turned looks along +z, so {0, 0, 1} stands for the untouched
    // orientation.
    static Vec3 Forward(HOBJECT h) {
        ERotation r;
        Engine.GetObjectRotation(h, &r);
        return r.forward;
    }

    bool loaded = false;
};

// Lines in the console buffer naming the action run on that object.
int ActionsRun(const std::string& object) {
    // Needs GameSettings.Debug set before the frames run, otherwise no such lines are printed. The
    // name is matched as a substring, so one target's name must not begin with another's, and
    // lines that have left the buffer are not counted.
    int n = 0;
    for (int i = 0; i < Console.kLines; ++i)
        if (Console.GetLine(i).find("EEngine: Odpalam akcje na " + object) != std::string::npos) ++n;
    return n;
}

void ExpectNear(const Vec3& a, const Vec3& b, float tolerance, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

// Positions come through the arc-length tables, whose samples lie 1/40000 of a
// segment apart: 0.025 units on the 1000-unit test segments.
constexpr float kSample = 0.05f;

// An open path of one segment along +x. Each values line carries the speed at its node; between
// the nodes the speed is interpolated.
std::string Straight(const char* startValues, const char* endValues, float length = 1000) {
    return Polyline({{"A", {0, 0, 0}, startValues}, {"B", {length, 0, 0}, endValues}}, false);
}

// --- speed ---

TEST(BezierMotion, SpeedComesFromTheNodesAfterAStandingFirstFrame) {
    struct Case {
        const char* start;
        const char* end;
        int frames;
        float x;
        bool stillMoving;
        const char* what;
    } const cases[] = {
        {"values 100\n", "values 100\n", 100, 990, true, "the first frame stands, then 10 units a frame"},
        {"values 100\n", "values 100\n", 101, 1000, false, "at the node after 10 s and one frame; one lap"},
        {"values 0\n", "values 100\n", 200, 0, true, "speed 0 at the start never moves"},
    };
    // Each case builds its own tree, so the standing first frame applies again: 100 frames move 99
    // times 10 units, to 990, and the 101st reaches the node at 1000 and ends the single lap.
    for (const Case& c : cases) {
        MotionTree tree(Straight(c.start, c.end));
        HOBJECT h = MotionTree::AddMover("A", Settings{.laps = 1});
        MotionTree::Frames(c.frames);
        ExpectNear(MotionTree::Position(h), Vec3{c.x, 0, 0}, kSample, c.what);
        EXPECT_EQ(h->m_Bezier.stateFlags[Flags::kMoving] != 0, c.stillMoving) << c.what;
    }
}

TEST(BezierMotion, SpeedGrowsLinearlyAlongTheSegment) {
    MotionTree tree(Straight("values 50\n", "values 200\n"));
    HOBJECT h = MotionTree::AddMover("A");
    for (int i = 0; i < 6; ++i) {
        MotionTree::Frames(10);
        const BezierMovingState& b = h->m_Bezier;
        // Speed depends on the distance covered, not on the time: 50 at the start, 125 at 500
        // units, 200 at the end. The expected value is taken from the object's own pathTime, which
        // is a distance, so the check holds however the frames add up.
        EXPECT_NEAR(b.value1, 50 + 150 * b.pathTime / 1000, 1e-3) << "after " << (i + 1) * 10 << " frames";
    }
}

TEST(BezierMotion, PauseNodeHoldsTheObjectThere) {
    MotionTree tree(Polyline({{"A", {0, 0, 0}, "values 100\n"},
                              {"B", {500, 0, 0}, "values 100\npause_in_node 1\npause_pause_time 2\n"},
                              {"C", {1000, 0, 0}, "values 100\n"}},
                             false));
    HOBJECT h = MotionTree::AddMover("A");
    MotionTree::Frames(51);   // 500 units after the standing first frame
    // Compared exactly, without the sampling tolerance: a pausing object sits on the node's own
    // position.
    EXPECT_EQ(MotionTree::Position(h), (Vec3{500, 0, 0}));
    EXPECT_EQ(h->m_Bezier.flag3, 1);
    MotionTree::Frames(19);
    EXPECT_EQ(MotionTree::Position(h), (Vec3{500, 0, 0})) << "still waiting after 1.9 s";
    // A pause is not a stop; the engine still reports the object as moving, and flag3 tells that
    // it waits.
    EXPECT_EQ(Engine.GetBezierMovingState(h), 1);
    MotionTree::Frames(3);
    EXPECT_GT(MotionTree::Position(h).x, 500.0f) << "on its way after 2.2 s";
    EXPECT_EQ(h->m_Bezier.flag3, 0);
}

// --- laps ---

TEST(BezierMotion, TimedLapsStartEveryPeriodAndStopAfterTheLast) {
    MotionTree tree(Straight("values 100\n", "values 100\n"));
    // The 1000 units take 10 s, so with a period of 30 s the object waits about 20 s at the end of
    // each pass.
    HOBJECT h = MotionTree::AddMover("A", Settings{.laps = 3, .timed = true, .period = 30});
    const BezierMovingState& b = h->m_Bezier;
    MotionTree::Frames(40, 0.5f);   // 20 s: the 10 s pass is over, waiting at the end
    EXPECT_EQ(MotionTree::Position(h), (Vec3{1000, 0, 0}));
    // flag2 is set while the object waits for its next period. The counter goes up when the next
    // pass begins, not when one ends, so it is still 0 here.
    EXPECT_EQ(b.flag2, 1);
    EXPECT_EQ(b.counter, 0);
    MotionTree::Frames(20, 0.5f);   // 30 s: the second pass begins
    EXPECT_EQ(b.counter, 1);
    EXPECT_EQ(b.flag2, 0);
    // The standing first frame counts towards the period: 60 frames of 0.5 s make the 30 s. The
    // frame that completes the period also advances the object, hence 50 units instead of 0.
    ExpectNear(MotionTree::Position(h), Vec3{50, 0, 0}, kSample, "half a second into the second pass");
    MotionTree::Frames(60, 0.5f);   // 60 s: the third
    EXPECT_EQ(b.counter, 2);
    // 29.5 s into the third period. The last pass also waits out its whole period before the
    // object stops, so it must still be moving here.
    MotionTree::Frames(59, 0.5f);
    EXPECT_NE(b.stateFlags[Flags::kMoving], 0) << "waiting at the end of the third pass";
    MotionTree::Frames(1, 0.5f);    // 90 s: 30 s after the third pass began
    EXPECT_EQ(b.stateFlags[Flags::kMoving], 0);
}

constexpr float kSide = 250;
// Corners in travel order, starting along +x and then turning to +z. Four sides of 250 make a lap
// of 1000 units, 10 s at speed 100; the extra lines go to A and B.
std::vector<Point> Square(const std::string& extraA = "", const std::string& extraB = "") {
    return {{"A", {0, 0, 0}, "values 100\n" + extraA},
            {"B", {kSide, 0, 0}, "values 100\n" + extraB},
            {"C", {kSide, 0, kSide}, "values 100\n"},
            {"D", {0, 0, kSide}, "values 100\n"}};
}

TEST(BezierMotion, ClosedPathWithoutALapLimitCirclesForEver) {
    MotionTree tree(Polyline(Square(), true));
    HOBJECT h = MotionTree::AddMover("A");
    const BezierMovingState& b = h->m_Bezier;
    MotionTree::Frames(351);   // 3500 units
    EXPECT_EQ(b.counter, 3);
    EXPECT_NE(b.stateFlags[Flags::kMoving], 0);
    // 350 moving frames of 10 units are three laps and 500 units, and only the remainder is kept.
    EXPECT_NEAR(b.pathTime, 500, 0.01);   // wrapped each lap
    Vec3 expected, direction;
    // The mover is compared with the path function at its own distance, using the same look-ahead
    // of 64 as the settings' default. The next check ties that function to the geometry: 500 units
    // are two sides, which is corner C.
    BezierMgr.GetPathPoint("A", b.pathTime, &expected, &direction, 64);
    ExpectNear(MotionTree::Position(h), expected, 1e-3f, "on the path at the wrapped distance");
    ExpectNear(expected, Vec3{kSide, 0, kSide}, kSample, "half way round");
}

// --- node events ---

TEST(BezierMotion, OnePassOnAnOpenPathFiresItsNodesOnEveryLap) {
    MotionTree tree(Polyline({{"A", {0, 0, 0}, "values 100\ngive_action_to_mesh lampa_a\n"},
                              {"B", {500, 0, 0}, "values 100\ngive_action_to_mesh lampa_b\ngameai_set przejazd\n"},
                              {"C", {1000, 0, 0}, "values 100\ngive_action_to_mesh lampa_c\n"}},
                             false));
    GameSettings.Debug = 1;   // the engine names every action it runs
    for (const char* name : {"lampa_a", "lampa_b", "lampa_c"}) MotionTree::AddTarget(name);
    HOBJECT h = MotionTree::AddMover("A", Settings{.laps = 3});
    // 399 moving frames would cover 3990 units, more than the 3000 of three passes, so the object
    // has stopped by itself and no further node can fire.
    MotionTree::Frames(400);
    EXPECT_EQ(h->m_Bezier.stateFlags[Flags::kMoving], 0);
    EXPECT_EQ(h->m_Bezier.counter, 0);   // a stop clears the count
    // The start node fires as well, on the first start and on each return to it, so all three
    // nodes give the same count.
    EXPECT_EQ(ActionsRun("lampa_a"), 3);
    EXPECT_EQ(ActionsRun("lampa_b"), 3);
    EXPECT_EQ(ActionsRun("lampa_c"), 3);
    EXPECT_TRUE(GameAI.IsVariableSet("przejazd"));
}

TEST(BezierMotion, NodesCrossedWithinAFrameFireOnlyOnePassAfterTheOther) {
    struct Case {
        bool timed;
        int crossed;   // actions of B and C, the nodes passed over in one frame
    } const cases[] = {{false, 2}, {true, 0}};
    // One frame of 1 s covers 100 units, from A past B, C and D at 10, 20 and 30. Without timing,
    // every node crossed fires; a timed mover fires just the node whose segment it lands on, D.
    for (const Case& c : cases) {
        MotionTree tree(Polyline({{"A", {0, 0, 0}, "values 100\n"},
                                  {"B", {10, 0, 0}, "values 100\ngive_action_to_mesh lampa_b\n"},
                                  {"C", {20, 0, 0}, "values 100\ngive_action_to_mesh lampa_c\n"},
                                  {"D", {30, 0, 0}, "values 100\ngive_action_to_mesh lampa_d\n"},
                                  {"E", {1000, 0, 0}, "values 100\n"}},
                                 false));
        GameSettings.Debug = 1;
        for (const char* name : {"lampa_b", "lampa_c", "lampa_d"}) MotionTree::AddTarget(name);
        MotionTree::AddMover("A", Settings{.timed = c.timed, .period = 100});
        MotionTree::Frames(2, 1.0f);   // 100 units in the second frame: onto D's segment
        EXPECT_EQ(ActionsRun("lampa_b") + ActionsRun("lampa_c"), c.crossed) << "timed " << c.timed;
        EXPECT_EQ(ActionsRun("lampa_d"), 1) << "timed " << c.timed;
    }
}

// --- blockers ---

TEST(BezierMotion, BlockerStopsAtItsNodeFacingTheNextOncePerStart) {
    MotionTree tree(Polyline(Square("", "blocker 1\n"), true));
    HOBJECT h = MotionTree::AddMover("A", Settings{.passesBlockers = false});
    const BezierMovingState& b = h->m_Bezier;
    // Without the blocker 59 moving frames would cover 590 units, far beyond B at 250.
    MotionTree::Frames(60);
    EXPECT_EQ(MotionTree::Position(h), (Vec3{kSide, 0, 0}));
    // It arrived along +x, so facing +z shows that the orientation is taken from the segment
    // ahead.
    ExpectNear(MotionTree::Forward(h), Vec3{0, 0, 1}, 1e-5f, "facing C");
    EXPECT_EQ(Engine.GetBezierMovingState(h), 0);
    EXPECT_EQ(b.stateFlags[Flags::kAtBlocker], 1);

    // Held at a blocker, a speed-up needs the object to pass blockers.
    Engine.SpeedUpBezierMoving(h, 0);
    MotionTree::Frames(5);
    EXPECT_EQ(MotionTree::Position(h), (Vec3{kSide, 0, 0}));
    // Passing is allowed for this one call and withdrawn before the next frame. The blocker met
    // again on the second lap is therefore passed because it has already held the object since its
    // start, not because of the option.
    Engine.SetBezierOption3(h, true);
    Engine.SpeedUpBezierMoving(h, 0);
    Engine.SetBezierOption3(h, false);
    // From 250 these frames lead to about 1750 units, one lap and some 750, whereas B comes up
    // again at 1250.
    MotionTree::Frames(150);   // on, and past the blocker again on the next lap
    EXPECT_EQ(b.counter, 1);
    EXPECT_GT(MotionTree::Position(h).z, 0.0f) << "beyond B on the second lap";
    EXPECT_EQ(b.stateFlags[Flags::kAtBlocker], 0);

    // A new start counts the blockers afresh.
    Engine.StopBezierMoving(h);
    Engine.StartBezierMoving(h);
    MotionTree::Frames(60);
    EXPECT_EQ(MotionTree::Position(h), (Vec3{kSide, 0, 0}));
    EXPECT_EQ(b.stateFlags[Flags::kAtBlocker], 1);
}

TEST(BezierMotion, ObjectThatPassesBlockersOnlyLosesAFramesAdvance) {
    MotionTree tree(Polyline(Square("", "blocker 1\n"), true));
    HOBJECT h = MotionTree::AddMover("A");
    MotionTree::Frames(40);
    // 39 moving frames give 390 units, 250 to B and 140 beyond. The 25th of them ends exactly on
    // B, so being set on the node costs no distance here.
    ExpectNear(MotionTree::Position(h), Vec3{kSide, 0, 140}, kSample, "held at B for its frame, then on");
    EXPECT_EQ(h->m_Bezier.stateFlags[Flags::kAtBlocker], 0);
}

// --- ramps and the first frame ---

TEST(BezierMotion, SlowDownScalesTheSpeedAndHoldsThenSpeedUpRampsFromNothing) {
    MotionTree tree(Straight("values 100\n", "values 100\n", 10000));
    HOBJECT h = MotionTree::AddMover("A");
    // A binary fraction, so sixteen steps add up to exactly 2 s and the frame on which a ramp ends
    // does not depend on rounding.
    constexpr float kStep = 0.125f;   // 16 frames a ramp, the timers exact
    MotionTree::Frames(11, kStep);
    const float before = MotionTree::Position(h).x;
    Engine.SlowDownBezierMoving(h, 2);
    MotionTree::Frames(8, kStep);
    // The states seen in this test are 2 while slowing down, 0 stopped, 3 while speeding up and 1
    // at full speed.
    EXPECT_EQ(Engine.GetBezierMovingState(h), 2);
    MotionTree::Frames(9, kStep);
    EXPECT_EQ(Engine.GetBezierMovingState(h), 0);
    const float held = MotionTree::Position(h).x;
    // The factor is lowered before the step is taken, so the sum is 120/16 of 12.5 units, 93.75.
    // The speed-up below also changes it first and gives 136/16, 106.25.
    EXPECT_NEAR(held - before, 93.75, 2 * kSample) << "12.5 units a frame times 15/16, 14/16 ... 0";
    MotionTree::Frames(10, kStep);
    EXPECT_EQ(MotionTree::Position(h).x, held);

    Engine.SpeedUpBezierMoving(h, 2);
    MotionTree::Frames(16, kStep);
    EXPECT_EQ(Engine.GetBezierMovingState(h), 3);
    EXPECT_NEAR(MotionTree::Position(h).x - held, 106.25, 2 * kSample) << "12.5 units a frame times 1/16, 2/16 ... 1";
    MotionTree::Frames(2, kStep);
    EXPECT_EQ(Engine.GetBezierMovingState(h), 1);
}

TEST(BezierMotion, FirstFrameStartsTheObjectsAndHoldsThoseThatWait) {
    MotionTree tree(Straight("values 100\n", "values 100\n"));
    HOBJECT waits = MotionTree::AddMover("A", Settings{.startsMoving = false}, "czeka");
    // No node is called brak, so this mover is marked as started but does not move, and it stays
    // where it was created.
    HOBJECT lost = MotionTree::AddMover("brak", Settings{}, "zgubiony");
    MotionTree::Frames(1);
    EXPECT_FALSE(Engine.BezierWorldLoaded());
    EXPECT_EQ(waits->m_Bezier.stateFlags[Flags::kStarted], 1);
    EXPECT_EQ(lost->m_Bezier.stateFlags[Flags::kStarted], 1);
    EXPECT_EQ(lost->m_Bezier.stateFlags[Flags::kMoving], 0);
    MotionTree::Frames(30);
    // A mover that waits is still placed on its start node by the first frame, up from y -100.
    EXPECT_EQ(MotionTree::Position(waits), (Vec3{0, 0, 0}));
    EXPECT_EQ(Engine.GetBezierMovingState(waits), 0);
    EXPECT_EQ(MotionTree::Position(lost), (Vec3{0, -100, 0}));

    // A speed-up also sets a waiting object going. The ramp of 1 s covers about 55 units and the
    // two seconds after it 200, well over the 100 asked for.
    Engine.SpeedUpBezierMoving(waits, 1);
    MotionTree::Frames(30);
    EXPECT_GT(MotionTree::Position(waits).x, 100.0f);
}

// --- orientation ---

TEST(BezierMotion, DontFollowSegmentKeepsTheOrientation) {
    MotionTree tree(Polyline({{"A", {0, 0, 0}, "values 100\ndont_follow 1\n"},
                              {"B", {500, 0, 0}, "values 100\n"},
                              {"C", {1000, 0, 0}, "values 100\n"}},
                             false));
    HOBJECT h = MotionTree::AddMover("A");
    // 290 units, still on A's segment, where the heading must not be applied although the path
    // runs along +x; the next 30 frames lead to 590, on B's.
    MotionTree::Frames(30);
    ExpectNear(MotionTree::Forward(h), Vec3{0, 0, 1}, 1e-6f, "as it stood");
    MotionTree::Frames(30);
    ExpectNear(MotionTree::Forward(h), Vec3{1, 0, 0}, 1e-5f, "along B's segment");
}

TEST(BezierMotion, TurnsApplyStartThenNodeThenHeading) {
    // Yawed a quarter turn before it starts, on a path along +z whose node
    // pitches a quarter turn: start orientation first, then the node's turn,
    // leaves the nose on +x; the other order would point it down.
    MotionTree tree(Polyline({{"A", {0, 0, 0}, "values 100\nfixed_rotation 90 0 0\n"}, {"B", {0, 0, 1000}, ""}},
                             false));
    HOBJECT h = MotionTree::AddMover("A");
    // Radians here, degrees in the node's line. The yaw brings the nose from +z to +x, the axis
    // the pitch turns about, so the pitch leaves it there. Pitched first, the nose would be
    // vertical and the yaw could not move it.
    const ERotation yawed(kPi / 2, 0, 0);
    Engine.SetObjectRotation(h, &yawed);
    MotionTree::Frames(5);
    ExpectNear(MotionTree::Forward(h), Vec3{1, 0, 0}, 1e-5f, "start, then node");
}

// --- after a saved game ---

TEST(BezierMotion, PlaceMovingObjectsPutsThemBackWithoutChangingState) {
    MotionTree tree(Polyline(Square(), true));
    HOBJECT h = MotionTree::AddMover("A");
    MotionTree::Frames(40);
    const BezierMovingState before = h->m_Bezier;
    const Vec3 there = MotionTree::Position(h);
    const Vec3 away{0, 500, 0};
    Engine.SetObjectPosition(h, &away);
    // Derives the place from the saved path state alone, without advancing it. The same distance
    // gives the same point, so the position is compared exactly, and the next frame can go on as
    // if nothing had happened.
    BezierMgr.PlaceMovingObjects();
    EXPECT_EQ(MotionTree::Position(h), there);
    EXPECT_EQ(h->m_Bezier.pathTime, before.pathTime);
    EXPECT_EQ(h->m_Bezier.value1, before.value1);
    EXPECT_EQ(h->m_Bezier.triggerNode, before.triggerNode);
    EXPECT_EQ(h->m_Bezier.value4, before.value4);
}

TEST(BezierMotion, SavedGameKeepsTheNodeTheObjectTravelsFrom) {
    MotionTree tree(Polyline(Square(), true));
    HOBJECT h = MotionTree::AddMover("A");
    h->m_bWorldObject = 1;
    MotionTree::Frames(40);   // on B's segment
    BezierNode* b = BezierMgr.FindNode("B");
    // 390 units lie between B at 250 and C at 500. triggerNode follows the segment being
    // travelled, while currentNode remains the path's start, A.
    ASSERT_EQ(h->m_Bezier.triggerNode, b);

    test::MemoryStream f;
    Engine.Save(f);
    f.Rewind();
    ASSERT_GE(f.Bytes().size(), size_t(1 + 2592 + 4));
    const uint8_t* bytes = f.Bytes().data() + 1 + 2592;
    // The node is saved as its number, four bytes with the lowest first, since a pointer would
    // mean nothing after loading. The size check above must come before these raw reads.
    EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24, b->nr);

    // Both pointers are cleared so that finding them set again proves that loading resolved them
    // from the file.
    h->m_Bezier.triggerNode = nullptr;
    h->m_Bezier.currentNode = nullptr;
    f.Rewind();
    ASSERT_TRUE(Engine.Load(f));
    EXPECT_EQ(h->m_Bezier.triggerNode, b);
    EXPECT_EQ(h->m_Bezier.currentNode, BezierMgr.FindNode("A"));
}

}  // namespace

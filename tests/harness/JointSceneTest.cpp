// The sample room's joined bodies, run headless by zorv-harness and judged by
// their report lines: a lamp hung from a hook under the ceiling and two crates
// chained one below the other from a second hook, both held a little aside and
// asleep above a crate on the floor. Left alone they stay so; the player
// strafing right pushes the crate below, which wakes them, and they swing down
// to hang straight, every joint holding, solved joint by joint or as one system.
#include "tests/support/HarnessRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Point {
    double x = 0, y = 0, z = 0;
};

double Distance(const Point& a, const Point& b) { return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z); }

// Where worlds\test.w places the joined bodies.
const std::map<std::string, Point>& WorldFilePlaces() {
    static const std::map<std::string, Point> places = {
        {"hanging_lamp", {110.452365, 109.873844, 285}},
        {"chain_crate1", {101.717791, 169.090374, 240}},
        {"chain_crate2", {104.380226, 108.110583, 240}},
    };
    return places;
}

// The joints as "A B" with their gaps.
const std::vector<std::string>& WorldFileJoints() {
    static const std::vector<std::string> joints = {"hanging_lamp lamp_hook", "chain_crate1 chain_hook",
                                                    "chain_crate2 chain_crate1"};
    return joints;
}

struct Report {
    std::map<std::string, Point> bodies;
    std::map<std::string, int> asleep;
    std::map<std::string, double> gaps;
};

Report Read(const std::string& out) {
    Report r;
    std::istringstream lines(out);
    for (std::string text; std::getline(lines, text);) {
        std::istringstream words(text);
        std::string kind, a, b, key;
        words >> kind;
        if (kind == "body") {
            Point p;
            int asleep = -1;
            words >> a >> p.x >> p.y >> p.z >> key >> asleep;
            if (words && key == "asleep") r.bodies[a] = p, r.asleep[a] = asleep;
        } else if (kind == "joint") {
            double gap = -1;
            words >> a >> b >> key >> gap;
            if (words && key == "gap") r.gaps[a + " " + b] = gap;
        }
    }
    return r;
}

std::vector<std::string> SceneArgs(test::SampleDataCopy& copy, std::vector<std::string> more) {
    more.push_back("--undrawn");   // judged by the report alone
    return test::SampleRoomArgs(copy.Root().string(), more);
}

TEST(JointScene, LeftAloneTheJoinedBodiesSleepWhereTheWorldFileHangsThem) {
    test::SampleDataCopy copy;
    const test::HarnessOutcome o = test::RunHarness(SceneArgs(copy, {"--seconds", "2"}));
    ASSERT_EQ(o.status, 0) << o.err;
    const Report r = Read(o.out);
    for (const auto& [name, place] : WorldFilePlaces()) {
        ASSERT_TRUE(r.bodies.count(name)) << name << " has a body\n" << o.out;
        EXPECT_EQ(r.asleep.at(name), 1) << name;
        EXPECT_LT(Distance(r.bodies.at(name), place), 0.01) << name;
    }
    // Each was placed with its anchor on its partner's.
    for (const std::string& joint : WorldFileJoints()) {
        ASSERT_TRUE(r.gaps.count(joint)) << joint << "\n" << o.out;
        EXPECT_LT(r.gaps.at(joint), 0.01) << joint;
    }
}

TEST(JointScene, StruckFromBelowTheLampAndTheChainSwingAndHoldTogether) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"joint by joint", {"--hold", "right:2", "--seconds", "10"}},
        {"as one system", {"--hold", "right:2", "--seconds", "10", "--global-joints"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::SampleDataCopy copy;
        const test::HarnessOutcome o = test::RunHarness(SceneArgs(copy, c.args), std::chrono::minutes(10));
        ASSERT_EQ(o.status, 0) << o.err;
        const Report r = Read(o.out);
        ASSERT_EQ(r.gaps.size(), WorldFileJoints().size()) << o.out;
        for (const std::string& joint : WorldFileJoints()) {
            ASSERT_TRUE(r.gaps.count(joint)) << joint << "\n" << o.out;
            EXPECT_LT(r.gaps.at(joint), 2.0) << joint;
        }
        for (const auto& [name, place] : WorldFilePlaces()) {
            ASSERT_TRUE(r.bodies.count(name)) << name << "\n" << o.out;
            const Point& now = r.bodies.at(name);
            EXPECT_GT(Distance(now, place), 2.0) << name << " moved";
            // None has fallen away from its hook.
            EXPECT_GT(now.y, 64.0) << name << " hangs above the crate below";
        }
        ASSERT_TRUE(r.bodies.count("bumper")) << o.out;
        EXPECT_GT(r.bodies.at("bumper").x, 120.0) << "the crate below was pushed";
    }
}

}   // namespace

// zorv-harness's --input: events in the wrong form or naming no key are
// refused before anything runs, and keys and buttons named either way reach
// the game through the event queue at their frames; the report tells the
// menu's state and the world loaded.
#include "tests/support/HarnessRun.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using test::HarnessOutcome;

class HarnessInput : public ::testing::Test {
protected:
    std::string Data() const { return m_copy.Root().string(); }
    test::SampleDataCopy m_copy;
};

TEST_F(HarnessInput, RefusesEventsItCannotSend) {
    const std::string form = "--input needs FRAME:EVENT";
    struct Case {
        std::string input;
        std::string error;
    } cases[] = {
        {"key:P", form},
        {"x:key:P", form},
        {"-1:key:P", form},
        {"1000001:key:P", form},
        {"3:key", form},
        {"3:key:", form},
        {"3:down:" + std::string(64, 'x'), form},
        {"3:point:512", form},
        {"3:point:512,", form},
        {"3:point:1025,0", form},
        {"3:point:0,768.5", form},
        {"3:point:-1,0", form},
        {"3:point:a,b", form},
        {"3:press:P", "--input: no event named \"press\""},
        {"3::P", "--input: no event named \"\""},
        // Names are looked up once the program is up: the key pages' names
        // come from the text keys.
        {"3:key:Flyy", "--input: no key is named \"Flyy\""},
        {"3:down:Left Mouse", "--input: no key is named \"Left Mouse\""},
        {"3:up:mice", "--input: no key is named \"mice\""},
    };
    for (const Case& c : cases) {
        const HarnessOutcome o =
            test::RunHarness({"--data", Data(), "--world", "worlds\\test.w", "--frames", "1", "--input", c.input});
        EXPECT_NE(o.status, 0) << c.input;
        EXPECT_NE(o.err.find(c.error), std::string::npos) << c.input << ": " << o.err;
        EXPECT_TRUE(o.out.empty()) << c.input;
    }
}

// One run in the sample room, the player at its start point (0, 240 along Z)
// facing +Z: a tap of the strafe key by its SDL name moves him a step left,
// the forward key (the arrow, its second key) held by the key pages' name
// and let go by SDL's walks him forward for half a second, and Escape then opens the menu, which holds the
// game still. The report ends with the menu and the world. Judged by its
// report alone, the run reaches no pixel.
TEST_F(HarnessInput, KeysReachTheGameAtTheirFramesByEitherName) {
    const HarnessOutcome o = test::RunHarness(test::SampleRoomArgs(
        Data(), {"--frames", "90", "--input", "0:key:a", "--input", "10:down:Up Arrow", "--input", "35:up:up", "--input",
                 "40:key:left mouse button", "--input", "60:key:Escape", "--undrawn"}));
    ASSERT_EQ(o.status, 0) << o.err;
    float x = 0, y = 0, z = 0;
    ASSERT_EQ(std::sscanf(o.out.c_str(), "player %f %f %f", &x, &y, &z), 3) << o.out;
    EXPECT_LT(x, -0.5f) << "the tap moved him left";
    EXPECT_GT(x, -40.0f) << "for a frame, not on";
    // Half a second at a run of about 300 units a second, starting and
    // stopping within a few frames.
    EXPECT_GT(z, 240.0f + 90.0f);
    EXPECT_LT(z, 240.0f + 200.0f);
    const size_t weapon = o.out.find("\nweapon ");
    ASSERT_NE(weapon, std::string::npos) << o.out;
    const size_t shots = o.out.find(" shots ", weapon);
    ASSERT_NE(shots, std::string::npos) << o.out;
    EXPECT_GE(std::atoi(o.out.c_str() + shots + 7), 1) << "the fire button, by the key pages' name of the mouse button";
    EXPECT_NE(o.out.find("\nmenu 1 page 0\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\nworld worlds\\test.w\n"), std::string::npos) << o.out;
}

} // namespace

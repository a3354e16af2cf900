// The test fixture of the slide movement tests: the engine and console up on a
// temp data tree, a fixture level in place of the collision manager, and a
// movement object of the test's own that asks that level.
#pragma once
#include "tests/collision/MovePlayerSlideFixture.h"
#include "tests/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

namespace slidetest {

class SlideTest : public ::testing::Test, public test::EngineTree {
protected:
    SlideTest() { slide.SetNeighbours(&level); }

    // Whether a console line (among the newest `lines`) is exactly `text`.
    static bool ConsoleHas(const std::string& text, int lines = 16) {
        for (int i = 0; i < lines; ++i)
            if (Line(i) == text) return true;
        return false;
    }
    static int ConsoleCount(const std::string& text, int lines = 32) {
        int n = 0;
        for (int i = 0; i < lines; ++i) n += Line(i) == text ? 1 : 0;
        return n;
    }

    SlideLevel level;
    EMovePlayerSlide slide;
};

inline constexpr Vec3 kSmallMin{-8, -8, -8}, kSmallMax{8, 8, 8};

}  // namespace slidetest

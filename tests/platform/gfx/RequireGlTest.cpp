// REQUIRE_GL fails a test that has no OpenGL device; it never skips it.
#include "tests/support/RequireGl.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

struct NoDevice {
    void* device = nullptr;
};

void DrawWithoutGl() {
    REQUIRE_GL(NoDevice{});
    ADD_FAILURE() << "went on past REQUIRE_GL";
}

TEST(RequireGl, WithoutADeviceTheTestFailsAndStops) {
    EXPECT_FATAL_FAILURE(DrawWithoutGl(), "no OpenGL device could be made");
}

} // namespace

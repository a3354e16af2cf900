// REQUIRE_GL(gl): a test (or its SetUp) that draws with OpenGL stops with a
// failure when no OpenGL device could be made. It never skips: a machine
// without GL must not pass for one that drew the pictures. `gl` is anything
// with a `device` pointer (the tests' GlDevice).
#pragma once
#include <gtest/gtest.h>

#define REQUIRE_GL(gl)                                                      \
    do {                                                                    \
        if (!(gl).device) GTEST_FAIL() << "no OpenGL device could be made"; \
    } while (0)

// Reading the debug drawings' pictures back: how many columns of a region hold
// a pixel of the colour looked for.
#pragma once
#include "tests/platform/gfx/GfxFixture.h"

#include <cstdint>
#include <vector>

namespace debugpicture {

// Columns of the region [x0, x1) x [y0, y1) holding at least one pixel whose
// colour (alpha left out) passes the test.
template <class Test>
int ColumnsWith(const gfxtest::GlDevice& gl, const std::vector<uint32_t>& px, int x0, int y0, int x1, int y1,
                Test test) {
    int columns = 0;
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y)
            if (test(gl.At(px, uint32_t(x), uint32_t(y)) & 0xFFFFFF)) {
                ++columns;
                break;
            }
    return columns;
}

}  // namespace debugpicture

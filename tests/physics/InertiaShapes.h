// Closed boxes as plain triangle lists for the inertia tests: each face of the
// box has its own four vertices, as an exported mesh has them (24 vertices at
// 8 corners).
#pragma once
#include "base/Geometry.h"

#include <array>
#include <cstdint>
#include <vector>

namespace inertiatest {

// The box's faces as quads of BoxCorners indices, each going round its face.
inline constexpr std::array<std::array<uint32_t, 4>, 6> kFaceCorners = {{
    {0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 2, 6, 7}, {0, 3, 7, 4}, {1, 2, 6, 5},
}};

struct TriangleList {
    Vec3 min, max;
    std::vector<Vec3> vertices;
    std::vector<uint16_t> indices;
};

inline TriangleList SplitFaceBox(const Vec3& min, const Vec3& max) {
    TriangleList box{min, max, {}, {}};
    Vec3 corners[8];
    BoxCorners(min, max, corners);
    for (const auto& quad : kFaceCorners) {
        const auto first = uint16_t(box.vertices.size());
        for (uint32_t corner : quad) box.vertices.push_back(corners[corner]);
        for (uint16_t i : {0, 1, 2, 0, 2, 3}) box.indices.push_back(uint16_t(first + i));
    }
    return box;
}

}   // namespace inertiatest

// A skeleton written as a model file: nested frames and the hit spheres its
// "physics.txt" gives. Shared by the collision tests and the benchmarks, so
// it needs nothing of GoogleTest.
#pragma once
#include "base/Geometry.h"

#include <cstdio>
#include <string>
#include <vector>

namespace coltest {

// One node line of a skeleton file: name, parent index (-1 root), position
// relative to the owner, hit-sphere flag, radius, zone name.
struct SkeletonNode {
    std::string name, zone;
    int parent = -1;
    Vec3 position;
    int hit = 0;
    float radius = 0;
};

// The skeleton as a model: nested frames placed relative to their parents,
// and the hit spheres as the model's "physics.txt" gives them.
inline std::string SkeletonFrames(const std::vector<SkeletonNode>& nodes, int parent) {
    std::string text;
    for (size_t i = 0; i < nodes.size(); ++i) {
        if (nodes[i].parent != parent) continue;
        const Vec3 p = nodes[i].position - (parent >= 0 ? nodes[size_t(parent)].position : Vec3{});
        char matrix[200];
        std::snprintf(matrix, sizeof matrix, "FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, %g,%g,%g,1;; }\n",
                      double(p.x), double(p.y), double(p.z));
        text += "Frame " + nodes[i].name + " {\n" + matrix + SkeletonFrames(nodes, int(i)) + "}\n";
    }
    return text;
}

inline std::string SkeletonPhysics(const std::vector<SkeletonNode>& nodes) {
    std::string text;
    for (const SkeletonNode& n : nodes) {
        const std::string zone = n.zone == "-" ? "" : n.zone;
        text += n.name + " " + std::to_string(n.hit) + " " + std::to_string(n.radius) + " " + zone + "\n";
    }
    return text;
}

}  // namespace coltest

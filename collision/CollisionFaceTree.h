// A bounding-volume hierarchy over one mesh's faces in model space, built with
// the mesh's collision record and kept in memory only. The segment query asks it
// for the nearest face a segment crosses: it opens boxes nearest first and stops
// once the best crossing lies before every box left, and it answers exactly as a
// walk over the record's subset boxes in order would (the same face, parameter
// and point; ties to the lowest face index).
#pragma once
#include "base/Geometry.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <vector>

struct MeshCollisionRecord;

// The nearest crossing of a model-space segment with a mesh's faces.
struct FaceCrossing {
    bool hit = false;
    uint32_t face = 0;
    float t = 0;       // 0 at the start, 1 at the end
    Vec3 point;        // model space
    Vec3 normal;       // the face's model-space normal
};

class CollisionFaceTree {
public:
    // Built from the record's vertices, faces, face boxes and subset boxes.
    void Build(const MeshCollisionRecord& r);
    void Clear();

    // The nearest crossing of r's faces by the model-space segment. A crossing
    // whose distance (t times `length`) is beyond `maxDistance` may be left out.
    FaceCrossing Nearest(const MeshCollisionRecord& r, const Vec3& start, const Vec3& end, float length,
                         float maxDistance) const;

    // The same answer from every subset box in order and every face of it: for
    // meshes and segments whose numbers are too large for the tree's margins.
    static FaceCrossing WalkSubsets(const MeshCollisionRecord& r, const Vec3& start, const Vec3& end);

    // Starts reading the top of the tree, for a search soon to come.
    void Prefetch() const {
        if (!m_Pairs.empty()) __builtin_prefetch(&m_Pairs[m_Root.count == 0 ? m_Root.first : 0]);
    }

private:
    // A box (bounds[0] min, bounds[1] max) grown by what the crossing test may
    // lose to rounding on the faces below it. An inner node (count 0) has its
    // two children in m_Pairs[first]; a leaf holds faces first..first+count-1.
    struct Node {
        float bounds[2][3];
        uint32_t first = 0;
        uint32_t count = 0;
    };
    // Two children side by side in one cache line: a search reads both.
    struct alignas(64) NodePair {
        Node child[2];
    };
    struct alignas(64) Face {
        PreparedTriangle tri;
        uint32_t index = 0;   // in the record's face order
    };

    // Starts reading what a node opens: its children or its first faces.
    void Fetch(const Node& node) const;

    Node m_Root;
    std::vector<NodePair> m_Pairs;
    std::vector<Face> m_Faces;
    // False when a face's numbers are too large for the margins: the walk answers.
    bool m_bUsable = false;
};

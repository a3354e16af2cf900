// A bounding-volume hierarchy over one mesh's faces in model space, built with
// the mesh's collision record and kept in memory only. The segment query asks it
// for the nearest face a segment crosses: it opens boxes nearest first and stops
// once the best crossing lies before every box left, and it answers exactly as a
// walk over the record's subset boxes in order would (the same face, parameter
// and point; ties to the lowest face index).
#pragma once
#include "base/Geometry.h"
#include "collision/CrossingLanes.h"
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
    // two children in m_Pairs[first]; a leaf holds the first `count` faces of
    // m_Blocks[first].
    struct Node {
        float bounds[2][3];
        uint32_t first = 0;
        uint32_t count = 0;
    };
    // Two children side by side in one cache line: a search reads both.
    struct alignas(64) NodePair {
        Node child[2];
    };
    // A leaf's faces side by side, one lane each, as the crossing test takes
    // them (a PreparedTriangle's corner, edges and normal; the edges' dot
    // products are made again, the same to the bit), with what a crossing
    // then needs: the face's own box (the record's, which every record sharing
    // the tree holds alike) and its index. All of it is read at once, rather
    // than the box and index from the record after the crossing is found.
    // Lanes past the leaf's count are zero and never read.
    struct alignas(64) FaceBlock {
        lanes::Vec a, e1, e2, n;
        lanes::Vec lo, hi;
        uint32_t face[4];   // in the record's face order
    };

    // Starts reading what a node opens: its children or its leaf's block.
    void Fetch(const Node& node) const;

    Node m_Root;
    std::vector<NodePair> m_Pairs;
    std::vector<FaceBlock> m_Blocks;
    // False when a face's numbers are too large for the margins: the walk answers.
    bool m_bUsable = false;
};

// The segment query's tree over a mesh table: entries placed, moved and removed
// (a leaf goes in beside the node that grows least by it, and rotations keep the
// two sides of every node within one level of each other), and the walk that
// gathers the entries along a segment.
#include "collision/IntersectObjectTree.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Small moves stay inside the grown box: a twentieth of the box's size and a
// few units more on every side.
constexpr float kGrowShare = 0.05f;
constexpr float kGrowUnits = 4.0f;
// A grown box more than this many times its growth past the new box is too
// loose to keep.
constexpr float kLooseFactor = 4.0f;
constexpr int kStackSize = 256;
// Cuts below this depth go through the middle of the leaves.
constexpr int kCutInMiddleBelow = 32;

float HalfArea(const float b[2][3]) {
    const float x = b[1][0] - b[0][0], y = b[1][1] - b[0][1], z = b[1][2] - b[0][2];
    return x * y + y * z + z * x;
}

void Join(const float a[2][3], const float b[2][3], float out[2][3]) {
    for (int k = 0; k < 3; ++k) {
        out[0][k] = std::fmin(a[0][k], b[0][k]);
        out[1][k] = std::fmax(a[1][k], b[1][k]);
    }
}

float JoinedHalfArea(const float a[2][3], const float b[2][3]) {
    float joined[2][3];
    Join(a, b, joined);
    return HalfArea(joined);
}

bool Contains(const float outer[2][3], const float inner[2][3]) {
    for (int k = 0; k < 3; ++k)
        if (!(outer[0][k] <= inner[0][k] && outer[1][k] >= inner[1][k])) return false;
    return true;
}

}  // namespace

void IntersectObjectTree::Clear() {
    for (int i = 0; i < kMaxNodes; ++i) {
        m_Nodes[i] = Node{};
        m_Nodes[i].entry = i + 1 < kMaxNodes ? i + 1 : kNone;
    }
    m_iFree = 0;
    m_iRoot = kNone;
    for (int32_t& leaf : m_LeafOf) leaf = kNone;
    m_iLeaves = m_iPlacedSinceCut = 0;
}

int32_t IntersectObjectTree::TakeNode() {
    // A table of kMaxEntries entries never needs more than kMaxNodes nodes.
    const int32_t node = m_iFree;
    m_iFree = m_Nodes[node].entry;
    m_Nodes[node] = Node{};
    return node;
}

void IntersectObjectTree::GiveBack(int32_t node) {
    m_Nodes[node] = Node{};
    m_Nodes[node].entry = m_iFree;
    m_iFree = node;
}

void IntersectObjectTree::Place(uint32_t entry, const Vec3& min, const Vec3& max) {
    if (entry >= uint32_t(kMaxEntries)) return;
    const float box[2][3] = {{min.x, min.y, min.z}, {max.x, max.y, max.z}};
    for (const auto& corner : box)
        for (float v : corner)
            if (std::isnan(v)) {
                Remove(entry);
                return;
            }
    float size = 0;
    for (int k = 0; k < 3; ++k) size = std::fmax(size, box[1][k] - box[0][k]);
    float grow = kGrowShare * size + kGrowUnits;
    if (!std::isfinite(grow)) grow = kGrowUnits;
    float grown[2][3], loose[2][3];
    for (int k = 0; k < 3; ++k) {
        grown[0][k] = box[0][k] - grow;
        grown[1][k] = box[1][k] + grow;
        loose[0][k] = box[0][k] - kLooseFactor * grow;
        loose[1][k] = box[1][k] + kLooseFactor * grow;
    }
    int32_t leaf = m_LeafOf[entry];
    if (leaf != kNone) {
        if (Contains(m_Nodes[leaf].bounds, box) && Contains(loose, m_Nodes[leaf].bounds)) return;
        RemoveLeaf(leaf);
    } else {
        leaf = TakeNode();
        m_Nodes[leaf].entry = int32_t(entry);
        m_LeafOf[entry] = leaf;
        ++m_iLeaves;
    }
    std::copy(&grown[0][0], &grown[0][0] + 6, &m_Nodes[leaf].bounds[0][0]);
    InsertLeaf(leaf);
    ++m_iPlacedSinceCut;
}

void IntersectObjectTree::Remove(uint32_t entry) {
    if (entry >= uint32_t(kMaxEntries) || m_LeafOf[entry] == kNone) return;
    RemoveLeaf(m_LeafOf[entry]);
    GiveBack(m_LeafOf[entry]);
    m_LeafOf[entry] = kNone;
    --m_iLeaves;
}

void IntersectObjectTree::Refit(int32_t node) {
    Node& n = m_Nodes[node];
    const Node& a = m_Nodes[n.child[0]];
    const Node& b = m_Nodes[n.child[1]];
    Join(a.bounds, b.bounds, n.bounds);
    n.height = 1 + std::max(a.height, b.height);
}

void IntersectObjectTree::InsertLeaf(int32_t leaf) {
    m_Nodes[leaf].parent = kNone;
    if (m_iRoot == kNone) {
        m_iRoot = leaf;
        return;
    }
    // Walk down to the node that the new leaf enlarges least, counting what the
    // nodes above it grow by as well.
    const float (&box)[2][3] = m_Nodes[leaf].bounds;
    int32_t at = m_iRoot;
    while (m_Nodes[at].height > 0) {
        const Node& n = m_Nodes[at];
        const float area = HalfArea(n.bounds);
        const float joined = JoinedHalfArea(n.bounds, box);
        const float here = 2 * joined;
        const float inherited = 2 * (joined - area);
        float below[2];
        for (int c = 0; c < 2; ++c) {
            const Node& child = m_Nodes[n.child[c]];
            const float grown = JoinedHalfArea(child.bounds, box);
            below[c] = (child.height == 0 ? grown : grown - HalfArea(child.bounds)) + inherited;
        }
        if (here < below[0] && here < below[1]) break;
        at = below[0] < below[1] ? n.child[0] : n.child[1];
    }
    // A new parent for the leaf and the node found.
    const int32_t sibling = at;
    const int32_t oldParent = m_Nodes[sibling].parent;
    const int32_t parent = TakeNode();
    m_Nodes[parent].parent = oldParent;
    m_Nodes[parent].child[0] = sibling;
    m_Nodes[parent].child[1] = leaf;
    m_Nodes[sibling].parent = parent;
    m_Nodes[leaf].parent = parent;
    if (oldParent == kNone) {
        m_iRoot = parent;
    } else {
        Node& op = m_Nodes[oldParent];
        op.child[op.child[0] == sibling ? 0 : 1] = parent;
    }
    Refit(parent);
    for (int32_t up = oldParent; up != kNone; up = m_Nodes[up].parent) {
        up = Balance(up);
        Refit(up);
    }
}

void IntersectObjectTree::RemoveLeaf(int32_t leaf) {
    if (leaf == m_iRoot) {
        m_iRoot = kNone;
        return;
    }
    const int32_t parent = m_Nodes[leaf].parent;
    const int32_t grandParent = m_Nodes[parent].parent;
    const int32_t sibling = m_Nodes[parent].child[m_Nodes[parent].child[0] == leaf ? 1 : 0];
    GiveBack(parent);
    m_Nodes[leaf].parent = kNone;
    m_Nodes[sibling].parent = grandParent;
    if (grandParent == kNone) {
        m_iRoot = sibling;
        return;
    }
    Node& gp = m_Nodes[grandParent];
    gp.child[gp.child[0] == parent ? 0 : 1] = sibling;
    for (int32_t up = grandParent; up != kNone; up = m_Nodes[up].parent) {
        up = Balance(up);
        Refit(up);
    }
}

// When one side of a node is two levels deeper than the other, its taller child
// takes the node's place and the node takes that child's shorter grandchild.
// Returns the node now in the place.
int32_t IntersectObjectTree::Balance(int32_t a) {
    Node& A = m_Nodes[a];
    if (A.height < 2) return a;
    const int32_t left = A.child[0], right = A.child[1];
    const int32_t lift = m_Nodes[right].height - m_Nodes[left].height > 1   ? right
                         : m_Nodes[left].height - m_Nodes[right].height > 1 ? left
                                                                          : kNone;
    if (lift == kNone) return a;
    const int side = lift == right ? 1 : 0;   // A's child that goes up
    Node& up = m_Nodes[lift];
    const int32_t f = up.child[0], g = up.child[1];
    const bool fTaller = m_Nodes[f].height > m_Nodes[g].height;
    const int32_t keep = fTaller ? f : g, give = fTaller ? g : f;

    // The lifted child takes A's place under A's parent.
    up.child[0] = a;
    up.parent = A.parent;
    A.parent = lift;
    if (up.parent == kNone) {
        m_iRoot = lift;
    } else {
        Node& p = m_Nodes[up.parent];
        p.child[p.child[0] == a ? 0 : 1] = lift;
    }
    // It keeps its taller child; A gets the shorter one in the lifted child's place.
    up.child[1] = keep;
    A.child[side] = give;
    m_Nodes[give].parent = a;
    Refit(a);
    Refit(lift);
    return lift;
}

void IntersectObjectTree::Tidy() {
    if (m_iLeaves < 8 || 2 * m_iPlacedSinceCut <= m_iLeaves) return;
    // Every inner node goes back; the leaves are cut into a new tree.
    int32_t leaves[kMaxEntries];
    int n = 0;
    for (int32_t leaf : m_LeafOf)
        if (leaf != kNone) leaves[n++] = leaf;
    int32_t stack[kStackSize];
    int top = 0;
    stack[top++] = m_iRoot;
    while (top > 0) {
        const int32_t node = stack[--top];
        if (m_Nodes[node].height == 0) continue;
        stack[top++] = m_Nodes[node].child[0];
        stack[top++] = m_Nodes[node].child[1];
        GiveBack(node);
    }
    m_iRoot = Cut(leaves, n, 0);
    m_Nodes[m_iRoot].parent = kNone;
    m_iPlacedSinceCut = 0;
}

// A tree over these leaves, cut top-down where the two sides' boxes cost least
// to reach into (surface area times leaves) among cuts between sorted centres;
// deep down, in the middle, which bounds the tree's height.
int32_t IntersectObjectTree::Cut(int32_t* leaves, int count, int depth) {
    if (count == 1) return leaves[0];
    auto centre = [this](int32_t leaf, int axis) {
        return m_Nodes[leaf].bounds[0][axis] * 0.5f + m_Nodes[leaf].bounds[1][axis] * 0.5f;
    };
    float bestCost = std::numeric_limits<float>::infinity();
    int bestAxis = -1, bestSplit = count / 2;
    float* rightArea = m_CutAreas;
    for (int axis = 0; axis < 3 && depth < kCutInMiddleBelow; ++axis) {
        std::sort(leaves, leaves + count, [&](int32_t a, int32_t b) { return centre(a, axis) < centre(b, axis); });
        float box[2][3];
        std::copy(&m_Nodes[leaves[count - 1]].bounds[0][0], &m_Nodes[leaves[count - 1]].bounds[0][0] + 6, &box[0][0]);
        for (int i = count - 1; i > 0; --i) {
            Join(box, m_Nodes[leaves[i]].bounds, box);
            rightArea[i] = HalfArea(box);
        }
        std::copy(&m_Nodes[leaves[0]].bounds[0][0], &m_Nodes[leaves[0]].bounds[0][0] + 6, &box[0][0]);
        for (int i = 1; i < count; ++i) {
            const float cost = HalfArea(box) * float(i) + rightArea[i] * float(count - i);
            if (cost < bestCost) {
                bestCost = cost;
                bestAxis = axis;
                bestSplit = i;
            }
            Join(box, m_Nodes[leaves[i]].bounds, box);
        }
    }
    if (bestAxis >= 0 && bestAxis != 2)
        std::sort(leaves, leaves + count, [&](int32_t a, int32_t b) { return centre(a, bestAxis) < centre(b, bestAxis); });
    const int32_t node = TakeNode();
    const int32_t a = Cut(leaves, bestSplit, depth + 1);
    const int32_t b = Cut(leaves + bestSplit, count - bestSplit, depth + 1);
    m_Nodes[node].child[0] = a;
    m_Nodes[node].child[1] = b;
    m_Nodes[a].parent = node;
    m_Nodes[b].parent = node;
    Refit(node);
    return node;
}

unsigned IntersectObjectTree::Gather(const SegmentSlabs& segment, uint16_t* out) const {
    float entry = 0;
    if (m_iRoot == kNone || !segment.Enters(m_Nodes[m_iRoot].bounds, &entry)) return 0;
    unsigned found = 0;
    int32_t stack[kStackSize];
    int top = 0;
    stack[top++] = m_iRoot;
    while (top > 0) {
        const Node& n = m_Nodes[stack[--top]];
        if (n.height == 0) {
            out[found++] = uint16_t(n.entry);
            continue;
        }
        for (int32_t c : n.child) {
            const Node& child = m_Nodes[c];
            if (!segment.Enters(child.bounds, &entry)) continue;
            stack[top++] = c;
            // Its children's boxes are read when it comes off the stack: they
            // are fetched meanwhile (the nodes lie apart in memory).
            if (child.height > 0) {
                __builtin_prefetch(&m_Nodes[child.child[0]]);
                __builtin_prefetch(&m_Nodes[child.child[1]]);
            }
        }
    }
    return found;
}

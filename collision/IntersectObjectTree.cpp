// The segment query's tree over a mesh table: entries placed, moved and removed
// (a leaf goes in beside the node that grows least by it, and rotations keep the
// two sides of every node within one level of each other), and the walk that
// gathers the entries along a segment.
#include "collision/IntersectObjectTree.h"

#include <algorithm>
#include <cmath>

namespace {

// Small moves stay inside the grown box: a twentieth of the box's size and a
// few units more on every side.
constexpr float kGrowShare = 0.05f;
constexpr float kGrowUnits = 4.0f;
// A grown box more than this many times its growth past the new box is too
// loose to keep.
constexpr float kLooseFactor = 4.0f;
constexpr int kStackSize = 256;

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
    }
    std::copy(&grown[0][0], &grown[0][0] + 6, &m_Nodes[leaf].bounds[0][0]);
    InsertLeaf(leaf);
}

void IntersectObjectTree::Remove(uint32_t entry) {
    if (entry >= uint32_t(kMaxEntries) || m_LeafOf[entry] == kNone) return;
    RemoveLeaf(m_LeafOf[entry]);
    GiveBack(m_LeafOf[entry]);
    m_LeafOf[entry] = kNone;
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

unsigned IntersectObjectTree::Gather(const SegmentSlabs& segment, uint16_t* out) const {
    if (m_iRoot == kNone) return 0;
    unsigned found = 0;
    int32_t stack[kStackSize];
    int top = 0;
    stack[top++] = m_iRoot;
    while (top > 0) {
        const Node& n = m_Nodes[stack[--top]];
        float entry = 0;
        if (!segment.Enters(n.bounds[0], n.bounds[1], &entry)) continue;
        if (n.height == 0) {
            out[found++] = uint16_t(n.entry);
        } else {
            stack[top++] = n.child[0];
            stack[top++] = n.child[1];
        }
    }
    return found;
}

// A tree of boxes over the entries of one of the segment query's mesh tables,
// kept in step with the table as entries come, go and move, so that a query
// finds the entries along its segment without reading the whole table. Each
// entry's box is grown a little when it is placed: small moves then leave the
// tree as it is. Fixed storage; balanced by rotations as entries come and go.
#pragma once
#include "collision/SegmentSlabs.h"
#include "platform/math/Math.h"

#include <cstdint>

class IntersectObjectTree {
public:
    static constexpr int kMaxEntries = 4096;

    IntersectObjectTree() { Clear(); }
    void Clear();
    // Enters the entry with this box, or moves it there. An entry whose box has
    // a NaN in it can never meet a segment and is left out.
    void Place(uint32_t entry, const Vec3& min, const Vec3& max);
    void Remove(uint32_t entry);
    // A tree grown leaf by leaf is not as good as one cut from the top: once most
    // of its leaves have been placed since it was last cut, it is cut again.
    void Tidy();
    // Writes to out (room for kMaxEntries) every entry whose box the segment may
    // touch, in no particular order: every entry whose box SegmentIntersectsBox
    // finds the segment in is among them. Returns how many were written.
    unsigned Gather(const SegmentSlabs& segment, uint16_t* out) const;

private:
    static constexpr int kMaxNodes = 2 * kMaxEntries;
    static constexpr int32_t kNone = -1;
    struct Node {
        float bounds[2][3];
        int32_t parent = kNone;
        int32_t child[2] = {kNone, kNone};   // none for a leaf
        int32_t height = 0;                  // 0 for a leaf
        int32_t entry = kNone;               // a leaf's entry; an unused node's next free node
    };
    Node m_Nodes[kMaxNodes];
    int32_t m_iRoot = kNone;
    int32_t m_iFree = kNone;
    int32_t m_LeafOf[kMaxEntries];
    int m_iLeaves = 0;
    int m_iPlacedSinceCut = 0;

    int32_t TakeNode();
    void GiveBack(int32_t node);
    void InsertLeaf(int32_t leaf);
    void RemoveLeaf(int32_t leaf);
    void Refit(int32_t node);
    int32_t Balance(int32_t node);
    int32_t Cut(int32_t* leaves, int count, int depth);
    float m_CutAreas[kMaxEntries];   // scratch of Cut
};

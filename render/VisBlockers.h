// VisBlockers: the world's visibility blockers, quads placed in the world file
// and never drawn, each kept as two world-space triangles. Whatever lies
// completely behind them, seen from an eye, counts as hidden.
#pragma once
#include "engine/ObjectSlot.h"
#include "platform/math/Math.h"

#include <cstdint>

class VisBlockers {
public:
    static constexpr int MAX_VISIBILITY_BLOCKERS = 50;

    struct Blocker {
        uint8_t used = 0;
        HOBJECT object = nullptr;     // the mesh object it was made from (normally deleted afterwards)
        Vec3 triangles[2][3] = {};    // faces 0 and 1 of the mesh in world space
    };

    VisBlockers() { Clear(); }
    virtual ~VisBlockers() { Clear(); }

    // Every record free (world exit).
    void Clear();
    // Copies faces 0 and 1 of the mesh object into the first free record; false
    // for a null handle, an object that is not a static mesh, or a full table
    // (with a console line).
    bool AddBlocker(HOBJECT h);

    // True when all nine test points of the object (its eight world-box corners
    // and its position) are hidden from the eye, each by some blocker. False for
    // null arguments, an object without its payload or of the other type.
    bool IsMeshHidden(const Vec3* eye, HOBJECT h) const;
    bool IsSkinMeshHidden(const Vec3* eye, HOBJECT h) const;
    // True when the segment strictly crosses some blocker triangle.
    bool IsSegmentBlocked(const Vec3* a, const Vec3* b) const;

    Blocker m_Blockers[MAX_VISIBILITY_BLOCKERS];
    int m_iMaxBlockers = 0;   // one past the highest record filled since the last clear
    int m_nBlockers = 0;      // records in use

private:
    bool AllHidden(const Vec3& eye, const Vec3 points[9]) const;
};

inline class VisBlockers VisBlockers;

// The visibility-blocker stand-in's table.
#include "render/VisBlockers.h"

#include "app/Console.h"

bool VisBlockers::AddBlocker(HOBJECT h) {
    if (!h) return false;
    if (m_nBlockers >= MAX_VISIBILITY_BLOCKERS) {
        Console.Print("* VisBlockers.cpp * AddBlocker() * MAX_VISIBILITY_BLOCKERS exceeded!");
        return false;
    }
    // The mesh object is deleted right after (a blocker keeps its two triangles
    // in world space, never the handle); this one only counts.
    ++m_nBlockers;
    return true;
}

// Hand-built navigation graphs for the search and estimate tests: places put
// where the test says into a path of the real PathMgr, linked by octant both
// ways, and grids of them (column along +X, row along +Z). ResetAllGlobals
// frees them with the rest of the graph.
#pragma once
#include "characters/CPathMgr.h"
#include "characters/CPostacMgr.h"
#include "tests/support/PostacMgrTestAccess.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace gridtest {

// The octant of a grid step (dx along +X, dz along +Z, each -1, 0 or 1).
inline int OctantOfStep(int dx, int dz) {
    static const int table[3][3] = {
        // dz = -1, 0, +1
        {5, 6, 7},   // dx = -1
        {4, -1, 0},  // dx = 0
        {3, 2, 1},   // dx = +1
    };
    return table[dx + 1][dz + 1];
}

// A new path of the graph (the newest, at the head of the list).
inline strPath* NewPath() { return PathMgr.NewPath(); }

// A place standing at `realpos` (its box centre 55 above), put at the head of
// the newest path's list as growth does.
inline strPlace* AddPlace(strPath* path, const Vec3& realpos) {
    EXPECT_EQ(path, PathMgr.m_pPaths) << "places go into the newest path";
    strPlace* place = PathMgr.NewPlace();
    place->realpos = realpos;
    place->pos = {realpos.x, realpos.y + 55, realpos.z};
    place->next = path->places;
    if (path->places) path->places->prev = place;
    path->places = place;
    return place;
}

// b becomes a's neighbour in the octant, and a b's in the opposite one.
inline void Link(strPlace* a, int octant, strPlace* b) {
    a->neighbours[octant] = b;
    b->neighbours[(octant + 4) % 8] = a;
}

inline void Unlink(strPlace* a, strPlace* b) {
    for (int k = 0; k < 8; ++k) {
        if (a->neighbours[k] == b) a->neighbours[k] = nullptr;
        if (b->neighbours[k] == a) b->neighbours[k] = nullptr;
    }
}

// A grid of places `step` apart from `origin`, every place linked to all the
// grid neighbours it has (diagonals too). Made row by row, so the list head
// is the last place.
struct Grid {
    strPath* path = nullptr;
    int cols = 0, rows = 0;
    float step = 96;
    std::vector<strPlace*> cells;

    strPlace* at(int col, int row) const {
        if (col < 0 || row < 0 || col >= cols || row >= rows) return nullptr;
        return cells[size_t(row * cols + col)];
    }
    // Cuts every link of the place: it stays in the list, reachable from nowhere.
    void Isolate(int col, int row) const {
        strPlace* p = at(col, row);
        for (strPlace*& n : p->neighbours)
            if (n) Unlink(p, n);
    }
};

inline Grid MakeGrid(int cols, int rows, float step = 96, const Vec3& origin = {}) {
    Grid g;
    g.path = NewPath();
    g.cols = cols;
    g.rows = rows;
    g.step = step;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col)
            g.cells.push_back(AddPlace(g.path, origin + Vec3{col * step, 0, row * step}));
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < cols; ++col)
            for (int dx = -1; dx <= 1; ++dx)
                for (int dz = -1; dz <= 1; ++dz) {
                    if (!dx && !dz) continue;
                    if (strPlace* n = g.at(col + dx, row + dz)) g.at(col, row)->neighbours[OctantOfStep(dx, dz)] = n;
                }
    return g;
}

// A straight line of places along +X, each linked to the next in octant 2.
inline std::vector<strPlace*> MakeLine(strPath* path, int count, float step = 96, const Vec3& origin = {}) {
    std::vector<strPlace*> line;
    for (int i = 0; i < count; ++i) {
        line.push_back(AddPlace(path, origin + Vec3{i * step, 0, 0}));
        if (i) Link(line[size_t(i - 1)], 2, line[size_t(i)]);
    }
    return line;
}

// Table slot `index` as a used character standing on `place` (or at `feet`).
inline strpostac& MakeCharacter(int index, strPath* path, strPlace* place, const char* name = "soldier") {
    strpostac& c = PostacMgr.Characters()[index];
    c.used = true;
    std::snprintf(c.name, sizeof c.name, "%s", name);
    c.pActPath = path;
    c.pActPlace = place;
    if (place) c.vPos = place->realpos;
    return c;
}

// A description in table slot `index` and phases of it made by hand, newest
// first like the reader's; FreeDescriptions takes them back.
inline strPostacDsc& MakeDescription(int index, const char* name, const char* defaultPhase = "") {
    strPostacDsc& d = PostacMgrTestAccess::Descriptions()[index];
    d.used = true;
    std::snprintf(d.name, sizeof d.name, "%s", name);
    std::snprintf(d.default_faza, sizeof d.default_faza, "%s", defaultPhase);
    return d;
}

inline strFaza* AddPhase(strPostacDsc& d, const char* name) {
    strFaza* f = new strFaza;
    std::snprintf(f->name, sizeof f->name, "%s", name);
    f->id = d.next_phase_id++;
    f->next = d.phases;
    if (d.phases) d.phases->prev = f;
    d.phases = f;
    return f;
}

// The route's places in order.
inline std::vector<strPlace*> Route(const strpostac& c) {
    return std::vector<strPlace*>(c.places, c.places + (c.placeCount > 0 ? c.placeCount : 0));
}

}  // namespace gridtest

// VisBlockers: the world's visibility blockers. A stand-in doing the least until
// they are built.
#pragma once

class VisBlockers {
public:
    virtual ~VisBlockers() = default;

    void Clear() {}
};

inline class VisBlockers VisBlockers;

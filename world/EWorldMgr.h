// EWorldMgr: the world file reader. A stand-in doing the least until the world
// files are built: a world loads when its file exists, and it makes no object.
#pragma once

class EWorldMgr {
public:
    virtual ~EWorldMgr() = default;

    bool LoadWorld(const char* fileName);
};

inline EWorldMgr WorldMgr;

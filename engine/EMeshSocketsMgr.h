// EMeshSocketsMgr: the socket files of meshes. A stand-in doing the least until
// the sockets are built: no mesh has a socket.
#pragma once
#include "engine/ObjectSlot.h"

class EMeshSocketsMgr {
public:
    virtual ~EMeshSocketsMgr() = default;

    void Init() {}
    bool GetSocketPosition(HOBJECT, const char* /*socket*/, Vec3* /*out*/) { return false; }
};

inline EMeshSocketsMgr MeshSocketsMgr;

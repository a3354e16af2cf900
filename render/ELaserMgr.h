// ELaserMgr: laser beams. A stand-in doing the least until the beams are built.
#pragma once

class ELaserMgr {
public:
    virtual ~ELaserMgr() = default;

    void Init() {}
    void Update() {}
    void Render() {}
    void Release() {}
};

inline ELaserMgr LaserMgr;

// EEffectMgr: the loaded effect files. A stand-in doing the least until the
// effect files are built.
#pragma once

class EEffectMgr {
public:
    virtual ~EEffectMgr() = default;

    void Init() {}
    void Shutdown() {}
    void OnEnterWorld() {}
    void OnExitWorld() {}
};

inline EEffectMgr EffectMgr;

// EEffectMgr: every shader effect of the program, found by name, and the
// forwarding of device loss and reset to each of them. Stand-in doing the
// least: no effect is loaded yet, so the loss and reset steps only note their
// call.
#pragma once

class EEffectMgr {
public:
    virtual ~EEffectMgr() = default;

    void OnLostDevice();
    void OnResetDevice();
};

extern EEffectMgr EffectMgr;

// FocusMgr: whether the program has the focus and may run frames. A stand-in
// doing the least until the device-loss handling is built: the focus is there.
#pragma once

class FocusMgr {
public:
    virtual ~FocusMgr() = default;

    bool m_bOnFocus = true;
};

inline class FocusMgr FocusMgr;

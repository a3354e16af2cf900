// FocusMgr: watches the graphics device every frame and owns the one switch that
// says it is usable (`m_bOnFocus`): input is routed and frames are drawn only
// while it is set. Stand-in doing the least: the device loss and reset steps
// come with the device; until then focus is set once and never lost.
#pragma once

// The class and its one global object share the name (`FocusMgr.Init()`); say
// `class FocusMgr` where the type itself is meant.
class FocusMgr {
public:
    virtual ~FocusMgr() = default;

    void Init();       // sets the focus flag, once the device exists
    void Shutdown();   // nothing to do
    // True when the frame may run: a device exists and the focus flag is set.
    bool TestCooperativeLevel();

    bool m_bOnFocus = false;
};

extern class FocusMgr FocusMgr;
